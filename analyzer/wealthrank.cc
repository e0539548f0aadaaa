// wealthrank: ranks the players and corporations of a game by estimated
// wealth. Run in the game's directory.
//
// -h, --help and --version answer on standard output and end with status 0,
// before anything else happens: no file is opened and the lists are left
// alone. Every other argument is ignored, an unknown option too, as batch
// jobs may pass anything.

#include <string_view>

#include "analyzer/analyzer_run.h"
#include "shared/command_line.h"
#include "shared/version.h"

namespace {

constexpr wealth::Option kOptions[] = {wealth::kHelpOption,
                                       wealth::kVersionOption};

constexpr std::string_view kAbout =
    "Ranks the players and corporations of the game in the current\r\n"
    "directory by estimated wealth and writes the ranked lists\r\n"
    "QZVALUE.CLR (with ANSI colours) and QZVALUE.BW (plain) into the\r\n"
    "list directory named in QZVALUE.DAT.\r\n"
    "\r\n"
    "It reads QZDATA.DAT, SHIPFILE.DAT, QZCORP.DAT, GALABANK.DAT and\r\n"
    "QZVALUE.DAT in the current directory, changes none of them, and prints\r\n"
    "its progress on standard output. Other arguments are ignored.\r\n"
    "It waits up to 10 seconds for a save of QZVALUE.DAT under way (then\r\n"
    "status 5). When it ends with status 0, both lists are whole on the\r\n"
    "disk.\r\n"
    "\r\n";

constexpr std::string_view kNotes =
    "\r\n"
    "Exit status: 0 when done; when a data file cannot be opened, the\r\n"
    "code of the first (2 not found, 3 path not found, 4 too many open\r\n"
    "files, 5 access denied); the code of the \"Runtime error\" report\r\n"
    "after a failure; 255 after an interrupt.\r\n"
    "The manual: man wealthrank\r\n";

constexpr std::string_view kVersionText =
    "wealthrank " WEALTH_VERSION
    "\r\n"
    "Ranks players and corporations by estimated wealth.\r\n";

}  // namespace

int main(int argc, char** argv) {
  return wealth::RunProgram({.name = "wealthrank",
                             .options = kOptions,
                             .about = kAbout,
                             .notes = kNotes,
                             .version = kVersionText,
                             .run = wealth::RunAnalyzer},
                            argc, argv);
}
