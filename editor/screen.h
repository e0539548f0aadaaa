// The editor's screen and keyboard, as the menu and the line editor see
// them: keys in, bytes out, a clear screen and a bell. The terminal screen
// passes them to the platform layer; tests drive the editor through one
// that lives in memory.

#ifndef WEALTH_EDITOR_SCREEN_H_
#define WEALTH_EDITOR_SCREEN_H_

#include <string_view>

#include "shared/platform/console.h"

namespace wealth {

// Keys besides the bytes 0 ... 255.
inline constexpr int kIgnoredKey = platform::kKeyIgnored;  // cursor, function
inline constexpr int kNoMoreKeys = platform::kKeyNone;  // the keyboard is gone
// The screen was left to others (the process was stopped) and is back: the
// editor draws it again from what it holds.
inline constexpr int kRedrawKey = platform::kKeyRedraw;

struct Screen {
  virtual ~Screen() = default;
  // The next key: a byte, kIgnoredKey, kRedrawKey or kNoMoreKeys.
  virtual int ReadKey() = 0;
  // Writes bytes as they are; a line end is CR LF.
  virtual void Write(std::string_view bytes) = 0;
  // Clears the screen in the current colours, cursor at the top left.
  virtual void Clear() = 0;
  // Sounds the bell once (the character 7).
  virtual void Bell() = 0;
};

// The terminal the operator sits at (platform::OpenTerminal first).
struct TerminalScreen final : Screen {
  int ReadKey() override;
  void Write(std::string_view bytes) override;
  void Clear() override;
  void Bell() override;
};

}  // namespace wealth

#endif  // WEALTH_EDITOR_SCREEN_H_
