// The failure report: the one way either program stops after a failed file
// operation or conversion.
//
// "Runtime error NNN at SSSS:OOOO." followed by CR LF goes to standard output
// and the process ends with exit status NNN. The location names the step that
// failed; every step has its own value in the table of failure.cc, and the
// manual pages list that table for operators (DIAGNOSTICS).

#ifndef WEALTH_SHARED_FAILURE_H_
#define WEALTH_SHARED_FAILURE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/failure_codes.h"

namespace wealth {

struct StepLocation {
  Step step;
  std::uint16_t segment;
  std::uint16_t offset;
  std::string_view what;  // one line for the manual pages' table
};

// The location of a step, for the report and for tests.
const StepLocation& LocationOf(Step step);

// Formats the report line, CR LF included, into `out` (at least 40 bytes);
// returns its length.
std::size_t FormatFailureReport(int code, Step step, char* out);

// Names the function that writes what standard output has gathered, ignoring
// errors. The console stream registers it when it is first used, so that the
// report can follow every line printed before it without this layer knowing
// the stream.
void SetFailureFlush(void (*flush)());

// Prints the report for `code` at `step` and exits with status `code`.
// Whatever standard output has gathered is written first (the registered
// flush), so that every line printed before the failure stands in front of
// the report. exit() then runs the atexit handlers (the editor restores the
// terminal there).
[[noreturn]] void Fail(int code, Step step);

}  // namespace wealth

#endif  // WEALTH_SHARED_FAILURE_H_
