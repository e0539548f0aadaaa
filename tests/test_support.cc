/*
 * Gives tests scratch directories, whole-file reads and writes, and child processes whose output
 * and terminal screen they can follow. A child is forked with its streams already wired, runs a
 * body that usually ends in an exec, and is then watched by the parent through polling reads that
 * gather pipe and screen text into strings. The waiting calls share one record of whether the
 * child has been reaped, so its pid is not used again after that. Programs start through a common
 * argument builder that puts the emulator's words first in a cross build. Setup failures inside a
 * child show up as exit statuses from 120 on, since it cannot throw to the test.
 */
#include "test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utmp.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef WEALTH_TARGET_EMULATOR
#define WEALTH_TARGET_EMULATOR
#endif

namespace wealth::testing_support {
namespace {

// The emulator's command words, e.g. "qemu-aarch64", "-L", "/usr/...";
// none natively.
constexpr const char* kEmulator[] = {WEALTH_TARGET_EMULATOR nullptr};
// The array ends in a null pointer even with no emulator configured, so natively this is 1 - 1 =
// 0; with "qemu-aarch64", "-L" and a path it is 3.
constexpr std::size_t kEmulatorWords = std::size(kEmulator) - 1;

}  // namespace

#ifdef _WIN32
// Windows has no mkdtemp: a random name, taken once no other has it.
TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("wealth-test-" + std::to_string(random()));
    // create_directory returns false when the name is already taken, which leads to another random
    // name; a real failure throws instead.
    if (std::filesystem::create_directory(dir)) {
      path_ = dir.string();
      return;
    }
  }
  throw std::runtime_error("no temporary directory");
}
#else
TempDir::TempDir() {
  // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string, and it
  // holds the final name afterwards.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "wealth-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}
#endif

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// The old directory is read in the initializer list, before the body moves away from it; a
// relative `dir` is resolved against the old one.
CurrentDirectory::CurrentDirectory(const std::string& dir)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

// A file that cannot be opened reads as an empty string, so a test that must tell missing from
// empty needs FileExists. Binary mode keeps "\r\n" as two bytes.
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

// Looks at the name itself without following a link, so a dangling symbolic link counts as
// existing; a status that cannot be read counts as absent.
bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(
      std::filesystem::symlink_status(path, ignored));
}

bool UnderEmulator() { return kEmulatorWords != 0; }

// On POSIX the argument is the raw status from waitpid, not an exit code such as Child::Wait
// returns.
bool EndedByAbort(int exit_status) {
#ifdef _WIN32
  return exit_status == 3;
#else
  return WIFSIGNALED(exit_status) && WTERMSIG(exit_status) == SIGABRT;
#endif
}

std::string WithoutEmulatorReport(const std::string& screen) {
  if (!UnderEmulator()) return screen;
  // qemu-user: "qemu: uncaught target signal 3 (Quit) - core dumped\r\n".
  std::size_t at = screen.rfind("qemu: uncaught target signal ");
  if (at == std::string::npos) return screen;
  // The report is cut only when it is the last thing on the screen: "ab" plus the report becomes
  // "ab", also when its newline has not arrived yet. With text after that newline the screen is
  // returned whole.
  std::size_t end = screen.find('\n', at);
  if (end != std::string::npos && end + 1 != screen.size()) return screen;
  return screen.substr(0, at);
}

#ifndef _WIN32
void ExecProgram(const char* program, const char* const* args) {
  constexpr std::size_t kMaxArgs = 32;
  // Room for the emulator's words, the program, 32 arguments and the closing null. The fixed array
  // is what keeps the heap out of a forked child.
  const char* argv[kEmulatorWords + 1 + kMaxArgs + 1];
  std::size_t n = 0;
  for (std::size_t i = 0; i < kEmulatorWords; ++i) argv[n++] = kEmulator[i];
  argv[n++] = program;
  for (std::size_t i = 0; args != nullptr && args[i] != nullptr; ++i) {
    // A 33rd argument makes the call return without starting anything, which the caller sees as a
    // failed exec.
    if (i == kMaxArgs) return;
    argv[n++] = args[i];
  }
  argv[n] = nullptr;
  // The words are never written to; execvp takes them as char* for C's sake.
  execvp(argv[0], const_cast<char* const*>(argv));
}

