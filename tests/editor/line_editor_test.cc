#include "editor/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_screen.h"

namespace wealth {
namespace {

using testing_support::Keys;
using testing_support::kFunctionKey;
using testing_support::kRedraw;
using testing_support::MemoryScreen;
using testing_support::operator+;

// Two lines typed, the first as the selection before a new value; what
// the second shows on the screen.
std::string EchoOfSecondLine(const std::vector<int>& keys) {
  MemoryScreen screen(keys);
  LineEditor editor;
  TypedLine line;
  EXPECT_EQ(ReadLine(&screen, &editor, &line), LineEnd::kEntered);
  std::size_t first_line_end = screen.shown.size();
  line.length = 0;
  EXPECT_EQ(ReadLine(&screen, &editor, &line), LineEnd::kEntered);
  return screen.shown.substr(first_line_end);
}

TEST(LineEditor, EchoesEditsOnTheScreen) {
  struct Case {
    std::vector<int> keys;
    std::string echo;
  } cases[] = {
      {Keys("1\rABC\bD\r"), "ABC\b \bD\r\n"},
      {Keys("1\rAB\x1b"
            "C\r"),
       "AB\b \b\b \bC\r\n"},
      {Keys("1 XY\r\x06\r"), "1 XY\r\n"},
      {Keys("1\rA") + kFunctionKey +
           Keys("\x02"
                "B\r"),
       "AB\r\n"},
      {Keys("1\r" + std::string(130, 'x') + "\r"),
       std::string(126, 'x') + "\r\n"},
      {Keys("1\r\nAB\r\n"), "AB\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EchoOfSecondLine(c.keys), c.echo) << c.echo;
  }
}

// The redraw key leaves the line as typed, echoing nothing; typing goes on
// with it, the previous line still at hand for Ctrl-D.
TEST(LineEditor, RedrawKeyHandsBackTheLineAsTyped) {
  MemoryScreen screen(Keys("XYZ\r") + Keys("AB") + kRedraw + Keys("\b\x04\r"));
  LineEditor editor;
  TypedLine line;
  ASSERT_EQ(ReadLine(&screen, &editor, &line), LineEnd::kEntered);
  line.length = 0;
  ASSERT_EQ(ReadLine(&screen, &editor, &line), LineEnd::kRedraw);
  EXPECT_EQ(line.view(), "AB");
  EXPECT_EQ(screen.shown, "XYZ\r\nAB");
  ASSERT_EQ(ReadLine(&screen, &editor, &line), LineEnd::kEntered);
  EXPECT_EQ(line.view(), "AY");
  EXPECT_EQ(screen.shown, "XYZ\r\nAB\b \bY\r\n");
}

// A redraw between the CR and the LF of one line end leaves them one.
TEST(LineEditor, RedrawBetweenCrAndLfKeepsOneLineEnd) {
  MemoryScreen screen(Keys("A\r") + kRedraw + Keys("\nB\r"));
  LineEditor editor;
  TypedLine line;
  ASSERT_EQ(ReadLine(&screen, &editor, &line), LineEnd::kEntered);
  line.length = 0;
  ASSERT_EQ(ReadLine(&screen, &editor, &line), LineEnd::kRedraw);
  ASSERT_EQ(ReadLine(&screen, &editor, &line), LineEnd::kEntered);
  EXPECT_EQ(line.view(), "B");
  EXPECT_EQ(screen.shown, "A\r\nB\r\n");
}

}  // namespace
}  // namespace wealth
