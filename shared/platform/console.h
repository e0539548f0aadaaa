// The platform layer for the editor's screen and keyboard: the terminal the
// operator sits at, whatever standard input and output are redirected to.
//
// Opening the terminal puts it into a raw mode: keys arrive one at a time,
// unechoed and untranslated, Ctrl-C and Ctrl-S among them as plain bytes
// (they raise no signal and stop no output), and output is written exactly
// as given, so line ends are written as CR LF by the caller. The modes found
// at opening are put back on every way out of the process: a normal end, an
// exit() anywhere (the failure report included) and every signal that ends
// it (signals.h). A stop from outside gives the modes back while the process
// is stopped; when it goes on, the raw mode is entered again and the next
// read says that the screen must be drawn again.

#ifndef WEALTH_SHARED_PLATFORM_CONSOLE_H_
#define WEALTH_SHARED_PLATFORM_CONSOLE_H_

#include <cstddef>

namespace wealth::platform {

// ReadTerminalKey's results besides the bytes 0 ... 255.
inline constexpr int kKeyIgnored = 256;  // a cursor or function key, read whole
inline constexpr int kKeyNone = -1;      // the terminal is gone: no more input
// The screen was left to others (the process was stopped) and is back:
// whatever it showed must be drawn again.
inline constexpr int kKeyRedraw = 257;

// Opens the terminal and enters the raw mode. False, with nothing changed,
// when the process has no terminal.
bool OpenTerminal();

// Waits for the next key. A lone Escape is told from the start of a key's
// sequence by a short pause after it.
int ReadTerminalKey();

// Writes the bytes as they are. A terminal that has gone away shows up as
// kKeyNone at the next read, so errors are not reported here.
void WriteTerminal(const char* bytes, std::size_t size);

// Clears the screen in the current colours and homes the cursor.
void ClearTerminal();

// Puts the modes found at opening back; harmless when already done.
void RestoreTerminal();

}  // namespace wealth::platform

#endif  // WEALTH_SHARED_PLATFORM_CONSOLE_H_
