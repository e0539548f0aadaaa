// Every file operation of a full run of each program made to fail in turn,
// through the system tracer's fault injection (strace -e inject).
//
// A clean traced run lists the operations the program makes on the files of
// its directory and on its standard output; the list is taken from the
// binary under test, not written down here, so that a change in how a file
// is read or saved needs no change in this test. Each operation is then
// failed at its own occurrence, in a fresh copy of the directory, and the
// run must end as documented for that step: the failure code and report
// with the step's location, everything printed before it a prefix of the
// clean run, the game files byte for byte as they were with their
// modification times, and after a failed save the settings file as it was.
// An interrupted call (EINTR) must be retried: the run is then the clean one.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shared/value_settings.h"
#include "test_support.h"
#include "tools/sample_game.h"

namespace wealth {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Every call that can touch a file's bytes or name.
constexpr const char* kTraced =
    "open,openat,creat,read,pread64,readv,preadv,write,pwrite64,writev,"
    "pwritev,close,fsync,fdatasync,ftruncate,lseek,rename,renameat,renameat2,"
    "link,linkat,unlink,unlinkat";

const char* const kGameFiles[] = {"QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT",
                                  "GALABANK.DAT"};

// One traced call.
struct Call {
  std::string name;       // "pread64"
  int occurrence;         // 1 for the first call of that name in the run
  std::string path;       // the file it names or works on, "" when none
  std::string flags;      // an open's flags
  long long offset = -1;  // a pread's offset
  std::string line;
};

std::string Between(const std::string& s, std::size_t from, char open,
                    char close) {
  std::size_t a = s.find(open, from);
  if (a == std::string::npos) return "";
  std::size_t b = s.find(close, a + 1);
  return b == std::string::npos ? "" : s.substr(a + 1, b - a - 1);
}

// Parses strace -y -s 0 output: "name(args) = result".
std::vector<Call> ParseTrace(const std::string& text) {
  std::vector<Call> calls;
  std::map<std::string, int> seen;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    std::size_t paren = line.find('(');
    if (paren == std::string::npos || line.rfind("+++", 0) == 0 ||
        line.rfind("---", 0) == 0) {
      continue;
    }
    Call call;
    call.name = line.substr(0, paren);
    call.occurrence = ++seen[call.name];
    call.line = line;
    if (call.name == "open" || call.name == "openat" || call.name == "creat") {
      call.path = Between(line, paren, '"', '"');
      std::size_t after = line.find('"', line.find('"', paren) + 1);
      std::size_t comma = line.find(", ", after);
      std::size_t stop = line.find_first_of(",)", comma + 2);
      if (comma != std::string::npos) {
        call.flags = line.substr(comma + 2, stop - comma - 2);
      }
    } else if (call.name.rfind("rename", 0) == 0 ||
               call.name.rfind("unlink", 0) == 0) {
      call.path = Between(line, paren, '"', '"');
    } else {
      call.path = Between(line, paren, '<', '>');
    }
    // (A call that a kill cut short shows no offset: "<unfinished ...>".)
    std::size_t close = line.rfind(") =");
    if (call.name == "pread64" && close != std::string::npos) {
      std::size_t comma = line.rfind(", ", close);
      std::string offset = line.substr(comma + 2, close - comma - 2);
      if (std::isdigit(static_cast<unsigned char>(offset[0]))) {
        call.offset = std::stoll(offset);
      }
    }
    calls.push_back(call);
  }
  return calls;
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Upper(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A run of a program under the tracer.
struct TracedRun {
  int status = -1;
  std::string console;  // standard output
  std::string error;    // standard error
  std::string screen;   // the terminal, for the editor
  std::vector<Call> calls;
};

std::vector<std::string> StraceArguments(const std::string& trace,
                                         const std::string& inject,
                                         const char* traced = kTraced) {
  std::vector<std::string> args = {
      "-qq", "-y",  "-s", "0",
      "-o",  trace, "-e", std::string("trace=") + traced};
  // Several injections are separated by ';'.
  for (std::size_t start = 0; start < inject.size();) {
    std::size_t end = inject.find(';', start);
    if (end == std::string::npos) end = inject.size();
    args.push_back("-e");
    args.push_back("inject=" + inject.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// The longest a traced editor may take to show a prompt or to end.
constexpr int kWaitMs = 20000;

// The status of a child that could not start the tracer.
constexpr int kNoTracer = 126;

void RedirectStandardStreams(const std::string& console,
                             const std::string& error) {
  testing_support::RedirectStream(STDIN_FILENO, "/dev/null");
  testing_support::RedirectStream(STDOUT_FILENO, console);
  testing_support::RedirectStream(STDERR_FILENO, error);
}

// wealthrank in `dir`, standard output to a file beside it.
TracedRun RunAnalyzer(const std::string& dir, const TempDir& scratch,
                      const std::string& inject, const char* traced = kTraced) {
  std::string console = scratch / "console", trace = scratch / "trace",
              error = scratch / "error";
  TracedRun run;
  run.status = testing_support::RunInChild([&] {
                 RedirectStandardStreams(console, error);
                 if (chdir(dir.c_str()) != 0) _exit(122);
                 testing_support::ExecTraced(
                     StraceArguments(trace, inject, traced), WEALTHRANK_PATH);
                 _exit(kNoTracer);
               }).status;
  run.console = ReadFile(console);
  run.error = ReadFile(error);
  run.calls = ParseTrace(ReadFile(trace));
  return run;
}

// wealthedit in `dir` on a pseudo-terminal, standard input and output
// redirected: each text of `answers` is typed when its prompt appears.
struct Answer {
  const char* prompt;
  const char* keys;
};

TracedRun RunEditor(const std::string& dir, const TempDir& scratch,
                    const std::string& inject,
                    const std::vector<Answer>& answers,
                    const char* traced = kTraced) {
  std::string console = scratch / "console", trace = scratch / "trace",
              error = scratch / "error";
  testing_support::Child editor({.output_pipe = false, .terminal = true}, [&] {
    RedirectStandardStreams(console, error);
    if (chdir(dir.c_str()) != 0) _exit(122);
    testing_support::ExecTraced(StraceArguments(trace, inject, traced),
                                WEALTHEDIT_PATH);
    _exit(kNoTracer);
  });
  for (const Answer& answer : answers) {
    if (!editor.WaitFor(answer.prompt, kWaitMs)) break;
    editor.Type(answer.keys);
  }
  TracedRun run;
  run.status = editor.Wait(kWaitMs);
  run.screen = editor.screen();
  if (run.status == -1) {
    ADD_FAILURE() << "the editor did not end; screen: " << run.screen;
  }
  run.console = ReadFile(console);
  run.error = ReadFile(error);
  run.calls = ParseTrace(ReadFile(trace));
  return run;
}

// ---------------------------------------------------------------------------
// The directory of one run: a copy of the template with the bytes and times
// of what was copied, to compare after the run.

struct Snapshot {
  std::map<std::string, std::string> bytes;
  std::map<std::string, timespec> mtimes;
};

Snapshot Take(const std::string& dir, const std::vector<std::string>& names) {
  Snapshot s;
  const std::string prefix = dir + "/";
  for (const std::string& name : names) {
    std::string path = prefix + name;
    s.bytes[name] = ReadFile(path);
    struct stat st;
    if (stat(path.c_str(), &st) == 0) s.mtimes[name] = st.st_mtim;
  }
  return s;
}

void ExpectUnchanged(const Snapshot& before, const std::string& dir,
                     const std::string& name, const std::string& what) {
  std::string path = dir + "/" + name;
  EXPECT_EQ(ReadFile(path), before.bytes.at(name))
      << name << " changed; " << what;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0) << name << " is gone; " << what;
  EXPECT_TRUE(st.st_mtim.tv_sec == before.mtimes.at(name).tv_sec &&
              st.st_mtim.tv_nsec == before.mtimes.at(name).tv_nsec)
      << name << " has a new modification time; " << what;
}

std::string Report(int code, const std::string& location) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %s.\r\n", code,
                location.c_str());
  return line;
}

// The run ended with the report of `code` at one of `locations`, and what
// it printed before the report is a prefix of the clean run's output.
void ExpectReport(const TracedRun& run, const std::string& clean, int code,
                  const std::set<std::string>& locations,
                  const std::string& what, std::set<std::string>* reached) {
  EXPECT_EQ(run.status, code) << what << "\n" << run.console;
  bool found = false;
  for (const std::string& location : locations) {
    std::string report = Report(code, location);
    if (run.console.size() >= report.size() &&
        run.console.compare(run.console.size() - report.size(), report.size(),
                            report) == 0) {
      found = true;
      reached->insert(location);
      std::string before =
          run.console.substr(0, run.console.size() - report.size());
      EXPECT_EQ(clean.compare(0, before.size(), before), 0)
          << what << ": the output before the report is not the clean run's";
    }
  }
  EXPECT_TRUE(found) << what << ": no report at " << *locations.begin()
                     << "; output:\n"
                     << run.console;
}

// The injected call is the one chosen: same call, same file.
void ExpectInjectedAt(const TracedRun& run, const Call& call,
                      const std::string& what) {
  for (const Call& c : run.calls) {
    if (c.name == call.name && c.occurrence == call.occurrence) {
      EXPECT_NE(c.line.find("(INJECTED)"), std::string::npos)
          << what << ": " << c.line;
      EXPECT_EQ(BaseName(c.path), BaseName(call.path))
          << what << ": " << c.line;
      return;
    }
  }
  ADD_FAILURE() << what << ": the run never made that call";
}

// Calls on the files of `dir` (or on the console file): the program's own.
std::vector<Call> FileCalls(const std::vector<Call>& calls,
                            const std::string& dir,
                            const std::string& console) {
  std::vector<Call> mine;
  for (const Call& c : calls) {
    // Names given to open or rename are relative to the directory; the
    // tracer names a descriptor's file by its absolute path (and a pipe as
    // "pipe:[n]").
    bool named =
        c.path.find('<') == std::string::npos &&
        (c.name.find("open") != std::string::npos || c.name == "creat" ||
         c.name.rfind("rename", 0) == 0 || c.name.rfind("unlink", 0) == 0);
    bool relative = named && !c.path.empty() && c.path[0] != '/';
    bool inside = c.path.rfind(dir + "/", 0) == 0;
    if (relative || inside || (!console.empty() && c.path == console)) {
      mine.push_back(c);
    }
  }
  return mine;
}

bool IsOpen(const Call& c) {
  return c.name == "open" || c.name == "openat" || c.name == "creat";
}
// The directory opened to look for a name spelt in another case.
bool IsDirectorySearch(const Call& c) {
  return IsOpen(c) && c.flags.find("O_DIRECTORY") != std::string::npos;
}
bool IsRead(const Call& c) {
  return c.name == "read" || c.name == "pread64" || c.name == "readv" ||
         c.name == "preadv";
}
bool IsWrite(const Call& c) {
  return c.name == "write" || c.name == "pwrite64" || c.name == "writev" ||
         c.name == "pwritev";
}

// The error injected into each kind of call, as the system would give it.
// An open fails as on a read-only file system: a save's open that fails
// with EACCES is tried again for writing alone (a file that may be written
// but not read), which EditorFaults.WriteOnlyOpenIsSavedBlind shows.
std::string ErrorFor(const Call& c) {
  if (IsOpen(c)) return "EROFS";
  if (IsWrite(c)) return "ENOSPC";
  return "EIO";
}

std::string Inject(const Call& c, const std::string& error) {
  return c.name + ":error=" + error + ":when=" + std::to_string(c.occurrence);
}

// The process killed as it enters the call: nothing after it happens.
std::string KillAt(const Call& c) {
  return c.name + ":signal=KILL:when=" + std::to_string(c.occurrence);
}

// Every system call a run makes, for the kills.
constexpr const char* kEveryCall = "all";

// ---------------------------------------------------------------------------
// wealthrank

const std::set<std::string> kListNames = {"QZVALUE.CLR", "QZVALUE.BW"};
const std::string kOldList(30000, 'o');

// With and without the lists of an earlier run in place: a list that
// exists is opened and written over, one that is missing is searched for
// and made.
class AnalyzerFaults : public ::testing::TestWithParam<bool> {
 protected:
  bool ListsBefore() const { return GetParam(); }

  void SetUp() override {
    sample::GameOptions options;
    options.seed = 11;
    options.valued_players = 4;
    options.named_corporations = 3;
    game_ = sample::MakeSampleGame(options);
    std::string error;
    ASSERT_TRUE(sample::WriteSampleGame(game_, template_.path(), &error))
        << error;
    clean_ = RunAnalyzer(Fresh(), scratch_, "");
    ASSERT_NE(clean_.status, kNoTracer) << "these tests need strace";
    ASSERT_EQ(clean_.status, 0) << clean_.console;
    clean_lists_ = {ReadFile(dir_ / "QZVALUE.CLR"),
                    ReadFile(dir_ / "QZVALUE.BW")};
    calls_ = FileCalls(clean_.calls, dir_.path(), scratch_ / "console");
    ASSERT_FALSE(calls_.empty());
  }

  // A fresh copy of the game in dir_, and its snapshot.
  std::string Fresh() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove_all(entry.path());
    }
    std::vector<std::string> names = {"QZVALUE.DAT"};
    for (const char* f : kGameFiles) names.push_back(f);
    for (const std::string& name : names) {
      std::filesystem::copy_file(template_ / name, dir_ / name);
    }
    if (ListsBefore()) {
      // Longer than the new ones, so that a list the run has cut shows.
      WriteFile(dir_ / "QZVALUE.CLR", kOldList);
      WriteFile(dir_ / "QZVALUE.BW", kOldList);
    }
    before_ = Take(dir_.path(), names);
    return dir_.path();
  }

