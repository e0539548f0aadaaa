/*
 * Forwards key reads, output and clearing to the platform's terminal functions; the bell is a
 * control character sent through Write.
 */
#include "editor/console.h"

namespace wealth {

int TerminalConsole::ReadKey() { return platform::ReadTerminalKey(); }

void TerminalConsole::Write(std::string_view bytes) {
  platform::WriteTerminal(bytes.data(), bytes.size());
}

void TerminalConsole::Clear() { platform::ClearTerminal(); }

void TerminalConsole::Bell() { Write("\a"); }

}  // namespace wealth
