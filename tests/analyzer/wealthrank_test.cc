// End-to-end runs of the real wealthrank binary on hand-built games.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game_fixture.h"
#include "test_support.h"

namespace wealth::testing_support {
namespace {

const std::string kEsc = "\x1b";
const std::string kYellow = kEsc + "[1;33;40m";
const std::string kGreen = kEsc + "[0;32;40m";
const std::string kCyan = kEsc + "[1;36;40m";
const std::string kMagenta = kEsc + "[0;35;40m";
const std::string kRule(63, '=');
const std::string kPlayerHeading =
    "Player #                        Player Name               Value";
const std::string kCorpHeading =
    "Corp #                            Corp Name               Value";

std::string Pad(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text
                             : text;
}

// A console line of a valued subject.
std::string Said(const std::string& name, const std::string& total) {
  return name + " " + Pad(total, 20);
}

std::string PlainEntry(int number, const std::string& name,
                       const std::string& total) {
  return Pad(std::to_string(number), 3) + Pad(name, 40) + Pad(total, 20);
}

std::string ColourEntry(int number, const std::string& name,
                        const std::string& total) {
  return kYellow + Pad(std::to_string(number), 3) +
         Pad(" " + kGreen + name, 50) + kCyan + Pad(total, 20);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The console of a complete run, given the subject lines of each pass.
std::string CompleteConsole(const std::vector<std::string>& players,
                            const std::vector<std::string>& corps) {
  std::vector<std::string> lines = {"Computing Wealth For:"};
  lines.insert(lines.end(), players.begin(), players.end());
  lines.insert(lines.end(),
               {"", "Sorting Player Scores.  This May Take A While.",
                "Writing Lists", "Computing Wealth For:"});
  lines.insert(lines.end(), corps.begin(), corps.end());
  lines.insert(lines.end(),
               {"", "Sorting Corporate Scores.  This May Take A While.",
                "Writing Lists", "Closing Data Files"});
  return BannerLines() + JoinLines(lines);
}

// The plain list, given its ranked entry lines.
std::string PlainList(const std::vector<std::string>& players,
                      const std::vector<std::string>& corps) {
  std::vector<std::string> lines = {"Morvanthelisca  Value Analyzer  v1.2c", "",
                                    kPlayerHeading, kRule};
  lines.insert(lines.end(), players.begin(), players.end());
  lines.insert(lines.end(), {"", kCorpHeading, kRule});
  lines.insert(lines.end(), corps.begin(), corps.end());
  return JoinLines(lines);
}

std::string ColourList(const std::vector<std::string>& players,
                       const std::vector<std::string>& corps) {
  std::vector<std::string> lines = {
      kGreen + "Morvanthelisca  " + kCyan + "Value Analyzer  v1.2c", "",
      kPlayerHeading, kMagenta + kRule};
  lines.insert(lines.end(), players.begin(), players.end());
  lines.insert(lines.end(), {"", kCorpHeading, kMagenta + kRule});
  lines.insert(lines.end(), corps.begin(), corps.end());
  return JoinLines(lines);
}

// Player record offsets.
constexpr int kShields = 90, kPresence = 92, kStatus = 110, kAlignment = 116,
              kCredits = 120;

TEST(Wealthrank, ValuesRanksAndWritesBothLists) {
  GameFixture game;
  game.AddPlayer(3, "Vega");  // 100 credits and |-40| x 0.25: 110
  game.SetDataReal(3, kCredits, 100);
  game.SetData(3, kAlignment, -40);
  game.AddPlayer(7, "Rook");
  game.SetDataReal(7, kCredits, 765.375);
  game.SetCorpName(1, "Iron Guild");  // three mines deployed: 3000
  game.SetData(200, 106, -11);
  game.SetData(200, 108, 3);
  game.SetCorpName(3, "Zero Corp");
  TempDir dir;
  game.WriteTo(dir.path());

  RunResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.console,
      CompleteConsole({Said("Vega", "110"), Said("Rook", "765")},
                      {Said("Iron Guild", "3000"), Said("Zero Corp", "0")}));
  // The Rook line: two spaces and 7, 36 spaces and Rook, 17 spaces and 765.
  std::string rook =
      "  7" + std::string(36, ' ') + "Rook" + std::string(17, ' ') + "765";
  EXPECT_EQ(ReadFile(dir / "QZVALUE.BW"),
            PlainList({rook, PlainEntry(3, "Vega", "110")},
                      {PlainEntry(1, "Iron Guild", "3000"),
                       PlainEntry(3, "Zero Corp", "0")}));
  std::string colour_rook = kYellow + "  7" + std::string(35, ' ') + " " +
                            kGreen + "Rook" + kCyan + std::string(17, ' ') +
                            "765";
  EXPECT_EQ(ReadFile(dir / "QZVALUE.CLR"),
            ColourList({colour_rook, ColourEntry(3, "Vega", "110")},
                       {ColourEntry(1, "Iron Guild", "3000"),
                        ColourEntry(3, "Zero Corp", "0")}));
}

TEST(Wealthrank, RanksByValueKeepingNumberOrderOnTies) {
  GameFixture game;
  struct Subject {
    int number;
    double credits;
  } subjects[] = {{5, 100}, {9, 300}, {12, 100}, {13, -50}, {14, 0}};
  for (const Subject& s : subjects) {
    game.AddPlayer(s.number, "P" + std::to_string(s.number));
    game.SetDataReal(s.number, kCredits, s.credits);
  }
  // Not valued: record 1 is never a player; status 1 without presence;
  // presence with status 2.
  game.AddPlayer(1, "Ghost");
  game.AddPlayer(6, "Absent");
  game.SetData(6, kPresence, 0);
  game.AddPlayer(8, "Retired");
  game.SetData(8, kStatus, 2);
  game.SetData(8, kPresence, 5);
  TempDir dir;
  game.WriteTo(dir.path());

  RunResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "QZVALUE.BW"),
            PlainList({PlainEntry(9, "P9", "300"), PlainEntry(5, "P5", "100"),
                       PlainEntry(12, "P12", "100"), PlainEntry(14, "P14", "0"),
                       PlainEntry(13, "P13", "-50")},
                      {}));
}