  void ExpectFilesKept(const std::string& what) {
    for (const auto& [name, bytes] : before_.bytes) {
      ExpectUnchanged(before_, dir_.path(), name, what);
    }
  }

  // What a run that stopped leaves in the lists: each list that it made
  // (`created`: its create finished before the call that failed) is empty,
  // partly written or whole, and always the start of this run's text, never
  // the earlier run's passing for it; one it had not made yet may still be
  // as it was.
  void ExpectListsLeft(const std::set<std::string>& created,
                       const std::string& what) {
    for (std::size_t i = 0; i < 2; ++i) {
      const char* list = i == 0 ? "QZVALUE.CLR" : "QZVALUE.BW";
      bool exists = std::filesystem::exists(dir_ / list);
      std::string text = exists ? ReadFile(dir_ / list) : "";
      bool as_before =
          exists == ListsBefore() && text == (ListsBefore() ? kOldList : "");
      if (created.count(list) == 0 && as_before) continue;
      EXPECT_TRUE(exists) << what << ": " << list;
      EXPECT_LE(text.size(), clean_lists_[i].size()) << what << ": " << list;
      EXPECT_EQ(clean_lists_[i].compare(0, text.size(), text), 0)
          << what << ": " << list << " is not the start of this run's";
    }
  }

  // The lists whose create is over once `calls` (a run's file calls, in
  // order) have been made up to, not including, call number `upto`: the
  // open, and for a list that held text, the cut that follows it.
  static std::set<std::string> Created(const std::vector<Call>& calls,
                                       std::size_t upto) {
    std::set<std::string> created;
    std::map<std::string, bool> opened;
    for (std::size_t i = 0; i < upto && i < calls.size(); ++i) {
      const Call& c = calls[i];
      std::string name = Upper(BaseName(c.path));
      if (kListNames.count(name) == 0) continue;
      bool failed = c.line.find("= -1 ") != std::string::npos;
      if (IsOpen(c) && !failed) opened[name] = true;
      if (opened[name] && (c.name == "ftruncate" || c.name == "fcntl" ||
                           IsWrite(c) || c.name == "close")) {
        created.insert(name);
      }
    }
    return created;
  }