void ExecTraced(std::vector<std::string> options, const char* program) {
  options.insert(options.begin(), "strace");
  // The order is strace, its options, the emulator's words, then the program, so in a cross build
  // the tracer follows the emulator running the program.
  options.insert(options.end(), kEmulator, kEmulator + kEmulatorWords);
  options.push_back(program);
  std::string asan = "detect_leaks=0";
  // A setting already present is kept in front: "a=1" becomes "a=1:detect_leaks=0", and the
  // sanitizer lets the later entry win.
  if (const char* before = getenv("ASAN_OPTIONS")) asan = before + (":" + asan);
  setenv("ASAN_OPTIONS", asan.c_str(), 1);
  std::vector<const char*> argv = NullTerminated(options);
  execvp("strace", const_cast<char* const*>(argv.data()));
}

// The pointers borrow from `words`, so the list holds good only while that vector and its strings
// live unchanged.
std::vector<const char*> NullTerminated(const std::vector<std::string>& words) {
  std::vector<const char*> list;
  list.reserve(words.size() + 1);
  for (const std::string& word : words) list.push_back(word.c_str());
  list.push_back(nullptr);
  return list;
}

Child::Child(ChildStreams streams, void (*body)(void*), void* context) {
  int fds[2] = {-1, -1};
  if (streams.output_pipe && pipe(fds) != 0) throw std::runtime_error("pipe");
  if (streams.terminal) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty");
    }
    // Taken before the fork, so nothing the child does to the terminal can be in the saved modes.
    tcgetattr(slave_, &before_);
  }
  // Text still waiting in stdio buffers would be copied by fork, and a flush in the child would
  // then print it a second time.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    if (streams.terminal) {
      close(master_);
      if (login_tty(slave_) != 0) _exit(120);
    }
    // Comes after login_tty, which puts the terminal on all three standard streams; the pipe then
    // replaces standard output alone.
    if (streams.output_pipe) {
      close(fds[0]);
      dup2(fds[1], STDOUT_FILENO);
      close(fds[1]);
    }
    body(context);
    // Leaves without returning into the test runner's code, whose copy in this process would
    // otherwise go on running tests.
    _exit(0);
  }
  if (streams.output_pipe) {
    // While the parent held a write end too, reading the pipe would never reach its end. The
    // terminal's slave side stays open here on purpose, since terminal() hands it out for reading
    // the modes.
    close(fds[1]);
    output_fd_ = fds[0];
  }
  if (pid_ < 0) throw std::runtime_error("fork");
}

Child::~Child() {
  // A reaped pid may belong to another process by now, so the kill is limited to a child not yet
  // waited for; waitpid then leaves no zombie.
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {output_fd_, master_, slave_}) {
    if (fd >= 0) close(fd);
  }
}

// Once the child is reaped, waitpid is not called again and the stored status stands. Option 0
// blocks until the end, WNOHANG just looks.
bool Child::Ended(int option) {
  if (!ended_ && waitpid(pid_, &wait_status_, option) == pid_) ended_ = true;
  return ended_;
}

// Reading between looks keeps the child from blocking on a full pipe or terminal. On a timeout the
// child is left running, and a later call can wait for it again.
int Child::Wait(int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // With nothing to read and no time limit, a plain wait.
  while (
      !Ended(master_ < 0 && output_fd_ < 0 && timeout_ms < 0 ? 0 : WNOHANG)) {
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() > deadline) {
      return -1;
    }
    Read(20);
  }
  // What is left: the output until its end, what the screen holds now.
  while (output_fd_ >= 0) Read(-1);
  Read(0);
  // A child ended by SIGTERM, signal 15, gives 128 + 15 = 143.
  return WIFEXITED(wait_status_) ? WEXITSTATUS(wait_status_)
                                 : 128 + WTERMSIG(wait_status_);
}

