// POSIX implementation of user interrupts: SIGINT.

#include <signal.h>
#include <unistd.h>

#include "shared/failure.h"
#include "shared/platform/interrupt.h"

namespace wealth::platform {
namespace {

void (*g_last_words)() = nullptr;
volatile sig_atomic_t g_installed = 0;

void OnInterrupt(int) {
  if (g_last_words != nullptr) g_last_words();
  _exit(kInterruptStatus);
}

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void EndOnInterrupt(void (*last_words)()) {
  g_last_words = last_words;
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  g_installed = 1;
}

InterruptHold HoldInterrupts() {
  if (!g_installed) return {};
  sigset_t set = InterruptSet();
  sigset_t before;
  if (sigprocmask(SIG_BLOCK, &set, &before) != 0) return {};
  return InterruptHold{sigismember(&before, SIGINT) == 0};
}

void ReleaseInterrupts(InterruptHold hold) {
  if (!hold.held) return;
  sigset_t set = InterruptSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace wealth::platform