  static int I16(const std::vector<std::uint8_t>& file, std::size_t at) {
    return static_cast<std::int16_t>(file[at] | file[at + 1] << 8);
  }
  bool Valued(int p) const {
    return I16(game_.data, p * 126 + 110) == 1 &&
           I16(game_.data, p * 126 + 92) > 0;
  }
  bool Named(int c) const {
    return game_.corp[static_cast<std::size_t>(c) * 110] != 0;
  }

  // Where the run stops when `file` ends at record `held` (a failed read
  // ends it there): the first record the run asks for beyond it, in the
  // order the run reads them.
  std::string ReadFailureLocation(const std::string& file,
                                  long long held) const {
    long long data = 1701, ship = 151, corp = 51, bank = 151;
    if (file == "QZDATA.DAT") data = held;
    if (file == "SHIPFILE.DAT") ship = held;
    if (file == "QZCORP.DAT") corp = held;
    if (file == "GALABANK.DAT") bank = held;
    auto holdings = [&]() -> std::string {
      if (data <= 1000) return "0003:0050";
      if (data <= 1700) return "0003:0060";
      return "";
    };
    for (int p = 2; p <= 150; ++p) {
      if (p >= data) return "0003:0010";
      if (!Valued(p)) continue;
      if (p >= ship) return "0003:0030";
      if (p >= bank) return "0003:0040";
      if (!holdings().empty()) return holdings();
    }
    for (int c = 1; c <= 50; ++c) {
      if (c >= corp) return "0003:0020";
      if (Named(c) && !holdings().empty()) return holdings();
    }
    return "";
  }

