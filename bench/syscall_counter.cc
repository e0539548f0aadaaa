/*
 * Runs a program under ptrace on x86-64 Linux and records the system calls it makes, its reads of
 * the given input files and the bytes it sends to standard output. The forked child stops itself
 * before exec, so that the parent can set its options first. The parent then resumes it from stop
 * to stop, handing the registers to the tracer once as a call begins and once as it ends. What the
 * entry learns from the arguments is kept until the exit supplies the result. Only the forked
 * process itself is followed.
 */
#include "bench/syscall_counter.h"

#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace wealth::bench {

namespace {

// The text at `address` in the traced process, up to 4095 bytes.
std::string PeekString(pid_t pid, unsigned long long address) {
  std::string text;
  while (text.size() < 4095) {
    // The peeked word is itself the return value, so -1 may be real data; only errno, cleared
    // beforehand, tells a failure. An unreadable address ends the text with what was read so far.
    errno = 0;
    long word = ptrace(PTRACE_PEEKDATA, pid, address + text.size(), nullptr);
    if (errno != 0) break;
    char bytes[sizeof(word)];
    std::memcpy(bytes, &word, sizeof(word));
    for (char c : bytes) {
      if (c == '\0') return text;
      text.push_back(c);
    }
  }
  return text;
}

// The index of the input `path` names, or -1.
int InputIndex(const std::string& path,
               const std::vector<std::string>& inputs) {
  // Directories and letter case are ignored: "/tmp/game/qzdata.dat" matches the input
  // "QZDATA.DAT".
  std::size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (strcasecmp(base.c_str(), inputs[i].c_str()) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

// The tracer's state between a call's entry and its exit.
struct Tracer {
  Tracer(pid_t traced, const std::vector<std::string>& names)
      : pid(traced), inputs(names) {}

  pid_t pid;
  // A reference, so the caller's list must outlive the tracer.
  const std::vector<std::string>& inputs;
  std::map<int, int> input_of_fd;  // open descriptors of input files
  SyscallTrace trace;
  long long number = -1;  // the call under way
  int opened_input = -1;  // the input an open under way names
  InputRead read;         // the read under way, when on an input
  bool reading = false;

  void OnEntry(const user_regs_struct& regs) {
    // At a call's entry orig_rax holds its number; rax is where the exit finds the result.
    number = static_cast<long long>(regs.orig_rax);
    ++trace.calls;
    ++trace.calls_by_number[number];
    // Cleared on every entry, or the exit of an unrelated call would act on an earlier open or
    // read.
    opened_input = -1;
    reading = false;
    auto fd = static_cast<int>(regs.rdi);
    if (number == SYS_open) {
      opened_input = InputIndex(PeekString(pid, regs.rdi), inputs);
    } else if (number == SYS_openat) {
      // The first argument of openat is a directory descriptor, so the path is in the second
      // register.
      opened_input = InputIndex(PeekString(pid, regs.rsi), inputs);
    } else if ((number == SYS_read || number == SYS_pread64) &&
               input_of_fd.count(fd) != 0) {
      reading = true;
      // The offset is -1 for a plain read, which uses the file position. For example, pread64 of
      // 512 bytes at 1024 on input 1 is kept as 1, 1024, 512, with the result 0 until the exit
      // fills it in.
      read = InputRead{
          input_of_fd[fd],
          number == SYS_pread64 ? static_cast<long long>(regs.r10) : -1,
          static_cast<long long>(regs.rdx), 0};
    } else if (number == SYS_close) {
      // Linux releases the descriptor even when close reports an error.
      input_of_fd.erase(fd);
    }
  }

  // A read is recorded even when it failed, with its negative result. An input's descriptor is
  // known only here, once the open has succeeded.
  void OnExit(const user_regs_struct& regs, int fd_argument) {
    auto result = static_cast<long long>(regs.rax);
    if (reading) {
      read.result = result;
      trace.reads.push_back(read);
    } else if (opened_input >= 0 && result >= 0) {
      input_of_fd[static_cast<int>(result)] = opened_input;
    } else if ((number == SYS_write || number == SYS_writev) &&
               fd_argument == 1 && result > 0) {
      // Adds what was really written, so a short write counts only its part.
      trace.console_bytes += result;
    }
  }
};

// ptrace takes an integer data argument in the place of a pointer.
void* AsDataArgument(long value) {
  return reinterpret_cast<void*>(value);  // NOLINT(performance-no-int-to-ptr)
}

// The child's side of the fork. Standard output is redirected before tracing starts, so those
// calls are not counted.
[[noreturn]] void RunTraced(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd >= 0) dup2(null_fd, 1);
  // When descriptor 1 was free, open may have returned 1 itself, and closing it would undo the
  // redirection.
  if (null_fd > 1) close(null_fd);
  ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
  // Hands control to the parent, which waits for this stop before it sets the options.
  raise(SIGSTOP);
  execv(args[0], args.data());
  // Reached only when exec fails; _exit leaves the buffers and exit handlers inherited from the
  // parent alone.
  _exit(127);
}

}  // namespace

// An empty trace comes back when the fork, the first stop or the options fail; `traced` is set
// only after all three succeed.
SyscallTrace TraceSyscalls(const std::vector<std::string>& argv,
                           const std::vector<std::string>& inputs) {
  pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) RunTraced(argv);

  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return {};
  // The first option adds 0x80 to the signal of system call stops, setting them apart from a plain
  // SIGTRAP. The second kills the child if the tracer ends, and the third reports the exec as an
  // event stop.
  long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC;
  if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, AsDataArgument(options)) != 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return {};
  }
  Tracer tracer(pid, inputs);
  tracer.trace.traced = true;
  // Entry and exit stops look alike and are told apart only by their alternation, so no other kind
  // of stop may change this flag.
  bool in_call = false;
  int fd_argument = -1;
  // The signal passed on at the next resume; it starts at 0, so the child's own SIGSTOP is
  // dropped.
  int deliver = 0;
  while (true) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, AsDataArgument(deliver));
    deliver = 0;
    if (waitpid(pid, &status, 0) != pid) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      // A program ended by a signal gets 128 plus its number, as in a shell: SIGKILL (9) gives
      // 137.
      tracer.trace.status =
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (!WIFSTOPPED(status)) continue;
    int signal = WSTOPSIG(status);
    if (signal == (SIGTRAP | 0x80)) {
      user_regs_struct regs;
      ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
      if (!in_call) {
        fd_argument = static_cast<int>(regs.rdi);
        tracer.OnEntry(regs);
      } else {
        tracer.OnExit(regs, fd_argument);
      }
      in_call = !in_call;
    } else if (signal == SIGTRAP && (status >> 16) != 0) {
      // An event stop (the exec): nothing to deliver.
    } else {
      // A signal meant for the program must be handed back, or tracing would swallow it and change
      // how the program runs.
      deliver = signal;
    }
  }
  // A member is not moved implicitly on return; without the move the map and the reads would be
  // copied.
  return std::move(tracer.trace);
}