TEST(Wealthrank, RoundsTheTotalToFortyBitsAfterEveryTerm) {
  GameFixture game;
  game.AddPlayer(2, "Forty");  // 2^40 + 1: a tie, away from zero
  game.SetDataReal(2, kCredits, std::ldexp(1.0, 40));
  game.SetBank(2, 1);
  game.AddPlayer(3, "FortyOne");  // 2^41 + 1: below half a unit, lost
  game.SetDataReal(3, kCredits, std::ldexp(1.0, 41));
  game.SetBank(3, 1);
  TempDir dir;
  game.WriteTo(dir.path());

  RunResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, CompleteConsole({Said("Forty", "1099511627778"),
                                          Said("FortyOne", "2199023255552")},
                                         {}));
}

TEST(Wealthrank, CutsNamesToFortyOneAndAlignsNumbers) {
  GameFixture game;
  std::string long_name(45, 'L');
  std::string forty(40, 'F');
  game.AddPlayer(2, long_name);
  game.AddPlayer(42, forty);
  game.AddPlayer(150, "Last");
  game.SetDataReal(2, kCredits, 3);
  game.SetDataReal(42, kCredits, 2);
  game.SetDataReal(150, kCredits, 1);
  game.SetCorpName(50, std::string(41, 'C') + "ignored");
  TempDir dir;
  game.WriteTo(dir.path());

  RunResult run = RunWealthrank(dir.path());

  std::string cut(41, 'L');
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, CompleteConsole({Said(cut, "3"), Said(forty, "2"),
                                          Said("Last", "1")},
                                         {Said(std::string(41, 'C'), "0")}));
  std::string plain = ReadFile(dir / "QZVALUE.BW");
  EXPECT_NE(plain.find("\r\n  2" + cut + Pad("3", 20) + "\r\n"),
            std::string::npos);
  EXPECT_NE(plain.find("\r\n 42" + forty + Pad("2", 20) + "\r\n"),
            std::string::npos);
  EXPECT_NE(plain.find("\r\n150" + Pad("Last", 40)), std::string::npos);
  // The colour name field is 50 bytes; a 40-character name makes it 51.
  std::string colour = ReadFile(dir / "QZVALUE.CLR");
  EXPECT_NE(colour.find(kYellow + " 42 " + kGreen + forty + kCyan),
            std::string::npos);
}

