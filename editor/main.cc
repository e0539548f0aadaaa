// wealthedit: the settings editor. Takes no arguments.

#include <cstdio>

#include "editor/console.h"
#include "editor/settings_editor.h"
#include "shared/platform/console.h"

int main() {
  // Without a terminal there is nobody to edit with: say so and touch no
  // file.
  if (!wealth::platform::OpenTerminal()) {
    std::fputs(
        "wealthedit: no terminal; the settings editor needs an interactive "
        "console\r\n",
        stderr);
    return 1;
  }
  wealth::TerminalConsole console;
  int status = wealth::RunSettingsEditor(&console);
  wealth::platform::RestoreTerminal();
  return status;
}
