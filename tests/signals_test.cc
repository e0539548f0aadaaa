#include "shared/platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "test_support.h"

namespace wealth::platform {
namespace {

using testing_support::RunInChild;

// Every signal at its default action and none blocked, whatever the test
// runner left; `ignored` (0 for none) ignored, as under nohup.
void StartAsAShellWould(int ignored = 0) {
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  if (ignored != 0) signal(ignored, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The last words say whether the signal was an interrupt.
void SayLastWords(bool interrupt) {
  (void)!write(STDOUT_FILENO, interrupt ? "interrupt\n" : "ending\n",
               interrupt ? 10 : 7);
}

TEST(Signals, EndingSignalsEndAtOnceAfterTheLastWords) {
  struct Case {
    int signal_number;
    int status;
    const char* last_words;
  } cases[] = {
      {SIGINT, 255, "interrupt\n"},
      {SIGTERM, 128 + SIGTERM, "ending\n"},
      {SIGHUP, 128 + SIGHUP, "ending\n"},
      {SIGUSR1, 128 + SIGUSR1, "ending\n"},
      {SIGALRM, 128 + SIGALRM, "ending\n"},
      {SIGRTMIN, 128 + SIGRTMIN, "ending\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    auto child = RunInChild([&] {
      StartAsAShellWould();
      EndOnSignals(SayLastWords);
      raise(c.signal_number);
      (void)!write(STDOUT_FILENO, "not reached\n", 12);
    });
    EXPECT_EQ(child.status, c.status);
    EXPECT_EQ(child.output, c.last_words);
  }
}

// nohup and background jobs start a program with SIGHUP or SIGINT ignored;
// it must not take them over.
TEST(Signals, SignalIgnoredAtStartStaysIgnored) {
  for (int s : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(s));
    auto child = RunInChild([s] {
      StartAsAShellWould(s);
      EndOnSignals(SayLastWords);
      raise(s);
      (void)!write(STDOUT_FILENO, "went on\n", 8);
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.output, "went on\n");
  }
}

// A reader that has gone and a file-size limit fail the write, which the
// program then reports, instead of ending it.
TEST(Signals, ClosedPipeFailsTheWrite) {
  auto child = RunInChild([] {
    StartAsAShellWould();
    EndOnSignals(nullptr);
    int fds[2];
    if (pipe(fds) != 0) _exit(10);
    close(fds[0]);
    bool failed = write(fds[1], "x", 1) == -1 && errno == EPIPE;
    raise(SIGXFSZ);
    _exit(failed ? 0 : 11);
  });
  EXPECT_EQ(child.status, 0);
}

// While held, an ending signal waits; holds nest, and it takes effect when
// the last one ends.
TEST(Signals, EndingSignalsWaitWhileHeld) {
  auto child = RunInChild([] {
    StartAsAShellWould();
    EndOnSignals(SayLastWords);
    HoldEndingSignals();
    HoldEndingSignals();
    raise(SIGTERM);
    (void)!write(STDOUT_FILENO, "held\n", 5);
    ReleaseEndingSignals();
    (void)!write(STDOUT_FILENO, "still held\n", 11);
    ReleaseEndingSignals();
    (void)!write(STDOUT_FILENO, "not reached\n", 12);
  });
  EXPECT_EQ(child.status, 128 + SIGTERM);
  EXPECT_EQ(child.output, "held\nstill held\nending\n");
}

}  // namespace
}  // namespace wealth::platform
