// wealthedit --show and --set run as a script runs them: in a session of
// their own, with no controlling terminal, standard input from /dev/null.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/settings_editor.h"
#include "editor/settings_script.h"
#include "settings_records.h"
#include "shared/value_settings.h"
#include "test_support.h"

namespace wealth {
namespace {

using testing_support::AssignmentsOfShow;
using testing_support::FileExists;
using testing_support::RandomEditorRecord;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

struct ScriptRun {
  int status = -1;
  std::string output;
  std::string error;
};

// `program` with `args` in `dir`, without a terminal.
ScriptRun RunWithoutTerminal(const std::string& dir, const char* program,
                             const std::vector<std::string>& args) {
  TempDir elsewhere;
  std::string error = elsewhere / "stderr";
  testing_support::ChildResult r =
      testing_support::RunProgramIn(dir, program, args, [&] {
        setsid();  // a new session has no controlling terminal
        testing_support::RedirectStream(STDIN_FILENO, "/dev/null");
        testing_support::RedirectStream(STDERR_FILENO, error);
        // LeakSanitizer cannot run under the tracer of the traced runs.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      });
  return ScriptRun{r.status, r.output, ReadFile(error)};
}

ScriptRun Edit(const TempDir& dir, const std::vector<std::string>& args) {
  return RunWithoutTerminal(dir.path(), WEALTHEDIT_PATH, args);
}

// Under the system tracer (strace) with `options`; false when there is
// none to run, or the programs run under an emulator (whose own calls it
// would see).
bool CanTrace() {
  return !testing_support::UnderEmulator() &&
         std::system("command -v strace >/dev/null 2>&1") == 0;
}

ScriptRun Traced(const TempDir& dir, std::vector<std::string> options,
                 const std::vector<std::string>& args) {
  options.push_back(WEALTHEDIT_PATH);
  options.insert(options.end(), args.begin(), args.end());
  return RunWithoutTerminal(dir.path(), "strace", options);
}

std::string Bytes(const ValueSettings& s) {
  SettingsBytes b = EncodeSettings(s);
  return std::string(b.begin(), b.end());
}

std::string Shown(const ValueSettings& s) {
  ShowText text;
  for (int item = 1; item <= kLastWeightItem; ++item) {
    AddShowLine(s, item, "\n", &text);
  }
  return std::string(text.view());
}

std::size_t Entries(const TempDir& dir) {
  std::size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++n;
  }
  return n;
}

// The settings of a game some edits old, with trailing bytes of its own.
ValueSettings EditedSettings() {
  ValueSettings s = DefaultSettings();
  SetDirectory(&s, "LISTS\\");
  SetWeight(&s, kCreditItem, SixByteReal{{0x82, 0, 0, 0, 0, 0x20}});  // 2.5
  s.trailing = {1, 2, 3, 4, 5, 6};
  return s;
}

TEST(ShowRun, MissingFileShowsTheDefaultsAndSaysWhy) {
  TempDir game;
  ScriptRun run = Edit(game, {"--show"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Shown(DefaultSettings()));
  EXPECT_EQ(run.error,
            "wealthedit: showing the defaults: cannot open QZVALUE.DAT: "
            "No such file or directory\n");
  EXPECT_EQ(Entries(game), 0u);  // nothing created
}

// A file that may only be read is shown, and the file is only ever opened
// for reading: the trace holds no other open of it.
TEST(ShowRun, WriteProtectedFileIsShownOpenedForReadingOnly) {
  TempDir game;
  std::string bytes = Bytes(EditedSettings());
  WriteFile(game / "QZVALUE.DAT", bytes);
  ASSERT_EQ(chmod((game / "QZVALUE.DAT").c_str(), 0444), 0);
  ScriptRun run = Edit(game, {"--show"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Shown(EditedSettings()));
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), bytes);
  if (!CanTrace()) GTEST_SKIP() << "no strace to see the opens";
  TempDir elsewhere;
  std::string log = elsewhere / "trace";
  ScriptRun traced =
      Traced(game, {"-f", "-qq", "-o", log, "-e", "trace=%file"}, {"--show"});
  ASSERT_EQ(traced.status, 0);
  std::istringstream lines(ReadFile(log));
  int reads = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"QZVALUE.DAT\"") == std::string::npos) continue;
    EXPECT_NE(line.find("O_RDONLY"), std::string::npos) << line;
    ++reads;
  }
  EXPECT_EQ(reads, 1);
}

