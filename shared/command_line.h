// The command line of both programs: their options, each program's in one
// table that the parser, --help and the refusal of unknown options all read.
//
// An option is a word that begins with "-", before a "--". The first option
// decides: --help (or -h) and --version answer on standard output before
// anything else happens (no file is opened, no terminal touched); a form
// (wealthedit's --show and --set) runs with every word after it as its
// operands, so that "--show -1" names the item -1. Words that are not
// options are ignored, as batch jobs may pass anything. A word that begins
// with "-" and is none of the program's options ends a program that
// refuses unknown options (wealthedit) with the failure report, code 106,
// and one line on standard error naming it; the others (wealthrank) ignore
// it as well.

#ifndef WEALTH_SHARED_COMMAND_LINE_H_
#define WEALTH_SHARED_COMMAND_LINE_H_

#include <span>
#include <string_view>

namespace wealth {

enum class OptionUse { kHelp, kVersion, kForm };

// One option as the parser and --help see it.
struct Option {
  std::string_view name;           // "--show"
  std::string_view alias = {};     // "-h", or none
  std::string_view operands = {};  // a form's, as the usage lines show them
  std::string_view help = {};      // in --help, lines ended by CR LF
  OptionUse use = OptionUse::kForm;
  // A form's run, given the words after the option; returns the status.
  int (*form)(int count, char* const* operands) = nullptr;
};

inline constexpr Option kHelpOption = {
    "--help", "-h", "", "display this help and exit\r\n", OptionUse::kHelp};
inline constexpr Option kVersionOption = {"--version", "", "",
                                          "display the version and exit\r\n",
                                          OptionUse::kVersion};

// A program as its command line sees it: its name (for the lines on
// standard error and the usage lines), its options in the order --help
// lists them, the rest of its --help and its --version, and its run.
struct Program {
  std::string_view name;
  std::span<const Option> options;
  bool refuses_unknown_options = false;
  std::string_view about;  // --help between the usage lines and the options
  std::string_view notes;  // --help after the options
  std::string_view version;
  int (*run)() = nullptr;
};

// Does what the first option asks, or runs the program; returns the exit
// status. The answers of --help and --version are written with CR LF, as
// everything else the programs print; they are for shells and scripts, so
// on POSIX systems their lines end in LF alone (Windows keeps CR LF). A
// standard output that cannot take them (closed, full) fails as any
// console write does.
int RunProgram(const Program& program, int argc, char** argv);

}  // namespace wealth

#endif  // WEALTH_SHARED_COMMAND_LINE_H_
