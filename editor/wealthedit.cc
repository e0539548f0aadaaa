// wealthedit: the settings editor.
//
// -h, --help and --version answer on standard output and end with status 0,
// before anything else happens: no file is opened and the terminal is not
// touched. --show and --set are the forms for scripts (settings_script.h),
// which never touch the terminal either. Every other argument is ignored.

#include <string_view>

#include "editor/screen.h"
#include "editor/settings_editor.h"
#include "editor/settings_script.h"
#include "shared/command_line.h"
#include "shared/failure.h"
#include "shared/platform/console.h"
#include "shared/platform/signals.h"
#include "shared/version.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: wealthedit [-h | --help | --version]\r\n"
    "       wealthedit --show\r\n"
    "       wealthedit --set N=VALUE [N=VALUE ...]\r\n"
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
    "      --show     print item N, its label and its value, tab-separated,\r\n"
    "                 one line an item (1 is the list directory), and exit\r\n"
    "      --set      set item N to VALUE, as the menu reads it, for each\r\n"
    "                 N=VALUE after it, and save; nothing is saved unless\r\n"
    "                 every one is valid\r\n"
    "--show and --set need no terminal and do not use it.\r\n"
    "\r\n"
    "Exit status: 0 after the save or --show; 1 without a terminal;\r\n"
    "the code of the \"Runtime error\" report after a failure (106 or 205\r\n"
    "for a refused --set); 255 after Ctrl-C.\r\n"
    "The manual: man wealthedit\r\n";

constexpr std::string_view kVersionText =
    "wealthedit " WEALTH_VERSION
    "\r\n"
    "Edits the weights and the list directory in QZVALUE.DAT.\r\n";

// The forms for scripts end like the editor on an interrupt (status 255),
// and say nothing then: there is no terminal to say it on.
int RunShow() {
  wealth::platform::EndOnSignals(nullptr);
  return wealth::ShowSettings();
}

int RunSet(int count, char* const* assignments) {
  wealth::platform::EndOnSignals(nullptr);
  return wealth::SetSettings(count, assignments);
}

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
                            argc, argv, {RunShow, RunSet});
}
