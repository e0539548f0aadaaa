// The failure codes and the steps that can fail: plain constants that every
// layer may name, the platform layer included, without depending on how a
// failure is reported (failure.h does that).

#ifndef WEALTH_SHARED_FAILURE_CODES_H_
#define WEALTH_SHARED_FAILURE_CODES_H_

#include <cstdint>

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

// Every step that can fail, in the order of the table of locations in
// failure.cc, which is indexed by step (failure.cc checks the two orders
// against each other). A location must never change once released.
enum class Step : std::uint8_t {
  // Shared: the settings record and standard output.
  kSettingsRead,
  kSettingsLoadClose,
  kSettingsCreate,
  kSettingsWrite,
  kSettingsClose,
  kConsoleWrite,
  kStandardStreams,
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
  // The editor's refusals of its command line: --set, --show and the
  // options. The menu never stops at these: its typos ring the bell.
  kSetAssignmentRefused,
  kSetNumberRefused,
  kSetWeightTooLarge,
  kSetDirectoryRefused,
  kShowItemRefused,
  kUnknownOption,
  kCount
};

}  // namespace wealth

#endif  // WEALTH_SHARED_FAILURE_CODES_H_