std::string SyscallName(long long number) {
// Makes the number and the text from one word: read becomes { SYS_read, "read" }.
#define WEALTH_SYSCALL(name) \
  { SYS_##name, #name }
  // Every call either program makes, with those a C library's start and
  // end, a sanitizer's run time or another build may add.
  static const std::map<long long, const char*> kNames = {
      WEALTH_SYSCALL(read),
      WEALTH_SYSCALL(poll),
      WEALTH_SYSCALL(ppoll),
      WEALTH_SYSCALL(stat),
      WEALTH_SYSCALL(lstat),
      WEALTH_SYSCALL(readv),
      WEALTH_SYSCALL(preadv),
      WEALTH_SYSCALL(pwritev),
      WEALTH_SYSCALL(dup),
      WEALTH_SYSCALL(dup3),
      WEALTH_SYSCALL(pipe2),
      WEALTH_SYSCALL(fdatasync),
      WEALTH_SYSCALL(getcwd),
      WEALTH_SYSCALL(chdir),
      WEALTH_SYSCALL(readlinkat),
      WEALTH_SYSCALL(faccessat),
      WEALTH_SYSCALL(faccessat2),
      WEALTH_SYSCALL(madvise),
      WEALTH_SYSCALL(mremap),
      WEALTH_SYSCALL(sigaltstack),
      WEALTH_SYSCALL(rt_sigreturn),
      WEALTH_SYSCALL(futex),
      WEALTH_SYSCALL(uname),
      WEALTH_SYSCALL(sysinfo),
      WEALTH_SYSCALL(sched_getaffinity),
      WEALTH_SYSCALL(sched_yield),
      WEALTH_SYSCALL(getpid),
      WEALTH_SYSCALL(gettid),
      WEALTH_SYSCALL(getuid),
      WEALTH_SYSCALL(geteuid),
      WEALTH_SYSCALL(getgid),
      WEALTH_SYSCALL(getegid),
      WEALTH_SYSCALL(kill),
      WEALTH_SYSCALL(tgkill),
      WEALTH_SYSCALL(clock_gettime),
      WEALTH_SYSCALL(clock_nanosleep),
      WEALTH_SYSCALL(exit),
      WEALTH_SYSCALL(write),
      WEALTH_SYSCALL(open),
      WEALTH_SYSCALL(close),
      WEALTH_SYSCALL(fstat),
      WEALTH_SYSCALL(lseek),
      WEALTH_SYSCALL(mmap),
      WEALTH_SYSCALL(mprotect),
      WEALTH_SYSCALL(munmap),
      WEALTH_SYSCALL(brk),
      WEALTH_SYSCALL(rt_sigaction),
      WEALTH_SYSCALL(rt_sigprocmask),
      WEALTH_SYSCALL(ioctl),
      WEALTH_SYSCALL(pread64),
      WEALTH_SYSCALL(pwrite64),
      WEALTH_SYSCALL(writev),
      WEALTH_SYSCALL(access),
      WEALTH_SYSCALL(dup2),
      WEALTH_SYSCALL(fcntl),
      WEALTH_SYSCALL(fsync),
      WEALTH_SYSCALL(execve),
      WEALTH_SYSCALL(exit_group),
      WEALTH_SYSCALL(getdents64),
      WEALTH_SYSCALL(openat),
      WEALTH_SYSCALL(newfstatat),
      WEALTH_SYSCALL(readlink),
      WEALTH_SYSCALL(arch_prctl),
      WEALTH_SYSCALL(set_tid_address),
      WEALTH_SYSCALL(set_robust_list),
      WEALTH_SYSCALL(prlimit64),
      WEALTH_SYSCALL(getrandom),
      WEALTH_SYSCALL(rseq),
      WEALTH_SYSCALL(statx),
      WEALTH_SYSCALL(rename),
      WEALTH_SYSCALL(renameat2),
      WEALTH_SYSCALL(unlink),
      WEALTH_SYSCALL(ftruncate),
      WEALTH_SYSCALL(flock),
  };
#undef WEALTH_SYSCALL
  // A number missing from the table still prints, for example as "syscall 999".
  auto found = kNames.find(number);
  return found != kNames.end() ? found->second
                               : "syscall " + std::to_string(number);
}

}  // namespace wealth::bench
