// POSIX implementation of user interrupts (SIGINT) and of the signals that
// end the process from outside (SIGTERM, SIGHUP).

#include <signal.h>
#include <unistd.h>

#include "shared/failure_codes.h"
#include "shared/platform/interrupt.h"

namespace wealth::platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void (*g_last_words)() = nullptr;
// Holds are counted in a flag rather than made with the signal mask: the
// console is written a few times in every run, and a hold then costs no
// system call. A signal that finds a hold in force is noted and taken when
// the last hold ends.
volatile sig_atomic_t g_holds = 0;
volatile sig_atomic_t g_pending = 0;

// Ends the process as `signal_number` asks, after the last words: an
// interrupt with status 255, the others with their default action, so that
// whoever started the program sees the signal's usual status.
void EndBySignal(int signal_number) {
  if (g_last_words != nullptr) g_last_words();
  if (signal_number == SIGINT) _exit(kInterruptStatus);
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  raise(signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // delivered here
  _exit(128 + signal_number);               // not reached
}

void OnRunSignal(int signal_number) {
  if (g_holds > 0) {
    g_pending = signal_number;
    return;  // the interrupted write resumes (SA_RESTART)
  }
  g_holds = 1;  // the last words run held, like any write of the console
  EndBySignal(signal_number);
}

}  // namespace

void EndOnInterrupt(void (*last_words)()) {
  g_last_words = last_words;
  struct sigaction action = {};
  action.sa_handler = OnRunSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  for (int s : kEndingSignals) sigaction(s, &action, nullptr);
  // A write beyond a file-size limit then fails and is reported like a full
  // disk, after the lines printed before it, instead of ending the run.
  signal(SIGXFSZ, SIG_IGN);
}

InterruptHold HoldInterrupts() {
  g_holds = g_holds + 1;
  return InterruptHold{true};
}

void ReleaseInterrupts(InterruptHold hold) {
  if (!hold.held) return;
  g_holds = g_holds - 1;
  if (g_holds == 0 && g_pending != 0) {
    g_holds = 1;
    EndBySignal(g_pending);
  }
}

}  // namespace wealth::platform
