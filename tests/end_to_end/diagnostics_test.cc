// What an operator sees when a run fails: standard output exactly as
// scripts have always read it, the failure's code as the exit status (for a
// run that found no data, the first failed open's), and a line on standard
// error that names the file as it was opened and the reason.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "terminal_run.h"
#include "test_support.h"

namespace wealth {
namespace {

using testing_support::BannerLines;
using testing_support::GameFixture;
using testing_support::Lines;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// An ordinary user, for the files that root could write anyway.
constexpr uid_t kUser = 65534;
// The child exits with this when it cannot change identity, and the parent turns it into a skip.
// It must stay distinct from the statuses the cases expect (0, 3, 5, 100, 101) and from the
// child's own 126 and 127.
constexpr int kCannotDropRoot = 99;

// Runs that print this still exit with status 0, so only standard error tells which input was at
// fault and why.
const std::string kNotFound =
    BannerLines() +
    Lines({"\aError: Data Files Not Found!", "Closing Data Files"});

// The console of a run that fails in the corporation pass's first read.
const std::string kCorpReadFails =
    BannerLines() +
    Lines({"Computing Wealth For:", "",
           "Sorting Player Scores.  This May Take A While.", "Writing Lists",
           "Computing Wealth For:"}) +
    "Runtime error 100 at 0003:0020.\r\n";

// A failed list write is reported after all of this text, so the console shows a full run followed
// by the runtime error.
const std::string kAllDone =
    BannerLines() + Lines({"Computing Wealth For:", "",
                           "Sorting Player Scores.  This May Take A While.",
                           "Writing Lists", "Computing Wealth For:", "",
                           "Sorting Corporate Scores.  This May Take A While.",
                           "Writing Lists", "Closing Data Files"});

// Each line as standard error ends it.
std::string ErrorLines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Readable by its owner, and by the user the run becomes, but not writable.
void MakeReadOnly(const std::string& dir, const char* name) {
  chmod(std::filesystem::path(dir).append(name).c_str(), 0444);
}

std::string CannotOpen(const std::string& input, const std::string& reason) {
  return "wealthrank: cannot open " + input +
         " for reading and writing: " + reason;
}

TEST(Diagnostics, WealthrankSaysWhichFileAndWhy) {
  struct Case {
    const char* what;
    std::function<void(GameFixture*)> game;
    std::function<void(const std::string&)> prepare;  // the game directory
    bool as_user;  // run as an ordinary user, not as root
    rlim_t file_size_limit;
    int status;
    std::string console;
    std::string error;  // standard error
  };
  auto none = [](GameFixture*) {};
  auto nothing = [](const std::string&) {};
  std::vector<Case> cases = {
      {"a missing list directory",
       [](GameFixture* g) { g->SetDirectory("LISTS\\"); }, nothing, false,
       RLIM_INFINITY, 3, BannerLines() + "Runtime error 003 at 0002:0010.\r\n",
       "wealthrank: cannot create the colour list LISTS/QZVALUE.CLR: No such "
       "file or directory\n"},
      {"a read-only list", none,
       [](const std::string& d) {
         WriteFile(d + "/QZVALUE.CLR", "old");
         chmod((d + "/QZVALUE.CLR").c_str(), 0444);
       },
       true, RLIM_INFINITY, 5,
       BannerLines() + "Runtime error 005 at 0002:0010.\r\n",
       "wealthrank: cannot create the colour list QZVALUE.CLR: Permission "
       "denied\n"},
      {"a short corporation file", none,
       [](const std::string& d) {
         truncate((d + "/QZCORP.DAT").c_str(), off_t{110} * 10);
       },
       false, RLIM_INFINITY, 100, kCorpReadFails,
       "wealthrank: cannot read a corporation record of QZCORP.DAT: the file "
       "ends before the record\n"},
      {"a failed list write (a file-size limit)", none, nothing, false, 200,
       101, kAllDone + "Runtime error 101 at 0005:0010.\r\n",
       "wealthrank: cannot write the colour list QZVALUE.CLR: File too "
       "large\n"},
      // Every input that cannot be opened is named; the first in the order
      // of opening gives the status.
      {"a read-only input before a missing one", none,
       [](const std::string& d) {
         MakeReadOnly(d, "SHIPFILE.DAT");
         std::filesystem::remove(d + "/GALABANK.DAT");
       },
       true, RLIM_INFINITY, 5, kNotFound,
       ErrorLines({CannotOpen("SHIPFILE.DAT", "Permission denied"),
                   CannotOpen("GALABANK.DAT", "No such file or directory")})},
      {"a missing input before a read-only one", none,
       [](const std::string& d) {
         std::filesystem::remove(d + "/QZDATA.DAT");
         MakeReadOnly(d, "QZCORP.DAT");
         MakeReadOnly(d, "QZVALUE.DAT");
       },
       true, RLIM_INFINITY, 2, kNotFound,
       ErrorLines({CannotOpen("QZDATA.DAT", "No such file or directory"),
                   CannotOpen("QZCORP.DAT", "Permission denied"),
                   CannotOpen("QZVALUE.DAT", "Permission denied")})},
  };
  for (const char* input : {"QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT",
                            "GALABANK.DAT", "QZVALUE.DAT"}) {
    cases.push_back(
        {"a missing input", none,
         [input](const std::string& d) {
           std::filesystem::remove(d + "/" + input);
         },
         false, RLIM_INFINITY, 2, kNotFound,
         ErrorLines({CannotOpen(input, "No such file or directory")})});
    cases.push_back({"a read-only input", none,
                     [input](const std::string& d) { MakeReadOnly(d, input); },
                     true, RLIM_INFINITY, 5, kNotFound,
                     ErrorLines({CannotOpen(input, "Permission denied")})});
  }
  // The user may have no way to the build's tree.
  testing_support::ProgramCopy wealthrank(testing_support::WealthrankPath());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.error);
    GameFixture game;
    c.game(&game);
    TempDir dir, elsewhere;
    game.WriteTo(dir.path());
    c.prepare(dir.path());
    if (c.as_user && geteuid() == 0) {
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ASSERT_EQ(chown(e.path().c_str(), kUser, kUser), 0);
      }
      ASSERT_EQ(chown(dir.path().c_str(), kUser, kUser), 0);
    }
    std::string error_file = elsewhere / "stderr";
    auto run =
        testing_support::RunProgramIn(dir.path(), wealthrank.path(), {}, [&] {
          testing_support::RedirectStream(STDERR_FILENO, error_file);
          if (c.as_user && geteuid() == 0 &&
              (setgid(kUser) != 0 || setuid(kUser) != 0)) {
            _exit(kCannotDropRoot);
          }
          rlimit limit{c.file_size_limit, c.file_size_limit};
          setrlimit(RLIMIT_FSIZE, &limit);
        });
    if (run.status == kCannotDropRoot) {
      GTEST_SKIP()
          << "running as root without the right to become another user";
    }
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, c.console);
    EXPECT_EQ(ReadFile(error_file), c.error);
  }
}