  sample::SampleGame game_;
  TempDir template_, dir_, scratch_;
  Snapshot before_;
  TracedRun clean_;
  std::vector<std::string> clean_lists_;
  std::vector<Call> calls_;
};

const std::map<std::string, std::string> kCloseLocations = {
    {"QZVALUE.CLR", "0002:0030"}, {"QZVALUE.BW", "0002:0040"},
    {"QZVALUE.DAT", "0002:0050"}, {"GALABANK.DAT", "0002:0060"},
    {"QZCORP.DAT", "0002:0070"},  {"SHIPFILE.DAT", "0002:0080"},
    {"QZDATA.DAT", "0002:0090"},
};
const std::map<std::string, std::string> kListWriteLocations = {
    {"QZVALUE.CLR", "0005:0010"}, {"QZVALUE.BW", "0005:0020"}};
const std::map<std::string, std::string> kListCreateLocations = {
    {"QZVALUE.CLR", "0002:0010"}, {"QZVALUE.BW", "0002:0020"}};

TEST_P(AnalyzerFaults, EveryFailedFileOperationStopsAtItsStep) {
  std::set<std::string> reached;
  std::set<std::string> lists_written;  // by the calls so far
  std::string console_path = scratch_ / "console";
  std::string opening = "Opening Data Files\r\n";
  std::string not_found =
      clean_.console.substr(0, clean_.console.find(opening) + opening.size()) +
      "\aError: Data Files Not Found!\r\nClosing Data Files\r\n";
  for (std::size_t index = 0; index < calls_.size(); ++index) {
    const Call& call = calls_[index];
    std::string name = Upper(BaseName(call.path));
    bool console = call.path == console_path;
    bool list = kListWriteLocations.count(name) != 0;
    if (list && IsWrite(call)) lists_written.insert(name);
    // The errors a create can meet, and their codes. (A list that exists
    // and is not found where it is looked for first is searched for, and
    // found.)
    std::vector<std::pair<std::string, int>> errors = {{ErrorFor(call), 0}};
    if (IsOpen(call) && list) {
      errors = {{"EACCES", 5}, {"EMFILE", 4}, {"ENOTDIR", 3}};
      if (!ListsBefore()) errors.push_back({"ENOENT", 2});
    } else if (IsOpen(call) && !console && !IsDirectorySearch(call)) {
      // An input: the run ends with the failed open's code. (One missing
      // where it is opened first is searched for, and found.)
      errors = {{"EROFS", 5}, {"EMFILE", 4}, {"ENOTDIR", 3}};
    }
    for (const auto& [error, open_code] : errors) {
      // The clean run met that error there already (the exact name of a
      // list that does not exist yet): failing the call again changes
      // nothing.
      if (call.line.find("= -1 " + error + " ") != std::string::npos) continue;
      std::string what = call.line + " failing with " + error;
      SCOPED_TRACE(what);
      TracedRun run = RunAnalyzer(Fresh(), scratch_, Inject(call, error));
      ExpectInjectedAt(run, call, what);
      ExpectFilesKept(what);
      if (IsDirectorySearch(call)) {
        // Every name exists as spelt, or not at all: nothing to find there.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.console, clean_.console);
        EXPECT_EQ(ReadFile(dir_ / "QZVALUE.CLR"), clean_lists_[0]);
        EXPECT_EQ(ReadFile(dir_ / "QZVALUE.BW"), clean_lists_[1]);
      } else if (IsOpen(call) && list) {
        ExpectReport(run, clean_.console, open_code,
                     {kListCreateLocations.at(name)}, what, &reached);
      } else if (IsOpen(call)) {
        // An input that cannot be opened: the console's own end, and the
        // open's code.
        EXPECT_EQ(run.status, open_code);
        EXPECT_EQ(run.console, not_found);
        // The lists are left as they were: absent, or the earlier run's.
        for (const char* list : {"QZVALUE.CLR", "QZVALUE.BW"}) {
          EXPECT_EQ(std::filesystem::exists(dir_ / list), ListsBefore());
          if (ListsBefore()) {
            EXPECT_EQ(ReadFile(dir_ / list), kOldList);
          }
        }
      } else if (IsRead(call) && name == "QZVALUE.DAT") {
        ExpectReport(run, clean_.console, 100, {"0001:0010"}, what, &reached);
      } else if (IsRead(call)) {
        std::size_t size = name == "QZDATA.DAT"     ? 126
                           : name == "SHIPFILE.DAT" ? 115
                           : name == "QZCORP.DAT"   ? 110
                                                    : 6;
        ASSERT_GE(call.offset, 0) << "a read without an offset";
        std::string location = ReadFailureLocation(
            name, call.offset / static_cast<long long>(size));
        ASSERT_FALSE(location.empty()) << "a read of records never used";
        ExpectReport(run, clean_.console, 100, {location}, what, &reached);
      } else if (IsWrite(call) && console) {
        ExpectReport(run, clean_.console, 101, {"0001:0050"}, what, &reached);
      } else if (IsWrite(call) && list) {
        ExpectReport(run, clean_.console, 101, {kListWriteLocations.at(name)},
                     what, &reached);
      } else if (call.name == "close" && kCloseLocations.count(name) != 0) {
        ExpectReport(run, clean_.console, list ? 101 : 100,
                     {kCloseLocations.at(name)}, what, &reached);
      } else if (call.name == "ftruncate" && list &&
                 lists_written.count(name) == 0) {
        // The cut of an existing list, once it is known to be a list.
        ExpectReport(run, clean_.console, 5, {kListCreateLocations.at(name)},
                     what, &reached);
      } else if ((call.name == "fsync" || call.name == "fdatasync" ||
                  call.name == "ftruncate") &&
                 list) {
        ExpectReport(run, clean_.console, 101,
                     {kListWriteLocations.at(name), kCloseLocations.at(name)},
                     what, &reached);
      } else {
        ADD_FAILURE() << "no documented outcome for " << call.line;
      }
      if (run.status != 0) ExpectListsLeft(Created(calls_, index), what);
    }
  }
  for (const char* location :
       {"0001:0010", "0001:0050", "0002:0010", "0002:0020", "0002:0030",
        "0002:0040", "0002:0050", "0002:0060", "0002:0070", "0002:0080",
        "0002:0090", "0003:0010", "0003:0020", "0003:0030", "0003:0040",
        "0003:0050", "0003:0060", "0005:0010", "0005:0020"}) {
    EXPECT_EQ(reached.count(location), 1u) << location << " never reached";
  }
}

