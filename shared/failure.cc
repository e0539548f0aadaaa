#include "shared/failure.h"

#include <cstdio>
#include <cstdlib>

#include "shared/platform/file_system.h"

namespace wealth {
namespace {

// The locations of the failing steps. Segment 0001 is the shared code,
// 0002 the analyzer's run, 0003 the game records, 0004 the valuation,
// 0005 the list writers and 0006 the settings editor. A value, once
// released, never changes: operators look it up in the manual pages.
constexpr StepLocation kLocations[] = {
    {Step::kSettingsRead, 0x0001, 0x0010,
     "reading the 243-byte record of QZVALUE.DAT"},
    {Step::kSettingsLoadClose, 0x0001, 0x0018,
     "closing QZVALUE.DAT after the editor has read it"},
    {Step::kSettingsCreate, 0x0001, 0x0020,
     "creating QZVALUE.DAT to save the settings"},
    {Step::kSettingsWrite, 0x0001, 0x0030, "writing the settings record"},
    {Step::kSettingsClose, 0x0001, 0x0040,
     "closing QZVALUE.DAT after the save"},
    {Step::kConsoleWrite, 0x0001, 0x0050, "writing to standard output"},
    {Step::kColourListCreate, 0x0002, 0x0010,
     "creating the colour list QZVALUE.CLR"},
    {Step::kPlainListCreate, 0x0002, 0x0020,
     "creating the plain list QZVALUE.BW"},
    {Step::kColourListClose, 0x0002, 0x0030, "closing the colour list"},
    {Step::kPlainListClose, 0x0002, 0x0040, "closing the plain list"},
    {Step::kValueFileClose, 0x0002, 0x0050, "closing QZVALUE.DAT"},
    {Step::kBankFileClose, 0x0002, 0x0060, "closing GALABANK.DAT"},
    {Step::kCorpFileClose, 0x0002, 0x0070, "closing QZCORP.DAT"},
    {Step::kShipFileClose, 0x0002, 0x0080, "closing SHIPFILE.DAT"},
    {Step::kDataFileClose, 0x0002, 0x0090, "closing QZDATA.DAT"},
    {Step::kPlayerRead, 0x0003, 0x0010,
     "reading a player record of QZDATA.DAT"},
    {Step::kCorpRead, 0x0003, 0x0020,
     "reading a corporation record of QZCORP.DAT"},
    {Step::kShipRead, 0x0003, 0x0030, "reading a ship record of SHIPFILE.DAT"},
    {Step::kBankRead, 0x0003, 0x0040, "reading a bank balance of GALABANK.DAT"},
    {Step::kDeploymentRead, 0x0003, 0x0050,
     "reading the deployment records (QZDATA.DAT 1-1000)"},
    {Step::kColonyRead, 0x0003, 0x0060,
     "reading the colony records (QZDATA.DAT 1551-1700)"},
    {Step::kPlayerTotal, 0x0004, 0x0010,
     "a player's total is too large for the six-byte format"},
    {Step::kCorpTotal, 0x0004, 0x0020,
     "a corporation's total is too large for the six-byte format"},
    {Step::kColourListWrite, 0x0005, 0x0010, "writing the colour list"},
    {Step::kPlainListWrite, 0x0005, 0x0020, "writing the plain list"},
    {Step::kSelectionInput, 0x0006, 0x0010,
     "the menu selection typed is not a whole number"},
    {Step::kWeightInput, 0x0006, 0x0020, "the weight typed is not a number"},
    {Step::kWeightEncode, 0x0006, 0x0030,
     "the weight typed is too large for the six-byte format"},
};

static_assert(std::size(kLocations) == static_cast<std::size_t>(Step::kCount),
              "every step has a location");

constexpr bool LocationsInStepOrder() {
  for (std::size_t i = 0; i < std::size(kLocations); ++i) {
    if (kLocations[i].step != static_cast<Step>(i)) return false;
  }
  return true;
}
static_assert(LocationsInStepOrder(), "the table is indexed by step");

void (*g_flush)() = nullptr;

}  // namespace

const StepLocation& LocationOf(Step step) {
  return kLocations[static_cast<std::size_t>(step)];
}

std::size_t FormatFailureReport(int code, Step step, char* out) {
  const StepLocation& where = LocationOf(step);
  int n = std::snprintf(out, 40, "Runtime error %03u at %04X:%04X.\r\n",
                        static_cast<unsigned>(code) % 1000u, where.segment,
                        where.offset);
  return static_cast<std::size_t>(n);
}

void SetFailureFlush(void (*flush)()) { g_flush = flush; }

[[noreturn]] void Fail(int code, Step step) {
  if (g_flush != nullptr) g_flush();
  char report[40];
  std::size_t n = FormatFailureReport(code, step, report);
  // The report is the last thing this process says; if standard output is
  // gone there is nobody left to tell, and the exit status still carries it.
  (void)platform::WriteAll(platform::StandardOutput(), report, n);
  std::exit(code);
}

}  // namespace wealth
