// Windows implementation of the terminal layer: the console's own input and
// output (CONIN$, CONOUT$), whatever the standard handles are redirected to.
//
// Input is read as key records with line input, echo and processed input
// off, so that Ctrl-C and Ctrl-S arrive as keys; key_events.cc decodes them.
// Output goes through virtual-terminal processing for the clear-screen
// sequence where the console has it, and through the console's own calls
// where it has not. Ctrl-Break, and Ctrl-C raised from outside, still come
// as control events (signals.h). The modes found at opening are put back at
// every end: a normal return, exit() (the failure report), a control event
// and the console being closed.

#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "shared/platform/console.h"
#include "shared/platform/key_events.h"
#include "shared/platform/signals.h"

namespace wealth::platform {
namespace {

static_assert(LEFT_ALT_PRESSED == kLeftAltHeld &&
                  RIGHT_ALT_PRESSED == kRightAltHeld &&
                  LEFT_CTRL_PRESSED == kLeftCtrlHeld &&
                  RIGHT_CTRL_PRESSED == kRightCtrlHeld &&
                  SHIFT_PRESSED == kShiftHeld,
              "key_events.h uses the console's shift-state bits");
static_assert(VK_SHIFT == kVirtualShift && VK_MENU == kVirtualAlt &&
                  VK_NUMLOCK == kVirtualNumLock &&
                  VK_LSHIFT == kVirtualLeftShift,
              "key_events.h uses the console's virtual key codes");

HANDLE g_in = INVALID_HANDLE_VALUE;
HANDLE g_out = INVALID_HANDLE_VALUE;
DWORD g_saved_in = 0;
DWORD g_saved_out = 0;
bool g_virtual_terminal = false;
// Set before the modes are changed, so that an event arriving in between
// still restores; restoring modes that were never changed is harmless.
std::atomic<bool> g_raw{false};

// A key held down repeats: its record counts the repeats.
int g_repeat_key = kNotAKey;
int g_repeats_left = 0;

void WriteRaw(const char* bytes, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    DWORD want = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
    if (!WriteFile(g_out, bytes, want, &written, nullptr) || written == 0) {
      return;
    }
    bytes += written;
    size -= written;
  }
}

void RestoreModes() {
  if (!g_raw.exchange(false)) return;
  SetConsoleMode(g_in, g_saved_in);
  SetConsoleMode(g_out, g_saved_out);
}

void RestoreAtExit() { RestoreModes(); }

HANDLE OpenConsoleFile(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

void CloseConsole() {
  if (g_in != INVALID_HANDLE_VALUE) CloseHandle(g_in);
  if (g_out != INVALID_HANDLE_VALUE) CloseHandle(g_out);
  g_in = g_out = INVALID_HANDLE_VALUE;
}

bool EnterRawModes() {
  DWORD in =
      g_saved_in & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                       ENABLE_PROCESSED_INPUT |
                                       ENABLE_VIRTUAL_TERMINAL_INPUT);
  if (!SetConsoleMode(g_in, in)) return false;
  DWORD out = g_saved_out | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  g_virtual_terminal =
      SetConsoleMode(g_out, out | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  if (!g_virtual_terminal) SetConsoleMode(g_out, out);
  return true;
}

// Clears through the console's own calls, for consoles without the
// virtual-terminal sequences: blanks in the current colours, cursor home.
void ClearByConsoleCalls() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(g_out, &info)) return;
  DWORD cells =
      static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  COORD home = {0, 0};
  DWORD done;
  FillConsoleOutputCharacterA(g_out, ' ', cells, home, &done);
  FillConsoleOutputAttribute(g_out, info.wAttributes, cells, home, &done);
  SetConsoleCursorPosition(g_out, home);
}

}  // namespace

bool OpenTerminal() {
  g_in = OpenConsoleFile(L"CONIN$");
  g_out = OpenConsoleFile(L"CONOUT$");
  if (g_in == INVALID_HANDLE_VALUE || g_out == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(g_in, &g_saved_in) ||
      !GetConsoleMode(g_out, &g_saved_out)) {
    CloseConsole();
    return false;
  }
  static bool registered = false;
  if (!registered) {
    std::atexit(RestoreAtExit);
    WatchTerminal(RestoreModes, nullptr);
    registered = true;
  }
  g_raw = true;
  if (!EnterRawModes()) {
    RestoreModes();
    CloseConsole();
    return false;
  }
  return true;
}

int ReadTerminalKey() {
  if (g_repeats_left > 0) {
    --g_repeats_left;
    return g_repeat_key;
  }
  for (;;) {
    INPUT_RECORD record;
    DWORD n = 0;
    // The A form gives the character in the console's input code page.
    if (!ReadConsoleInputA(g_in, &record, 1, &n) || n == 0) return kKeyNone;
    if (record.EventType != KEY_EVENT) continue;  // mouse, focus, resizing
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    KeyEvent event;
    event.key_down = key.bKeyDown != 0;
    event.virtual_key = key.wVirtualKeyCode;
    event.character = static_cast<std::uint8_t>(key.uChar.AsciiChar);
    event.control_state = key.dwControlKeyState;
    int decoded = DecodeKeyEvent(event);
    if (decoded == kNotAKey) continue;
    if (key.wRepeatCount > 1) {
      g_repeat_key = decoded;
      g_repeats_left = key.wRepeatCount - 1;
    }
    return decoded;
  }
}

void WriteTerminal(const char* bytes, std::size_t size) {
  WriteRaw(bytes, size);
}

void ClearTerminal() {
  if (g_virtual_terminal) {
    // Erasing fills with the current background colour; then the cursor
    // goes home.
    WriteRaw("\x1b[2J\x1b[H", 7);
  } else {
    ClearByConsoleCalls();
  }
}

void RestoreTerminal() { RestoreModes(); }

}  // namespace wealth::platform
