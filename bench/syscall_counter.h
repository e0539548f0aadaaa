// Traces a program's system calls (ptrace), so that the figures hold for any
// build of it, static or dynamic, and for calls made inside the C library:
// how many calls of each kind it makes, and every read on its input files,
// which the calibration program replays. Linux on x86-64 only.

#ifndef WEALTH_BENCH_SYSCALL_COUNTER_H_
#define WEALTH_BENCH_SYSCALL_COUNTER_H_

#include <map>
#include <string>
#include <vector>

namespace wealth::bench {

// A read or pread64 on one of the input files.
struct InputRead {
  int input = 0;          // index into the list of inputs
  long long offset = -1;  // pread64's offset; -1 for read
  long long length = 0;   // bytes asked for
  long long result = 0;   // bytes returned, or -errno
  bool operator==(const InputRead&) const = default;
};

struct SyscallTrace {
  bool traced = false;  // false: the program could not be run under the tracer
  int status = -1;      // exit status
  long long calls = 0;  // every call, from the execve to the exit
  std::map<long long, long long> calls_by_number;
  std::vector<InputRead> reads;
  long long console_bytes = 0;  // written to standard output
};

// Runs `argv` (argv[0] a path) in the current directory with standard output
// sent to /dev/null. A descriptor counts as an input file from an open that
// names one of `inputs` (the last path component, ignoring case) to its close.
SyscallTrace TraceSyscalls(const std::vector<std::string>& argv,
                           const std::vector<std::string>& inputs);

// The call's name, or its number as text when it is not one of the common ones.
std::string SyscallName(long long number);

}  // namespace wealth::bench

#endif  // WEALTH_BENCH_SYSCALL_COUNTER_H_
