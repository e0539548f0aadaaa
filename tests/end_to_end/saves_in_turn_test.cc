// Saves of the settings file made at the same time by several runs of
// wealthedit, and reads of it by either program meanwhile: every save that
// ends with status 0 is kept, a failed save undoes only itself, and no
// reader sees half of a save. A run that finds the file in use longer than
// the wait gives up with code 5 and changes nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shared/value_settings.h"
#include "terminal_run.h"
#include "test_support.h"

namespace wealth {
namespace {

using testing_support::Child;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string Bytes(const ValueSettings& s) {
  SettingsBytes b = EncodeSettings(s);
  return std::string(b.begin(), b.end());
}

ValueSettings Read(const std::string& path) {
  std::string bytes = ReadFile(path);
  SettingsBytes record{};
  EXPECT_GE(bytes.size(), record.size()) << path;
  for (std::size_t i = 0; i < record.size() && i < bytes.size(); ++i) {
    record[i] = static_cast<std::uint8_t>(bytes[i]);
  }
  return DecodeSettings(record);
}

// The six bytes of a whole number below 2^16, as the six-byte format holds
// it: 1.f x 2^(e - 129).
SixByteReal Whole(unsigned n) {
  int bits = 0;
  while ((n >> bits) > 1) ++bits;
  std::uint64_t fraction =
      (std::uint64_t{n} << (39 - bits)) & ((1ull << 39) - 1);
  SixByteReal r{};
  r.bytes[0] = static_cast<std::uint8_t>(129 + bits);
  for (int i = 0; i < 5; ++i) {
    r.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  }
  return r;
}

bool Equal(const SixByteReal& a, const SixByteReal& b) {
  return a.bytes == b.bytes;
}

// A program of this build started in `dir` with `args`, standard error into
// `error`; with a `gate` (a pipe), it starts only once the gate's write end
// is closed everywhere, so that several start at the same moment; with
// `tracer` options, under
// the system tracer (natively: the traced tests skip under an emulator).
std::unique_ptr<Child> Start(const std::string& dir, const char* program,
                             const std::vector<std::string>& args,
                             const std::string& error,
                             const int* gate = nullptr,
                             const std::vector<std::string>& tracer = {}) {
  std::vector<std::string> traced = {"strace"};
  traced.insert(traced.end(), tracer.begin(), tracer.end());
  traced.push_back(program);
  traced.insert(traced.end(), args.begin(), args.end());
  return std::make_unique<Child>(testing_support::ChildStreams{}, [=] {
    testing_support::RedirectStream(STDIN_FILENO, "/dev/null");
    testing_support::RedirectStream(STDERR_FILENO, error);
    setsid();  // no controlling terminal, as under cron
    if (gate != nullptr) {
      close(gate[1]);
      char c;
      (void)!read(gate[0], &c, 1);
    }
    if (chdir(dir.c_str()) != 0) _exit(122);
    if (tracer.empty()) {
      std::vector<const char*> argv = testing_support::NullTerminated(args);
      testing_support::ExecProgram(program, argv.data());
    } else {
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // not under a tracer
      std::vector<const char*> argv = testing_support::NullTerminated(traced);
      execvp("strace", const_cast<char* const*>(argv.data()));
    }
    _exit(127);
  });
}

// Whether another open file holds a lock on `path` (the one the editor's
// save takes): a read lock of our own is refused then.
bool Locked(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  bool held = fcntl(fd, F_OFD_SETLK, &lock) != 0;
  close(fd);
  return held;
}

// Pairs of --set runs released at the same moment, on a settings file and
// on none (two first saves): each sets its own item, and both items are
// there at the end, every time.
TEST(SavesInTurn, SetRunsStartedTogetherKeepBothValues) {
  constexpr int kPairs = 20;
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "on a settings file" : "both first saves");
    for (int pair = 0; pair < kPairs; ++pair) {
      TempDir game, scratch;
      ValueSettings before = DefaultSettings();
      if (existing) WriteFile(game / "QZVALUE.DAT", Bytes(before));
      int gate[2];
      ASSERT_EQ(pipe(gate), 0);
      auto first = Start(game.path(), WEALTHEDIT_PATH,
                         {"--set", "2=" + std::to_string(100 + pair)},
                         scratch / "first", gate);
      auto second = Start(game.path(), WEALTHEDIT_PATH,
                          {"--set", "3=" + std::to_string(500 + pair)},
                          scratch / "second", gate);
      close(gate[0]);
      close(gate[1]);  // both go
      EXPECT_EQ(first->Wait(testing_support::kWaitMs), 0)
          << ReadFile(scratch / "first");
      EXPECT_EQ(second->Wait(testing_support::kWaitMs), 0)
          << ReadFile(scratch / "second");
      ValueSettings after = Read(game / "QZVALUE.DAT");
      EXPECT_TRUE(Equal(WeightOf(after, 2), Whole(100 + pair))) << pair;
      EXPECT_TRUE(Equal(WeightOf(after, 3), Whole(500 + pair))) << pair;
      EXPECT_TRUE(Equal(WeightOf(after, 4), WeightOf(before, 4)));
    }
  }
}

