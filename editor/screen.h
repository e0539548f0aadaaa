// The editor's screen and keyboard, as the menu and the line editor see
// them: keys in, bytes out, a clear screen and a bell. The terminal screen
// passes them to the platform layer, and draws the screen again by itself
// when the terminal was left to others (the process was stopped); tests
// drive the editor through one that lives in memory.

#ifndef WEALTH_EDITOR_SCREEN_H_
#define WEALTH_EDITOR_SCREEN_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "shared/platform/console.h"

namespace wealth {

// Keys besides the bytes 0 ... 255.
inline constexpr int kIgnoredKey = platform::kKeyIgnored;  // cursor, function
inline constexpr int kNoMoreKeys = platform::kKeyNone;  // the keyboard is gone

struct Screen {
  virtual ~Screen() = default;
  // The next key: a byte, kIgnoredKey or kNoMoreKeys.
  virtual int ReadKey() = 0;
  // Writes bytes as they are; a line end is CR LF.
  virtual void Write(std::string_view bytes) = 0;
  // Clears the screen in the current colours, cursor at the top left.
  virtual void Clear() = 0;
  // Sounds the bell once (the character 7).
  virtual void Bell() = 0;
};

// What the screen has shown since it was last cleared: the menu, the
// prompts and lines answered, the line being typed. An erased character
// ("\b \b", as the line editor writes it) is taken off again. When the
// record is full its oldest rows are let go; by then they have scrolled off
// any screen.
struct ScreenRecord {
  std::array<char, 8192> chars;
  std::size_t length = 0;

  void Add(std::string_view bytes);
  void Clear() { length = 0; }
  std::string_view view() const { return {chars.data(), length}; }
};

// The terminal the operator sits at (platform::OpenTerminal first).
struct TerminalScreen final : Screen {
  // Draws the recorded screen again whenever the terminal asks for it.
  int ReadKey() override;
  void Write(std::string_view bytes) override;
  void Clear() override;
  void Bell() override;

  ScreenRecord shown;
};

}  // namespace wealth

#endif  // WEALTH_EDITOR_SCREEN_H_
