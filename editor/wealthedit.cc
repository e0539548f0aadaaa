// wealthedit: the settings editor.
//
// -h, --help and --version answer on standard output and end with status 0,
// before anything else happens: no file is opened and the terminal is not
// touched. Every other argument is ignored.

#include <string_view>

#include "editor/screen.h"
#include "editor/settings_editor.h"
#include "shared/command_line.h"
#include "shared/failure.h"
#include "shared/platform/console.h"
#include "shared/platform/signals.h"
#include "shared/version.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: wealthedit [-h | --help | --version]\r\n"
    "Edits, on the terminal, the list directory and the 26 weights that\r\n"
    "wealthrank reads from QZVALUE.DAT in the current directory.\r\n"
    "\r\n"
    "Type an item's number and Enter, then its new value and Enter; 0 saves\r\n"
    "QZVALUE.DAT and ends, Ctrl-C ends without saving. The editor always\r\n"
    "uses the terminal, whatever standard input and output are redirected\r\n"
    "to. Other arguments are ignored.\r\n"
    "\r\n"
    "  -h, --help     display this help and exit\r\n"
    "      --version  display the version and exit\r\n"
    "\r\n"
    "Exit status: 0 after the save; 1 without a terminal; the code of the\r\n"
    "\"Runtime error\" report after a failure; 255 after Ctrl-C.\r\n"
    "The manual: man wealthedit\r\n";

constexpr std::string_view kVersionText =
    "wealthedit " WEALTH_VERSION
    "\r\n"
    "Edits the weights and the list directory in QZVALUE.DAT.\r\n";

int RunEditor() {
  // A signal from outside ends the editor at once, unsaved; an interrupt
  // is echoed as Ctrl-C at the keyboard is.
  wealth::platform::EndOnSignals([](bool interrupt) {
    if (interrupt) wealth::platform::WriteTerminal("^C\r\n", 4);
  });
  // Without a terminal there is nobody to edit with: say so and touch no
  // file.
  if (!wealth::platform::OpenTerminal()) {
    wealth::SayProblem(
        "no terminal; the settings editor needs an interactive console", {});
    return 1;
  }
  wealth::SetFailureRestore(wealth::platform::RestoreTerminal);
  wealth::TerminalScreen screen;
  int status = wealth::RunSettingsEditor(&screen);
  wealth::platform::RestoreTerminal();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return wealth::RunProgram({"wealthedit", kHelp, kVersionText, RunEditor},
                            argc, argv);
}
