/*
 * Keeps no state or buffer of its own: each call goes straight to the platform layer's terminal
 * functions.
 */
#include "editor/screen.h"

namespace wealth {

int TerminalScreen::ReadKey() { return platform::ReadTerminalKey(); }

void TerminalScreen::Write(std::string_view bytes) {
  platform::WriteTerminal(bytes.data(), bytes.size());
}

void TerminalScreen::Clear() { platform::ClearTerminal(); }

void TerminalScreen::Bell() { platform::WriteTerminal("\a", 1); }

}  // namespace wealth