// The reason names what is wrong with the list, and the line shows the name
// safely: a list directory holding escape sequences and a line feed can
// neither drive the terminal nor forge a second line.
TEST(Diagnostics, WealthrankNamesTheRightCauseSafely) {
  struct Case {
    const char* what;
    std::string directory;
    std::function<void(const std::string&)> prepare;  // the game directory
    int status;
    std::string console;
    std::string error;
  } cases[] = {
      {"a FIFO nobody reads as the colour list", "",
       [](const std::string& d) { mkfifo((d + "/QZVALUE.CLR").c_str(), 0644); },
       5, BannerLines() + "Runtime error 005 at 0002:0010.\r\n",
       "wealthrank: cannot create the colour list QZVALUE.CLR: it is not a "
       "regular file\n"},
      {"the plain list a link to the colour list", "",
       [](const std::string& d) {
         (void)symlink("QZVALUE.CLR", (d + "/QZVALUE.BW").c_str());
       },
       5, BannerLines() + "Runtime error 005 at 0002:0020.\r\n",
       "wealthrank: cannot create the plain list QZVALUE.BW: it is the colour "
       "list\n"},
      {"escape sequences and a line feed in the list directory",
       "\x1b]0;TITLE\a\x1b[2J\nwealthrank: all fine\\",
       [](const std::string&) {}, 3,
       BannerLines() + "Runtime error 003 at 0002:0010.\r\n",
       "wealthrank: cannot create the colour list "
       "\\x1b]0;TITLE\\x07\\x1b[2J\\x0awealthrank: all fine/QZVALUE.CLR: No "
       "such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFixture game;
    game.SetDirectory(c.directory);
    TempDir dir, elsewhere;
    game.WriteTo(dir.path());
    c.prepare(dir.path());
    std::string error_file = elsewhere / "stderr";
    auto run = testing_support::RunWealthrank(dir.path(), [&] {
      testing_support::RedirectStream(STDERR_FILENO, error_file);
    });
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, c.console);
    EXPECT_EQ(ReadFile(error_file), c.error);
  }
}

