// Counts the read and seek system calls a program makes on the game's input
// files by tracing it (ptrace), so that the count holds for any build of the
// program, static or dynamic, and for calls made inside the C library.
// Linux on x86-64 only; elsewhere Available() is false.

#ifndef WEALTH_BENCH_SYSCALL_COUNTER_H_
#define WEALTH_BENCH_SYSCALL_COUNTER_H_

#include <string>
#include <vector>

namespace wealth::bench {

struct SyscallCounts {
  bool traced = false;  // false: the program could not be run under the tracer
  int status = -1;      // exit status
  long long opens = 0;  // successful opens of an input file
  long long reads = 0;  // read, pread64, readv, preadv, preadv2, sendfile,
                        // splice, copy_file_range
  long long seeks = 0;  // lseek
  long long maps = 0;   // mmap of an input file
  long long bytes = 0;  // bytes the reads returned
  // Writes on any descriptor: standard output, and the rest.
  long long stdout_writes = 0;
  long long other_writes = 0;
};

bool SyscallCounterAvailable();

// Runs `argv` (argv[0] a path) in the current directory with standard output
// sent to /dev/null and counts its calls on files whose last path component
// is one of `inputs`, ignoring case.
SyscallCounts CountInputSyscalls(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& inputs);

}  // namespace wealth::bench

#endif  // WEALTH_BENCH_SYSCALL_COUNTER_H_
