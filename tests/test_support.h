// Small helpers for tests that touch the file system, end the process or
// start programs.

#ifndef WEALTH_TESTS_TEST_SUPPORT_H_
#define WEALTH_TESTS_TEST_SUPPORT_H_

#ifndef _WIN32
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#endif

#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace wealth::testing_support {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

// Makes `dir` the current directory for the guard's lifetime.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::string previous_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Programs of this build started from a test (the programs under test and
// the sample generator) run on the build's target: a cross build's tests run
// them through the target's emulator, the one CMake knows as
// CMAKE_CROSSCOMPILING_EMULATOR, just as CTest runs the tests themselves.

// Replaces this process with `program`, given `args` (a null-terminated
// list, or none); returns only if that fails. Allocates nothing, so it is
// safe in a child after fork.
#ifndef _WIN32
void ExecProgram(const char* program, const char* const* args = nullptr);

// Replaces this process with the system tracer (strace) given `options`,
// tracing `program` (under the emulator, if any); returns only if that
// fails. A sanitizer build's leak check cannot run under a tracer and is
// turned off.
void ExecTraced(std::vector<std::string> options, const char* program);

// The C strings of `words` and a null pointer after them, as exec takes a
// list of arguments.
std::vector<const char*> NullTerminated(const std::vector<std::string>& words);
#endif

// Whether the programs of this build run under an emulator.
bool UnderEmulator();

// Whether a death test's child ended in abort(): killed by SIGABRT, or on
// Windows with the C runtime's exit status 3. EXPECT_DEATH would take any
// end at all, a crash or a sanitizer's report included.
bool EndedByAbort(int exit_status);

// Without the line an emulator adds to the terminal when the program it runs
// dies of a signal that dumps core; the line is the emulator's, not the
// program's. Natively `screen` is returned as it is.
std::string WithoutEmulatorReport(const std::string& screen);

// What a child process of a test exited with (or 128 + the signal that
// ended it) and what it printed.
struct ChildResult {
  int status = -1;
  std::string output;
  std::string error;  // standard error, where the runner keeps it apart
};

#ifndef _WIN32  // Windows has no fork: windows/run_program.h starts programs
// How a child's standard streams are set before its body runs.
struct ChildStreams {
  // Standard output on a pipe, read into output() while the test waits.
  bool output_pipe = true;
  // A session of its own on a fresh pseudo-terminal, which becomes its
  // controlling terminal and standard streams (standard output the pipe's,
  // when there is one); the test reads the screen from the master side and
  // types into it.
  bool terminal = false;
};

// The longest a test waits for a child to show something, stop or end.
inline constexpr int kWaitMs = 10000;

// A child process of the test that runs a body (which usually starts a
// program and may first arrange anything a test needs: signal dispositions,
// limits, other streams) and then exits with 0. A child still running when
// the object goes is killed.
class Child {
 public:
  Child(ChildStreams streams, void (*body)(void*), void* context);
  template <typename F>
  Child(ChildStreams streams, F&& body)
      : Child(
            streams,
            [](void* f) { (*static_cast<std::remove_reference_t<F>*>(f))(); },
            static_cast<void*>(&body)) {}
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // Waits for the end, reading the output and the screen meanwhile: the
  // exit status, or 128 + the signal; -1 while it is still running after
  // `timeout_ms` (a negative one waits for ever).
  int Wait(int timeout_ms = -1);
  // What waitpid gave for the end.
  int wait_status() const { return wait_status_; }
  // Waits until the child has stopped, or has gone on after a stop.
  bool WaitStopped(int timeout_ms = kWaitMs) {
    return WaitChange(WUNTRACED, timeout_ms);
  }
  bool WaitContinued(int timeout_ms = kWaitMs) {
    return WaitChange(WCONTINUED, timeout_ms);
  }
  // Whether the signal could be sent.
  bool Signal(int signal_number);

  // Reads the screen until `text` appears after what earlier waits found;
  // false after `timeout_ms`, or once the child has ended without it.
  bool WaitFor(const std::string& text, int timeout_ms = kWaitMs);
  void Type(const std::string& keys);
  // Reads what the output and the terminal have, waiting up to `wait_ms`
  // for the first of it (a negative wait: until something comes).
  void Read(int wait_ms);

  const std::string& output() const { return output_; }
  const std::string& screen() const { return screen_; }
  // The terminal's slave side, and its modes before the child started.
  int terminal() const { return slave_; }
  const termios& modes_before() const { return before_; }

 private:
  bool Ended(int option = WNOHANG);
  bool WaitChange(int option, int timeout_ms);

  pid_t pid_ = -1;
  bool ended_ = false;
  int wait_status_ = 0;
  int output_fd_ = -1;
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::string output_;
  std::string screen_;
  std::size_t seen_ = 0;
};

// Whether two terminal settings agree in every mode, the line discipline,
// the control characters and the speeds (the members, not the padding
// between them).
bool SameModes(const termios& a, const termios& b);

// Runs `body` in a child whose standard output goes to a pipe, and waits.
template <typename F>
ChildResult RunInChild(F&& body) {
  Child child({}, body);
  int status = child.Wait();
  return ChildResult{status, child.output(), ""};
}

// Runs `program` with `args`, `dir` as its current directory and standard
// output on a pipe, and waits; `setup`, when given, runs in the child just
// before the program starts. The POSIX twin of windows/run_program.h.
ChildResult RunProgramIn(const std::string& dir, const char* program,
                         const std::vector<std::string>& args = {},
                         const std::function<void()>& setup = {});

// A copy of `program` that any user may run, for a test that runs it as
// another user: that user may have no way into this build's tree (a root
// shell's home, a mode-0700 folder). The copy, mode 0755, is in a directory
// of its own (mode 0755) under the system's temporary directory, removed
// with it.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& program);
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  const char* path() const { return path_.c_str(); }

 private:
  TempDir dir_;
  std::string path_;
};

// In a child before its program starts: the standard stream `fd` taken from
// `path`, read for standard input, written from its start for the others; a
// child that cannot open it ends with status 121.
void RedirectStream(int fd, const std::string& path);

// Every signal at its default action and none blocked, whatever the test
// runner left, as a shell starts a program; those of `ignored` ignored, as
// under nohup; no core files from the signals that dump one.
void StartSignalsAsAShellWould(std::initializer_list<int> ignored = {});
#endif  // !_WIN32

}  // namespace wealth::testing_support

#endif  // WEALTH_TESTS_TEST_SUPPORT_H_
