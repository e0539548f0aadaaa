// The settings from a script: `wealthedit --show` and `--set`, with no
// terminal (neither opens it).
//
// --show [N ...] prints one line an item on standard output,
// "N<TAB>label<TAB>value", for the items named in the order given, or for
// N = 1 ... 27 when none is, each ended as shells end lines: the label as
// the menu shows it without its padding and colon, the directory as stored
// (a control byte, below 32 or 127, as "\x" and two hex digits, so that
// every item stays one line) and each weight in its shortest text
// (weight_text.h). Every N is read as an assignment's N below; the first
// one that is not an item stops with 106 at the --show item's step before
// anything is opened or printed. QZVALUE.DAT is opened for reading only;
// when it cannot be opened the defaults are shown, standard error says why,
// and the status is 0 all the same.
//
// --set N=VALUE ... checks every assignment before anything is written,
// then loads the record as the menu does (the defaults when there is no
// file), sets the items in order (a later one wins) and saves as the menu
// saves. N is a whole number from 1 to 27, read as the menu reads a
// selection. A weight's VALUE is read as the menu reads the line typed for
// it, but must be one number and nothing else, blanks around it aside, and
// no longer than the menu looks at. The directory's VALUE is stored as the
// menu stores a typed line, a backslash appended when it does not end in
// one, with two differences that keep a value from being stored other than
// given: it must fit the 80 characters with that backslash and hold no
// control byte, and an empty VALUE stores the empty directory (the game's
// own, as a fresh record has) where the menu's empty line stores "\", the
// root. So every value --show prints of a record the tools write sets the
// same bytes again.
//
// The first refusal stops with the failure report, the line on standard
// error quoting the assignment, and nothing is written:
//   106 at the assignment's step   N is not a whole number from 1 to 27,
//                                  there is no "=", or nothing to set
//   106 at the number's step       VALUE is not a number, is longer than the
//                                  64 characters the menu reads, or too large
//                                  for the numbers the menu reads (1e4933)
//   205 at the too-large step      VALUE is too large for six bytes (1E40)
//   106 at the directory's step    the directory does not fit or holds a
//                                  control byte

#ifndef WEALTH_EDITOR_SETTINGS_SCRIPT_H_
#define WEALTH_EDITOR_SETTINGS_SCRIPT_H_

#include <cstddef>
#include <string_view>

#include "shared/failure.h"
#include "shared/line_buffer.h"
#include "shared/stored_values.h"
#include "shared/value_settings.h"

namespace wealth {

// The longest line of --show, the directory's with every byte escaped,
// and the lines gathered for one write: all 27 of them at their longest.
inline constexpr std::size_t kLongestShowLine =
    2 + 1 + 15 + 1 + 4 * kDirectoryCapacity + 2;
inline constexpr std::size_t kLongestShow = 2048;
using ShowText = LineBuffer<kLongestShow>;

// Adds the line --show prints for `item` (1 ... 27) of `settings`, ended
// with `line_end`.
void AddShowLine(const ValueSettings& settings, int item,
                 std::string_view line_end, ShowText* out);

// The item an N of --show or --set names: a whole number as the menu reads
// a selection, blanks around it allowed; 0 when it names none of 1 ... 27.
int ItemNamed(std::string_view text);

// One assignment of --set, read: the item and its new value, or why it is
// refused (code 0: accepted).
struct Assignment {
  int item = 0;
  std::string_view directory;  // item 1: the text, before the backslash
  SixByteReal weight;          // items 2 ... 27
  int code = 0;                // kInvalidNumber or kNumberTooLarge
  Step step = Step::kSetAssignmentRefused;
  std::string_view why;  // the refusal in words, for standard error
};

Assignment ReadAssignment(std::string_view text);

// Sets the item as the assignment says.
// REQUIRES: an accepted assignment.
void Apply(const Assignment& assignment, ValueSettings* settings);

// The two forms, given the words after their option; each returns the exit
// status (0) or stops with the failure report.
int ShowSettings(int count, char* const* items);
int SetSettings(int count, char* const* assignments);

}  // namespace wealth

#endif  // WEALTH_EDITOR_SETTINGS_SCRIPT_H_
