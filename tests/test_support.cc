/*
 * Gives the tests temporary directories, a scoped change of directory, whole-file access, and ways
 * to start programs and capture a child's output. The emulator's command words are fixed at
 * compile time and go before the program in ProgramCommand, ShellCommand and ExecProgram; a native
 * build has none. TempDir and CurrentDirectory undo their work on destruction, so a
 * CurrentDirectory inside a TempDir should be declared after it, to leave the directory before it
 * is removed.
 */
#include "test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef WEALTH_TARGET_EMULATOR
#define WEALTH_TARGET_EMULATOR
#endif

namespace wealth::testing_support {
namespace {

// The emulator's command words, e.g. "qemu-aarch64", "-L", "/usr/...";
// none natively.
constexpr const char* kEmulator[] = {WEALTH_TARGET_EMULATOR nullptr};
// Leaves out the closing nullptr, which also keeps the array from being empty in a native build.
constexpr std::size_t kEmulatorWords = std::size(kEmulator) - 1;

std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

#ifdef _WIN32
// Windows has no mkdtemp: a random name, taken once no other has it.
TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("wealth-test-" + std::to_string(random()));
    // False means the name already exists, so another is tried.
    if (std::filesystem::create_directory(dir)) {
      path_ = dir.string();
      return;
    }
  }
  throw std::runtime_error("no temporary directory");
}
#else
TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "wealth-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}
#endif

TempDir::~TempDir() {
  // Errors go here because an exception leaving a destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

CurrentDirectory::CurrentDirectory(const std::string& dir)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

// A missing file and an empty one both give an empty string; FileExists tells them apart.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Does not follow links, so a dangling symbolic link counts as existing.
bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(
      std::filesystem::symlink_status(path, ignored));
}

bool UnderEmulator() { return kEmulatorWords != 0; }

std::vector<std::string> ProgramCommand(const char* program) {
  std::vector<std::string> words(kEmulator, kEmulator + kEmulatorWords);
  words.push_back(program);
  return words;
}

std::string ShellCommand(const char* program) {
  std::string command;
  for (std::size_t i = 0; i < kEmulatorWords; ++i) {
    command += ShellQuoted(kEmulator[i]) + " ";
  }
  return command + ShellQuoted(program);
}

std::string WithoutEmulatorReport(const std::string& screen) {
  if (!UnderEmulator()) return screen;
  // qemu-user: "qemu: uncaught target signal 3 (Quit) - core dumped\r\n".
  std::size_t at = screen.rfind("qemu: uncaught target signal ");
  if (at == std::string::npos) return screen;
  std::size_t end = screen.find('\n', at);
  // Cuts the report only when it is the last line; with text after it, the screen is returned
  // unchanged.
  if (end != std::string::npos && end + 1 != screen.size()) return screen;
  return screen.substr(0, at);
}

#ifndef _WIN32
// Returns only on failure or with more than 32 arguments, so the caller must exit afterwards.
void ExecProgram(const char* program, const char* const* args) {
  constexpr std::size_t kMaxArgs = 32;
  const char* argv[kEmulatorWords + 1 + kMaxArgs + 1];
  std::size_t n = 0;
  for (std::size_t i = 0; i < kEmulatorWords; ++i) argv[n++] = kEmulator[i];
  argv[n++] = program;
  for (std::size_t i = 0; args != nullptr && args[i] != nullptr; ++i) {
    if (i == kMaxArgs) return;
    argv[n++] = args[i];
  }
  argv[n] = nullptr;
  // The words are never written to; execvp takes them as char* for C's sake.
  execvp(argv[0], const_cast<char* const*>(argv));
}

ChildResult RunInChild(void (*body)(void*), void* context) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  // Otherwise the child would inherit unwritten output, and a flush in body would add it to the
  // capture.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    body(context);
    _exit(0);
  }
  // While the parent holds a write end, read never reports the end.
  close(fds[1]);
  ChildResult result;
  char buffer[4096];
  ssize_t n;
  // Reads before waiting, since a child facing a full pipe would block and never exit.
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
#endif  // !_WIN32

}  // namespace wealth::testing_support
