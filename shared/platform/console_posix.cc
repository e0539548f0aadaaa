// POSIX implementation of the terminal layer: /dev/tty through termios.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "shared/failure.h"
#include "shared/platform/console.h"

namespace wealth::platform {
namespace {

// How long a sequence's next byte may take after Escape. Terminals send a
// key's sequence in one burst; a person does not type Escape and '[' this
// fast.
constexpr int kSequenceWaitMs = 100;

constexpr int kTimedOut = -2;
constexpr int kNoPending = -3;

// The signals that end a process from outside. SIGINT among them ends like
// Ctrl-C; the others restore the modes and then take their default action.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int g_fd = -1;
termios g_saved;
// Set before the raw mode is entered, so that a signal arriving in between
// still restores; restoring modes that were never changed is harmless.
volatile std::sig_atomic_t g_raw = 0;
int g_pending = kNoPending;

void WriteRaw(const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(g_fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Only async-signal-safe calls: it runs in the signal handler too.
void RestoreModes() {
  if (g_raw == 0) return;
  g_raw = 0;
  tcsetattr(g_fd, TCSANOW, &g_saved);
}

void RestoreAtExit() { RestoreModes(); }

extern "C" void OnEndingSignal(int signal_number) {
  if (signal_number == SIGINT) {
    WriteRaw("^C\r\n", 4);
    RestoreModes();
    _exit(kInterruptStatus);
  }
  RestoreModes();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);  // delivered when the handler returns
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  return set;
}

void InstallSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnEndingSignal;
  action.sa_mask = EndingSignalSet();
  for (int s : kEndingSignals) sigaction(s, &action, nullptr);
}

termios RawModes(const termios& cooked) {
  termios raw = cooked;
  // Keys arrive as typed: no CR-to-LF, no XON/XOFF (Ctrl-S is a key here),
  // no parity stripping, no break-to-interrupt.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK |
                                        ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // No echo, no line discipline, no signals from Ctrl-C, Ctrl-Z or Ctrl-\.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// The next byte, kTimedOut when none comes within `wait_ms` (negative: wait
// for ever), kKeyNone when the terminal is gone.
int ReadByte(int wait_ms) {
  if (wait_ms >= 0) {
    pollfd p = {g_fd, POLLIN, 0};
    int ready;
    do {
      ready = poll(&p, 1, wait_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return kTimedOut;
    if (ready < 0) return kKeyNone;
  }
  unsigned char c;
  ssize_t n;
  do {
    n = read(g_fd, &c, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1 ? c : kKeyNone;
}

// Keeps a byte that turned out not to belong to a sequence as the next key.
void KeepForNext(int byte) {
  if (byte >= 0) g_pending = byte;
}

// Reads the rest of a control sequence after "ESC [": parameter bytes
// 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte 0x40-0x7E. The
// Linux console sends F1-F5 as "ESC [ [" and one letter.
void SwallowControlSequence() {
  int c = ReadByte(kSequenceWaitMs);
  if (c == '[') {
    ReadByte(kSequenceWaitMs);
    return;
  }
  while (c >= 0x20 && c <= 0x3F) c = ReadByte(kSequenceWaitMs);
  if (c >= 0x40 && c <= 0x7E) return;
  KeepForNext(c);
}

}  // namespace

bool OpenTerminal() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  termios cooked;
  if (tcgetattr(fd, &cooked) != 0) {
    close(fd);
    return false;
  }
  g_fd = fd;
  g_saved = cooked;
  static bool registered = false;
  if (!registered) {
    std::atexit(RestoreAtExit);
    registered = true;
  }
  InstallSignalHandlers();
  termios raw = RawModes(cooked);
  g_raw = 1;
  // TCSANOW rather than TCSAFLUSH: keys typed ahead of the program are kept.
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    RestoreModes();
    close(fd);
    g_fd = -1;
    return false;
  }
  return true;
}

int ReadTerminalKey() {
  int c;
  if (g_pending != kNoPending) {
    c = g_pending;
    g_pending = kNoPending;
  } else {
    c = ReadByte(-1);
  }
  if (c != 0x1B) return c;
  int next = ReadByte(kSequenceWaitMs);
  if (next == '[') {
    SwallowControlSequence();
    return kKeyIgnored;
  }
  if (next == 'O') {  // SS3: one more byte (F1-F4, keypad keys)
    ReadByte(kSequenceWaitMs);
    return kKeyIgnored;
  }
  KeepForNext(next);
  return 0x1B;
}

void WriteTerminal(const char* bytes, std::size_t size) {
  WriteRaw(bytes, size);
}

void ClearTerminal() {
  // Erasing fills with the current background colour; then the cursor goes
  // home.
  WriteRaw("\x1b[2J\x1b[H", 7);
}

void RestoreTerminal() { RestoreModes(); }

void HoldEndingSignals() {
  sigset_t set = EndingSignalSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void ReleaseEndingSignals() {
  sigset_t set = EndingSignalSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace wealth::platform
