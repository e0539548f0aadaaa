// Runs of the real wealthedit on a pseudo-terminal: raw mode, keys as
// bytes, immunity to redirection, and the terminal's modes after every kind
// of exit.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shared/platform/console.h"
#include "shared/value_settings.h"
#include "terminal_run.h"
#include "test_support.h"

namespace wealth {
namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::UnderEmulator;
using testing_support::WithoutEmulatorReport;
using testing_support::WriteFile;

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() &&
         s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(Terminal, RawModeKeysAndSaveWithRedirectedStandardStreams) {
  TempDir game, elsewhere;
  std::string stdout_file = elsewhere / "stdout.txt";
  TerminalRun run(game.path(), stdout_file);
  ASSERT_TRUE(run.WaitFor("Enter Selection: "));
  // The menu reaches the terminal though standard output is a file.
  EXPECT_NE(run.screen().find("\x1b[2J\x1b[H 1) Score Directory: \r\n"
                              " 2) Credit Value   :       1.00\r\n"),
            std::string::npos);
  termios raw = run.Modes();
  const termios& cooked = run.before();
  ASSERT_TRUE(cooked.c_lflag & ICANON);
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));
  EXPECT_FALSE(raw.c_oflag & OPOST);

  run.Type("1\r");
  ASSERT_TRUE(run.WaitFor("Enter New Value: "));
  // An arrow key's sequence is swallowed whole; a lone Escape clears the
  // line; Ctrl-S is a key, not a pause of the output; function keys of
  // three kinds are ignored.
  run.TypeAndPause("XYZ");
  run.TypeAndPause("\x1b[A");
  run.TypeAndPause("\x1b");
  run.TypeAndPause("C:\\LISTSQ\x13");
  run.TypeAndPause("\x1bOP");
  run.TypeAndPause("\x1b[15~");
  run.TypeAndPause("\x1b[[A");
  run.Type("\r");
  ASSERT_TRUE(run.WaitFor("XYZ\b \b\b \b\b \bC:\\LISTSQ\b \b\r\n"));
  ASSERT_TRUE(run.WaitFor("Enter Selection: "));
  run.Type("2\r");
  ASSERT_TRUE(run.WaitFor("Enter New Value: "));
  run.Type("0.1\r");
  ASSERT_TRUE(
      run.WaitFor(" 1) Score Directory: C:\\LISTS\\\r\n"
                  " 2) Credit Value   :       0.10\r\n"));
  ASSERT_TRUE(run.WaitFor("Enter Selection: "));
  run.Type("0\r");
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_TRUE(EndsWith(run.screen(), "0\r\n\r\nNew Data Save.\r\n"));
  EXPECT_TRUE(run.ModesRestored());
  EXPECT_EQ(ReadFile(stdout_file), "");

  // What the analyzer reads back is what was typed.
  ValueSettings expected = DefaultSettings();
  Assign(&expected.scoreDirectory, "C:\\LISTS\\");
  SetWeight(&expected, kCreditItem,
            SixByteReal{{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}});
  platform::FileHandle file;
  ASSERT_EQ(platform::OpenReadWrite(game / "QZVALUE.DAT", &file), 0);
  ValueSettings read = ReadSettings(file);
  platform::Close(&file);
  EXPECT_EQ(read.scoreDirectory.view(), "C:\\LISTS\\");
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    EXPECT_EQ(WeightOf(read, item), WeightOf(expected, item)) << item;
  }
  EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), SettingsBytesOf(expected));
}

TEST(Terminal, KeysTypedAheadAreKept) {
  TempDir game;
  TerminalRun run(game.path());
  run.Type("0\r");  // most likely before the editor has even started
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_TRUE(EndsWith(run.screen(), "New Data Save.\r\n"));
  EXPECT_TRUE(run.ModesRestored());
  EXPECT_TRUE(FileExists(game / "QZVALUE.DAT"));
}

