// The programs end to end on Windows where no console is needed. The run's
// console and list bytes are checked by the analyzer's tests and, on
// generated games, by the end-to-end tests, which run here too; these are
// the parts that are Windows' own.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>

#include "game_fixture.h"
#include "test_support.h"
#include "windows/run_program.h"

namespace wealth::testing_support {
namespace {

std::string WindowsAbsolute(const std::string& path) {
  std::string text = std::filesystem::absolute(path).string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string Listing(const std::string& dir) {
  std::set<std::string> sorted;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    sorted.insert(entry.path().filename().string());
  }
  std::string names;
  for (const std::string& name : sorted) names += name + " ";
  return names;
}

GameFixture OnePlayerGame() {
  GameFixture game;
  game.AddPlayer(3, "Vega");
  game.SetCorpName(1, "Iron Guild");
  return game;
}

// The lists of the same game written into the current directory.
struct Lists {
  std::string colour, plain;
};
Lists ListsInCurrentDirectory(const GameFixture& game) {
  TempDir dir;
  game.WriteTo(dir.path());
  EXPECT_EQ(RunWealthrank(dir.path()).status, 0);
  return Lists{ReadFile(dir / "QZVALUE.CLR"), ReadFile(dir / "QZVALUE.BW")};
}

// A list directory with a drive letter is used as it is: with its trailing
// backslash the lists go into it, without one the name is joined as stored.
TEST(WindowsPrograms, ListDirectoryWithDriveLetter) {
  GameFixture game = OnePlayerGame();
  Lists expected = ListsInCurrentDirectory(game);
  ASSERT_FALSE(expected.plain.empty());
  struct Case {
    std::string stored;
    std::string colour, plain;
  } cases[] = {{"LISTS\\", "LISTS/QZVALUE.CLR", "LISTS/QZVALUE.BW"},
               {"LISTS", "LISTSQZVALUE.CLR", "LISTSQZVALUE.BW"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TempDir dir;
    std::filesystem::create_directory(dir / "LISTS");
    std::string directory = WindowsAbsolute(dir.path()) + "\\" + c.stored;
    ASSERT_EQ(directory[1], ':');
    game.SetDirectory(directory);
    game.WriteTo(dir.path());

    ChildResult run = RunWealthrank(dir.path());

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(dir / c.colour), expected.colour);
    EXPECT_EQ(ReadFile(dir / c.plain), expected.plain);
  }
}

// Game files in lower case are found; lists left in lower case by another
// tool are replaced under the upper-case names.
TEST(WindowsPrograms, LowerCaseFilesFoundAndListsRespelled) {
  GameFixture game = OnePlayerGame();
  Lists expected = ListsInCurrentDirectory(game);
  TempDir dir;
  game.WriteTo(dir.path(), /*lower_case=*/true);
  WriteFile(dir / "qzvalue.clr", "old list");
  WriteFile(dir / "qzvalue.bw", "old list");

  ChildResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0) << run.output;
  std::string names = Listing(dir.path());
  EXPECT_NE(names.find("QZVALUE.CLR "), std::string::npos) << names;
  EXPECT_NE(names.find("QZVALUE.BW "), std::string::npos) << names;
  EXPECT_NE(names.find("qzdata.dat "), std::string::npos)
      << names;  // read only
  EXPECT_EQ(ReadFile(dir / "QZVALUE.CLR"), expected.colour);
  EXPECT_EQ(ReadFile(dir / "QZVALUE.BW"), expected.plain);
}

// Without a console there is nobody to edit with: the editor says so on
// standard error, in a line ending in CR LF, and touches no file.
TEST(WindowsPrograms, EditorWithoutConsoleTouchesNothing) {
  TempDir dir;
  WriteFile(dir / "QZVALUE.DAT", "short");

  ChildResult run = RunProgramIn(dir.path(), WEALTHEDIT_PATH,
                                 /*without_console=*/true);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error,
            "wealthedit: no terminal; the settings editor needs an "
            "interactive console\r\n");
  EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), "short");
}

