// Small helpers for tests that touch the file system or end the process.

#ifndef WEALTH_TESTS_TEST_SUPPORT_H_
#define WEALTH_TESTS_TEST_SUPPORT_H_

#include <string>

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

// Runs `body` in a child process whose standard output goes to a pipe.
// Returns the child's exit status (or 128 + signal) and what it printed.
struct ChildResult {
  int status = -1;
  std::string output;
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
