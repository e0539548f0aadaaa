// Windows implementation of the signal layer: a console control handler for
// Ctrl-C, Ctrl-Break and the console being closed (or the session ending),
// the counterparts of the POSIX ending signals.
//
// The handler runs on a thread of its own while the program goes on. It
// first waits for a hold (the settings being saved) to end, then suspends the
// program's thread where it is, so that the last words see the program's
// state as a POSIX signal handler would, and nothing is written after them.
// A second event while the first one's last words wait in a write ends the
// process at once. Windows has no SIGPIPE or SIGXFSZ: a failed write simply
// fails.

#include <windows.h>

#include <atomic>

#include "shared/failure_codes.h"
#include "shared/platform/signals.h"

namespace wealth::platform {
namespace {

// What the system gives a process that its console ends.
constexpr UINT kEndedByConsoleStatus = 0xC000013Au;

void (*g_last_words)(bool) = nullptr;
void (*g_restore)() = nullptr;
std::atomic<bool> g_ending{false};
HANDLE g_program_thread = nullptr;

SRWLOCK g_hold = SRWLOCK_INIT;
int g_holds = 0;  // made and released by the program's thread only

BOOL WINAPI OnControlEvent(DWORD event) {
  bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  UINT status = interrupt ? kInterruptStatus : kEndedByConsoleStatus;
  if (!g_ending.exchange(true)) {
    AcquireSRWLockExclusive(&g_hold);  // held until the process ends
    if (g_program_thread != nullptr) SuspendThread(g_program_thread);
    if (g_last_words != nullptr) g_last_words(interrupt);
    if (g_restore != nullptr) g_restore();
  }
  TerminateProcess(GetCurrentProcess(), status);
  return TRUE;
}

void InstallHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_program_thread =
      OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetCurrentThreadId());
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

}  // namespace

void EndOnSignals(void (*last_words)(bool interrupt)) {
  g_last_words = last_words;
  InstallHandler();
}

// A Windows process is not stopped from outside, so there is nothing to be
// told about going on.
void WatchTerminal(void (*restore)(), void (*)()) {
  g_restore = restore;
  InstallHandler();
}

void HoldEndingSignals() {
  if (g_holds++ == 0) AcquireSRWLockExclusive(&g_hold);
}

void ReleaseEndingSignals() {
  if (g_holds > 0 && --g_holds == 0) ReleaseSRWLockExclusive(&g_hold);
}

}  // namespace wealth::platform