// Neither form opens the terminal or asks anything of one: no file of
// /dev but the null device is named, and no ioctl but the question whether
// a descriptor is a terminal is made.
TEST(ScriptRun, NeitherFormTouchesATerminal) {
  if (!CanTrace()) GTEST_SKIP() << "no strace to see the calls";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--show"},
        std::vector<std::string>{"--set", "2=5", "1=X"}}) {
    SCOPED_TRACE(args[0]);
    TempDir game, elsewhere;
    std::string log = elsewhere / "trace";
    ScriptRun run =
        Traced(game, {"-f", "-qq", "-o", log, "-e", "trace=%file,ioctl"}, args);
    ASSERT_EQ(run.status, 0) << run.output << run.error;
    std::istringstream lines(ReadFile(log));
    int calls = 0;
    for (std::string line; std::getline(lines, line); ++calls) {
      std::size_t dev = line.find("\"/dev/");
      EXPECT_TRUE(dev == std::string::npos ||
                  line.compare(dev, 11, "\"/dev/null\"") == 0)
          << line;
      if (line.find("ioctl(") != std::string::npos) {
        EXPECT_NE(line.find("TCGETS"), std::string::npos) << line;
      }
    }
    EXPECT_GT(calls, 0);
  }
}

TEST(ShowRun, ShortFileIsTheReadFailure) {
  TempDir game;
  WriteFile(game / "QZVALUE.DAT", std::string(242, '\0'));
  ScriptRun run = Edit(game, {"--show"});
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.output, "Runtime error 100 at 0001:0010.\r\n");
}

// Each kind of item, on no file (the defaults) and on a file whose other
// items and trailing bytes are kept.
TEST(SetRun, SetsEachKindOfItemAndSaves) {
  const std::vector<std::string> args = {"--set",  "1=C:\\LISTS", "9=-0.5",
                                         "27=1e3", "2=0.1",       "2=7"};
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing file" : "no file");
    TempDir game;
    ValueSettings expected = existing ? EditedSettings() : DefaultSettings();
    if (existing) WriteFile(game / "QZVALUE.DAT", Bytes(expected));
    ScriptRun run = Edit(game, args);
    EXPECT_EQ(run.status, 0) << run.output << run.error;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error, existing ? ""
                                  : "wealthedit: made QZVALUE.DAT, which was "
                                    "missing, from the defaults and the values "
                                    "given\n");
    SetDirectory(&expected, "C:\\LISTS\\");
    SetWeight(&expected, kAlignmentItem, SixByteReal{{0x80, 0, 0, 0, 0, 0x80}});
    SetWeight(&expected, kQzDriveItem, SixByteReal{{0x8A, 0, 0, 0, 0, 0x7A}});
    SetWeight(&expected, kCreditItem, SixByteReal{{0x83, 0, 0, 0, 0, 0x60}});
    EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), Bytes(expected));
  }
}

// Every refusal is reported once, at its step, with the assignment quoted
// so that blanks and empty values show, and nothing is written: the file
// keeps its bytes, or none is made.
TEST(SetRun, RefusalsLeaveTheFileAsItWas) {
  const std::string d80(80, 'D');
  const std::string long_weight = "2=1.5" + std::string(61, '0') + "1";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string report;
    std::string error;
  } cases[] = {
      {{"2=5", "28=1"},
       106,
       "0006:0010",
       "--set: not N=VALUE with N from 1 to 27: '28=1'"},
      {{"1=X", "2"},
       106,
       "0006:0010",
       "--set: not N=VALUE with N from 1 to 27: '2'"},
      {{}, 106, "0006:0010", "--set: no N=VALUE follows --set"},
      {{"2=1,5"},
       106,
       "0006:0020",
       "--set: the weight is not a number: '2=1,5'"},
      {{"1=X", "3=5 6"},
       106,
       "0006:0020",
       "--set: the weight is not a number: '3=5 6'"},
      {{"2= "}, 106, "0006:0020", "--set: the weight is not a number: '2= '"},
      {{long_weight},
       106,
       "0006:0020",
       "--set: the weight is longer than the 64 characters the menu reads: '" +
           long_weight + "'"},
      {{"2=" + std::string(300, '1')},
       106,
       "0006:0020",
       "--set: the weight is longer than the 64 characters the menu reads: "
       "'2=" +
           std::string(254, '1') + "...'"},
      {{"2=1e4933"},
       106,
       "0006:0020",
       "--set: the weight is too large for the numbers the menu reads: "
       "'2=1e4933'"},
      {{"2=1E40", "28=1"},
       205,
       "0006:0030",
       "--set: the weight is too large for the six-byte format: '2=1E40'"},
      {{"2=5", "1=" + d80},
       106,
       "0006:0040",
       "--set: the directory is longer than 79 characters and its "
       "backslash: '1=" +
           d80 + "'"},
      {{"1=" + d80 + "\\"},
       106,
       "0006:0040",
       "--set: the directory is longer than 79 characters and its "
       "backslash: '1=" +
           d80 + "\\'"},
      {{"1=C:\\LISTS\r"},
       106,
       "0006:0040",
       "--set: the directory holds a control byte: '1=C:\\LISTS\\x0d'"},
      {{"1=\x1b[2J"},
       106,
       "0006:0040",
       "--set: the directory holds a control byte: '1=\\x1b[2J'"},
  };
  for (const Case& c : cases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(c.error + (existing ? ", existing file" : ", no file"));
      TempDir game;
      std::string bytes = Bytes(EditedSettings());
      if (existing) WriteFile(game / "QZVALUE.DAT", bytes);
      std::vector<std::string> args = {"--set"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      ScriptRun run = Edit(game, args);
      EXPECT_EQ(run.status, c.status);
      char report[40];
      std::snprintf(report, sizeof report, "Runtime error %03d at %s.\r\n",
                    c.status, c.report.c_str());
      EXPECT_EQ(run.output, report);
      EXPECT_EQ(run.error, "wealthedit: " + c.error + "\n");
      EXPECT_EQ(FileExists(game / "QZVALUE.DAT"), existing);
      if (existing) {
        EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), bytes);
      }
    }
  }
}