TEST(Wealthrank, EmptyPassesStillWriteHeadings) {
  GameFixture game;  // nobody valued, every corporation name empty
  TempDir dir;
  game.WriteTo(dir.path());

  RunResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, CompleteConsole({}, {}));
  EXPECT_EQ(ReadFile(dir / "QZVALUE.BW"), PlainList({}, {}));
  EXPECT_EQ(ReadFile(dir / "QZVALUE.CLR"), ColourList({}, {}));
}

TEST(Wealthrank, MissingDataFileEndsWithoutTouchingTheLists) {
  const char* names[] = {"QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT",
                         "GALABANK.DAT", "QZVALUE.DAT"};
  for (const char* missing : names) {
    SCOPED_TRACE(missing);
    GameFixture game;
    game.AddPlayer(2, "Someone");
    TempDir dir;
    game.WriteTo(dir.path());
    ASSERT_EQ(unlink((dir / missing).c_str()), 0);
    WriteFile(dir / "QZVALUE.CLR", "old list");

    RunResult run = RunWealthrank(dir.path());

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, BannerLines() +
                               "\aError: Data Files Not Found!\r\n"
                               "Closing Data Files\r\n");
    EXPECT_EQ(ReadFile(dir / "QZVALUE.CLR"), "old list");
    EXPECT_FALSE(FileExists(dir / "QZVALUE.BW"));
  }
}

// A failure keeps what was printed before it and ends with the report.
TEST(Wealthrank, FailuresStopWithTheReportAfterTheLinesBefore) {
  const std::string before_players = "Computing Wealth For:\r\n";
  const std::string after_players =
      before_players +
      "\r\nSorting Player Scores.  This May Take A While.\r\nWriting Lists\r\n"
      "Computing Wealth For:\r\n";
  struct Case {
    const char* what;
    void (*change)(GameFixture*);
    std::string console_after_banner;
    int status;
  } cases[] = {
      {"short settings record", [](GameFixture* g) { g->settings.resize(242); },
       "Runtime error 100 at 0001:0010.\r\n", 100},
      {"QZDATA.DAT ends before colony 150",
       [](GameFixture* g) {
         g->AddPlayer(2, "A");
         g->data.resize(std::size_t{1700} * 126);
       },
       before_players + "Runtime error 100 at 0003:0060.\r\n", 100},
      {"QZDATA.DAT ends inside the deployments",
       [](GameFixture* g) {
         g->AddPlayer(2, "A");
         g->data.resize(600 * 126 + 125);
       },
       before_players + "Runtime error 100 at 0003:0050.\r\n", 100},
      {"QZDATA.DAT ends inside the players",
       [](GameFixture* g) { g->data.resize(std::size_t{100} * 126); },
       before_players + "Runtime error 100 at 0003:0010.\r\n", 100},
      {"SHIPFILE.DAT ends before player 3",
       [](GameFixture* g) {
         g->AddPlayer(2, "A");
         g->AddPlayer(3, "B");
         g->ship.resize(std::size_t{3} * 115);
       },
       before_players +
           "A                    0\r\nRuntime error 100 at 0003:0030.\r\n",
       100},
      {"GALABANK.DAT ends before player 3",
       [](GameFixture* g) {
         g->AddPlayer(2, "A");
         g->AddPlayer(3, "B");
         g->bank.resize(std::size_t{3} * 6);
       },
       before_players +
           "A                    0\r\nRuntime error 100 at 0003:0040.\r\n",
       100},
      {"QZCORP.DAT ends before corporation 10",
       [](GameFixture* g) { g->corp.resize(std::size_t{10} * 110); },
       after_players + "Runtime error 100 at 0003:0020.\r\n", 100},
      {"a player's total beyond the six-byte range",
       [](GameFixture* g) {
         g->AddPlayer(2, "A");
         g->SetDataReal(2, kCredits, 1.5 * std::ldexp(1.0, 126));
         g->SetWeight(2, 2);
       },
       before_players + "Runtime error 205 at 0004:0010.\r\n", 205},
      {"a corporation's total beyond the six-byte range",
       [](GameFixture* g) {
         g->SetCorpName(1, "Big");
         g->SetData(300, 110, -11);  // fighters and credits of corporation 1
         g->SetDataReal(300, 120, 1.5 * std::ldexp(1.0, 126));
         g->SetWeight(2, 2);
       },
       after_players + "Runtime error 205 at 0004:0020.\r\n", 205},
      {"a list directory that does not exist",
       [](GameFixture* g) { g->SetDirectory("NOWHERE\\"); },
       "Runtime error 003 at 0002:0010.\r\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFixture game;
    c.change(&game);
    TempDir dir;
    game.WriteTo(dir.path());

    RunResult run = RunWealthrank(dir.path());

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.console, BannerLines() + c.console_after_banner);
  }
}