TEST_P(AnalyzerFaults, InterruptedCallsAreRetried) {
  for (const Call& call : calls_) {
    std::string what = call.line + " interrupted";
    SCOPED_TRACE(what);
    TracedRun run = RunAnalyzer(Fresh(), scratch_, Inject(call, "EINTR"));
    ExpectInjectedAt(run, call, what);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, clean_.console);
    EXPECT_EQ(ReadFile(dir_ / "QZVALUE.CLR"), clean_lists_[0]);
    EXPECT_EQ(ReadFile(dir_ / "QZVALUE.BW"), clean_lists_[1]);
    ExpectFilesKept(what);
  }
}

// Killed as it enters any of its system calls, a run leaves each list
// empty, partly written or whole, but always this run's; a list it had not
// made yet is as it was. Nothing else is touched.
TEST_P(AnalyzerFaults, KilledAtAnyCallLeavesEachListThisRunsOrAsItWas) {
  // Every call of an emulator is its own, not the program's: the program's
  // calls are the same on every machine, and are killed on this one.
  if (testing_support::UnderEmulator()) GTEST_SKIP() << "under an emulator";
  TracedRun every = RunAnalyzer(Fresh(), scratch_, "", kEveryCall);
  ASSERT_EQ(every.status, 0) << every.console;
  ASSERT_GT(every.calls.size(), calls_.size());
  for (std::size_t index = 0; index < every.calls.size(); ++index) {
    const Call& call = every.calls[index];
    if (call.name == "execve" || call.name == "exit_group") continue;
    std::string what = call.line + " killed";
    SCOPED_TRACE(what);
    TracedRun run = RunAnalyzer(Fresh(), scratch_, KillAt(call), kEveryCall);
    ASSERT_EQ(run.status, 128 + SIGKILL) << what;
    ExpectFilesKept(what);
    ExpectListsLeft(Created(every.calls, index), what);
  }
}

