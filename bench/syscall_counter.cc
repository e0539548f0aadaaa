#include "bench/syscall_counter.h"

#include <strings.h>

#if defined(__linux__) && defined(__x86_64__)
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#endif

namespace wealth::bench {

#if defined(__linux__) && defined(__x86_64__)

namespace {

// The text at `address` in the traced process, up to 4095 bytes.
std::string PeekString(pid_t pid, unsigned long long address) {
  std::string text;
  while (text.size() < 4095) {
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

bool IsInput(const std::string& path, const std::vector<std::string>& inputs) {
  std::size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const auto& input : inputs) {
    if (strcasecmp(base.c_str(), input.c_str()) == 0) return true;
  }
  return false;
}

// What a call did, decided at its entry and completed at its exit.
struct PendingCall {
  long long number = -1;
  bool watched_fd = false;    // its descriptor argument is an input file
  bool input_path = false;    // an open that names an input file
  bool duplicate = false;     // a dup of some descriptor
  bool copies_input = false;  // ... of an input file
};

void OnEntry(pid_t pid, const user_regs_struct& regs,
             std::set<long long>* watched,
             const std::vector<std::string>& inputs, PendingCall* call,
             SyscallCounts* counts) {
  call->number = static_cast<long long>(regs.orig_rax);
  auto fd_arg = [&](unsigned long long reg) {
    return watched->count(static_cast<long long>(static_cast<int>(reg))) != 0;
  };
  switch (call->number) {
    case SYS_read:
    case SYS_pread64:
    case SYS_readv:
    case SYS_preadv:
    case SYS_preadv2:
    case SYS_splice:
    case SYS_copy_file_range:
      call->watched_fd = fd_arg(regs.rdi);
      break;
    case SYS_sendfile:
      call->watched_fd = fd_arg(regs.rsi);
      break;
    case SYS_write:
    case SYS_writev:
    case SYS_pwrite64:
    case SYS_pwritev:
      ++(static_cast<int>(regs.rdi) == 1 ? counts->stdout_writes
                                         : counts->other_writes);
      break;
    case SYS_lseek:
      if (fd_arg(regs.rdi)) ++counts->seeks;
      break;
    case SYS_mmap:
      if (fd_arg(regs.r8)) ++counts->maps;
      break;
    case SYS_open:
      call->input_path = IsInput(PeekString(pid, regs.rdi), inputs);
      break;
    case SYS_openat:
#ifdef SYS_openat2
    case SYS_openat2:
#endif
      call->input_path = IsInput(PeekString(pid, regs.rsi), inputs);
      break;
    case SYS_dup:
    case SYS_dup2:
    case SYS_dup3:
      call->duplicate = true;
      call->copies_input = fd_arg(regs.rdi);
      break;
    case SYS_fcntl:
      call->duplicate = regs.rsi == F_DUPFD || regs.rsi == F_DUPFD_CLOEXEC;
      call->copies_input = call->duplicate && fd_arg(regs.rdi);
      break;
    case SYS_close:
      // Linux releases the descriptor even when close reports an error.
      watched->erase(static_cast<int>(regs.rdi));
      break;
    default:
      break;
  }
}

void OnExit(const user_regs_struct& regs, const PendingCall& call,
            std::set<long long>* watched, SyscallCounts* counts) {
  auto result = static_cast<long long>(regs.rax);
  if (call.watched_fd) {
    ++counts->reads;
    if (result > 0) counts->bytes += result;
  }
  if (result < 0) return;
  if (call.number == SYS_open || call.number == SYS_openat
#ifdef SYS_openat2
      || call.number == SYS_openat2
#endif
  ) {
    watched->erase(result);
    if (call.input_path) {
      watched->insert(result);
      ++counts->opens;
    }
  } else if (call.duplicate) {
    watched->erase(result);
    if (call.copies_input) watched->insert(result);
  }
}

[[noreturn]] void RunTraced(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd >= 0) dup2(null_fd, 1);
  ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
  raise(SIGSTOP);
  execv(args[0], args.data());
  _exit(127);
}

}  // namespace

bool SyscallCounterAvailable() { return true; }

SyscallCounts CountInputSyscalls(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& inputs) {
  SyscallCounts counts;
  pid_t pid = fork();
  if (pid < 0) return counts;
  if (pid == 0) RunTraced(argv);

  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return counts;
  long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC;
  if (ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(options)) != 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return counts;
  }
  counts.traced = true;
  std::set<long long> watched;
  PendingCall call;
  bool in_call = false;
  int deliver = 0;
  while (true) {
    ptrace(PTRACE_SYSCALL, pid, nullptr,
           reinterpret_cast<void*>(static_cast<long>(deliver)));
    deliver = 0;
    if (waitpid(pid, &status, 0) != pid) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      counts.status =
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (!WIFSTOPPED(status)) continue;
    int signal = WSTOPSIG(status);
    if (signal == (SIGTRAP | 0x80)) {
      user_regs_struct regs;
      ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
      if (!in_call) {
        call = PendingCall{};
        OnEntry(pid, regs, &watched, inputs, &call, &counts);
      } else {
        OnExit(regs, call, &watched, &counts);
      }
      in_call = !in_call;
    } else if (signal == SIGTRAP && (status >> 16) != 0) {
      // An event stop (the exec): nothing to deliver.
    } else {
      deliver = signal;
    }
  }
  return counts;
}

#else

bool SyscallCounterAvailable() { return false; }

SyscallCounts CountInputSyscalls(const std::vector<std::string>&,
                                 const std::vector<std::string>&) {
  return {};
}

#endif

}  // namespace wealth::bench