TEST(Wealthrank, ValuingNobodyNeedsNoDeploymentOrColonyRecords) {
  GameFixture game;
  game.data.resize(std::size_t{151} * 126);  // the player records only
  game.ship.clear();
  game.bank.clear();
  TempDir dir;
  game.WriteTo(dir.path());

  RunResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, CompleteConsole({}, {}));
}

// POSIX only from here: a full device, a case-sensitive file system and a
// signal sent to the child (Windows has its own in tests/windows).
#ifndef _WIN32
TEST(Wealthrank, FailedListWriteStopsWith101) {
  struct Case {
    const char* full_list;
    const char* report;
  } cases[] = {{"QZVALUE.CLR", "Runtime error 101 at 0005:0010.\r\n"},
               {"QZVALUE.BW", "Runtime error 101 at 0005:0020.\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full_list);
    GameFixture game;
    TempDir dir;
    game.WriteTo(dir.path());
    ASSERT_EQ(symlink("/dev/full", (dir / c.full_list).c_str()), 0);

    RunResult run = RunWealthrank(dir.path());

    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.console, CompleteConsole({}, {}) + c.report);
  }
}

TEST(Wealthrank, FindsFilesAndDirectoriesWhateverTheirCase) {
  GameFixture game;
  game.AddPlayer(3, "Vega");
  game.SetDataReal(3, kCredits, 100);
  game.SetData(3, kAlignment, -40);
  game.SetDirectory("LISTS\\");
  TempDir dir;
  game.WriteTo(dir.path(), /*lower_case=*/true);
  ASSERT_EQ(mkdir((dir / "lists").c_str(), 0777), 0);
  WriteFile(dir / "lists/qzvalue.bw", "old list");

  RunResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, CompleteConsole({Said("Vega", "110")}, {}));
  EXPECT_EQ(ReadFile(dir / "lists/QZVALUE.BW"),
            PlainList({PlainEntry(3, "Vega", "110")}, {}));
  EXPECT_TRUE(FileExists(dir / "lists/QZVALUE.CLR"));
  EXPECT_FALSE(FileExists(dir / "lists/qzvalue.bw"));
  EXPECT_FALSE(FileExists(dir / "QZVALUE.CLR"));
}

// Fills a pipe to the brim, so that the next write into it blocks until the
// reader takes something out; returns what was written.
std::string FillPipe(int write_end) {
  fcntl(write_end, F_SETPIPE_SZ, 4096);
  int flags = fcntl(write_end, F_GETFL);
  fcntl(write_end, F_SETFL, flags | O_NONBLOCK);
  std::string filler;
  const std::string chunk(256, '#');
  for (;;) {
    ssize_t n = write(write_end, chunk.data(), chunk.size());
    if (n <= 0) break;
    filler.append(chunk, 0, static_cast<std::size_t>(n));
  }
  fcntl(write_end, F_SETFL, flags);
  return filler;
}

// write's number as /proc shows it for the child: i386's in a 32-bit x86
// build, x86-64's otherwise (natively, and for an emulator on this machine).
#if defined(__i386__)
constexpr const char* kWriteCall = "4 ";
#else
constexpr const char* kWriteCall = "1 ";
#endif

// Whether the process is asleep in the write system call (Linux /proc).
bool AsleepInWrite(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::size_t after_name = stat.rfind(") ");
  if (after_name == std::string::npos || stat[after_name + 2] != 'S') {
    return false;
  }
  std::string call = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
  return call.empty() || call.rfind(kWriteCall, 0) == 0;
}

