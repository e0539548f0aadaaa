// --help (or -h) and --version: the text on standard output, its lines
// ended for a shell (LF alone), status 0, and nothing else — no file
// opened, no list written, the terminal left as it was. Every other
// argument is ignored, so those runs do the usual work, but for an unknown
// option of the editor's, which is refused as early.

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace wealth {
namespace {

using testing_support::ChildResult;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs `program` with `args` in `dir`, standard output into the result. The
// child has no controlling terminal (a session of its own).
ChildResult RunProgram(const std::string& program,
                       const std::vector<std::string>& args,
                       const std::string& dir) {
  return testing_support::RunProgramIn(dir, program.c_str(), args,
                                       [] { setsid(); });
}

// A game directory of zero-filled files at full size: a run finds nobody to
// value and writes both lists into the directory.
void WriteEmptyGame(const TempDir& dir) {
  WriteFile(dir / "QZDATA.DAT", std::string(std::size_t{1701} * 126, '\0'));
  WriteFile(dir / "SHIPFILE.DAT", std::string(std::size_t{151} * 115, '\0'));
  WriteFile(dir / "QZCORP.DAT", std::string(std::size_t{51} * 110, '\0'));
  WriteFile(dir / "GALABANK.DAT", std::string(std::size_t{151} * 6, '\0'));
  WriteFile(dir / "QZVALUE.DAT", std::string(243, '\0'));
}

// Text for a shell: lines ended in LF, no CR anywhere (so that
// `wealthrank --version | cut -d' ' -f2` gives the bare version).
bool LinesEndInLineFeedAlone(const std::string& text) {
  return !text.empty() && text.back() == '\n' &&
         text.find('\r') == std::string::npos;
}

enum class Answer { kHelp, kVersion, kRun };

struct Case {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  Answer answer;
};

const Case kCases[] = {
    {"RankHelp", WEALTHRANK_PATH, {"--help"}, Answer::kHelp},
    {"RankShortHelp", WEALTHRANK_PATH, {"nightly", "-h"}, Answer::kHelp},
    {"RankVersion", WEALTHRANK_PATH, {"--version"}, Answer::kVersion},
    {"RankFirstOptionDecides",
     WEALTHRANK_PATH,
     {"nightly", "--version", "-h"},
     Answer::kVersion},
    {"RankOtherArgumentsIgnored",
     WEALTHRANK_PATH,
     {"-H", "-help", "--helpme", "/x", "-v"},
     Answer::kRun},
    {"RankNoOptionsAfterDoubleDash",
     WEALTHRANK_PATH,
     {"--", "--help"},
     Answer::kRun},
    {"EditHelp", WEALTHEDIT_PATH, {"--help"}, Answer::kHelp},
    {"EditShortHelp", WEALTHEDIT_PATH, {"-h", "--version"}, Answer::kHelp},
    {"EditVersion", WEALTHEDIT_PATH, {"x", "--version"}, Answer::kVersion},
    // The editor runs, finds no terminal and says so with status 1.
    {"EditOtherArgumentsIgnored", WEALTHEDIT_PATH, {"nightly"}, Answer::kRun},
};

class HelpAndVersion : public ::testing::TestWithParam<Case> {};

TEST_P(HelpAndVersion, AnswerOnStandardOutputAndTouchNothing) {
  const Case& c = GetParam();
  TempDir dir;
  WriteEmptyGame(dir);
  std::string settings = ReadFile(dir / "QZVALUE.DAT");
  ChildResult result = RunProgram(c.program, c.args, dir.path());
  std::string name = std::strrchr(c.program, '/') + 1;
  bool lists =
      FileExists(dir / "QZVALUE.CLR") || FileExists(dir / "QZVALUE.BW");
  switch (c.answer) {
    case Answer::kHelp:
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.output.rfind(
                    "Usage: " + name + " [-h | --help | --version]\n", 0),
                0u)
          << result.output;
      EXPECT_NE(result.output.find("man " + name + "\n"), std::string::npos);
      EXPECT_TRUE(LinesEndInLineFeedAlone(result.output));
      EXPECT_FALSE(lists);
      break;
    case Answer::kVersion:
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.output.rfind(name + " " WEALTH_VERSION "\n", 0), 0u)
          << result.output;
      EXPECT_TRUE(LinesEndInLineFeedAlone(result.output));
      EXPECT_FALSE(lists);
      break;
    case Answer::kRun:
      if (name == "wealthrank") {
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.output.find("Closing Data Files\r\n"),
                  std::string::npos);
        EXPECT_TRUE(lists);
      } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
      }
      break;
  }
  EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), settings);
}