// A save whose flush to the disk fails puts the old record back. The record
// is flushed before a longer file is cut to it: a failure there leaves the
// whole file as it was, whatever its length; one after the cut (the second
// flush) can give back only the record.
TEST(SetRun, FailedSavePutsTheOldContentsBack) {
  if (!CanTrace()) GTEST_SKIP() << "no strace to make the flush fail";
  const std::string record = Bytes(EditedSettings());
  struct Case {
    std::string before;
    int flush;  // which flush fails
    std::string after;
  } cases[] = {
      {record + "and more after the record", 1,
       record + "and more after the record"},
      {record + std::string(4757, 't'), 1, record + std::string(4757, 't')},
      {record + std::string(4757, 't'), 2, record},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before.size()) + " bytes, flush " +
                 std::to_string(c.flush));
    TempDir game;
    WriteFile(game / "QZVALUE.DAT", c.before);
    ScriptRun run =
        Traced(game,
               {"-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                "inject=fsync:error=EIO:when=" + std::to_string(c.flush)},
               {"--set", "2=5", "1=NEW"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.output, "Runtime error 101 at 0001:0030.\r\n");
    EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), c.after);
  }
}

// --set reads the record it changes under the save's lock, its only load: a
// settings file that is there but cannot be read is refused, the file as
// it was, rather than saved with every other item at its default.
TEST(SetRun, FileThatCannotBeReadIsRefused) {
  const std::string bytes = Bytes(EditedSettings());
  // Write-only, to an ordinary user (root reads any file), and the open
  // failing outright.
  {
    SCOPED_TRACE("a write-only file");
    TempDir game;
    ASSERT_EQ(chmod(game.path().c_str(), 0755), 0);
    WriteFile(game / "QZVALUE.DAT", bytes);
    ASSERT_EQ(chmod((game / "QZVALUE.DAT").c_str(), 0200), 0);
    constexpr uid_t kUser = 65534;
    constexpr int kCannotDropRoot = 99;
    testing_support::ProgramCopy editor(WEALTHEDIT_PATH);
    if (geteuid() == 0) {
      ASSERT_EQ(chown((game / "QZVALUE.DAT").c_str(), kUser, kUser), 0);
    }
    TempDir elsewhere;
    ASSERT_EQ(chmod(elsewhere.path().c_str(), 0777), 0);
    std::string error = elsewhere / "stderr";
    testing_support::ChildResult r = testing_support::RunProgramIn(
        game.path(), editor.path(), {"--set", "3=7"}, [&] {
          setsid();
          testing_support::RedirectStream(STDIN_FILENO, "/dev/null");
          testing_support::RedirectStream(STDERR_FILENO, error);
          if (geteuid() == 0 && (setgid(kUser) != 0 || setuid(kUser) != 0)) {
            _exit(kCannotDropRoot);
          }
        });
    if (r.status == kCannotDropRoot) {
      GTEST_SKIP() << "running as root without the right to become another "
                      "user";
    }
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.output, "Runtime error 005 at 0001:0020.\r\n");
    EXPECT_EQ(ReadFile(error),
              "wealthedit: cannot save the settings into QZVALUE.DAT: "
              "Permission denied\n");
    ASSERT_EQ(chmod((game / "QZVALUE.DAT").c_str(), 0600), 0);
    EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), bytes);
  }
  if (CanTrace()) {
    SCOPED_TRACE("an open that fails");
    TempDir game;
    WriteFile(game / "QZVALUE.DAT", bytes);
    // Only the opens of the settings file count (a sanitizer's runtime
    // opens files of its own first); the tracer says so on standard error.
    ScriptRun run =
        Traced(game,
               {"-f", "-qq", "-o", "/dev/null", "-P", "QZVALUE.DAT", "-e",
                "trace=openat", "-e", "inject=openat:error=EIO:when=1"},
               {"--set", "3=7"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.output, "Runtime error 005 at 0001:0020.\r\n");
    EXPECT_NE(run.error.find("wealthedit: cannot save the settings into "
                             "QZVALUE.DAT: Input/output error\n"),
              std::string::npos)
        << run.error;
    EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), bytes);
  }
}

