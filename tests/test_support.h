// Small helpers for tests that touch the file system or end the process.

#ifndef WEALTH_TESTS_TEST_SUPPORT_H_
#define WEALTH_TESTS_TEST_SUPPORT_H_

#include <string>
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
#endif

// Whether the programs of this build run under an emulator.
bool UnderEmulator();

// The words that run `program`: the emulator's, if any, then `program`; for
// a tool such as a tracer that is given a command to run.
std::vector<std::string> ProgramCommand(const char* program);

// `program` as the start of a shell command, each word quoted.
std::string ShellCommand(const char* program);

// Without the line an emulator adds to the terminal when the program it runs
// dies of a signal that dumps core; the line is the emulator's, not the
// program's. Natively `screen` is returned as it is.
std::string WithoutEmulatorReport(const std::string& screen);

// Runs `body` in a child process whose standard output goes to a pipe.
// Returns the child's exit status (or 128 + signal) and what it printed.
struct ChildResult {
  int status = -1;
  std::string output;
  std::string error;  // standard error, where the runner keeps it apart
};
#ifndef _WIN32  // Windows has no fork
ChildResult RunInChild(void (*body)(void*), void* context);

template <typename F>
ChildResult RunInChild(F&& body) {
  return RunInChild([](void* f) { (*static_cast<F*>(f))(); },
                    static_cast<void*>(&body));
}
#endif  // !_WIN32

}  // namespace wealth::testing_support

#endif  // WEALTH_TESTS_TEST_SUPPORT_H_
