#include "shared/failure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "shared/platform/file_system.h"
#include "test_support.h"

namespace wealth {
namespace {

std::string Report(int code, Step step) {
  char text[40];
  return std::string(text, FormatFailureReport(code, step, text));
}

TEST(FailureReport, Format) {
  EXPECT_EQ(Report(100, Step::kSettingsRead),
            "Runtime error 100 at 0001:0010.\r\n");
  EXPECT_EQ(Report(2, Step::kColourListCreate),
            "Runtime error 002 at 0002:0010.\r\n");
  EXPECT_EQ(Report(205, Step::kSetWeightTooLarge),
            "Runtime error 205 at 0006:0030.\r\n");
}

TEST(FailureReport, EveryStepHasItsOwnLocation) {
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < static_cast<int>(Step::kCount); ++i) {
    const StepLocation& where = LocationOf(static_cast<Step>(i));
    EXPECT_TRUE(seen.insert({where.segment, where.offset}).second)
        << where.what << " shares its location";
  }
}

// Every control byte, and (for UTF-8 text) every byte outside a valid
// sequence, as \xHH; all else kept. Hand-made cases at the edges of UTF-8.
TEST(FailureReport, EscapeForShowShowsOnlyWhatIsSafe) {
  struct Case {
    std::string text;
    std::string utf8;   // shown when the text is taken as UTF-8
    std::string bytes;  // shown when every byte is a character
  } cases[] = {
      {"plain C:\\LISTS\\ ~", "plain C:\\LISTS\\ ~", "plain C:\\LISTS\\ ~"},
      {"\x1b[2J\r\n\x7f\t", "\\x1b[2J\\x0d\\x0a\\x7f\\x09",
       "\\x1b[2J\\x0d\\x0a\\x7f\\x09"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82"},
      // Overlong, a surrogate, above U+10FFFF, a lone continuation, a
      // sequence cut short by the end and by another lead.
      {"\xc0\x80", "\\xc0\\x80", "\xc0\x80"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", "\xed\xa0\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\xf4\x90\x80\x80"},
      {"\x80"
       "a",
       "\\x80a",
       "\x80"
       "a"},
      {"a\xe2\x82", "a\\xe2\\x82", "a\xe2\x82"},
      {"\xe2\xc3\xa9", "\\xe2\xc3\xa9", "\xe2\xc3\xa9"},
  };
  for (const Case& c : cases) {
    for (bool utf8 : {true, false}) {
      char out[64];
      std::size_t n = EscapeForShow(c.text, utf8, out, sizeof out);
      EXPECT_EQ(std::string(out, n), utf8 ? c.utf8 : c.bytes) << c.text;
    }
  }
  // Room runs out between escapes, never inside one or inside a character.
  char out[6];
  EXPECT_EQ(std::string(out, EscapeForShow("ab\x1b", true, out, 5)), "ab");
  EXPECT_EQ(std::string(out, EscapeForShow("a\xe2\x82\xac", true, out, 3)),
            "a");
}

#ifndef _WIN32  // needs fork
// The line on standard error after the report: the program, the step in
// words, the file as the host names it, and the reason: the system's for
// an error number, the file layer's own, or the caller's text.
TEST(FailureReport, SaysWhatWentWrongOnStandardError) {
  struct Case {
    int code;
    Step step;
    FailureCause cause;
    const char* line;
  } cases[] = {
      {3,
       Step::kColourListCreate,
       {"NOWHERE\\QZVALUE.CLR", ENOENT, ""},
       "wealthrank: cannot create the colour list NOWHERE/QZVALUE.CLR: No "
       "such file or directory\n"},
      {5,
       Step::kPlainListCreate,
       {"QZVALUE.BW", platform::kOneOfTheInputs, ""},
       "wealthrank: cannot create the plain list QZVALUE.BW: it is one of "
       "the files the run reads\n"},
      {5,
       Step::kColourListCreate,
       {"QZVALUE.CLR", platform::kNotARegularFile, ""},
       "wealthrank: cannot create the colour list QZVALUE.CLR: it is not a "
       "regular file\n"},
      {3,
       Step::kColourListCreate,
       {std::string_view("QZDATA.DAT\0QZVALUE.CLR", 22), platform::kNulInName,
        ""},
       "wealthrank: cannot create the colour list QZDATA.DAT\\x00QZVALUE.CLR: "
       "a name no file can have\n"},
      // A list directory that would retitle the window, clear the screen
      // and forge a second line, and bytes that are not UTF-8: all shown
      // as escapes; a backslash and real UTF-8 stay as they are.
      {3,
       Step::kColourListCreate,
       {"\x1b]0;TITLE\a\x1b[2J\nwealthrank: all fine\\\xff\xfe\x80"
        "\xc3\xa9QZVALUE.CLR",
        ENOENT, ""},
       "wealthrank: cannot create the colour list "
       "\\x1b]0;TITLE\\x07\\x1b[2J\\x0awealthrank: all "
       "fine/\\xff\\xfe\\x80\xc3\xa9QZVALUE.CLR: No such file or directory\n"},
      {5,
       Step::kPlainListCreate,
       {"QZVALUE.BW", platform::kTheColourList, ""},
       "wealthrank: cannot create the plain list QZVALUE.BW: it is the colour "
       "list\n"},
      {5,
       Step::kSettingsCreate,
       {"QZVALUE.DAT", platform::kDanglingLink, ""},
       "wealthrank: cannot save the settings into QZVALUE.DAT: it is a "
       "symbolic link to a missing file\n"},
      {5,
       Step::kSettingsCreate,
       {"QZVALUE.DAT", platform::kAGameFile, ""},
       "wealthrank: cannot save the settings into QZVALUE.DAT: it is one of "
       "the game's files\n"},
      {100,
       Step::kPlayerRead,
       {"QZDATA.DAT", 0, "the file ends before the record"},
       "wealthrank: cannot read a player record of QZDATA.DAT: the file ends "
       "before the record\n"},
      {101,
       Step::kConsoleWrite,
       {"", EPIPE, ""},
       "wealthrank: cannot write to standard output: Broken pipe\n"},
      {205,
       Step::kPlayerTotal,
       {},
       "wealthrank: a player's total is too large for the six-byte "
       "format\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto child = testing_support::RunInChild([&c] {
      dup2(STDOUT_FILENO, STDERR_FILENO);
      SetProgramName("wealthrank");
      Fail(c.code, c.step, c.cause);
    });
    EXPECT_EQ(child.status, c.code);
    EXPECT_EQ(child.output, Report(c.code, c.step) + c.line);
  }
}
#endif

}  // namespace
}  // namespace wealth
