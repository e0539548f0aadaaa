// wealthedit run on a pseudo-terminal, for the tests that drive it key by
// key: the test holds the master side, types into it and reads the screen.
// WEALTHEDIT_PATH names the program.

#ifndef WEALTH_TESTS_TERMINAL_RUN_H_
#define WEALTH_TESTS_TERMINAL_RUN_H_

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "shared/value_settings.h"
#include "test_support.h"

namespace wealth {

using testing_support::RedirectStream;
using testing_support::SameModes;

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
class TerminalRun : public testing_support::Child {
 public:
  // With `stdout_file`, standard input comes from /dev/null and standard
  // output goes to that file. `ignored`, when not 0, is a signal the editor
  // starts with ignored, as under nohup.
  TerminalRun(const std::string& dir, const std::string& stdout_file = "",
              int ignored = 0, const Surroundings& surroundings = {})
      : Child({.output_pipe = false, .terminal = true}, [&] {
          if (!stdout_file.empty()) {
            RedirectStream(STDIN_FILENO, "/dev/null");
            RedirectStream(STDOUT_FILENO, stdout_file);
          }
          if (chdir(dir.c_str()) != 0) _exit(122);
          StartSignalsAsDefault(ignored);  // SIGXFSZ too, as a shell leaves it
          rlimit limit{surroundings.file_size_limit,
                       surroundings.file_size_limit};
          setrlimit(RLIMIT_FSIZE, &limit);
          for (int fd : surroundings.closed) close(fd);
          testing_support::ExecProgram(WEALTHEDIT_PATH);
          _exit(123);
        }) {}

  // Types `keys` and waits longer than a sequence may take, so that an
  // Escape in them stands alone.
  void TypeAndPause(const std::string& keys) {
    Type(keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  // Waits for the end; the exit status, or 128 + the signal.
  int Wait() { return Child::Wait(testing_support::kWaitMs); }

  bool ModesRestored() const { return SameModes(Modes(), before()); }
  termios Modes() const { return ModesOf(terminal()); }
  const termios& before() const { return modes_before(); }

 private:
  // Every signal at its default action and none held, whatever the test
  // runner left; no core files from the signals that dump one; a sanitizer
  // runtime leaves the faults to the editor.
  static void StartSignalsAsDefault(int ignored) {
    if (ignored != 0) {
      testing_support::StartSignalsAsAShellWould({ignored});
    } else {
      testing_support::StartSignalsAsAShellWould();
    }
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const char* before = getenv(name);
      std::string options = before == nullptr ? "" : std::string(before) + ":";
      options +=
          "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
      setenv(name, options.c_str(), 1);
    }
  }
};

}  // namespace wealth

#endif  // WEALTH_TESTS_TERMINAL_RUN_H_
