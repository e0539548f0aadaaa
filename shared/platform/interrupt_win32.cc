// Windows implementation of user interrupts: a console control handler for
// Ctrl-C and Ctrl-Break, and for the console being closed (the counterpart
// of the signals that end a process from outside).
//
// The handler runs on a thread of its own while the program goes on, so the
// hold-off is a lock: the handler takes it before it writes the gathered
// output, and so waits for a console write in progress to end. The handler
// itself writes through the same code, which must not wait for the lock it
// holds: a hold taken on the thread that owns the lock is no hold.

#include <windows.h>

#include <atomic>

#include "shared/failure.h"
#include "shared/platform/interrupt.h"

namespace wealth::platform {
namespace {

void (*g_last_words)() = nullptr;
std::atomic<bool> g_installed{false};
SRWLOCK g_lock = SRWLOCK_INIT;
std::atomic<DWORD> g_owner{0};

void Acquire() {
  AcquireSRWLockExclusive(&g_lock);
  g_owner = GetCurrentThreadId();
}

// Ctrl-C and Ctrl-Break end with 255; the console closing or the session
// ending take their default course (the process ends) after the output.
BOOL WINAPI OnControlEvent(DWORD event) {
  Acquire();  // held until the process ends
  if (g_last_words != nullptr) g_last_words();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    ExitProcess(kInterruptStatus);
  }
  return FALSE;
}

}  // namespace

void EndOnInterrupt(void (*last_words)()) {
  g_last_words = last_words;
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  g_installed = true;
}

InterruptHold HoldInterrupts() {
  if (!g_installed || g_owner == GetCurrentThreadId()) return {};
  Acquire();
  return InterruptHold{true};
}

void ReleaseInterrupts(InterruptHold hold) {
  if (!hold.held) return;
  g_owner = 0;
  ReleaseSRWLockExclusive(&g_lock);
}

}  // namespace wealth::platform
