// The analyzer's run: opens the game's files and the settings, values every
// active player and then every existing corporation, ranks each group and
// writes both ranked lists, reporting its progress on standard output.
//
// Console lines, in order:
//   QZ Player Value Estimator v1.2c
//   <credit line>
//   <empty>
//   Opening Data Files
// then, when any of QZDATA.DAT, SHIPFILE.DAT, QZCORP.DAT, GALABANK.DAT or
// QZVALUE.DAT cannot be opened with read and write access, a bell with
// "Error: Data Files Not Found!", "Closing Data Files" and the end (nothing
// read, no list touched; the status is the DOS code of the first input that
// could not be opened: 2, 3, 4 or 5); otherwise
//   Computing Wealth For:
//   <name> <total>              one line per valued player, 2 ... 150
//   <empty>
//   Sorting Player Scores.  This May Take A While.
//   Writing Lists
//   Computing Wealth For:
//   <name> <total>              one line per corporation, 1 ... 50
//   <empty>
//   Sorting Corporate Scores.  This May Take A While.
//   Writing Lists
//   Closing Data Files

#ifndef WEALTH_ANALYZER_ANALYZER_RUN_H_
#define WEALTH_ANALYZER_ANALYZER_RUN_H_

#include <string_view>

namespace wealth {

inline constexpr std::string_view kCreditLine =
    "Ranks players and corporations by estimated wealth";

// The whole run; returns the exit status: 0 when done, the first failed
// open's code when an input cannot be opened. Other failures end the process
// with the failure report, an interrupt with status 255.
int RunAnalyzer();

}  // namespace wealth

#endif  // WEALTH_ANALYZER_ANALYZER_RUN_H_