TEST(Terminal, CtrlCEndsWith255AndRestoresTheModes) {
  TempDir game;
  TerminalRun run(game.path());
  ASSERT_TRUE(run.WaitFor("Enter Selection: "));
  run.Type("1\r");
  ASSERT_TRUE(run.WaitFor("Enter New Value: "));
  run.Type("AB\x03");
  EXPECT_EQ(run.Wait(), 255);
  EXPECT_TRUE(EndsWith(run.screen(), "Enter New Value: AB^C\r\n"));
  EXPECT_TRUE(run.ModesRestored());
  EXPECT_FALSE(FileExists(game / "QZVALUE.DAT"));
}

TEST(Terminal, SignalsFromOutsideRestoreTheModes) {
  struct Case {
    int signal_number;
    int status;
    const char* screen_end;
  } cases[] = {
      {SIGINT, 255, "Enter Selection: ^C\r\n"},
      {SIGTERM, 128 + SIGTERM, "Enter Selection: "},
      {SIGHUP, 128 + SIGHUP, "Enter Selection: "},
      {SIGQUIT, 128 + SIGQUIT, "Enter Selection: "},
  };
  for (const Case& c : cases) {
    TempDir game;
    TerminalRun run(game.path());
    ASSERT_TRUE(run.WaitFor("Enter Selection: "));
    ASSERT_FALSE(run.Modes().c_lflag & ICANON);
    run.Signal(c.signal_number);
    EXPECT_EQ(run.Wait(), c.status) << strsignal(c.signal_number);
    EXPECT_TRUE(EndsWith(WithoutEmulatorReport(run.screen()), c.screen_end))
        << strsignal(c.signal_number);
    EXPECT_TRUE(run.ModesRestored()) << strsignal(c.signal_number);
    EXPECT_FALSE(FileExists(game / "QZVALUE.DAT"));
  }
}

// Every other signal whose default action ends the process: from outside,
// a timer, a limit, a fault. The modes come back and the process still dies
// of the signal.
TEST(Terminal, EveryEndingSignalRestoresTheModesAndDiesOfIt) {
  const int signals[] = {SIGUSR1,  SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF,
                         SIGXCPU,  SIGPOLL, SIGSTKFLT, SIGPWR,    SIGRTMIN,
                         SIGRTMAX, SIGSEGV, SIGBUS,    SIGFPE,    SIGILL,
                         SIGABRT,  SIGTRAP, SIGSYS};
  for (int signal_number : signals) {
    TempDir game;
    TerminalRun run(game.path());
    ASSERT_TRUE(run.WaitFor("Enter Selection: "));
    ASSERT_FALSE(run.Modes().c_lflag & ICANON);
    if (!run.Signal(signal_number)) {
      // qemu-user keeps the highest real-time signals for itself: a program
      // it runs can neither send nor receive them. Natively all are sent.
      EXPECT_TRUE(UnderEmulator()) << strsignal(signal_number);
      continue;
    }
    EXPECT_EQ(run.Wait(), 128 + signal_number) << strsignal(signal_number);
    EXPECT_TRUE(run.ModesRestored()) << strsignal(signal_number);
    EXPECT_TRUE(
        EndsWith(WithoutEmulatorReport(run.screen()), "Enter Selection: "))
        << strsignal(signal_number);
    EXPECT_FALSE(FileExists(game / "QZVALUE.DAT"));
  }
}

// A signal ignored when the editor starts (nohup) stays ignored; a closed
// pipe and a file-size limit make a write fail instead of ending the
// editor, so their signals are ignored too. The edit goes on and saves.
TEST(Terminal, IgnoredSignalsLeaveTheEditGoingOn) {
  struct Case {
    int ignored_at_start;  // 0: none
    int signal_number;
  } cases[] = {{SIGHUP, SIGHUP}, {SIGINT, SIGINT}, {0, SIGPIPE}, {0, SIGXFSZ}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    TempDir game;
    TerminalRun run(game.path(), "", c.ignored_at_start);
    ASSERT_TRUE(run.WaitFor("Enter Selection: "));
    run.Signal(c.signal_number);
    run.Type("0\r");
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(run.ModesRestored());
    EXPECT_TRUE(FileExists(game / "QZVALUE.DAT"));
  }
}

