// POSIX implementation of the terminal layer: /dev/tty through termios.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "shared/platform/console.h"
#include "shared/platform/signals.h"

namespace wealth::platform {
namespace {

// How long a sequence's next byte may take after Escape. Terminals send a
// key's sequence in one burst; a person does not type Escape and '[' this
// fast.
constexpr int kSequenceWaitMs = 100;

constexpr int kTimedOut = -2;
constexpr int kNoPending = -3;
constexpr int kResumed = -4;

int g_fd = -1;
termios g_saved;
termios g_raw_modes;
// Whether the raw modes are in force: set once they are entered, with the
// signals that restore held off meanwhile, cleared when the modes found at
// opening are put back.
volatile std::sig_atomic_t g_raw = 0;
int g_pending = kNoPending;
// SIGCONT writes a byte here, so that a key read waiting at that moment
// notices at once that the screen must be drawn again.
int g_resumed[2] = {-1, -1};

// The descriptor does not block (see ReadByte), so a full output queue is
// waited for here.
void WriteRaw(const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(g_fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      pollfd p = {g_fd, POLLOUT, 0};
      if (errno != EAGAIN || poll(&p, 1, -1) < 0) return;
      continue;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Only async-signal-safe calls: it runs in the signal handlers too. SIGTTOU
// is held meanwhile, so that a process put into the background still gives
// back the modes it changed rather than stopping on the way out.
void RestoreModes() {
  if (g_raw == 0) return;
  g_raw = 0;
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  tcsetattr(g_fd, TCSANOW, &g_saved);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void RestoreAtExit() { RestoreModes(); }

void NoticeResume() {
  int saved_errno = errno;
  char byte = 0;
  (void)!write(g_resumed[1], &byte, 1);
  errno = saved_errno;
}

// Without the pipe (no descriptor left) the editor still works; only a
// stop is not followed by the raw mode and the screen again.
void OpenResumeNotice() {
  if (g_resumed[0] >= 0 || pipe(g_resumed) != 0) return;
  for (int fd : g_resumed) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
}

void DrainResumeNotice() {
  char bytes[16];
  while (read(g_resumed[0], bytes, sizeof bytes) > 0) {
  }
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
// for ever), kResumed when `notice_resume` and SIGCONT came first, kKeyNone
// when the terminal is gone. The descriptor does not block: a stop between
// poll and read puts the cooked modes back, in which a read would wait for
// a whole line.
int ReadByte(int wait_ms, bool notice_resume = false) {
  for (;;) {
    pollfd p[2] = {{g_fd, POLLIN, 0}, {g_resumed[0], POLLIN, 0}};
    int ready = poll(p, notice_resume ? 2 : 1, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return kKeyNone;
    }
    if (ready == 0) return kTimedOut;
    if (p[1].revents != 0) return kResumed;
    unsigned char c;
    ssize_t n = read(g_fd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return kKeyNone;
  }
}

// Enters the raw modes. The signals that restore them wait meanwhile, so
// that g_raw is set exactly when the modes are in force.
bool EnterRawModes() {
  HoldEndingSignals();
  int result;
  do {
    // TCSANOW rather than TCSAFLUSH: keys typed ahead are kept.
    result = tcsetattr(g_fd, TCSANOW, &g_raw_modes);
  } while (result != 0 && errno == EINTR);
  if (result == 0) g_raw = 1;
  ReleaseEndingSignals();
  // A stop on the way is over now; what it asked for is done.
  DrainResumeNotice();
  return result == 0;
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
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  termios cooked;
  if (tcgetattr(fd, &cooked) != 0) {
    close(fd);
    return false;
  }
  OpenResumeNotice();
  g_fd = fd;
  g_saved = cooked;
  g_raw_modes = RawModes(cooked);
  static bool registered = false;
  if (!registered) {
    std::atexit(RestoreAtExit);
    registered = true;
  }
  WatchTerminal(RestoreModes, NoticeResume);
  if (!EnterRawModes()) {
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
    c = ReadByte(-1, true);
  }
  if (c == kResumed) return EnterRawModes() ? kKeyRedraw : kKeyNone;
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

}  // namespace wealth::platform