// A settings file that is a symbolic link to a missing file is neither
// followed nor replaced by the save, and the reason says what it is.
TEST(Diagnostics, WealtheditSaysTheSettingsFileIsADanglingLink) {
  TempDir game, elsewhere;
  ASSERT_EQ(symlink("GONE.DAT", (game / "QZVALUE.DAT").c_str()), 0);
  std::string stdout_file = elsewhere / "stdout";
  TerminalRun run(game.path(), stdout_file, 0, Surroundings{});
  ASSERT_TRUE(run.WaitFor("Enter Selection: "));
  run.Type("0\r");
  EXPECT_EQ(run.Wait(), 5);
  EXPECT_EQ(ReadFile(stdout_file), "Runtime error 005 at 0001:0020.\r\n");
  const std::string line =
      "wealthedit: cannot save the settings into QZVALUE.DAT: it is a "
      "symbolic link to a missing file\r\n";
  const std::string& screen = run.screen();
  ASSERT_GE(screen.size(), line.size());
  EXPECT_EQ(screen.substr(screen.size() - line.size()), line);
  EXPECT_FALSE(testing_support::FileExists(game / "GONE.DAT"));
}

// The editor's report is followed, as the last thing it says, by the line
// on standard error, written once the terminal has its own modes back.
TEST(Diagnostics, WealtheditSaysWhyTheSaveFailed) {
  TempDir game, elsewhere;
  std::string stdout_file = elsewhere / "stdout";
  Surroundings limited;
  // Too small for the 243-byte settings record, yet enough for the 33-byte report that goes to the
  // standard output file.
  limited.file_size_limit = 100;
  TerminalRun run(game.path(), stdout_file, 0, limited);
  ASSERT_TRUE(run.WaitFor("Enter Selection: "));
  run.Type("0\r");
  EXPECT_EQ(run.Wait(), 101);
  EXPECT_TRUE(run.ModesRestored());
  EXPECT_EQ(ReadFile(stdout_file), "Runtime error 101 at 0001:0030.\r\n");
  // The program ends the line with a bare LF and the terminal adds the CR, which it does only with
  // output processing on. The match therefore also shows that the modes were restored before the
  // line was written.
  const std::string line =
      "wealthedit: cannot write the settings record into QZVALUE.DAT: the "
      "file-size limit is below the 243-byte record\r\n";  // LF, cooked
  const std::string& screen = run.screen();
  // Without this check a shorter screen would make the subtraction below wrap around and substr
  // throw.
  ASSERT_GE(screen.size(), line.size());
  EXPECT_EQ(screen.substr(screen.size() - line.size()), line);
  // The directory started empty, so the failed save must not leave a new or partial file behind.
  EXPECT_FALSE(testing_support::FileExists(game / "QZVALUE.DAT"));
}

}  // namespace
}  // namespace wealth
