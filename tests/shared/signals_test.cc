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
using testing_support::StartSignalsAsAShellWould;

// The last words say whether the signal was an interrupt.
void SayLastWords(bool interrupt) {
  (void)!write(STDOUT_FILENO, interrupt ? "interrupt\n" : "ending\n",
               interrupt ? 10 : 7);
}

// The terminal's modes put back, for the signals that end the process.
void SayRestored() { (void)!write(STDOUT_FILENO, "restored\n", 9); }

// The signals that end a run on purpose get the last words; every other
// one that ends the process takes its default action at once, and only
// while a terminal is watched is it handled, to give the terminal back.
TEST(Signals, EndingSignalsEndAtOnceAfterTheLastWords) {
  struct Case {
    int signal_number;
    bool terminal;
    int status;
    const char* said;
  } cases[] = {
      {SIGINT, false, 255, "interrupt\n"},
      {SIGTERM, false, 128 + SIGTERM, "ending\n"},
      {SIGHUP, false, 128 + SIGHUP, "ending\n"},
      {SIGQUIT, false, 128 + SIGQUIT, "ending\n"},
      {SIGUSR1, false, 128 + SIGUSR1, ""},
      {SIGALRM, false, 128 + SIGALRM, ""},
      {SIGTERM, true, 128 + SIGTERM, "ending\nrestored\n"},
      {SIGUSR1, true, 128 + SIGUSR1, "ending\nrestored\n"},
      {SIGRTMIN, true, 128 + SIGRTMIN, "ending\nrestored\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal_number)) +
                 (c.terminal ? ", terminal watched" : ""));
    auto child = RunInChild([&] {
      StartSignalsAsAShellWould();
      EndOnSignals(SayLastWords);
      if (c.terminal) WatchTerminal(SayRestored, nullptr);
      raise(c.signal_number);
      (void)!write(STDOUT_FILENO, "not reached\n", 12);
    });
    EXPECT_EQ(child.status, c.status);
    EXPECT_EQ(child.output, c.said);
  }
}

// nohup and background jobs start a program with SIGHUP or SIGINT ignored;
// it must not take them over.
TEST(Signals, SignalIgnoredAtStartStaysIgnored) {
  for (int s : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(s));
    auto child = RunInChild([s] {
      StartSignalsAsAShellWould({s});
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
    StartSignalsAsAShellWould();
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
    StartSignalsAsAShellWould();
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
