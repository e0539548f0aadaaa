// The settings from a script: `wealthedit --show` and `--set`, with no
// terminal (neither opens it).
//
// --show prints one line an item on standard output, "N<TAB>label<TAB>value"
// for N = 1 ... 27, each ended as shells end lines: the label as the menu
// shows it without its padding and colon, the directory as stored (a
// control byte, below 32 or 127, as "\x" and two hex digits, so that every
// item stays one line) and each weight in its shortest text (weight_text.h).
// QZVALUE.DAT is opened for reading only; when it cannot be opened the
// defaults are shown and standard error says why.
//
// --set N=VALUE ... reads each VALUE as the menu reads the line typed for
// the item, checks every assignment before anything is written, then loads
// the record as the menu does (the defaults when there is no file), sets the
// items in order (a later one wins) and saves as the menu saves. A weight's
// VALUE is one number and nothing else, blanks around it aside: text after
// it, or more than the menu looks at, is refused. The first refusal stops
// with the failure report and nothing is written:
//   106 at the menu selection's step   N is not a whole number from 1 to 27
//                                      (or there is no "=", or nothing to set)
//   106 at the typed weight's step     VALUE is not a number
//   205 at the weight encoding's step  VALUE is too large for six bytes

#ifndef WEALTH_EDITOR_SETTINGS_SCRIPT_H_
#define WEALTH_EDITOR_SETTINGS_SCRIPT_H_

#include <cstddef>
#include <string_view>

#include "shared/failure.h"
#include "shared/line_buffer.h"
#include "shared/stored_values.h"
#include "shared/value_settings.h"

namespace wealth {

// The longest --show: the directory with every byte escaped, and every
// weight's line at its longest.
inline constexpr std::size_t kLongestShow = 2048;
using ShowText = LineBuffer<kLongestShow>;

// The lines --show prints for `settings`, each ended with `line_end`.
void FormatShow(const ValueSettings& settings, std::string_view line_end,
                ShowText* out);

// One assignment of --set, read: the item and its new value, or why it is
// refused (code 0: accepted).
struct Assignment {
  int item = 0;
  std::string_view directory;  // item 1: the text, before the backslash rule
  SixByteReal weight;          // items 2 ... 27
  int code = 0;                // kInvalidNumber or kNumberTooLarge
  Step step = Step::kSelectionInput;
};

Assignment ReadAssignment(std::string_view text);

// Sets the item as the menu sets it from the same line.
// REQUIRES: an accepted assignment.
void Apply(const Assignment& assignment, ValueSettings* settings);

// The two forms; each returns the exit status (0) or stops with the failure
// report.
int ShowSettings();
int SetSettings(int count, char* const* assignments);

}  // namespace wealth

#endif  // WEALTH_EDITOR_SETTINGS_SCRIPT_H_