INSTANTIATE_TEST_SUITE_P(, AnalyzerFaults, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ListsPresent" : "ListsMissing";
                         });

// ---------------------------------------------------------------------------
// wealthedit: load, one edit (the credit weight becomes 2.5), save.

class EditorFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    sample::GameOptions options;
    options.seed = 12;
    ValueSettings settings =
        DecodeSettings(sample::MakeSampleGame(options).settings);
    Assign(&settings.scoreDirectory, "LISTS\\");
    settings.trailing = {1, 2, 3, 4, 5, 6};
    SettingsBytes bytes = EncodeSettings(settings);
    original_ = std::string(bytes.begin(), bytes.end());
    // 2.5 = 1.25 x 2^1: exponent byte 130, top fraction bits 01.
    SetWeight(&settings, kCreditItem, SixByteReal{{0x82, 0, 0, 0, 0, 0x20}});
    bytes = EncodeSettings(settings);
    edited_ = std::string(bytes.begin(), bytes.end());
    ValueSettings defaults = DefaultSettings();
    SetWeight(&defaults, kCreditItem, SixByteReal{{0x82, 0, 0, 0, 0, 0x20}});
    bytes = EncodeSettings(defaults);
    edited_defaults_ = std::string(bytes.begin(), bytes.end());

    clean_ = Edit("");
    ASSERT_NE(clean_.status, kNoTracer) << "these tests need strace";
    ASSERT_EQ(clean_.status, 0) << clean_.screen;
    ASSERT_EQ(ReadFile(dir_ / "QZVALUE.DAT"), edited_);
    calls_ = FileCalls(clean_.calls, dir_.path(), "");
    ASSERT_FALSE(calls_.empty());
  }

  TracedRun Edit(const std::string& inject, bool settings_before = true,
                 const char* traced = kTraced) {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove_all(entry.path());
    }
    if (settings_before) WriteFile(dir_ / "QZVALUE.DAT", original_);
    return RunEditor(dir_.path(), scratch_, inject,
                     {{"Enter Selection: ", "2\r"},
                      {"Enter New Value: ", "2.5\r"},
                      {"Enter Selection: ", "0\r"}},
                     traced);
  }

  TempDir dir_, scratch_;
  std::string original_, edited_, edited_defaults_;
  TracedRun clean_;
  std::vector<Call> calls_;
};

TEST_F(EditorFaults, EveryFailedFileOperationStopsAtItsStepAndKeepsTheFile) {
  std::set<std::string> reached;
  bool saving = false, loaded = false;
  for (const Call& call : calls_) {
    // The save opens the file as the load did: it is the open after the
    // load's close.
    bool save_open = loaded && IsOpen(call);
    saving = saving || save_open;
    loaded = loaded || call.name == "close";
    std::string what = call.line + " failing with " + ErrorFor(call);
    SCOPED_TRACE(what);
    TracedRun run = Edit(Inject(call, ErrorFor(call)));
    ExpectInjectedAt(run, call, what);
    std::string file = ReadFile(dir_ / "QZVALUE.DAT");
    if (IsDirectorySearch(call)) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(file, edited_);
      continue;
    }
    if (!saving && IsOpen(call)) {
      // A settings file that cannot be opened: the menu starts from the
      // defaults, silently; the save then sets the one item edited onto
      // the file as it is.
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(file, edited_);
      continue;
    }
    // Whatever was shown before the end is what the clean run showed.
    EXPECT_EQ(clean_.screen.compare(0, run.screen.size(), run.screen), 0)
        << what << ": the screen differs from the clean run's";
    EXPECT_EQ(file, original_) << what << ": the settings file changed";
    if (!saving) {
      std::string location = IsRead(call) ? "0001:0010" : "0001:0018";
      ASSERT_TRUE(IsRead(call) || call.name == "close") << call.line;
      ExpectReport(run, "", 100, {location}, what, &reached);
    } else if (save_open) {
      ExpectReport(run, "", 5, {"0001:0020"}, what, &reached);
    } else if (IsWrite(call)) {
      ExpectReport(run, "", 101, {"0001:0030"}, what, &reached);
    } else if (call.name == "close") {
      ExpectReport(run, "", 101, {"0001:0040"}, what, &reached);
    } else {
      // Reading the old record to keep it, cutting or flushing to the disk.
      ExpectReport(run, "", 101, {"0001:0030", "0001:0040"}, what, &reached);
    }
  }
  for (const char* location :
       {"0001:0010", "0001:0018", "0001:0020", "0001:0030", "0001:0040"}) {
    EXPECT_EQ(reached.count(location), 1u) << location << " never reached";
  }
}