// Runs --show in `from`, then --set with every value it printed in `to`.
ScriptRun SetWhatWasShown(const TempDir& from, const TempDir& to) {
  ScriptRun show = Edit(from, {"--show"});
  EXPECT_EQ(show.status, 0) << show.error;
  std::vector<std::string> args = {"--set"};
  for (const std::string& a : AssignmentsOfShow(show.output)) {
    args.push_back(a);
  }
  EXPECT_EQ(args.size(), 28u) << show.output;
  return Edit(to, args);
}

// The record of a run of --set in a directory of its own.
std::string SavedBySet(const std::vector<std::string>& assignments) {
  TempDir dir;
  std::vector<std::string> args = {"--set"};
  args.insert(args.end(), assignments.begin(), assignments.end());
  EXPECT_EQ(Edit(dir, args).status, 0);
  return ReadFile(dir / "QZVALUE.DAT");
}

// The values --show printed, set on the same file, leave the record as it
// was (a longer file is cut to it); set where there is no file, they make
// the same record, unless it holds bytes that no value carries (after a
// shortened directory, trailing bytes of another program's).
TEST(ShowAndSetRun, RoundTripOnRecordsTheToolsWrite) {
  ValueSettings menu_root = DefaultSettings();
  SetTypedDirectory(&menu_root, "");
  ValueSettings menu_lists = DefaultSettings();
  SetTypedDirectory(&menu_lists, "LISTS");
  SetWeight(&menu_lists, kMineItem, SixByteReal{{0x8B, 0, 0, 0, 0x80, 0x3B}});
  ValueSettings menu_full = DefaultSettings();
  SetTypedDirectory(&menu_full, std::string(79, 'F'));
  ValueSettings shortened = EditedSettings();
  SetTypedDirectory(&shortened, "C:\\GAMES\\ONE\\LISTS");
  SetTypedDirectory(&shortened, "L");
  struct Case {
    const char* name;
    std::string record;
    std::string after;  // more bytes in the file
    bool elsewhere;     // the same record where there is no file
  } cases[] = {
      {"fresh", Bytes(DefaultSettings()), "", true},
      {"fresh, longer file", Bytes(DefaultSettings()), "more", true},
      {"menu, the root", Bytes(menu_root), "", true},
      {"menu, a list directory", Bytes(menu_lists), "", true},
      {"menu, 80 characters", Bytes(menu_full), "", true},
      {"menu, a shortened directory", Bytes(shortened), "", false},
      {"--set, a list directory", SavedBySet({"1=C:\\LISTS", "2=0.1"}), "",
       true},
      {"--set, no directory", SavedBySet({"1=", "9=-0.5"}), "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir game, other;
    WriteFile(game / "QZVALUE.DAT", c.record + c.after);
    ASSERT_EQ(SetWhatWasShown(game, other).status, 0);
    if (c.elsewhere) {
      EXPECT_EQ(ReadFile(other / "QZVALUE.DAT"), c.record);
    }
    ScriptRun again = SetWhatWasShown(game, game);
    ASSERT_EQ(again.status, 0) << again.output << again.error;
    EXPECT_EQ(ReadFile(game / "QZVALUE.DAT"), c.record);
  }
  std::mt19937_64 random(1961);
  for (int i = 0; i < 20; ++i) {
    ValueSettings record = RandomEditorRecord(&random);
    TempDir from, to;
    WriteFile(from / "QZVALUE.DAT", Bytes(record));
    ScriptRun set = SetWhatWasShown(from, to);
    ASSERT_EQ(set.status, 0) << set.output << set.error;
    ASSERT_EQ(ReadFile(to / "QZVALUE.DAT"), Bytes(record));
  }
}

// --show N ... prints the lines of the items named, in the order given;
// an item that is none of 1 ... 27 is refused before anything is printed
// or opened.
TEST(ShowRun, NamedItemsInTheOrderGiven) {
  std::vector<std::string> lines;
  std::istringstream all(Shown(EditedSettings()));
  for (std::string line; std::getline(all, line);) lines.push_back(line + "\n");
  ASSERT_EQ(lines.size(), 27u);
  struct Case {
    std::vector<std::string> items;
    std::string output;  // "" for a refusal
    std::string refused;
  } cases[] = {
      {{"17"}, lines[16], ""},
      {{"17", "1", " 2 ", "$1B", "17"},
       lines[16] + lines[0] + lines[1] + lines[26] + lines[16],
       ""},
      {{"2", "28"}, "", "'28'"},
      {{"-1"}, "", "'-1'"},
      {{"0"}, "", "'0'"},
      {{"x"}, "", "'x'"},
      {{"1", ""}, "", "''"},
      {{"--set", "2=5"}, "", "'--set'"},
  };
  for (const Case& c : cases) {
    for (bool existing : {true, false}) {
      SCOPED_TRACE(c.items[0] + (existing ? ", existing file" : ", no file"));
      TempDir game;
      if (existing) WriteFile(game / "QZVALUE.DAT", Bytes(EditedSettings()));
      std::vector<std::string> args = {"--show"};
      args.insert(args.end(), c.items.begin(), c.items.end());
      ScriptRun run = Edit(game, args);
      if (c.refused.empty()) {
        EXPECT_EQ(run.status, 0);
        if (existing) {
          EXPECT_EQ(run.output, c.output);
        }
        EXPECT_EQ(run.error.empty(), existing) << run.error;
      } else {
        EXPECT_EQ(run.status, 106);
        EXPECT_EQ(run.output, "Runtime error 106 at 0006:0050.\r\n");
        EXPECT_EQ(run.error, "wealthedit: --show: not an item from 1 to 27: " +
                                 c.refused + "\n");
      }
      EXPECT_EQ(Entries(game), existing ? 1u : 0u);
    }
  }
}

// The first option decides; every word after --show or --set is one of
// its operands; a word that begins with "-" and is no option is refused
// before anything is opened; after "--" nothing is an option, and the menu
// finds no terminal.
TEST(ScriptRun, FirstOptionDecidesAndUnknownOnesAreRefused) {
  const std::string see = " (wealthedit --help lists the options)\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* output_start;
    std::string error;  // when it is known
  } cases[] = {
      {{"--help", "--show"}, 0, "Usage: wealthedit", ""},
      {{"--help", "--sett"}, 0, "Usage: wealthedit", ""},
      {{"x", "--show", "--set", "2=1"},
       106,
       "Runtime error 106 at 0006:0050.",
       "wealthedit: --show: not an item from 1 to 27: '--set'\n"},
      {{"--set", "2=5", "--show"}, 106, "Runtime error 106 at 0006:0010.", ""},
      {{"--set", "2=5", "--help"}, 106, "Runtime error 106 at 0006:0010.", ""},
      {{"--sett", "2=5"},
       106,
       "Runtime error 106 at 0006:0060.",
       "wealthedit: unknown option: '--sett'" + see},
      {{"--set=2=5"},
       106,
       "Runtime error 106 at 0006:0060.",
       "wealthedit: unknown option: '--set=2=5'" + see},
      {{"nightly", "-v", "--show"},
       106,
       "Runtime error 106 at 0006:0060.",
       "wealthedit: unknown option: '-v'" + see},
      {{"-"},
       106,
       "Runtime error 106 at 0006:0060.",
       "wealthedit: unknown option: '-'" + see},
      {{"--SHOW"},
       106,
       "Runtime error 106 at 0006:0060.",
       "wealthedit: unknown option: '--SHOW'" + see},
      {{"--", "--show"}, 1, "", ""},
      {{"--", "--sett"}, 1, "", ""},
      {{"nightly", "/x"}, 1, "", ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE(line);
    TempDir game;
    ScriptRun run = Edit(game, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output.rfind(c.output_start, 0), 0u) << run.output;
    if (!c.error.empty()) {
      EXPECT_EQ(run.error, c.error);
    }
    EXPECT_EQ(Entries(game), 0u);
  }
}

}  // namespace
}  // namespace wealth
