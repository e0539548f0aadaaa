// Starting a program under test on Windows, where there is no fork: the
// program runs in a given directory with standard output on a pipe.

#ifndef WEALTH_TESTS_WINDOWS_RUN_PROGRAM_H_
#define WEALTH_TESTS_WINDOWS_RUN_PROGRAM_H_

#include <string>

#include "test_support.h"

namespace wealth::testing_support {

// Runs `program` with `dir` as its current directory, standard input and
// standard error on the NUL device and standard output on a pipe; waits for
// it to end. Returns its exit status and everything it wrote.
ChildResult RunProgramIn(const std::string& dir, const std::string& program);

}  // namespace wealth::testing_support

#endif  // WEALTH_TESTS_WINDOWS_RUN_PROGRAM_H_