// Reading the settings file is not allowed where the save opens it: it is
// opened again for writing alone and saved, with nothing to put back.
TEST_F(EditorFaults, WriteOnlyOpenIsSavedBlind) {
  const Call* save_open = nullptr;
  bool loaded = false;
  for (const Call& call : calls_) {
    if (loaded && IsOpen(call) && !IsDirectorySearch(call)) {
      save_open = &call;
      break;
    }
    loaded = loaded || call.name == "close";
  }
  ASSERT_NE(save_open, nullptr);
  TracedRun run = Edit(Inject(*save_open, "EACCES"));
  ExpectInjectedAt(run, *save_open, save_open->line);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir_ / "QZVALUE.DAT"), edited_);
  bool written_only = false;
  for (const Call& call : run.calls) {
    written_only =
        written_only || (IsOpen(call) && BaseName(call.path) == "QZVALUE.DAT" &&
                         call.flags.rfind("O_WRONLY", 0) == 0);
  }
  EXPECT_TRUE(written_only);
}

// A first save, where there was no settings file, killed as it enters any
// of its system calls: the settings file is absent or the whole record,
// never empty or short, so that neither program stops on it afterwards.
TEST_F(EditorFaults, FirstSaveKilledAtAnyCallLeavesNoFileOrTheWholeRecord) {
  // Every call of an emulator is its own, not the program's: the program's
  // calls are the same on every machine, and are killed on this one.
  if (testing_support::UnderEmulator()) GTEST_SKIP() << "under an emulator";
  TracedRun every = Edit("", false, kEveryCall);
  ASSERT_EQ(every.status, 0) << every.screen;
  ASSERT_EQ(ReadFile(dir_ / "QZVALUE.DAT"), edited_defaults_);
  // The save begins where the settings file is looked for again, after the
  // load found none.
  std::size_t save = 0;
  int looked_for = 0;
  for (std::size_t i = 0; i < every.calls.size() && save == 0; ++i) {
    const Call& c = every.calls[i];
    if (IsOpen(c) && BaseName(c.path) == "QZVALUE.DAT" && ++looked_for == 2) {
      save = i;
    }
  }
  ASSERT_NE(save, 0u) << "no save found in the trace";
  for (std::size_t i = save; i < every.calls.size(); ++i) {
    const Call& call = every.calls[i];
    if (call.name == "exit_group") continue;
    std::string what = call.line + " killed";
    SCOPED_TRACE(what);
    TracedRun run = Edit(KillAt(call), false, kEveryCall);
    EXPECT_EQ(run.status, 128 + SIGKILL);
    if (testing_support::FileExists(dir_ / "QZVALUE.DAT")) {
      EXPECT_EQ(ReadFile(dir_ / "QZVALUE.DAT"), edited_defaults_);
    }
  }
}

// A first save's temporary file takes the settings file's name in one call
// that never replaces a file that appeared meanwhile; where the system has
// no such call, by a hard link, and where the file system has no hard links,
// by a rename once the name is seen to be free. A name found taken is
// joined: the save starts again on the file there (here the injected
// failure was the only one, so the name is free again and the next try
// takes it). A save that fails otherwise leaves nothing behind; a
// temporary name that cannot be removed after the link stays, and standard
// error names it.
TEST_F(EditorFaults, FirstSaveTakesTheNameOnlyWhileItIsFree) {
  const std::string rename = "renameat2:error=";
  // (A machine without the link call, such as 64-bit ARM, has linkat.)
  const std::string link = ";link,linkat:error=";
  const std::string once = ":when=1";
  struct Case {
    std::string inject;
    int status;
    std::size_t files;  // in the directory afterwards
  } cases[] = {
      {rename + "EEXIST" + once, 0, 1},
      {rename + "EINVAL" + once, 0, 1},
      {rename + "ENOSYS" + once, 0, 1},
      {rename + "EINVAL" + once + link + "EEXIST" + once, 0, 1},
      {rename + "EINVAL" + once + link + "EPERM" + once, 0, 1},
      {rename + "ENOSYS" + once + link + "EOPNOTSUPP" + once, 0, 1},
      {rename + "EINVAL" + once + link + "ENOSYS" + once, 0, 1},
      {rename + "EIO" + once, 5, 0},
      {rename + "EINVAL" + once + link + "EIO" + once, 5, 0},
      {rename + "EINVAL" + once + ";unlink,unlinkat:error=EIO" + once, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inject);
    TracedRun run = Edit(c.inject, false);
    bool injected = false;
    for (const Call& call : run.calls) {
      injected = injected || call.line.find("(INJECTED)") != std::string::npos;
    }
    ASSERT_TRUE(injected) << "no call failed; screen:\n" << run.screen;
    EXPECT_EQ(run.status, c.status) << run.screen;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names.size(), c.files) << "a temporary file stayed behind";
    if (c.status == 0) {
      EXPECT_EQ(ReadFile(dir_ / "QZVALUE.DAT"), edited_defaults_);
    } else {
      EXPECT_FALSE(testing_support::FileExists(dir_ / "QZVALUE.DAT"));
      EXPECT_EQ(run.console, Report(5, "0001:0020"));
    }
    if (c.files == 2 && names.size() == 2) {
      std::string leftover = names[0] == "QZVALUE.DAT" ? names[1] : names[0];
      EXPECT_EQ(ReadFile(dir_ / leftover), edited_defaults_);
      EXPECT_EQ(run.error,
                "wealthedit: saved, but cannot remove the temporary name " +
                    leftover + ": Input/output error\n");
    }
  }
}