// A stop gives the terminal back cooked (SIGSTOP cannot be caught: the modes
// stay raw); going on enters the raw mode again and draws the screen as it
// was, the line being typed included, and the edit goes on.
TEST(Terminal, StopGivesTheTerminalBackAndContinueRedraws) {
  struct Case {
    int signal_number;
    bool cooked_while_stopped;
  } cases[] = {
      {SIGTSTP, true},
      {SIGTTIN, true},
      {SIGTTOU, true},
      {SIGSTOP, false},
  };
  for (const Case& c : cases) {
    const char* name = strsignal(c.signal_number);
    TempDir game;
    TerminalRun run(game.path());
    ASSERT_TRUE(run.WaitFor("Enter Selection: "));
    run.Type("1\r");
    ASSERT_TRUE(run.WaitFor("Enter New Value: "));
    run.Type("ABX\b");
    ASSERT_TRUE(run.WaitFor("ABX\b \b"));
    const std::string clear = "\x1b[2J\x1b[H";
    std::string shown = run.screen().substr(run.screen().rfind(clear));
    shown.resize(shown.rfind("ABX"));
    shown += "AB";
    termios raw = run.Modes();

    run.Signal(c.signal_number);
    ASSERT_TRUE(run.WaitStopped()) << name;
    EXPECT_EQ(run.ModesRestored(), c.cooked_while_stopped) << name;
    run.Signal(SIGCONT);
    ASSERT_TRUE(run.WaitContinued()) << name;
    ASSERT_TRUE(run.WaitFor(shown)) << name;
    EXPECT_TRUE(SameModes(run.Modes(), raw)) << name;

    run.Type("C\r0\r");
    EXPECT_EQ(run.Wait(), 0) << name;
    EXPECT_TRUE(run.ModesRestored()) << name;
    ValueSettings expected = DefaultSettings();
    Assign(&expected.scoreDirectory, "ABC\\");
    EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), SettingsBytesOf(expected))
        << name;
  }
}

// CR LF is one line end however it arrives; a line feed alone is one too.
TEST(Terminal, CrLfIsOneLineEnd) {
  const std::vector<std::string> cases[] = {
      {"1\r\nFOO\r\n0\r\n"},
      // Split after each CR; the last write whole, as the editor ends at
      // its CR and a line feed after that would reach a cooked terminal.
      {"1\r", "\nFOO\r", "\n0\r\n"},
      {"1\n", "FOO\n", "0\n"},
  };
  for (const auto& writes : cases) {
    TempDir game;
    TerminalRun run(game.path());
    ASSERT_TRUE(run.WaitFor("Enter Selection: "));
    for (const std::string& keys : writes) run.TypeAndPause(keys);
    EXPECT_EQ(run.Wait(), 0) << writes[0];
    EXPECT_TRUE(
        EndsWith(run.screen(), "Enter Selection: 0\r\n\r\nNew Data Save.\r\n"))
        << writes[0];
    EXPECT_NE(run.screen().find("Enter New Value: FOO\r\n\x1b[2J"),
              std::string::npos)
        << writes[0];
    ValueSettings expected = DefaultSettings();
    Assign(&expected.scoreDirectory, "FOO\\");
    EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), SettingsBytesOf(expected))
        << writes[0];
  }
}

// A typo rings the bell three times on the terminal itself and the menu
// comes again; nothing reaches standard output, and the edit goes on.
TEST(Terminal, TypoRingsTheBellsAndTheEditGoesOn) {
  TempDir game, elsewhere;
  SettingsBytes bytes = EncodeSettings(DefaultSettings());
  bytes[240] = 0x77;
  std::string original(bytes.begin(), bytes.end());
  WriteFile(game / "QZVALUE.DAT", original);
  std::string stdout_file = elsewhere / "stdout.txt";
  TerminalRun run(game.path(), stdout_file);
  ASSERT_TRUE(run.WaitFor("Enter Selection: "));
  run.Type("5abc\r");
  ASSERT_TRUE(run.WaitFor("5abc\r\n\r\nEnter New Value: \a\a\a\x1b[2J"));
  ASSERT_TRUE(run.WaitFor("Enter Selection: "));
  run.Type("2\r1E40\r");
  ASSERT_TRUE(run.WaitFor("Enter New Value: 1E40\r\n\a\a\a\x1b[2J"));
  ASSERT_TRUE(run.WaitFor("Enter Selection: "));
  run.Type("0\r");
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_TRUE(run.ModesRestored());
  EXPECT_EQ(ReadFile(stdout_file), "");
  EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), original);
}