// A save that fails (its flush, held up by the tracer, then failing) while
// another waits for it: the failed one puts back what it found, and only
// then does the other save, onto that; the other's value stays.
TEST(SavesInTurn, FailedSaveUndoesOnlyItself) {
  if (testing_support::UnderEmulator()) {
    GTEST_SKIP() << "the tracer would see the emulator's calls";
  }
  if (std::system("command -v strace >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs strace";
  }
  TempDir game, scratch;
  ValueSettings before = DefaultSettings();
  WriteFile(game / "QZVALUE.DAT", Bytes(before));
  auto failing = Start(game.path(), WEALTHEDIT_PATH, {"--set", "2=11"},
                       scratch / "failing", nullptr,
                       {"-qq", "-o", scratch / "trace", "-e", "trace=fsync",
                        "-e", "inject=fsync:error=EIO:delay_enter=1500000"});
  // Once the failing save has the file, the other starts.
  for (int i = 0; i < 1000 && !Locked(game / "QZVALUE.DAT"); ++i) {
    usleep(5000);
  }
  ASSERT_TRUE(Locked(game / "QZVALUE.DAT")) << "the save never locked";
  auto other =
      Start(game.path(), WEALTHEDIT_PATH, {"--set", "3=22"}, scratch / "other");
  EXPECT_EQ(failing->Wait(testing_support::kWaitMs), 101)
      << ReadFile(scratch / "failing");
  EXPECT_EQ(other->Wait(testing_support::kWaitMs), 0)
      << ReadFile(scratch / "other");
  ValueSettings after = Read(game / "QZVALUE.DAT");
  EXPECT_TRUE(Equal(WeightOf(after, 2), WeightOf(before, 2)));
  EXPECT_TRUE(Equal(WeightOf(after, 3), Whole(22)));
}

// The menu, open while a script saves another item, saves its own edit onto
// the file as the script left it; with a file at its start and without.
TEST(SavesInTurn, MenuSavesItsEditsOntoTheFileAsItIs) {
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "the menu loaded a file"
                          : "it began from defaults");
    TempDir game, scratch;
    ValueSettings before = DefaultSettings();
    Assign(&before.scoreDirectory, "LISTS\\");
    before.trailing = {1, 2, 3, 4, 5, 6};
    if (existing) WriteFile(game / "QZVALUE.DAT", Bytes(before));
    TerminalRun menu(game.path());
    ASSERT_TRUE(menu.WaitFor("Enter Selection: ")) << menu.screen();
    auto script = Start(game.path(), WEALTHEDIT_PATH, {"--set", "17=1500"},
                        scratch / "script");
    ASSERT_EQ(script->Wait(testing_support::kWaitMs), 0)
        << ReadFile(scratch / "script");
    menu.Type("2\r");
    ASSERT_TRUE(menu.WaitFor("Enter New Value: ")) << menu.screen();
    menu.Type("7\r");
    ASSERT_TRUE(menu.WaitFor("Enter Selection: ")) << menu.screen();
    menu.Type("0\r");
    EXPECT_EQ(menu.Wait(), 0) << menu.screen();
    ValueSettings expected = existing ? before : DefaultSettings();
    SetWeight(&expected, 17, Whole(1500));
    SetWeight(&expected, 2, Whole(7));
    EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), Bytes(expected));
  }
}

// A settings file that another program holds locked all along: each run
// waits for it, then gives up with code 5 at its step, saying that the file
// is in use, and nothing changes.
TEST(SavesInTurn, FileInUseTooLongIsGivenUp) {
  TempDir game, scratch;
  ValueSettings before = DefaultSettings();
  WriteFile(game / "QZVALUE.DAT", Bytes(before));
  for (const char* name :
       {"QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT", "GALABANK.DAT"}) {
    WriteFile(game / name, "");
  }
  int held = open((game / "QZVALUE.DAT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* report;
    const char* error;
  } cases[] = {
      {WEALTHEDIT_PATH,
       {"--set", "2=5"},
       "Runtime error 005 at 0001:0020.\r\n",
       "wealthedit: cannot save the settings into QZVALUE.DAT: it is in use by "
       "another program\n"},
      {WEALTHEDIT_PATH,
       {"--show"},
       "Runtime error 005 at 0001:0010.\r\n",
       "wealthedit: cannot read the settings record of QZVALUE.DAT: it is in "
       "use by another program\n"},
      {WEALTHRANK_PATH,
       {},
       "Runtime error 005 at 0001:0010.\r\n",
       "wealthrank: cannot read the settings record of QZVALUE.DAT: it is in "
       "use by another program\n"},
  };
  std::vector<std::unique_ptr<Child>> runs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    runs.push_back(Start(game.path(), cases[i].program, cases[i].args,
                         scratch / std::to_string(i)));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(
        cases[i].program +
        (" " + (cases[i].args.empty() ? std::string() : cases[i].args[0])));
    EXPECT_EQ(runs[i]->Wait(3 * kSettingsLockWaitMs), 5);
    std::string output = runs[i]->output();
    std::string report = cases[i].report;
    EXPECT_EQ(output.substr(output.size() < report.size()
                                ? 0
                                : output.size() - report.size()),
              report);
    EXPECT_EQ(ReadFile(scratch / std::to_string(i)), cases[i].error);
  }
  close(held);
  EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), Bytes(before));
}

}  // namespace
}  // namespace wealth
