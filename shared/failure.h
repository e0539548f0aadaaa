// The failure report: the one way either program stops after a failed file
// operation or conversion.
//
// "Runtime error NNN at SSSS:OOOO." followed by CR LF goes to standard output
// and the process ends with exit status NNN. The location names the step that
// failed; every step has its own value in the table of failure.cc, and the
// manual pages list that table for operators (DIAGNOSTICS).
//
// After the report one line on standard error says what went wrong in
// words, in the form shell tools use: the program, the step, the file as it
// was opened (the host's name for it) and the reason, the system's own where
// it gave one, e.g.
//   wealthrank: cannot create the colour list LISTS/QZVALUE.CLR: No such
//   file or directory
// Standard output and the exit status stay exactly as scripts know them.

#ifndef WEALTH_SHARED_FAILURE_H_
#define WEALTH_SHARED_FAILURE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/failure_codes.h"

namespace wealth {

struct StepLocation {
  Step step;
  std::uint16_t segment;
  std::uint16_t offset;
  std::string_view what;     // one line for the manual pages' table
  std::string_view problem;  // the line on standard error, e.g. "cannot
                             // create the colour list"
};

// Why a step failed, for the line on standard error. `file` is a DOS name,
// shown as the host name it is opened under; `error` is the file layer's
// (platform::LastError(): the system's error number, or one of the
// platform's own causes), and `reason` the text shown when there is none
// (0), for example "the file ends before the record".
struct FailureCause {
  std::string_view file;
  int error = 0;
  std::string_view reason;
};

// A reason that quotes what the program was given (an argument it
// refuses): `why` and a colon, when there is a `why`, the text in single
// quotes, so that blanks and an empty text show ('2= '), then `after`. A
// text longer than kLongestQuoted characters is quoted that far, with
// "..." before the closing quote.
inline constexpr std::size_t kLongestQuoted = 256;
struct QuotedReason {
  std::array<char, 2 * kLongestQuoted> chars;
  std::size_t length = 0;
  std::string_view view() const { return {chars.data(), length}; }
};
QuotedReason Quote(std::string_view why, std::string_view text,
                   std::string_view after = {});

// The cause the file layer noted at its last failed call, for `file`.
FailureCause SystemCause(std::string_view file = {});

// The location of a step, for the report and for tests.
const StepLocation& LocationOf(Step step);

// Formats the report line, CR LF included, into `out` (at least 40 bytes);
// returns its length.
std::size_t FormatFailureReport(int code, Step step, char* out);

// `text` as it can be shown on a terminal or in a log without moving the
// cursor or forging a line: every control byte (below 32, and 127) and, when
// `utf8`, every byte that is not part of valid UTF-8 becomes "\x" and two
// hex digits; every other byte, a backslash included, stays as it is.
// Writes at most `size` bytes to `out`, never part of an escape or of a
// character; returns the number written.
std::size_t EscapeForShow(std::string_view text, bool utf8, char* out,
                          std::size_t size);

// The program's name, at the start of every line on standard error.
void SetProgramName(std::string_view name);

// Writes the line on standard error for `problem` and `cause`, ignoring
// errors: "program: problem file: reason", each part when there is one.
void SayProblem(std::string_view problem, const FailureCause& cause);

// Names the function that writes what standard output has gathered, ignoring
// errors. The console stream registers it when it is first used, so that the
// report can follow every line printed before it without this layer knowing
// the stream.
void SetFailureFlush(void (*flush)());

// Names the function that gives the terminal its own modes back (the
// editor's), called after the report and before the line on standard
// error: the report reaches the screen as everything before it did, the
// line a terminal in its usual modes.
void SetFailureRestore(void (*restore)());

// Prints the report for `code` at `step`, then the line on standard error
// for the step and `cause`, and exits with status `code`. Whatever standard
// output has gathered is written first (the registered flush), so that every
// line printed before the failure stands in front of the report. exit() then
// runs the atexit handlers (the editor restores the terminal there).
[[noreturn]] void Fail(int code, Step step, const FailureCause& cause = {});

// To be called before either program opens a file: makes sure that the
// standard streams are open (platform::PrepareFiles), so that no file
// opened later can become standard output, which the report is written to;
// stops with the report (code 4 at the standard streams' step) when that
// cannot be done.
void PrepareStandardStreams();

}  // namespace wealth

#endif  // WEALTH_SHARED_FAILURE_H_
