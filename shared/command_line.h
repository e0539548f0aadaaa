// The command line both programs take: none, but for --help (or -h) and
// --version, which answer on standard output before anything else happens
// (no file is opened, no terminal touched). Every other argument is
// ignored, as batch jobs may pass anything.

#ifndef WEALTH_SHARED_COMMAND_LINE_H_
#define WEALTH_SHARED_COMMAND_LINE_H_

#include <string_view>

namespace wealth {

enum class Request { kRun, kHelp, kVersion };

// The first --help, -h or --version before a "--" decides.
Request RequestOf(int argc, char** argv);

// Writes the answer to --help or --version and returns the exit status, 0.
// `text` ends its lines in CR LF, as everything else the programs print;
// the answer is for shells and scripts, so on POSIX systems its lines end
// in LF alone (Windows keeps CR LF). A standard output that cannot take it
// (closed, full) fails as any console write does.
int Answer(std::string_view text);

}  // namespace wealth

#endif  // WEALTH_SHARED_COMMAND_LINE_H_
