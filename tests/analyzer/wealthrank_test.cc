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
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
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
constexpr int kPresence = 92, kFighters = 94, kStatus = 110, kAlignment = 116,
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

  ChildResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.output,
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

  ChildResult run = RunWealthrank(dir.path());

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

  ChildResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, CompleteConsole({Said("Forty", "1099511627778"),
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

  ChildResult run = RunWealthrank(dir.path());

  std::string cut(41, 'L');
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, CompleteConsole({Said(cut, "3"), Said(forty, "2"),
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

  ChildResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, CompleteConsole({}, {}));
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

    ChildResult run = RunWealthrank(dir.path());

    EXPECT_EQ(run.status, 2);  // file not found
    EXPECT_EQ(run.output, BannerLines() +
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
      {"QZDATA.DAT ends right after the last deployment",
       [](GameFixture* g) {
         g->AddPlayer(2, "A");
         g->data.resize(std::size_t{1001} * 126);
       },
       before_players + "Runtime error 100 at 0003:0060.\r\n", 100},
      {"QZDATA.DAT ends right before the last deployment",
       [](GameFixture* g) {
         g->AddPlayer(2, "A");
         g->data.resize(std::size_t{1000} * 126);
       },
       before_players + "Runtime error 100 at 0003:0050.\r\n", 100},
      {"QZDATA.DAT ends inside the players",
       [](GameFixture* g) { g->data.resize(std::size_t{100} * 126); },
       before_players + "Runtime error 100 at 0003:0010.\r\n", 100},
      // The player records are read whether or not anyone is valued.
      {"QZDATA.DAT ends right before player 150, nobody valued",
       [](GameFixture* g) { g->data.resize(std::size_t{150} * 126); },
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
      // A weight of 1.5 x 2^126 (about 1.3E38) times two fighters.
      {"a player's count term beyond the six-byte range",
       [](GameFixture* g) {
         g->AddPlayer(2, "A");
         g->SetData(2, kFighters, 2);
         g->SetWeight(4, 1.5 * std::ldexp(1.0, 126));
       },
       before_players + "Runtime error 205 at 0004:0010.\r\n", 205},
      {"a corporation's count term beyond the six-byte range",
       [](GameFixture* g) {
         g->SetCorpName(1, "Big");
         g->SetData(300, 110, -11);  // fighters of corporation 1
         g->SetData(300, 104, 2);
         g->SetWeight(4, 1.5 * std::ldexp(1.0, 126));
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

    ChildResult run = RunWealthrank(dir.path());

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, BannerLines() + c.console_after_banner);
  }
}

TEST(Wealthrank, ValuingNobodyNeedsNoDeploymentOrColonyRecords) {
  GameFixture game;
  game.data.resize(std::size_t{151} * 126);  // the player records only
  game.ship.clear();
  game.bank.clear();
  TempDir dir;
  game.WriteTo(dir.path());

  ChildResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, CompleteConsole({}, {}));
}

// POSIX only from here: a full device, a case-sensitive file system and a
// signal sent to the child (Windows has its own in tests/windows).
#ifndef _WIN32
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

  ChildResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, CompleteConsole({Said("Vega", "110")}, {}));
  EXPECT_EQ(ReadFile(dir / "lists/QZVALUE.BW"),
            PlainList({PlainEntry(3, "Vega", "110")}, {}));
  EXPECT_TRUE(FileExists(dir / "lists/QZVALUE.CLR"));
  EXPECT_FALSE(FileExists(dir / "lists/qzvalue.bw"));
  EXPECT_FALSE(FileExists(dir / "QZVALUE.CLR"));
}

// A pipe filled to the brim, so that the next write into it blocks until the
// reader takes something out.
struct FullPipe {
  int ends[2] = {-1, -1};

  FullPipe() {
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    int flags = fcntl(ends[1], F_GETFL);
    fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
    const std::string chunk(256, '#');
    while (write(ends[1], chunk.data(), chunk.size()) > 0) {
    }
    fcntl(ends[1], F_SETFL, flags);
  }
  ~FullPipe() {
    for (int fd : ends) {
      if (fd >= 0) close(fd);
    }
  }
};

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

// The signals whose default action ends a process, with the status each
// leaves: an interrupt 255, the others their own.
struct EndingSignal {
  int number;
  int status;
};
const EndingSignal kEndingSignals[] = {
    {SIGINT, 255},
    {SIGTERM, 128 + SIGTERM},
    {SIGHUP, 128 + SIGHUP},
    {SIGQUIT, 128 + SIGQUIT},
    {SIGUSR1, 128 + SIGUSR1},
    {SIGUSR2, 128 + SIGUSR2},
    {SIGALRM, 128 + SIGALRM},
    {SIGVTALRM, 128 + SIGVTALRM},
    {SIGPROF, 128 + SIGPROF},
    {SIGXCPU, 128 + SIGXCPU},
    {SIGPOLL, 128 + SIGPOLL},
    {SIGPWR, 128 + SIGPWR},
};

// wealthrank with standard output a pipe filled to the brim that nobody
// reads: it is asleep in its first console write when this returns.
struct BlockedRun {
  FullPipe output;
  Child child;
  pid_t pid;

  BlockedRun(const std::string& dir, std::initializer_list<int> ignored)
      : child({.output_pipe = false},
              [&] {
                dup2(output.ends[1], STDOUT_FILENO);
                close(output.ends[0]);
                close(output.ends[1]);
                StartSignalsAsAShellWould(ignored);
                if (chdir(dir.c_str()) == 0) ExecProgram(WealthrankPath());
                _exit(127);
              }),
        pid(child.pid()) {
    close(output.ends[1]);
    output.ends[1] = -1;
    for (int i = 0; i < 1000 && !AsleepInWrite(pid); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The status once the run has ended, or -1 when it is still running
  // after `ms` milliseconds.
  int EndedWithin(int ms) { return child.Wait(ms); }
};

// A run held up in a console write that nobody reads (a pipe left unread,
// a terminal stopped with Ctrl-S) ends as soon as an ending signal comes,
// by that signal; no list has been touched yet.
TEST(Wealthrank, EveryEndingSignalEndsARunBlockedOnAFullPipe) {
  GameFixture game;
  game.AddPlayer(3, "Vega");
  TempDir dir;
  game.WriteTo(dir.path());
  for (const EndingSignal& s : kEndingSignals) {
    SCOPED_TRACE(strsignal(s.number));
    BlockedRun run(dir.path(), {});
    ASSERT_TRUE(AsleepInWrite(run.pid));
    kill(run.pid, s.number);
    EXPECT_EQ(run.EndedWithin(1000), s.status);
    EXPECT_FALSE(FileExists(dir / "QZVALUE.CLR"));
  }
}

// nohup and background jobs start the run with SIGHUP and SIGINT ignored:
// they stay ignored, and another signal still ends it.
TEST(Wealthrank, SignalsIgnoredAtStartStayIgnored) {
  GameFixture game;
  TempDir dir;
  game.WriteTo(dir.path());
  BlockedRun run(dir.path(), {SIGHUP, SIGINT});
  ASSERT_TRUE(AsleepInWrite(run.pid));
  kill(run.pid, SIGHUP);
  kill(run.pid, SIGINT);
  EXPECT_EQ(run.EndedWithin(300), -1);
  kill(run.pid, SIGTERM);
  EXPECT_EQ(run.EndedWithin(1000), 128 + SIGTERM);
}

// The lists are written over the earlier run's and cut as they close. A
// run that a signal ends once they are open, before they are written, leaves
// them empty: never the earlier run's ranking, as though it were this one's.
// The tracer sends the signal as the run reads its first player records.
TEST(Wealthrank, SignalAfterTheListsAreOpenLeavesThemEmpty) {
  if (UnderEmulator()) GTEST_SKIP() << "the tracer would trace the emulator";
  GameFixture game;
  game.AddPlayer(3, "Vega");
  TempDir dir;
  game.WriteTo(dir.path());
  for (const char* list : {"QZVALUE.CLR", "QZVALUE.BW"}) {
    WriteFile(dir / list, std::string(30000, 'o'));
  }
  Child run({.output_pipe = false}, [&] {
    RedirectStream(STDOUT_FILENO, "/dev/null");
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    ExecTraced({"-qq", "-o", "/dev/null", "-P", "QZDATA.DAT", "-e",
                "inject=pread64:signal=SIGTERM:when=1"},
               WealthrankPath());
    _exit(127);
  });
  ASSERT_NE(run.Wait(), 127) << "this test needs strace";
  EXPECT_EQ(run.Wait(), 128 + SIGTERM);
  EXPECT_EQ(ReadFile(dir / "QZVALUE.CLR"), "");
  EXPECT_EQ(ReadFile(dir / "QZVALUE.BW"), "");
}

// A reader that has gone away is a failed console write like any other:
// 101, with the report written to nobody, not death by SIGPIPE.
TEST(Wealthrank, VanishedReaderIsAFailedWrite) {
  GameFixture game;
  TempDir dir;
  game.WriteTo(dir.path());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  Child child({.output_pipe = false}, [&] {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
    if (chdir(dir.path().c_str()) == 0) ExecProgram(WealthrankPath());
    _exit(127);
  });
  close(fds[1]);
  child.Wait();
  int status = child.wait_status();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_FALSE(FileExists(dir / "QZVALUE.CLR"));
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
// directory, a link or something else where a list should be, a file-size
// limit. No run may write a byte into a game file or the settings; each ends
// as documented, and none waits.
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
  // A list must never be one of the run's inputs, whatever leads there: a
  // symbolic or a hard link, under the list's own name or one that differs
  // in case, in the game's directory or in the list directory. Nor anything
  // but a regular file: a FIFO (whether or not a reader holds it open), a
  // device, a directory. Each is refused at its create step with 5, at once
  // and without cutting anything.
  struct ListPlace {
    const char* name;       // in the game's directory
    const char* directory;  // the list directory stored
    const char* up;         // from the list's directory to the game's
    bool colour;
  };
  const ListPlace places[] = {{"QZVALUE.CLR", "", "", true},
                              {"qzvalue.bw", "", "", false},
                              {"LISTS/QZVALUE.CLR", "LISTS\\", "../", true},
                              {"LISTS/qzvalue.bw", "LISTS\\", "../", false}};
  auto refused = [&banner](const ListPlace& place) {
    return banner + (place.colour ? "Runtime error 005 at 0002:0010.\r\n"
                                  : "Runtime error 005 at 0002:0020.\r\n");
  };
  // The colour list in the game's directory is a regular file after the run
  // when the plain one was refused after it, or when it is itself a hard
  // link that was refused.
  auto colour_created = [](const ListPlace& place, bool hard_link) {
    return place.directory[0] == '\0' && (!place.colour || hard_link);
  };
  auto make_lists_directory = [](const std::string& d) {
    mkdir((d + "/LISTS").c_str(), 0755);
  };
  for (const ListPlace& place : places) {
    for (const char* input : {"QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT",
                              "GALABANK.DAT", "QZVALUE.DAT"}) {
      for (bool hard : {false, true}) {
        cases.push_back(
            {std::string(place.name) +
                 (hard ? ", a hard link to " : ", a symbolic link to ") + input,
             place.directory,
             [=](const std::string& d) {
               make_lists_directory(d);
               std::string at = d + "/" + place.name;
               if (hard) {
                 (void)link((d + "/" + input).c_str(), at.c_str());
               } else {
                 (void)symlink((std::string(place.up) + input).c_str(),
                               at.c_str());
               }
             },
             {},
             RLIM_INFINITY,
             5,
             refused(place),
             colour_created(place, hard)});
      }
    }
    struct Special {
      const char* what;
      void (*make)(const std::string& path);
    } specials[] = {
        {"a FIFO nobody reads",
         [](const std::string& at) { mkfifo(at.c_str(), 0644); }},
        {"a FIFO a reader holds open",
         [](const std::string& at) {
           mkfifo(at.c_str(), 0644);
           // Left open until the test ends: the reader reads nothing.
           (void)open(at.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         }},
        {"a link to the null device",
         [](const std::string& at) { (void)symlink("/dev/null", at.c_str()); }},
        {"a link to the always-full device",
         [](const std::string& at) { (void)symlink("/dev/full", at.c_str()); }},
        {"a directory", [](const std::string& at) { mkdir(at.c_str(), 0755); }},
    };
    for (const Special& special : specials) {
      cases.push_back({std::string(place.name) + ", " + special.what,
                       place.directory,
                       [=](const std::string& d) {
                         make_lists_directory(d);
                         special.make(d + "/" + place.name);
                       },
                       {},
                       RLIM_INFINITY,
                       5,
                       refused(place),
                       colour_created(place, false)});
    }
  }
  // Nor may the plain list be the colour list, whichever way they are
  // linked: it is refused at its own create, before either is cut, and the
  // file they share keeps last night's text.
  std::map<std::string, std::pair<std::string, std::string>> kept;  // text
  auto make_lists = [](const std::string& d) {
    WriteFile(d + "/QZVALUE.CLR", "last night's colour list");
    WriteFile(d + "/QZVALUE.BW", "last night's plain list");
  };
  struct ListLink {
    const char* what;
    const char* from;
    const char* to;
    bool hard;
    bool colour_is_a_file;
    const char* text;  // of the file they share
  } list_links[] = {
      {"the plain list a symbolic link to the colour list", "QZVALUE.CLR",
       "QZVALUE.BW", false, true, "last night's colour list"},
      {"the colour list a symbolic link to the plain list", "QZVALUE.BW",
       "QZVALUE.CLR", false, false, "last night's plain list"},
      {"the two lists hard links of one file", "QZVALUE.CLR", "QZVALUE.BW",
       true, true, "last night's colour list"},
  };
  for (const ListLink& l : list_links) {
    cases.push_back({l.what,
                     "",
                     [=](const std::string& d) {
                       make_lists(d);
                       std::string to = d + "/" + l.to;
                       std::filesystem::remove(to);
                       if (l.hard) {
                         (void)link((d + "/" + l.from).c_str(), to.c_str());
                       } else {
                         (void)symlink(l.from, to.c_str());
                       }
                     },
                     {},
                     RLIM_INFINITY,
                     5,
                     banner + "Runtime error 005 at 0002:0020.\r\n",
                     l.colour_is_a_file});
    kept[l.what] = {l.from, l.text};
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

    ChildResult run = RunWealthrank(dir.path(), [&] {
      signal(SIGXFSZ, SIG_DFL);  // as a shell leaves it
      alarm(10);                 // a run that waits for ever ends by SIGALRM
      rlimit limit{c.file_size_limit, c.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      for (int fd : c.closed) close(fd);
    });

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, c.console);
    EXPECT_TRUE(InputState(dir.path()) == before);
    struct stat st;
    bool colour_list =
        lstat((dir / "QZVALUE.CLR").c_str(), &st) == 0 && S_ISREG(st.st_mode);
    EXPECT_EQ(colour_list, c.lists_created);
    if (auto k = kept.find(c.what); k != kept.end()) {
      EXPECT_EQ(ReadFile(dir / k->second.first), k->second.second);
    }
  }
}

// Operators link the lists into the folder their board shows: a symbolic
// link to another regular file, or to one that does not exist yet, is
// written through, and stays a link.
TEST(Wealthrank, ListsLinkedElsewhereAreWrittenThrough) {
  GameFixture game;
  game.AddPlayer(3, "Vega");
  TempDir dir, board;
  game.WriteTo(dir.path());
  WriteFile(board / "value.ans", std::string(40000, 'o'));  // last night's
  ASSERT_EQ(
      symlink((board / "value.ans").c_str(), (dir / "QZVALUE.CLR").c_str()), 0);
  ASSERT_EQ(
      symlink((board / "value.txt").c_str(), (dir / "QZVALUE.BW").c_str()), 0);

  ChildResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, CompleteConsole({Said("Vega", "0")}, {}));
  EXPECT_EQ(ReadFile(board / "value.ans"),
            ColourList({ColourEntry(3, "Vega", "0")}, {}));
  EXPECT_EQ(ReadFile(board / "value.txt"),
            PlainList({PlainEntry(3, "Vega", "0")}, {}));
  struct stat st;
  ASSERT_EQ(lstat((dir / "QZVALUE.CLR").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The DOS form of an absolute host directory, as the list directory: "C:"
// and the path with backslashes, ending in one.
std::string DosDirectory(const std::string& host) {
  std::string dos = "C:" + host + "\\";
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

// Two runs writing the same lists at once (a nightly job overlapping a
// manual run): the run that writes last leaves exactly its own lists, not
// its text over the tail of the other's longer one. The tracer holds the
// first run in its write of the colour list while the second runs whole.
TEST(Wealthrank, OverlappingRunsLeaveOneRunsLists) {
  if (UnderEmulator()) GTEST_SKIP() << "the tracer would trace the emulator";
  GameFixture small, large;
  for (int p = 2; p <= 150; ++p) {
    large.AddPlayer(p, "Player" + std::to_string(p));
  }
  TempDir first, second, lists, scratch;
  small.AddPlayer(3, "Vega");
  for (GameFixture* game : {&small, &large}) {
    game->SetDirectory(DosDirectory(lists.path()));
  }
  small.WriteTo(first.path());
  large.WriteTo(second.path());

  Child held({.output_pipe = false}, [&] {
    RedirectStream(STDOUT_FILENO, scratch / "console");
    if (chdir(first.path().c_str()) != 0) _exit(126);
    ExecTraced({"-qq", "-o", "/dev/null", "-P" + (lists / "QZVALUE.CLR"), "-e",
                "inject=write:delay_enter=700000"},
               WealthrankPath());
    _exit(127);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ChildResult run = RunWealthrank(second.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_GT(ReadFile(lists / "QZVALUE.CLR").size(), 10000u);
  held.Wait();
  int status = held.wait_status();
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 127) << "this test needs strace";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(ReadFile(lists / "QZVALUE.CLR"),
            ColourList({ColourEntry(3, "Vega", "0")}, {}));
  EXPECT_EQ(ReadFile(lists / "QZVALUE.BW"),
            PlainList({PlainEntry(3, "Vega", "0")}, {}));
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

  ChildResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.output, CompleteConsole({Said("Vega", "0")}, {}) +
                            "Runtime error 101 at 0005:0010.\r\n");
  EXPECT_TRUE(InputState(dir.path()) == before);
}
#endif  // !_WIN32

}  // namespace
}  // namespace wealth::testing_support
