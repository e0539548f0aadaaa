// Starting a program under test on Windows, where there is no fork: the
// program runs in a given directory with standard output on a pipe.

#ifndef WEALTH_TESTS_WINDOWS_RUN_PROGRAM_H_
#define WEALTH_TESTS_WINDOWS_RUN_PROGRAM_H_

#include <string>

#include "test_support.h"

namespace wealth::testing_support {

// Runs `program` with `dir` as its current directory, standard input on the
// NUL device, standard output on a pipe and standard error into a file of
// its own; waits for it to end. Returns its exit status and what it wrote
// on each. With
// `without_console` the program gets no console, not even this one's.
// `arguments` follow the program's name on its command line as they are.
ChildResult RunProgramIn(const std::string& dir, const std::string& program,
                         bool without_console = false,
                         const std::string& arguments = "");

}  // namespace wealth::testing_support

#endif  // WEALTH_TESTS_WINDOWS_RUN_PROGRAM_H_