// A signal while the console's gathered lines are being written: the lines
// still arrive whole, then the program ends, with 255 after Ctrl-C and with
// the signal's own status after SIGTERM or SIGHUP, and no report. The
// banner is written before any file is opened, so the run is held up in
// that first write.
TEST(Wealthrank, SignalsEndTheRunAfterWritingGatheredLines) {
  struct Case {
    int signal_number;
    bool exits;  // with status 255, rather than ended by the signal
  } cases[] = {{SIGINT, true}, {SIGTERM, false}, {SIGHUP, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    GameFixture game;
    game.AddPlayer(3, "Vega");
    TempDir dir;
    game.WriteTo(dir.path());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string filler = FillPipe(fds[1]);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      if (chdir(dir.path().c_str()) == 0) {
        ExecProgram(WealthrankPath());
      }
      _exit(127);
    }
    close(fds[1]);
    for (int i = 0; i < 1000 && !AsleepInWrite(pid); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, c.signal_number);
    // Give the signal time to take effect before the pipe is drained (one
    // that cut the write short would end the run meanwhile).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    if (c.exits) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 255);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.signal_number);
    }
    ASSERT_EQ(output.compare(0, filler.size(), filler), 0);
    EXPECT_EQ(output.substr(filler.size()), BannerLines());
    EXPECT_FALSE(FileExists(dir / "QZVALUE.CLR"));
  }
}