bool Child::WaitChange(int option, int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    pid_t got = ended_ ? -1 : waitpid(pid_, &status, option | WNOHANG);
    if (got == pid_) {
      // waitpid also reports an end here. It is recorded so that Wait still has its status, and
      // the result is false because the child neither stopped nor went on.
      ended_ = WIFEXITED(status) || WIFSIGNALED(status);
      if (ended_) wait_status_ = status;
      return option == WUNTRACED ? WIFSTOPPED(status) : WIFCONTINUED(status);
    }
    if (got < 0 || std::chrono::steady_clock::now() > deadline) return false;
    Read(20);
  }
}

bool Child::Signal(int signal_number) {
  return !ended_ && kill(pid_, signal_number) == 0;
}

// Each match moves `seen_` past itself: with "ab ab" on the screen, two waits for "ab" succeed, at
// 0 and 3, and a third needs new text.
bool Child::WaitFor(const std::string& text, int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (bool last = false;;) {
    std::size_t at = screen_.find(text, seen_);
    if (at != std::string::npos) {
      seen_ = at + text.size();
      return true;
    }
    if (last) return false;
    // Once it has ended or the time is up, one more look.
    last = Ended() || std::chrono::steady_clock::now() > deadline;
    Read(50);
  }
}

void Child::Type(const std::string& keys) {
  // ASSERT_EQ returns from the function on failure, which is why this one is void. A partly
  // accepted write fails the test as well.
  ASSERT_EQ(write(master_, keys.data(), keys.size()),
            static_cast<ssize_t>(keys.size()));
}

void Child::Read(int wait_ms) {
  if (output_fd_ < 0 && master_ < 0) {  // nothing to read: a pause
    if (wait_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return;
  }
  // poll skips an entry whose descriptor is negative and leaves its revents at 0, so a missing
  // pipe or terminal needs no case of its own.
  pollfd p[2] = {{output_fd_, POLLIN, 0}, {master_, POLLIN, 0}};
  char buffer[4096];
  while (poll(p, 2, wait_ms) > 0) {
    // Just the first poll waits; the later ones take what is already there and stop when nothing
    // is left.
    wait_ms = 0;
    // Tests for any event, not POLLIN alone: a closed pipe may report only a hangup, and the read
    // is what finds the end.
    if (p[0].revents != 0) {
      ssize_t n = read(output_fd_, buffer, sizeof buffer);
      if (n > 0) {
        output_.append(buffer, static_cast<std::size_t>(n));
      } else {  // the end of the output
        close(output_fd_);
        output_fd_ = p[0].fd = -1;
      }
    }
    if (p[1].revents != 0) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      screen_.append(buffer, static_cast<std::size_t>(n));
    }
  }
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         a.c_line == b.c_line &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

ChildResult RunProgramIn(const std::string& dir, const char* program,
                         const std::vector<std::string>& args,
                         const std::function<void()>& setup) {
  // Built before the fork, so the child allocates nothing for its arguments.
  std::vector<const char*> words = NullTerminated(args);
  return RunInChild([&] {
    // Comes before `setup`, so relative paths used there are resolved in `dir`. Status 126 means
    // the directory could not be entered, 127 that the program did not start.
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (setup) setup();
    ExecProgram(program, words.data());
    _exit(127);
  });
}

ProgramCopy::ProgramCopy(const std::string& program)
    : path_(dir_ / std::filesystem::path(program).filename().string()) {
  namespace fs = std::filesystem;
  constexpr fs::perms k0755 = fs::perms::owner_all | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec;
  fs::copy_file(program, path_);
  fs::permissions(path_, k0755);
  // mkdtemp makes the directory 0700, which would keep another user from reaching the copy however
  // open its own mode is.
  fs::permissions(dir_.path(), k0755);
}

void RedirectStream(int fd, const std::string& path) {
  int opened =
      open(path.c_str(),
           fd == STDIN_FILENO ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (opened < 0) _exit(121);
  dup2(opened, fd);
}

void StartSignalsAsAShellWould(std::initializer_list<int> ignored) {
  // The calls for SIGKILL and SIGSTOP fail and change nothing. Dispositions are set before the
  // mask is cleared, so a signal held until then meets its new action.
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  for (int s : ignored) signal(s, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}
#endif  // !_WIN32

}  // namespace wealth::testing_support
