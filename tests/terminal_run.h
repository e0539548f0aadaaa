// wealthedit run on a pseudo-terminal, for the tests that drive it key by
// key: the test holds the master side, types into it and reads the screen.
// WEALTHEDIT_PATH names the program.

#ifndef WEALTH_TESTS_TERMINAL_RUN_H_
#define WEALTH_TESTS_TERMINAL_RUN_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "shared/value_settings.h"
#include "test_support.h"

namespace wealth {

inline constexpr int kWaitMs = 10000;

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

inline termios ModesOf(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return t;
}

// The 243 bytes the settings are saved as.
inline std::string SettingsBytesOf(const ValueSettings& s) {
  SettingsBytes b = EncodeSettings(s);
  return std::string(b.begin(), b.end());
}

// What a hostile caller may leave the editor with.
struct Surroundings {
  std::vector<int> closed;  // standard streams closed before the start
  rlim_t file_size_limit = RLIM_INFINITY;
};

// wealthedit on the slave side of a pseudo-terminal; the test holds the
// master, types into it and reads the screen from it.
class TerminalRun {
 public:
  // With `stdout_file`, standard input comes from /dev/null and standard
  // output goes to that file. `ignored`, when not 0, is a signal the editor
  // starts with ignored, as under nohup.
  TerminalRun(const std::string& dir, const std::string& stdout_file = "",
              int ignored = 0, const Surroundings& surroundings = {}) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty";
      return;
    }
    before_ = ModesOf(slave_);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave_) != 0) _exit(120);
      if (!stdout_file.empty()) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) _exit(121);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
      }
      if (chdir(dir.c_str()) != 0) _exit(122);
      StartSignalsAsDefault(ignored);  // SIGXFSZ too, as a shell leaves it
      rlimit limit{surroundings.file_size_limit, surroundings.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      for (int fd : surroundings.closed) close(fd);
      testing_support::ExecProgram(WEALTHEDIT_PATH);
      _exit(123);
    }
  }

  ~TerminalRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  // Reads the screen until `text` appears after what earlier waits found.
  bool WaitFor(const std::string& text) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      std::size_t at = screen_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      Drain(50);
    }
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }

  // Types `keys` and waits longer than a sequence may take, so that an
  // Escape in them stands alone.
  void TypeAndPause(const std::string& keys) {
    Type(keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  // Waits for the end; the exit status, or 128 + the signal.
  int Wait() {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      Drain(20);
    }
    pid_ = -1;
    Drain(0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Whether the signal could be sent.
  bool Signal(int signal_number) { return kill(pid_, signal_number) == 0; }

  // Waits until the editor has stopped, or has gone on after a stop.
  bool WaitStopped() {
    return WaitChange(WUNTRACED, [](int st) -> bool { return WIFSTOPPED(st); });
  }
  bool WaitContinued() {
    return WaitChange(WCONTINUED,
                      [](int st) -> bool { return WIFCONTINUED(st); });
  }

  const std::string& screen() const { return screen_; }
  bool ModesRestored() const { return SameModes(ModesOf(slave_), before_); }
  termios Modes() const { return ModesOf(slave_); }
  const termios& before() const { return before_; }

 private:
  void Drain(int wait_ms) {
    pollfd p = {master_, POLLIN, 0};
    while (poll(&p, 1, wait_ms) > 0 && (p.revents & POLLIN) != 0) {
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      screen_.append(buffer, static_cast<std::size_t>(n));
      wait_ms = 0;
    }
  }

  bool WaitChange(int option, bool (*changed)(int status)) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    int status = 0;
    for (;;) {
      pid_t got = waitpid(pid_, &status, option | WNOHANG);
      if (got == pid_) return changed(status);
      if (got < 0 || std::chrono::steady_clock::now() > deadline) return false;
      Drain(20);
    }
  }

  // Every signal at its default action and none held, whatever the test
  // runner left; no core files from the signals that dump one; a sanitizer
  // runtime leaves the faults to the editor.
  static void StartSignalsAsDefault(int ignored) {
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    if (ignored != 0) signal(ignored, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const char* before = getenv(name);
      std::string options = before == nullptr ? "" : std::string(before) + ":";
      options +=
          "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
      setenv(name, options.c_str(), 1);
    }
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  std::string screen_;
  std::size_t seen_ = 0;
};

}  // namespace wealth

#endif  // WEALTH_TESTS_TERMINAL_RUN_H_