INSTANTIATE_TEST_SUITE_P(Arguments, HelpAndVersion, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// --version names the version of the banner a run prints.
TEST(HelpAndVersion, VersionIsTheBanners) {
  TempDir dir;
  WriteEmptyGame(dir);
  ChildResult run = RunProgram(WEALTHRANK_PATH, {}, dir.path());
  ChildResult version = RunProgram(WEALTHRANK_PATH, {"--version"}, dir.path());
  std::smatch banner, answer;
  ASSERT_TRUE(
      std::regex_search(run.output, banner,
                        std::regex("^QZ Player Value Estimator v(\\S+)\r\n")));
  ASSERT_TRUE(std::regex_search(version.output, answer,
                                std::regex("^wealthrank (\\S+)\n")));
  EXPECT_EQ(answer[1], banner[1]);
}

// The editor on a pseudo-terminal that is its controlling terminal: with
// --help the terminal's modes stay as they were and nothing reaches its
// screen; without it the editor takes the terminal (raw mode, the menu), so
// the check would see a fault.
struct TerminalTrace {
  bool modes_changed = false;
  std::string screen;
};

TerminalTrace WatchTerminal(const std::vector<std::string>& args,
                            ChildResult* result) {
  TerminalTrace trace;
  TempDir dir;
  std::vector<const char*> words = testing_support::NullTerminated(args);
  // Standard input and error on the terminal, standard output on the pipe.
  testing_support::Child editor({.terminal = true}, [&] {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    testing_support::ExecProgram(WEALTHEDIT_PATH, words.data());
    _exit(127);
  });
  if (args.empty()) {
    // The menu waits for a key: Ctrl-C ends it (raw mode makes it a key).
    usleep(300'000);
    editor.Type("\x03");
  }
  result->status = editor.Wait();
  result->output = editor.output();
  termios after{};
  tcgetattr(editor.terminal(), &after);
  trace.modes_changed =
      !testing_support::SameModes(editor.modes_before(), after) ||
      result->status == 255;
  // What reaches the screen soon after the end.
  editor.Read(50);
  trace.screen = editor.screen();
  return trace;
}

TEST(HelpAndVersion, EditorLeavesTheTerminalAlone) {
  for (const char* option : {"--help", "--version"}) {
    ChildResult result;
    TerminalTrace trace = WatchTerminal({option}, &result);
    EXPECT_EQ(result.status, 0) << option;
    EXPECT_FALSE(result.output.empty()) << option;
    EXPECT_FALSE(trace.modes_changed) << option;
    EXPECT_EQ(trace.screen, "") << option;
  }
  ChildResult result;
  TerminalTrace trace = WatchTerminal({}, &result);
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(trace.screen.find(" 0) Quit/Save"), std::string::npos);
}

// Under strace: every file-name system call and every ioctl of the whole
// process. Only the dynamic loader's libraries and the run-time's /proc and
// /sys files may appear (sanitizer builds read those); an ioctl may only ask
// whether a descriptor is a terminal.
std::vector<std::string> ForbiddenCalls(const std::string& program,
                                        const std::vector<std::string>& args,
                                        int status = 0) {
  TempDir dir;
  WriteEmptyGame(dir);
  std::string log = dir / "trace.log";
  std::vector<std::string> traced = {
      "-f", "-qq", "-o", log, "-e", "trace=%file,ioctl", program};
  traced.insert(traced.end(), args.begin(), args.end());
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // LeakSanitizer needs ptrace
  ChildResult result = RunProgram(STRACE_PATH, traced, dir.path());
  unsetenv("ASAN_OPTIONS");
  EXPECT_EQ(result.status, status);
  static const std::regex call(R"(^\d+\s+(\w+)\((.*))");
  static const std::regex path("\"([^\"]*)\"");
  static const std::regex allowed(
      R"(^(|/etc/ld\.so\..*|.*\.so(\.[0-9.]+)?|/proc/.*|/sys/.*)$)");
  std::vector<std::string> forbidden;
  bool started = false;
  std::istringstream lines(ReadFile(log));
  for (std::string line; std::getline(lines, line);) {
    std::smatch m, p;
    if (!std::regex_search(line, m, call)) continue;
    std::string name = m[1], rest = m[2];
    if (name == "execve") {
      started |= rest.rfind("\"" + program + "\"", 0) == 0;
      continue;
    }
    if (name == "ioctl") {
      if (rest.find("TCGETS") == std::string::npos) forbidden.push_back(line);
      continue;
    }
    if (std::regex_search(rest, p, path) &&
        !std::regex_match(p[1].str(), allowed)) {
      forbidden.push_back(line);
    }
  }
  EXPECT_TRUE(started) << "the trace did not see " << program << " start";
  return forbidden;
}

TEST(HelpAndVersion, OpenNoFile) {
  if (std::strlen(STRACE_PATH) == 0) GTEST_SKIP() << "strace was not found";
  // Under an emulator (a cross build's tests) strace would see the
  // emulator's own start-up, which opens the program's file and more.
  if (testing_support::UnderEmulator()) {
    GTEST_SKIP() << "strace sees the emulator's calls too";
  }
  for (const char* program : {WEALTHRANK_PATH, WEALTHEDIT_PATH}) {
    for (const char* option : {"--help", "--version"}) {
      std::vector<std::string> calls = ForbiddenCalls(program, {option});
      EXPECT_TRUE(calls.empty())
          << program << " " << option << ": " << calls[0];
    }
  }
  // Nor does the refusal of an unknown option.
  std::vector<std::string> refused =
      ForbiddenCalls(WEALTHEDIT_PATH, {"--sett", "2=5"}, 106);
  EXPECT_TRUE(refused.empty()) << refused[0];
  // A run does open the game's files, and the trace shows it.
  std::vector<std::string> calls = ForbiddenCalls(WEALTHRANK_PATH, {});
  bool game_file = false;
  for (const std::string& line : calls)
    game_file |= line.find("\"QZDATA.DAT\"") != std::string::npos;
  EXPECT_TRUE(game_file);
}

}  // namespace
}  // namespace wealth
