// The failure report: the one way either program stops after a failed file
// operation or conversion.
//
// "Runtime error NNN at SSSS:OOOO." followed by CR LF goes to standard output
// and the process ends with exit status NNN. The location names the step that
// failed; every step has its own value in the table of failure.cc, and the
// README lists that table for operators.

#ifndef WEALTH_SHARED_FAILURE_H_
#define WEALTH_SHARED_FAILURE_H_

#include <cstdint>
#include <string_view>

namespace wealth {

// Failure codes.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadFailure = 100;
inline constexpr int kWriteFailure = 101;
inline constexpr int kInvalidNumber = 106;
inline constexpr int kNumberTooLarge = 205;

// Exit status after a user interrupt (no report is printed).
inline constexpr int kInterruptStatus = 255;

// Every step that can fail. The order carries no meaning; the locations are
// fixed in the table of failure.cc and must never change once released.
enum class Step : std::uint8_t {
  // Shared: the settings record and standard output.
  kSettingsRead,
  kSettingsLoadClose,
  kSettingsCreate,
  kSettingsWrite,
  kSettingsClose,
  kConsoleWrite,
  // Analyzer run: list files and the closing step.
  kColourListCreate,
  kPlainListCreate,
  kColourListClose,
  kPlainListClose,
  kValueFileClose,
  kBankFileClose,
  kCorpFileClose,
  kShipFileClose,
  kDataFileClose,
  // Game records.
  kPlayerRead,
  kCorpRead,
  kShipRead,
  kBankRead,
  kDeploymentRead,
  kColonyRead,
  // Valuation totals.
  kPlayerTotal,
  kCorpTotal,
  // List writing.
  kColourListWrite,
  kPlainListWrite,
  // Settings editor input.
  kSelectionInput,
  kWeightInput,
  kWeightEncode,
  kCount
};

struct StepLocation {
  Step step;
  std::uint16_t segment;
  std::uint16_t offset;
  std::string_view what;  // one line for the README table
};

// The location of a step, for the report and for tests.
const StepLocation& LocationOf(Step step);

// Formats the report line, CR LF included, into `out` (at least 40 bytes);
// returns its length.
std::size_t FormatFailureReport(int code, Step step, char* out);

// Prints the report for `code` at `step` and exits with status `code`.
// Whatever standard output has gathered is written first, so that every line
// printed before the failure stands in front of the report. exit() then runs
// the atexit handlers (the editor restores the terminal there).
[[noreturn]] void Fail(int code, Step step);

}  // namespace wealth

#endif  // WEALTH_SHARED_FAILURE_H_