// A run held up by a list that blocks (a named pipe) has written its log up
// to the step it waits in; SIGTERM then ends it with that signal.
TEST(Wealthrank, RunStuckOnABlockingListLeavesItsLogComplete) {
  std::vector<std::string> players;
  GameFixture game;
  for (int p = 2; p < 102; ++p) {
    std::string name = "Player" + std::to_string(p);
    game.AddPlayer(p, name);
    players.push_back(Said(name, "0"));
  }
  struct Case {
    const char* what;
    bool reader;  // a reader holds the pipe open, but reads nothing
    std::string log;
  } cases[] = {
      {"creating the list waits for a reader", false, BannerLines()},
      {"writing the list waits for the reader to read", true,
       CompleteConsole(players, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, elsewhere;
    game.WriteTo(dir.path());
    ASSERT_EQ(mkfifo((dir / "QZVALUE.CLR").c_str(), 0644), 0);
    int reader = -1;
    if (c.reader) {
      reader = open((dir / "QZVALUE.CLR").c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      fcntl(reader, F_SETPIPE_SZ, 4096);  // less than the list
    }
    std::string log = elsewhere / "log";
    pid_t pid = fork();
    if (pid == 0) {
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      if (chdir(dir.path().c_str()) == 0) {
        ExecProgram(WealthrankPath());
      }
      _exit(127);
    }
    for (int i = 0; i < 1000 && ReadFile(log) != c.log; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFile(log), c.log);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (reader >= 0) close(reader);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(ReadFile(log), c.log);
  }
}

// The five inputs' bytes and modification times, to show that a run left
// them alone.
struct InputState {
  std::string bytes[5];
  timespec modified[5];

  explicit InputState(const std::string& dir) {
    const char* names[] = {"QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT",
                           "GALABANK.DAT", "QZVALUE.DAT"};
    for (int i = 0; i < 5; ++i) {
      bytes[i] = ReadFile(dir + "/" + names[i]);
      struct stat st {};
      stat((dir + "/" + names[i]).c_str(), &st);
      modified[i] = st.st_mtim;
    }
  }
  bool operator==(const InputState& o) const {
    for (int i = 0; i < 5; ++i) {
      if (bytes[i] != o.bytes[i] ||
          modified[i].tv_sec != o.modified[i].tv_sec ||
          modified[i].tv_nsec != o.modified[i].tv_nsec) {
        return false;
      }
    }
    return true;
  }
};

// Hostile surroundings: closed standard streams, odd bytes in the list
// directory, something else where a list should be, a file-size limit. No
// run may write a byte into a game file or the settings; each ends as
// documented.
TEST(Wealthrank, HostileStateLeavesTheGameAlone) {
  const std::string complete = CompleteConsole({Said("Vega", "0")}, {});
  struct Case {
    std::string what;
    std::string directory;  // the list directory stored
    std::function<void(const std::string&)> prepare;  // the game directory
    std::vector<int> closed;                          // standard streams closed
    rlim_t file_size_limit = RLIM_INFINITY;
    int status;
    std::string console;
    bool lists_created;
  };
  auto nothing = [](const std::string&) {};
  const std::string banner = BannerLines();
  std::vector<Case> cases = {
      {"standard output closed",
       "",
       nothing,
       {1},
       RLIM_INFINITY,
       101,
       "",
       false},
      {"standard input and output closed",
       "",
       nothing,
       {0, 1},
       RLIM_INFINITY,
       101,
       "",
       false},
      {"every standard stream closed",
       "",
       nothing,
       {0, 1, 2},
       RLIM_INFINITY,
       101,
       "",
       false},
      {"standard input and error closed",
       "",
       nothing,
       {0, 2},
       RLIM_INFINITY,
       0,
       complete,
       true},
      {"a slash after a game file's name",
       "QZDATA.DAT/",
       nothing,
       {},
       RLIM_INFINITY,
       3,
       banner + "Runtime error 003 at 0002:0010.\r\n",
       false},
      {"bytes above 127 naming no directory",
       "\xC7\xFF\\",
       nothing,
       {},
       RLIM_INFINITY,
       3,
       banner + "Runtime error 003 at 0002:0010.\r\n",
       false},
      {"a directory where the colour list should be",
       "",
       [](const std::string& d) { mkdir((d + "/QZVALUE.CLR").c_str(), 0755); },
       {},
       RLIM_INFINITY,
       5,
       banner + "Runtime error 005 at 0002:0010.\r\n",
       false},
      {"a lower-case directory where the plain list should be",
       "",
       [](const std::string& d) { mkdir((d + "/qzvalue.bw").c_str(), 0755); },
       {},
       RLIM_INFINITY,
       5,
       banner + "Runtime error 005 at 0002:0020.\r\n",
       true},
      {"a file-size limit below the colour list",
       "",
       nothing,
       {},
       200,
       101,
       complete + "Runtime error 101 at 0005:0010.\r\n",
       true},
  };
  for (const char* name : {"QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT",
                           "GALABANK.DAT", "QZVALUE.DAT"}) {
    cases.push_back({std::string("NUL after ") + name,
                     std::string(name) + '\0',
                     nothing,
                     {},
                     RLIM_INFINITY,
                     3,
                     banner + "Runtime error 003 at 0002:0010.\r\n",
                     false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFixture game;
    game.AddPlayer(3, "Vega");
    game.SetDirectory(c.directory);
    TempDir dir;
    game.WriteTo(dir.path());
    c.prepare(dir.path());
    InputState before(dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

    ChildResult run = RunInChild([&] {
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      signal(SIGXFSZ, SIG_DFL);  // as a shell leaves it
      rlimit limit{c.file_size_limit, c.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      for (int fd : c.closed) close(fd);
      ExecProgram(WealthrankPath());
      _exit(127);
    });

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, c.console);
    EXPECT_TRUE(InputState(dir.path()) == before);
    struct stat st;
    bool colour_list =
        lstat((dir / "QZVALUE.CLR").c_str(), &st) == 0 && S_ISREG(st.st_mode);
    EXPECT_EQ(colour_list, c.lists_created);
  }
}

// A list directory on a disk without room: the list is created, its write
// fails with 101, the game stays as it was. Needs a small file system of
// its own (root, and mount allowed).
TEST(Wealthrank, ListsOnAFullDisk) {
  GameFixture game;
  game.AddPlayer(3, "Vega");
  game.SetDirectory("LISTS\\");
  TempDir dir;
  game.WriteTo(dir.path());
  ASSERT_EQ(mkdir((dir / "LISTS").c_str(), 0755), 0);
  if (mount("tmpfs", (dir / "LISTS").c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{dir / "LISTS"};
  {
    FILE* filler = std::fopen((dir / "LISTS/FILLER").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    while (std::fwrite("f", 1, 1, filler) == 1) {
    }
    std::fclose(filler);
  }
  InputState before(dir.path());

  RunResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.console, CompleteConsole({Said("Vega", "0")}, {}) +
                             "Runtime error 101 at 0005:0010.\r\n");
  EXPECT_TRUE(InputState(dir.path()) == before);
}
#endif  // !_WIN32

}  // namespace
}  // namespace wealth::testing_support