// Each input that cannot be opened is named on standard error with the
// system's own message, in lines ending in CR LF; standard output is as it
// always was.
TEST(WindowsPrograms, MissingInputsAreNamedWithTheSystemsMessage) {
  TempDir dir;
  ChildResult run = RunProgramIn(dir.path(), WealthrankPath());
  EXPECT_EQ(run.status, 2);  // the first, QZDATA.DAT: file not found
  EXPECT_NE(run.output.find("\aError: Data Files Not Found!\r\n"),
            std::string::npos);
  std::size_t at = 0;
  for (const char* name : {"QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT",
                           "GALABANK.DAT", "QZVALUE.DAT"}) {
    SCOPED_TRACE(name);
    std::string start = std::string("wealthrank: cannot open ") + name +
                        " for reading and writing: ";
    ASSERT_EQ(run.error.compare(at, start.size(), start), 0) << run.error;
    std::size_t end = run.error.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_GT(end, at + start.size()) << "no message";
    at = end + 2;
  }
  EXPECT_EQ(at, run.error.size()) << run.error;
}

// --help, -h and --version answer a console window (cmd, PowerShell) and
// keep Windows' line end, CR LF, on every line.
TEST(WindowsPrograms, HelpAndVersionEndTheirLinesInCrLf) {
  TempDir dir;
  for (const char* program : {WealthrankPath(), WEALTHEDIT_PATH}) {
    std::string name = std::filesystem::path(program).stem().string();
    for (const char* option : {"--help", "-h", "--version"}) {
      SCOPED_TRACE(name + " " + option);
      ChildResult run = RunProgramIn(dir.path(), program,
                                     /*without_console=*/true, option);
      EXPECT_EQ(run.status, 0);
      std::string first =
          option == std::string("--version")
              ? name + " " WEALTH_VERSION "\r\n"
              : "Usage: " + name + " [-h | --help | --version]\r\n";
      EXPECT_EQ(run.output.rfind(first, 0), 0u) << run.output;
      std::size_t line_feeds = 0, crlfs = 0;
      for (std::size_t i = 0; i < run.output.size(); ++i) {
        if (run.output[i] != '\n') continue;
        ++line_feeds;
        crlfs += i > 0 && run.output[i - 1] == '\r';
      }
      EXPECT_GT(line_feeds, 1u);
      EXPECT_EQ(crlfs, line_feeds);
    }
  }
  EXPECT_EQ(Listing(dir.path()), "");
}

// One argument as the C run-time reads a command line back: in quotes,
// with the backslashes before a quote (or the closing one) doubled.
std::string Quoted(const std::string& arg) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

// --show and --set with no console at all: --set saves the record, --show
// prints it in lines ending in CR LF, and what it printed set in another
// directory makes the same file.
TEST(WindowsPrograms, ShowAndSetWithoutConsole) {
  TempDir dir, other;
  ChildResult set = RunProgramIn(dir.path(), WEALTHEDIT_PATH,
                                 /*without_console=*/true,
                                 "--set 2=0.1 1=C:\\LISTS 9=-2.5E20");
  EXPECT_EQ(set.status, 0) << set.output << set.error;
  EXPECT_EQ(set.output, "");
  ChildResult show = RunProgramIn(dir.path(), WEALTHEDIT_PATH,
                                  /*without_console=*/true, "--show");
  EXPECT_EQ(show.status, 0);
  EXPECT_EQ(show.output.rfind("1\tScore Directory\tC:\\LISTS\\\r\n"
                              "2\tCredit Value\t0.1\r\n",
                              0),
            0u)
      << show.output;
  EXPECT_NE(show.output.find("\r\n9\tAlignment Value\t-2.5E20\r\n"),
            std::string::npos);
  std::string arguments = "--set";
  std::size_t lines = 0;
  for (std::size_t at = 0; at < show.output.size(); ++lines) {
    std::size_t end = show.output.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string line = show.output.substr(at, end - at);
    std::size_t first = line.find('\t'), second = line.find('\t', first + 1);
    arguments +=
        " " + Quoted(line.substr(0, first) + "=" + line.substr(second + 1));
    at = end + 2;
  }
  EXPECT_EQ(lines, 27u);
  ChildResult again = RunProgramIn(other.path(), WEALTHEDIT_PATH,
                                   /*without_console=*/true, arguments);
  EXPECT_EQ(again.status, 0) << again.error;
  EXPECT_EQ(ReadFile(other / "QZVALUE.DAT"), ReadFile(dir / "QZVALUE.DAT"));
  ChildResult refused = RunProgramIn(dir.path(), WEALTHEDIT_PATH,
                                     /*without_console=*/true, "--set 28=1");
  EXPECT_EQ(refused.status, 106);
  EXPECT_EQ(refused.output, "Runtime error 106 at 0006:0010.\r\n");
}