// The first save's own failures: a flush that fails removes the temporary
// file (no settings file at all), a name already taken by a leftover
// temporary file is passed over for the next, and a directory that cannot
// be put on the disk after the new name is a failed save, the file kept.
TEST_F(EditorFaults, FirstSaveFailuresAndRetries) {
  TracedRun clean = Edit("", false);
  ASSERT_EQ(clean.status, 0) << clean.screen;
  const Call* temporary_open = nullptr;
  const Call* file_flush = nullptr;
  const Call* directory_flush = nullptr;
  for (const Call& c : clean.calls) {
    if (IsOpen(c) && c.flags.find("O_EXCL") != std::string::npos) {
      temporary_open = &c;
    } else if (c.name == "fsync" &&
               c.path.find(".saving.") != std::string::npos) {
      file_flush = &c;
    } else if (c.name == "fsync" && c.path == dir_.path()) {
      directory_flush = &c;
    }
  }
  ASSERT_TRUE(temporary_open && file_flush && directory_flush)
      << "the first save made no temporary file, flush or directory flush";
  struct Case {
    std::string inject;
    int status;
    const char* report;
    bool saved;
  } cases[] = {
      {Inject(*file_flush, "EIO"), 101, "0001:0030", false},
      {Inject(*temporary_open, "EEXIST"), 0, "", true},
      {Inject(*directory_flush, "EIO"), 101, "0001:0030", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inject);
    TracedRun run = Edit(c.inject, false);
    EXPECT_EQ(run.status, c.status) << run.screen;
    EXPECT_EQ(run.console, c.status == 0 ? "" : Report(c.status, c.report));
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      EXPECT_EQ(entry.path().filename(), "QZVALUE.DAT");
      ++files;
    }
    EXPECT_EQ(files, c.saved ? 1u : 0u);
    if (c.saved) {
      EXPECT_EQ(ReadFile(dir_ / "QZVALUE.DAT"), edited_defaults_);
    }
  }
}

// The save's look at the file it opened fails: the system's reason, and the
// file as it was.
TEST_F(EditorFaults, SaveThatCannotLookAtTheFileSaysWhy) {
  int fstats = 0;
  bool loaded = false;
  TracedRun every = Edit("", true, kEveryCall);
  const Call* look = nullptr;
  for (const Call& c : every.calls) {
    loaded = loaded || (c.name == "close" && BaseName(c.path) == "QZVALUE.DAT");
    if (loaded && c.line.find("AT_EMPTY_PATH") != std::string::npos &&
        BaseName(c.path) == "QZVALUE.DAT" && ++fstats == 1) {
      look = &c;
    }
  }
  ASSERT_NE(look, nullptr) << "the save looks at no file";
  TracedRun run = Edit(Inject(*look, "EIO"), true, kEveryCall);
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(ReadFile(dir_ / "QZVALUE.DAT"), original_);
  EXPECT_EQ(run.error,
            "wealthedit: cannot save the settings into QZVALUE.DAT: "
            "Input/output error\n");
}

// A signal that arrives while the save writes waits for the save's end: a
// file longer than the record holds the whole record, cut to it, and then
// the signal ends the editor as it would have.
TEST_F(EditorFaults, SignalDuringTheSaveWaitsForItsEnd) {
  WriteFile(dir_ / "QZVALUE.DAT", original_ + std::string(57, 't'));
  TracedRun run = RunEditor(dir_.path(), scratch_, "pwrite64:signal=TERM",
                            {{"Enter Selection: ", "2\r"},
                             {"Enter New Value: ", "2.5\r"},
                             {"Enter Selection: ", "0\r"}});
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.screen;
  EXPECT_EQ(ReadFile(dir_ / "QZVALUE.DAT"), edited_);
}

TEST_F(EditorFaults, InterruptedCallsAreRetried) {
  for (const Call& call : calls_) {
    std::string what = call.line + " interrupted";
    SCOPED_TRACE(what);
    TracedRun run = Edit(Inject(call, "EINTR"));
    ExpectInjectedAt(run, call, what);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.screen, clean_.screen);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(ReadFile(dir_ / "QZVALUE.DAT"), edited_);
  }
}

}  // namespace
}  // namespace wealth
