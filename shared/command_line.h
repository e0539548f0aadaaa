// The command line both programs take: none, but for --help (or -h) and
// --version, which answer on standard output before anything else happens
// (no file is opened, no terminal touched), and the editor's forms for
// scripts, --show and --set. Every other argument is ignored, as batch jobs
// may pass anything.

#ifndef WEALTH_SHARED_COMMAND_LINE_H_
#define WEALTH_SHARED_COMMAND_LINE_H_

#include <string_view>

namespace wealth {

// A program as its command line sees it: its name (for the lines on
// standard error), its answers to --help and --version, and its run.
struct Program {
  std::string_view name;
  std::string_view help;
  std::string_view version;
  int (*run)();
};

// The forms for scripts that a program may have besides its run, each
// chosen by its option (wealthedit's --show and --set); null for none.
struct ScriptForms {
  int (*show)() = nullptr;                                    // --show
  int (*set)(int count, char* const* assignments) = nullptr;  // --set ...
};

// Answers the first --help, -h or --version before a "--" on standard
// output with status 0, or else runs the program; returns the exit status.
// The answers are written with CR LF, as everything else the programs
// print; they are for shells and scripts, so on POSIX systems their lines
// end in LF alone (Windows keeps CR LF). A standard output that cannot take
// them (closed, full) fails as any console write does. A program with
// script forms takes --show and --set as it takes those options, the first
// of them all deciding; every argument after --set is one of its
// assignments.
int RunProgram(const Program& program, int argc, char** argv,
               const ScriptForms& forms = {});

}  // namespace wealth

#endif  // WEALTH_SHARED_COMMAND_LINE_H_