TEST(Terminal, WithoutATerminalSaysSoAndTouchesNoFile) {
  for (bool existing : {false, true}) {
    TempDir game, elsewhere;
    std::string original = SettingsBytesOf(DefaultSettings());
    if (existing) WriteFile(game / "QZVALUE.DAT", original);
    std::string err_file = elsewhere / "stderr.txt";
    auto run =
        testing_support::RunProgramIn(game.path(), WEALTHEDIT_PATH, {}, [&] {
          setsid();  // a new session has no controlling terminal
          testing_support::RedirectStream(STDIN_FILENO, "/dev/null");
          testing_support::RedirectStream(STDOUT_FILENO, "/dev/null");
          testing_support::RedirectStream(STDERR_FILENO, err_file);
        });
    EXPECT_EQ(run.status, 1);
    std::string message = ReadFile(err_file);
    EXPECT_NE(message.find("no terminal"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(game.path())) {
      (void)e;
      ++entries;
    }
    EXPECT_EQ(entries, existing ? 1 : 0);
    if (existing) {
      EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), original);
    }
  }
}

// Hostile surroundings: closed standard streams, odd bytes in the stored
// directory, a file-size limit, a directory where the settings should be.
// The settings file ends as documented: saved, or exactly as it was.
TEST(Terminal, HostileStateKeepsTheSettingsFile) {
  SettingsBytes odd = EncodeSettings(DefaultSettings());
  odd[0] = 200;  // used as 80, kept as 200 by a save without an edit
  for (std::size_t i = 1; i <= 80; ++i) odd[i] = static_cast<std::uint8_t>(i);
  odd[5] = 0;
  odd[240] = 0x77;
  const std::string odd_file(odd.begin(), odd.end());
  const std::string short_file = odd_file.substr(0, 100);
  struct Case {
    const char* what;
    std::string file;  // QZVALUE.DAT before; empty: none
    bool lower_case_directory;
    Surroundings surroundings;
    const char* keys;
    int status;
    const char* report;  // on standard output, when it is open
    std::string file_after;
  } cases[] = {
      {"odd directory bytes, saved at once",
       odd_file,
       false,
       {},
       "0\r",
       0,
       "",
       odd_file},
      {"standard output closed",
       odd_file,
       false,
       {{1}},
       "0\r",
       0,
       "",
       odd_file},
      {"input and output closed, short file",
       short_file,
       false,
       {{0, 1}},
       "0\r",
       100,
       "",
       short_file},
      {"every stream closed, a typo, then the save",
       odd_file,
       false,
       {{0, 1, 2}},
       "5abc\r0\r",
       0,
       "",
       odd_file},
      {"a file-size limit below the record",
       odd_file,
       false,
       {{}, 100},
       "0\r",
       101,
       "Runtime error 101 at 0001:0030.\r\n",
       odd_file},
      {"a lower-case directory in the file's place",
       "",
       true,
       {},
       "0\r",
       5,
       "Runtime error 005 at 0001:0020.\r\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir game, elsewhere;
    if (!c.file.empty()) WriteFile(game / "QZVALUE.DAT", c.file);
    if (c.lower_case_directory) {
      ASSERT_EQ(mkdir((game / "qzvalue.dat").c_str(), 0755), 0);
    }
    std::string stdout_file = elsewhere / "stdout.txt";
    TerminalRun run(game.path(), stdout_file, 0, c.surroundings);
    run.Type(c.keys);
    EXPECT_EQ(run.Wait(), c.status);
    EXPECT_TRUE(run.ModesRestored());
    EXPECT_EQ(ReadFile(stdout_file), c.report);
    EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), c.file_after);
    if (c.lower_case_directory) {
      struct stat st;
      EXPECT_EQ(lstat((game / "qzvalue.dat").c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_FALSE(FileExists(game / "QZVALUE.DAT"));
    }
  }
}

}  // namespace
}  // namespace wealth