// Windows' locks are mandatory: a program may not read a range another
// holds locked. A settings file locked all along by another program is
// waited for, then given up with code 5 at the step that needed it, the
// file as it was. (Wine does not stop the reads themselves, but keeps the
// locks apart as Windows does.)
TEST(WindowsPrograms, SettingsFileLockedTooLongIsGivenUp) {
  TempDir dir;
  OnePlayerGame().WriteTo(dir.path());
  std::string before = ReadFile(dir / "QZVALUE.DAT");
  std::string path = dir / "QZVALUE.DAT";
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  OVERLAPPED whole = {};
  ASSERT_TRUE(LockFileEx(held,
                         LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                         MAXDWORD, MAXDWORD, &whole));
  ChildResult rank = RunProgramIn(dir.path(), WealthrankPath());
  ChildResult set = RunProgramIn(dir.path(), WEALTHEDIT_PATH,
                                 /*without_console=*/true, "--set 2=5");
  UnlockFileEx(held, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(held);
  EXPECT_EQ(rank.status, 5);
  EXPECT_NE(rank.output.find("Runtime error 005 at 0001:0010.\r\n"),
            std::string::npos)
      << rank.output;
  EXPECT_NE(rank.error.find("it is in use by another program"),
            std::string::npos)
      << rank.error;
  EXPECT_EQ(set.status, 5);
  EXPECT_EQ(set.output, "Runtime error 005 at 0001:0020.\r\n");
  EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), before);
}

// --show of the items named, the empty directory of "1=" and the refusals
// as elsewhere, every line ended with CR LF; a refusal leaves the file as
// it was.
TEST(WindowsPrograms, ShowItemsEmptyDirectoryAndRefusals) {
  TempDir dir;
  ChildResult set =
      RunProgramIn(dir.path(), WEALTHEDIT_PATH,
                   /*without_console=*/true, "--set 1=C:\\LISTS 1= 2=5");
  EXPECT_EQ(set.status, 0) << set.output << set.error;
  std::string saved = ReadFile(dir / "QZVALUE.DAT");
  ASSERT_EQ(saved.size(), 243u);
  EXPECT_EQ(saved[0], '\0');  // the empty directory's length
  ChildResult show = RunProgramIn(dir.path(), WEALTHEDIT_PATH,
                                  /*without_console=*/true, "--show 2 1");
  EXPECT_EQ(show.status, 0);
  EXPECT_EQ(show.output, "2\tCredit Value\t5\r\n1\tScore Directory\t\r\n");
  const std::string d80(80, 'D');
  struct Case {
    std::string arguments, report, error;
  } cases[] = {
      {"--sett 2=6", "0006:0060",
       "unknown option: '--sett' (wealthedit --help lists the options)"},
      {"--show 2 28", "0006:0050", "--show: not an item from 1 to 27: '28'"},
      {"--set 2=6 1=" + d80, "0006:0040",
       "--set: the directory is longer than 79 characters and its "
       "backslash: '1=" +
           d80 + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ChildResult run = RunProgramIn(dir.path(), WEALTHEDIT_PATH,
                                   /*without_console=*/true, c.arguments);
    EXPECT_EQ(run.status, 106);
    EXPECT_EQ(run.output, "Runtime error 106 at " + c.report + ".\r\n");
    EXPECT_EQ(run.error, "wealthedit: " + c.error + "\r\n");
    EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), saved);
  }
}

}  // namespace
}  // namespace wealth::testing_support
