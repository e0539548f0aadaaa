// The analyzer on a full sample game (149 valued players, 50 corporations):
//
//  - InputCalls: how many read and seek calls wealthrank makes on its five
//    input files, counted by tracing its system calls (syscall_counter), and
//    beside it by a preloaded library (io_count_shim), which sees only
//    dynamically linked builds;
//  - SideBySide: whole-run wall time of wealthrank against `cat` of the same
//    five files to /dev/null, and of a calibration program that only opens,
//    reads and writes the same amounts; medians of many alternating runs,
//    each a fresh process.
//
//   analyzer_bench [--rounds=N] [benchmark flags]
//
// --rounds=N sets the number of rounds (301). WEALTHRANK=path measures
// another build of the analyzer; WEALTH_BENCH_DIR=dir puts the game into dir
// instead of /tmp (the file system matters: replacing the lists costs more
// on some). The figures are
// printed as benchmark counters and once more in a summary at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/syscall_counter.h"
#include "tools/sample_game.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kInputs[] = {"QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT",
                                   "GALABANK.DAT", "QZVALUE.DAT"};

// A command prepared once, so that the timed part is only spawn and wait.
struct Command {
  std::vector<std::string> words;
  std::vector<char*> argv;
  std::vector<std::string> env_words;
  std::vector<char*> envp;
};

