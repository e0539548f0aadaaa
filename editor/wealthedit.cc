// wealthedit: the settings editor.
//
// -h, --help and --version answer on standard output and end with status 0,
// before anything else happens: no file is opened and the terminal is not
// touched. --show and --set are the forms for scripts (settings_script.h),
// which never touch the terminal either. An unknown option is refused
// (command_line.h); every other argument is ignored.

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

constexpr std::string_view kAbout =
    "Edits, on the terminal, the list directory and the 26 weights that\r\n"
    "wealthrank reads from QZVALUE.DAT in the current directory.\r\n"
    "\r\n"
    "Type an item's number and Enter, then its new value and Enter; 0 saves\r\n"
    "QZVALUE.DAT and ends, Ctrl-C ends without saving. The editor always\r\n"
    "uses the terminal, whatever standard input and output are redirected\r\n"
    "to. Other arguments are ignored; an unknown option is refused.\r\n"
    "\r\n";

constexpr std::string_view kNotes =
    "Every word after --show or --set is one of its operands. Neither\r\n"
    "needs a terminal or uses it. Without QZVALUE.DAT, --show prints the\r\n"
    "defaults and ends with status 0, and --set starts from them.\r\n"
    "\r\n"
    "In --set, 1= stores the empty directory, the game's own, as a fresh\r\n"
    "record has it, and 1=\\ the root, which is what the menu's empty line\r\n"
    "stores. A directory that does not fit its 80 characters with its\r\n"
    "trailing \\, or that holds a control byte, is refused. --set given\r\n"
    "every value that --show printed of a record the tools wrote leaves\r\n"
    "it as it was (a longer file is cut to its 243 bytes, as by every\r\n"
    "save); where there is no QZVALUE.DAT it makes the same record, but\r\n"
    "for the bytes no value carries (the six trailing ones and those\r\n"
    "after the directory), which it makes zero. Not given back: an\r\n"
    "80-character directory without its \\ (refused), a length byte above\r\n"
    "80 (shown as 80 characters) and control bytes in the directory\r\n"
    "(shown as \\xHH).\r\n"
    "\r\n"
    "A save sets the items given a value onto QZVALUE.DAT as it is then,\r\n"
    "so that what another run saved into the others stays. Saves take\r\n"
    "turns: a save, and a read of the record, waits up to 10 seconds for\r\n"
    "another's, then fails with status 5. A save that ends with status 0\r\n"
    "is on the disk; one that fails leaves the file as it was.\r\n"
    "\r\n"
    "Exit status: 0 after the save or --show; 1 without a terminal;\r\n"
    "the code of the \"Runtime error\" report after a failure (106 or 205\r\n"
    "for a refused --show, --set or option); 255 after Ctrl-C.\r\n"
    "The manual: man wealthedit\r\n";

constexpr std::string_view kVersionText =
    "wealthedit " WEALTH_VERSION
    "\r\n"
    "Edits the weights and the list directory in QZVALUE.DAT.\r\n";

// The forms for scripts end like the editor on an interrupt (status 255),
// and say nothing then: there is no terminal to say it on.
int RunShow(int count, char* const* items) {
  wealth::platform::EndOnSignals(nullptr);
  return wealth::ShowSettings(count, items);
}

int RunSet(int count, char* const* assignments) {
  wealth::platform::EndOnSignals(nullptr);
  return wealth::SetSettings(count, assignments);
}

constexpr wealth::Option kOptions[] = {
    wealth::kHelpOption,
    wealth::kVersionOption,
    {.name = "--show",
     .operands = "[N ...]",
     .help = "print item N, its label and its value, tab-separated,\r\n"
             "one line an item, for each N after it (all 27 items\r\n"
             "when none is named; 1 is the list directory), and exit\r\n",
     .form = RunShow},
    {.name = "--set",
     .operands = "N=VALUE [N=VALUE ...]",
     .help = "set item N to VALUE, as the menu reads it, for each\r\n"
             "N=VALUE after it, and save; nothing is saved unless\r\n"
             "every one is valid\r\n",
     .form = RunSet},
};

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
  return wealth::RunProgram({.name = "wealthedit",
                             .options = kOptions,
                             .refuses_unknown_options = true,
                             .about = kAbout,
                             .notes = kNotes,
                             .version = kVersionText,
                             .run = RunEditor},
                            argc, argv);
}
