// The line editor: one typed line with echo and editing.
//
//   printable keys     echoed and appended (at most 126 characters)
//   Backspace, Ctrl-S  remove the last character from the line and the screen
//   Escape, Ctrl-A     remove the whole line
//   Ctrl-D             bring back the next character of the previous line
//   Ctrl-F             bring back the rest of the previous line
//   Enter (or Ctrl-J)  echo a line end and complete the line; a line feed
//                      directly after the Enter that completed the line
//                      before is the rest of a CR LF line end, not an
//                      empty line
//   Ctrl-C             echo "^C" and a line end; the editor ends unsaved
// Every other key is ignored. "The next character of the previous line" is
// the one at the position the cursor has reached in the line being typed.
// The redraw key ends the reading early (kRedraw) with the line kept as
// typed: the caller draws the screen again, that line included, and reads
// on.

#ifndef WEALTH_EDITOR_LINE_EDITOR_H_
#define WEALTH_EDITOR_LINE_EDITOR_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "editor/screen.h"

namespace wealth {

inline constexpr std::size_t kLineCapacity = 126;

struct TypedLine {
  std::array<char, kLineCapacity> chars{};
  std::size_t length = 0;
  std::string_view view() const { return {chars.data(), length}; }
};

struct LineEditor {
  TypedLine previous;        // the last line completed, for Ctrl-D and Ctrl-F
  bool after_enter = false;  // the last key read was the Enter that ended it
};

// How reading a line ended.
enum class LineEnd {
  kEntered,      // Enter: the line is complete
  kInterrupted,  // Ctrl-C
  kNoMoreKeys,   // the keyboard is gone
  kRedraw,       // the screen must be drawn again; the line is not complete
};

// Types into `line` from what it holds: nothing for a new line, the keys
// typed so far after kRedraw. What it holds is on the screen already; only
// what is typed now is echoed.
LineEnd ReadLine(Screen* screen, LineEditor* editor, TypedLine* line);

}  // namespace wealth

#endif  // WEALTH_EDITOR_LINE_EDITOR_H_