Command MakeCommand(std::vector<std::string> words,
                    std::vector<std::string> extra_env = {}) {
  Command c;
  c.words = std::move(words);
  for (auto& w : c.words) c.argv.push_back(w.data());
  c.argv.push_back(nullptr);
  for (char** e = environ; *e != nullptr; ++e) c.env_words.emplace_back(*e);
  for (auto& e : extra_env) c.env_words.push_back(e);
  for (auto& e : c.env_words) c.envp.push_back(e.data());
  c.envp.push_back(nullptr);
  return c;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct RunResult {
  int status = -1;
  double seconds = 0;
};

// Runs the command in the current directory with standard output sent to
// `output` (created or truncated).
RunResult Run(Command& c, const char* output = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output,
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  RunResult r;
  double start = Now();
  pid_t pid;
  if (posix_spawnp(&pid, c.argv[0], &actions, nullptr, c.argv.data(),
                   c.envp.data()) == 0) {
    int status;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  r.seconds = Now() - start;
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

std::size_t SizeOf(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::size_t>(size);
}

// ---------------------------------------------------------------------------
// The game and the programs.

struct Setup {
  std::string work;  // holds the game directory and the count file
  std::string game;
  std::string wealthrank;
  bool stand_in =
      false;  // no analyzer: the calibration program runs in its place
  std::size_t console_bytes = 0, clr_bytes = 0, bw_bytes = 0, input_bytes = 0;
  int rounds = 301;
};

Setup setup;

std::map<std::string, long long> CountsOf(Command& c) {
  std::string count_file = setup.work + "/counts.txt";
  fs::remove(count_file);
  RunResult r = Run(c);
  std::map<std::string, long long> counts;
  std::ifstream in(count_file);
  std::string key;
  long long value;
  while (in >> key >> value) counts[key] = value;
  counts["status"] = r.status;
  return counts;
}

std::vector<std::string> InputList() {
  return std::vector<std::string>(std::begin(kInputs), std::end(kInputs));
}

std::vector<std::string> ShimEnv() {
  return {std::string("LD_PRELOAD=") + IO_COUNT_SHIM_PATH,
          "WEALTH_IO_COUNT_FILE=" + setup.work + "/counts.txt"};
}

std::vector<std::string> CalibrationWords() {
  std::vector<std::string> w = {
      CALIBRATION_PATH, std::to_string(setup.console_bytes),
      "QZVALUE.CLR",    std::to_string(setup.clr_bytes),
      "QZVALUE.BW",     std::to_string(setup.bw_bytes)};
  for (const char* input : kInputs) w.emplace_back(input);
  return w;
}

std::vector<std::string> CatWords() {
  std::vector<std::string> w = {"cat"};
  for (const char* input : kInputs) w.emplace_back(input);
  return w;
}

std::vector<std::string> AnalyzerWords() {
  return setup.stand_in ? CalibrationWords()
                        : std::vector<std::string>{setup.wealthrank};
}

// The preloaded library and the tracer must both see exactly what the
// calibration program is known to do: two reads per input (the data, then
// the end), no seek, one write to standard output and one to each list.
bool ShimCountsCalibration() {
  Command c = MakeCommand(CalibrationWords(), ShimEnv());
  auto n = CountsOf(c);
  bool ok = n["status"] == 0 && n["reads"] == 10 && n["seeks"] == 0 &&
            n["opens"] == 5 &&
            n["bytes"] == static_cast<long long>(setup.input_bytes) &&
            n["stdout_writes"] == 1 && n["other_writes"] == 2;
  if (wealth::bench::SyscallCounterAvailable()) {
    auto t = wealth::bench::CountInputSyscalls(CalibrationWords(), InputList());
    bool traced_ok = t.traced && t.status == 0 && t.reads == 10 &&
                     t.seeks == 0 && t.opens == 5 &&
                     t.bytes == static_cast<long long>(setup.input_bytes) &&
                     t.stdout_writes == 1 && t.other_writes == 2;
    if (!traced_ok) {
      std::fprintf(stderr,
                   "the tracer miscounts the calibration program: reads %lld "
                   "seeks %lld opens %lld bytes %lld writes %lld + %lld\n",
                   t.reads, t.seeks, t.opens, t.bytes, t.stdout_writes,
                   t.other_writes);
    }
    ok = ok && traced_ok;
  }
  if (!ok) {
    std::fprintf(stderr,
                 "io_count_shim miscounts the calibration program: reads %lld "
                 "seeks %lld opens %lld bytes %lld\n",
                 n["reads"], n["seeks"], n["opens"], n["bytes"]);
  }
  return ok;
}

bool Prepare(int* argc, char** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0)
      setup.rounds = std::max(1, std::atoi(argv[i] + 9));
  }
  char pattern[] = "/tmp/wealth-bench-XXXXXX";
  const char* base = std::getenv("WEALTH_BENCH_DIR");
  std::string templ =
      base != nullptr ? std::string(base) + "/wealth-bench-XXXXXX" : pattern;
  if (mkdtemp(templ.data()) == nullptr) return false;
  setup.work = templ;
  setup.game = setup.work + "/game";

  wealth::sample::GameOptions options;
  options.seed = 2026;
  options.valued_players = wealth::sample::kPlayerSlots;
  options.named_corporations = wealth::sample::kCorporations;
  std::string error;
  if (!wealth::sample::WriteSampleGame(wealth::sample::MakeSampleGame(options),
                                       setup.game, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  if (chdir(setup.game.c_str()) != 0) return false;
  for (const char* input : kInputs) setup.input_bytes += SizeOf(input);

  const char* chosen = std::getenv("WEALTHRANK");
  setup.wealthrank = chosen != nullptr ? chosen : WEALTHRANK_PATH;
  setup.stand_in =
      setup.wealthrank.empty() || access(setup.wealthrank.c_str(), X_OK) != 0;
  if (setup.stand_in) {
    std::printf(
        "wealthrank not found: the calibration program stands in for it\n");
    setup.console_bytes = 12000;
    setup.clr_bytes = 24000;
    setup.bw_bytes = 14000;
  } else {
    Command analyzer = MakeCommand({setup.wealthrank});
    std::string console = setup.work + "/console.txt";
    RunResult r = Run(analyzer, console.c_str());
    if (r.status != 0) {
      std::fprintf(stderr,
                   "wealthrank ended with status %d on the sample game\n",
                   r.status);
      return false;
    }
    setup.console_bytes = SizeOf(console);
    setup.clr_bytes = SizeOf("QZVALUE.CLR");
    setup.bw_bytes = SizeOf("QZVALUE.BW");
  }
  return ShimCountsCalibration();
}

// ---------------------------------------------------------------------------
// The figures, kept for the summary.

std::map<std::string, long long> analyzer_counts, cat_counts;
wealth::bench::SyscallCounts traced;
double cat_median = 0, analyzer_median = 0, calibration_median = 0;

// The tracer's count is the figure: it sees every call, from any build. The
// preloaded library's count is shown beside it as a cross-check (it sees
// nothing of a statically linked program).
void InputCalls(benchmark::State& state) {
  Command analyzer = MakeCommand(AnalyzerWords(), ShimEnv());
  Command cat = MakeCommand(CatWords(), ShimEnv());
  for (auto _ : state) {
    analyzer_counts = CountsOf(analyzer);
    cat_counts = CountsOf(cat);
    traced = wealth::bench::CountInputSyscalls(AnalyzerWords(), InputList());
  }
  auto& n = analyzer_counts;
  if (traced.traced) {
    state.counters["read_calls"] = static_cast<double>(traced.reads);
    state.counters["seek_calls"] = static_cast<double>(traced.seeks);
    state.counters["map_calls"] = static_cast<double>(traced.maps);
    state.counters["read_seek_calls"] =
        static_cast<double>(traced.reads + traced.seeks);
    state.counters["bytes_read"] = static_cast<double>(traced.bytes);
  }
  state.counters["shim_read_seek_calls"] =
      static_cast<double>(n["reads"] + n["seeks"]);
  state.counters["stdout_writes"] = static_cast<double>(
      traced.traced ? traced.stdout_writes : n["stdout_writes"]);
  state.counters["other_writes"] = static_cast<double>(
      traced.traced ? traced.other_writes : n["other_writes"]);
  state.counters["cat_read_calls"] = static_cast<double>(cat_counts["reads"]);
  if (n["status"] != 0 || (traced.traced && traced.status != 0)) {
    state.SkipWithError("wealthrank failed while its calls were counted");
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Rounds of three runs, the order rotating from round to round, so that a
// drift of the machine's speed falls on all three alike.
void SideBySide(benchmark::State& state) {
  std::array<Command, 3> commands = {MakeCommand(CatWords()),
                                     MakeCommand(AnalyzerWords()),
                                     MakeCommand(CalibrationWords())};
  std::array<std::vector<double>, 3> times;
  bool failed = false;
  for (auto _ : state) {
    for (int round = -10; round < setup.rounds;
         ++round) {  // ten rounds to warm up
      for (int k = 0; k < 3; ++k) {
        int which = (k + (round + 10)) % 3;
        RunResult r = Run(commands[static_cast<std::size_t>(which)]);
        failed |= r.status != 0;
        if (round >= 0)
          times[static_cast<std::size_t>(which)].push_back(r.seconds);
      }
    }
  }
  if (failed) state.SkipWithError("a run failed");
  cat_median = Median(times[0]);
  analyzer_median = Median(times[1]);
  calibration_median = Median(times[2]);
  state.counters["rounds"] = setup.rounds;
  state.counters["cat_us"] = cat_median * 1e6;
  state.counters["wealthrank_us"] = analyzer_median * 1e6;
  state.counters["calibration_us"] = calibration_median * 1e6;
  state.counters["ratio_vs_cat"] = analyzer_median / cat_median;
  state.counters["calibration_vs_cat"] = calibration_median / cat_median;
}

void PrintSummary() {
  auto& n = analyzer_counts;
  std::printf(
      "\n%s on a full sample game (149 valued players, 50 corporations)\n",
      setup.stand_in ? "stand-in (calibration program)"
                     : setup.wealthrank.c_str());
  if (traced.traced) {
    std::printf(
        "  input files, traced: %lld read + %lld seek calls = %lld "
        "(target <= 30); %lld maps; %lld of %zu bytes read\n",
        traced.reads, traced.seeks, traced.reads + traced.seeks, traced.maps,
        traced.bytes, setup.input_bytes);
  } else {
    std::printf("  input files, traced: not available here\n");
  }
  std::printf(
      "  input files, preloaded counter: %lld read + %lld seek calls, "
      "%lld opens seen (none for a static build); cat: %lld reads\n",
      n["reads"], n["seeks"], n["opens"], cat_counts["reads"]);
  std::printf(
      "  output: %lld writes to standard output (%zu bytes), %lld to "
      "other files (lists %zu + %zu bytes)\n",
      traced.traced ? traced.stdout_writes : n["stdout_writes"],
      setup.console_bytes,
      traced.traced ? traced.other_writes : n["other_writes"], setup.clr_bytes,
      setup.bw_bytes);
  std::printf(
      "  wall time, medians of %d alternating rounds: cat %.1f us, "
      "wealthrank %.1f us, calibration %.1f us\n",
      setup.rounds, cat_median * 1e6, analyzer_median * 1e6,
      calibration_median * 1e6);
  std::printf(
      "  ratio wealthrank / cat = %.3f (target <= 1.0); "
      "calibration / cat = %.3f\n",
      analyzer_median / cat_median, calibration_median / cat_median);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Prepare(&argc, argv)) return 1;
  benchmark::RegisterBenchmark("InputCalls", InputCalls)->Iterations(1);
  benchmark::RegisterBenchmark("SideBySide", SideBySide)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  fs::remove_all(setup.work);
  return 0;
}
