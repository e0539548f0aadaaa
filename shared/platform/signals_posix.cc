// POSIX implementation of the signal layer.
//
// The ending signals are handled without SA_RESTART and without a hold-off
// of their own: the handler ends the process where it finds it, so that a
// run blocked in a write to a full pipe or a stopped terminal ends as soon
// as the signal comes, instead of the signal waiting for the write. A
// second ending signal that arrives while the first one's last words are
// being said (SA_NODEFER) only cuts short the write they may wait in.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>

#include "shared/failure_codes.h"
#include "shared/platform/signals.h"

namespace wealth::platform {
namespace {

// The signals that end a run on purpose: Ctrl-C, kill and timeout, a
// terminal that closes, Ctrl-\. They get the program's last words.
constexpr int kAnnouncedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The other signals whose default action ends the process, sent from
// outside or raised by a timer or a limit. That action ends the run at once
// with the signal's usual status; they are handled only while the terminal
// is watched, to give it back first. SIGPIPE and SIGXFSZ are not among
// them: they are ignored, so that the write fails instead.
constexpr int kOtherEndingSignals[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// A failed write is reported as one, rather than ending the program in the
// middle of it.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// Faults of the program itself put the terminal's modes back as well and
// then take their default action (a core dump). They are never held: holding
// a fault has no defined outcome.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                 SIGABRT, SIGTRAP, SIGSYS};

// The stops from the keyboard or from a background read, which a hold keeps
// waiting; SIGTTOU is not among them, so that a process in the background
// that changes the terminal's modes stops there until it is brought back.
constexpr int kHeldStops[] = {SIGTSTP, SIGTTIN};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void (*g_last_words)(bool) = nullptr;
void (*g_restore)() = nullptr;
void (*g_resumed)() = nullptr;
volatile sig_atomic_t g_ending = 0;

// Holds are made and released by the program's own thread only.
int g_holds = 0;
sigset_t g_mask_before_hold;

template <typename Each>
void ForEachOtherEndingSignal(Each each) {
  for (int s : kOtherEndingSignals) each(s);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
#endif
}

template <typename Each>
void ForEachEndingSignal(Each each) {
  for (int s : kAnnouncedSignals) each(s);
  ForEachOtherEndingSignal(each);
}

sigset_t HeldSet() {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&set](int s) { sigaddset(&set, s); });
  for (int s : kHeldStops) sigaddset(&set, s);
  return set;
}

// Ends the process as `signal_number` asks: an interrupt with status 255,
// the others by their default action.
[[noreturn]] void EndBy(int signal_number) {
  if (signal_number == SIGINT) _exit(kInterruptStatus);
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);  // not reached
}

// The actions the announced signals had before EndOnSignals took them
// over, in their order. The system writes each one here before the new
// action can run, so that a signal arriving before an action found is put
// back (an ignored one: nohup) is treated as that action would treat it.
struct sigaction g_announced_before[std::size(kAnnouncedSignals)];

bool WasTakenBefore(int signal_number) {
  for (std::size_t i = 0; i < std::size(kAnnouncedSignals); ++i) {
    if (kAnnouncedSignals[i] == signal_number) {
      const struct sigaction& found = g_announced_before[i];
      return found.sa_handler != SIG_DFL || (found.sa_flags & SA_SIGINFO) != 0;
    }
  }
  return false;
}

extern "C" void OnEndingSignal(int signal_number) {
  if (WasTakenBefore(signal_number)) return;
  if (g_ending != 0) return;
  g_ending = 1;
  if (g_last_words != nullptr) g_last_words(signal_number == SIGINT);
  if (g_restore != nullptr) g_restore();
  EndBy(signal_number);
}

extern "C" void OnFault(int signal_number) {
  if (g_restore != nullptr) g_restore();
  signal(signal_number, SIG_DFL);
  raise(signal_number);  // delivered when the handler returns
}

// Stops the process with the terminal's modes put back; returns once it goes
// on. The stop is SIGSTOP's: a stop signal's own default action is dropped
// in a process group without a job-control shell, and the terminal would
// then stay changed for nothing.
extern "C" void OnStop(int) {
  int saved_errno = errno;
  if (g_restore != nullptr) g_restore();
  raise(SIGSTOP);
  if (g_resumed != nullptr) g_resumed();
  errno = saved_errno;
}

// A stop that was not ours (SIGSTOP) may have left the screen to others.
extern "C" void OnContinue(int) {
  int saved_errno = errno;
  if (g_resumed != nullptr) g_resumed();
  errno = saved_errno;
}

// Sets the signal's action unless the process found it ignored (nohup) or
// handled by someone else (a sanitizer): then the action found (kept in
// `*found`) is put back. Either the caller holds the signals meanwhile, so
// that none is taken by the new action in between, or the new action looks
// at `*found` itself.
void TakeOver(int signal_number, void (*handler)(int), const sigset_t& mask,
              int flags, struct sigaction* found) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = flags;
  if (sigaction(signal_number, &action, found) != 0) return;
  if (found->sa_handler != SIG_DFL || (found->sa_flags & SA_SIGINFO) != 0) {
    sigaction(signal_number, found, nullptr);
  }
}

void TakeOver(int signal_number, void (*handler)(int), const sigset_t& mask,
              int flags) {
  struct sigaction found;
  TakeOver(signal_number, handler, mask, flags, &found);
}

}  // namespace

void EndOnSignals(void (*last_words)(bool interrupt)) {
  g_last_words = last_words;
  sigset_t none;
  sigemptyset(&none);
  // No hold: OnEndingSignal passes over a signal whose action found is
  // still to be put back, and an ignored signal stays ignored in between.
  for (std::size_t i = 0; i < std::size(kAnnouncedSignals); ++i) {
    TakeOver(kAnnouncedSignals[i], OnEndingSignal, none, SA_NODEFER,
             &g_announced_before[i]);
  }
  for (int s : kIgnoredSignals) TakeOver(s, SIG_IGN, none, 0);
}

void WatchTerminal(void (*restore)(), void (*resumed)()) {
  g_restore = restore;
  g_resumed = resumed;
  HoldEndingSignals();
  sigset_t none;
  sigemptyset(&none);
  ForEachOtherEndingSignal(
      [&none](int s) { TakeOver(s, OnEndingSignal, none, SA_NODEFER); });
  for (int s : kFaultSignals) TakeOver(s, OnFault, none, 0);
  // A stop waits for the handler of another stop or ending signal, and they
  // for it; not SIGCONT, which must reach a process stopped in the handler.
  sigset_t mask = HeldSet();
  sigaddset(&mask, SIGTTOU);
  for (int s : kStopSignals) TakeOver(s, OnStop, mask, 0);
  TakeOver(SIGCONT, OnContinue, mask, 0);
  ReleaseEndingSignals();
}

void HoldEndingSignals() {
  if (g_holds++ > 0) return;
  sigset_t set = HeldSet();
  sigprocmask(SIG_BLOCK, &set, &g_mask_before_hold);
}

void ReleaseEndingSignals() {
  if (g_holds == 0 || --g_holds > 0) return;
  sigprocmask(SIG_SETMASK, &g_mask_before_hold, nullptr);
}

}  // namespace wealth::platform
