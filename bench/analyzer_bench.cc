// wealthrank on a full sample game (149 valued players, 50 corporations)
// against its floor, the calibration program (read_write_calibration), which
// only opens, reads and writes what wealthrank does: the reads are taken from
// a traced run of wealthrank and replayed, the writes have the sizes of its
// console output and lists.
//
//  - SystemCalls: every system call each program makes, by tracing it;
//  - PairedRuns: whole-run wall time, each run a fresh process, in pairs
//    whose order alternates, so that a drift of the machine's speed falls on
//    both alike; the ratio is the median of the pairs' ratios (wealthrank's
//    time over the calibration program's: 1 would be a run whose own work
//    beyond its file calls costs nothing); and the page faults of each run
//    (minor and major, from the kernel's accounting), as medians;
//  - Instructions: instructions executed, counted by callgrind in an empty
//    environment, when valgrind is on the PATH.
//
//   analyzer_bench [--pairs=N] [benchmark flags]
//
// --pairs=N sets the number of timed pairs (100). WEALTHRANK=path measures
// another build of the analyzer; WEALTH_BENCH_DIR=dir puts the game into dir
// instead of /tmp (the file system matters). The lists exist before every
// measured run, as they do in a game played for a while. Both programs run
// from copies made in the game directory: how the kernel holds a program's
// file (as the linker wrote it or as a copy wrote it, on which file system)
// changes what starting it costs by a tenth or more, a difference of files,
// not of programs. The figures are printed as benchmark counters and once
// more in a summary at the end.
//
// Debian's Google Benchmark is built without NDEBUG and says so at the start
// ("Library was built as DEBUG"). None of the figures depend on it: each
// benchmark runs one iteration, the times are this program's own clock
// around whole processes, and the counts are the tracer's and callgrind's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/syscall_counter.h"
#include "tools/sample_game.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using wealth::bench::SyscallTrace;

const std::vector<std::string> kInputs = {
    "QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT", "GALABANK.DAT", "QZVALUE.DAT"};

// A command prepared once, so that the timed part is only spawn and wait.
struct Command {
  std::vector<std::string> words;
  std::vector<char*> argv;
};

Command MakeCommand(std::vector<std::string> words) {
  Command c{std::move(words), {}};
  for (auto& w : c.words) c.argv.push_back(w.data());
  c.argv.push_back(nullptr);
  return c;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the command in the current directory with standard output sent to
// /dev/null; the seconds it took, or a negative number when it failed. The
// run's page faults go to *faults.
double TimedRun(Command& c, long* faults) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  double start = Now();
  pid_t pid;
  int status = -1;
  rusage usage{};
  if (posix_spawn(&pid, c.argv[0], &actions, nullptr, c.argv.data(), environ) ==
      0) {
    wait4(pid, &status, 0, &usage);
  }
  double seconds = Now() - start;
  *faults = usage.ru_minflt + usage.ru_majflt;
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

struct Setup {
  std::string work;  // the game directory
  std::vector<std::string> wealthrank, calibration;
  SyscallTrace wealthrank_trace, calibration_trace;
  int pairs = 100;
} setup;

struct Figures {
  double wealthrank_us = 0, calibration_us = 0, ratio = 0;
  double wealthrank_faults = 0, calibration_faults = 0;
  long long wealthrank_instructions = 0, calibration_instructions = 0;
} figures;

// A copy of `program` in the game directory, written alike for both; its
// path.
std::string CopyHere(const std::string& program) {
  fs::path copy =
      fs::path(setup.work) / "programs" / fs::path(program).filename();
  fs::create_directories(copy.parent_path());
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

// The calibration program's words: the sizes wealthrank wrote and the reads
// the tracer saw it make.
std::vector<std::string> CalibrationWords(const SyscallTrace& t) {
  std::vector<std::string> w = {CopyHere(READ_WRITE_CALIBRATION_PATH),
                                std::to_string(t.console_bytes),
                                "QZVALUE.CLR",
                                std::to_string(fs::file_size("QZVALUE.CLR")),
                                "QZVALUE.BW",
                                std::to_string(fs::file_size("QZVALUE.BW"))};
  w.insert(w.end(), kInputs.begin(), kInputs.end());
  w.emplace_back("--");
  for (const auto& r : t.reads) {
    w.push_back(std::to_string(r.input) + ":" + std::to_string(r.offset) + ":" +
                std::to_string(r.length));
  }
  return w;
}

bool Prepare(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--pairs=", 8) == 0)
      setup.pairs = std::max(1, std::atoi(argv[i] + 8));
  }
  const char* base = std::getenv("WEALTH_BENCH_DIR");
  std::string dir =
      std::string(base != nullptr ? base : "/tmp") + "/wealth-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return false;
  setup.work = dir;
  wealth::sample::GameOptions options;
  options.seed = 2026;
  options.valued_players = wealth::sample::kPlayerSlots;
  options.named_corporations = wealth::sample::kCorporations;
  std::string error;
  if (!wealth::sample::WriteSampleGame(wealth::sample::MakeSampleGame(options),
                                       setup.work, &error) ||
      chdir(setup.work.c_str()) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }

  const char* chosen = std::getenv("WEALTHRANK");
  setup.wealthrank = {CopyHere(chosen != nullptr ? chosen : WEALTHRANK_PATH)};
  // The first run creates the lists; the second is the one traced.
  for (int run = 0; run < 2; ++run) {
    setup.wealthrank_trace =
        wealth::bench::TraceSyscalls(setup.wealthrank, kInputs);
  }
  if (!setup.wealthrank_trace.traced || setup.wealthrank_trace.status != 0) {
    std::fprintf(stderr, "wealthrank failed under the tracer (status %d)\n",
                 setup.wealthrank_trace.status);
    return false;
  }
  setup.calibration = CalibrationWords(setup.wealthrank_trace);
  setup.calibration_trace =
      wealth::bench::TraceSyscalls(setup.calibration, kInputs);
  if (setup.calibration_trace.status != 0 ||
      setup.calibration_trace.reads != setup.wealthrank_trace.reads ||
      setup.calibration_trace.console_bytes !=
          setup.wealthrank_trace.console_bytes) {
    std::fprintf(stderr,
                 "the calibration program does not read and write what "
                 "wealthrank does\n");
    return false;
  }
  return true;
}

// The traces are taken while preparing: the calibration program's words come
// from wealthrank's.
void SystemCalls(benchmark::State& state) {
  for (auto _ : state) {
  }
  state.counters["wealthrank"] =
      static_cast<double>(setup.wealthrank_trace.calls);
  state.counters["calibration"] =
      static_cast<double>(setup.calibration_trace.calls);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PairedRuns(benchmark::State& state) {
  Command wealthrank = MakeCommand(setup.wealthrank);
  Command calibration = MakeCommand(setup.calibration);
  std::vector<double> w, c, ratios, w_faults, c_faults;
  bool failed = false;
  for (auto _ : state) {
    for (int pair = -5; pair < setup.pairs; ++pair) {  // five to warm up
      bool wealthrank_first = pair % 2 == 0;
      long first_faults = 0, second_faults = 0;
      double first =
          TimedRun(wealthrank_first ? wealthrank : calibration, &first_faults);
      double second =
          TimedRun(wealthrank_first ? calibration : wealthrank, &second_faults);
      failed |= first < 0 || second < 0;
      if (pair < 0) continue;
      w.push_back(wealthrank_first ? first : second);
      c.push_back(wealthrank_first ? second : first);
      ratios.push_back(w.back() / c.back());
      w_faults.push_back(
          static_cast<double>(wealthrank_first ? first_faults : second_faults));
      c_faults.push_back(
          static_cast<double>(wealthrank_first ? second_faults : first_faults));
    }
  }
  if (failed) return state.SkipWithError("a run failed");
  figures.wealthrank_us = Median(w) * 1e6;
  figures.calibration_us = Median(c) * 1e6;
  figures.ratio = Median(ratios);
  figures.wealthrank_faults = Median(w_faults);
  figures.calibration_faults = Median(c_faults);
  state.counters["pairs"] = setup.pairs;
  state.counters["wealthrank_us"] = figures.wealthrank_us;
  state.counters["calibration_us"] = figures.calibration_us;
  state.counters["ratio"] = figures.ratio;
  state.counters["wealthrank_faults"] = figures.wealthrank_faults;
  state.counters["calibration_faults"] = figures.calibration_faults;
}

// Instructions the program executes by callgrind's count, or -1. The
// program runs with an empty environment: the C library's start-up scans
// the environment, which would otherwise count the caller's variables.
long long CallgrindInstructions(const std::vector<std::string>& words) {
  std::string command =
      "env -i valgrind --tool=callgrind --callgrind-out-file=/dev/null";
  for (const auto& w : words) command += " '" + w + "'";
  command += " 2>&1 >/dev/null";
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) return -1;
  long long count = -1;
  char line[512];
  while (std::fgets(line, sizeof(line), output) != nullptr) {
    const char* found = std::strstr(line, "Collected : ");
    if (found != nullptr) count = std::atoll(found + 12);
  }
  return pclose(output) == 0 ? count : -1;
}

void Instructions(benchmark::State& state) {
  for (auto _ : state) {
    figures.wealthrank_instructions = CallgrindInstructions(setup.wealthrank);
    figures.calibration_instructions = CallgrindInstructions(setup.calibration);
  }
  if (figures.wealthrank_instructions < 0 ||
      figures.calibration_instructions < 0) {
    return state.SkipWithError("callgrind failed");
  }
  state.counters["wealthrank"] =
      static_cast<double>(figures.wealthrank_instructions);
  state.counters["calibration"] =
      static_cast<double>(figures.calibration_instructions);
}

bool ValgrindPresent() {
  return std::system("valgrind --version >/dev/null 2>&1") == 0;
}

void PrintCalls(const char* name, const SyscallTrace& t) {
  std::printf("  %-12s %3lld:", name, t.calls);
  for (const auto& [number, count] : t.calls_by_number) {
    std::printf(" %s %lld", wealth::bench::SyscallName(number).c_str(), count);
  }
  std::printf("\n");
}

// The figures of the benchmarks that ran.
void PrintSummary() {
  std::printf("\n%s on a full sample game against the calibration program\n",
              setup.wealthrank[0].c_str());
  if (figures.ratio > 0) {
    std::printf(
        "  wall time, medians of %d alternating pairs: wealthrank %.1f us, "
        "calibration %.1f us, ratio %.3f\n",
        setup.pairs, figures.wealthrank_us, figures.calibration_us,
        figures.ratio);
    std::printf("  page faults, medians: wealthrank %.0f, calibration %.0f\n",
                figures.wealthrank_faults, figures.calibration_faults);
  }
  std::printf("  system calls:\n");
  PrintCalls("wealthrank", setup.wealthrank_trace);
  PrintCalls("calibration", setup.calibration_trace);
  if (figures.wealthrank_instructions > 0) {
    std::printf(
        "  instructions (callgrind): wealthrank %lld, calibration %lld\n",
        figures.wealthrank_instructions, figures.calibration_instructions);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Prepare(argc, argv)) {
    if (!setup.work.empty()) fs::remove_all(setup.work);
    return 1;
  }
  benchmark::RegisterBenchmark("SystemCalls", SystemCalls)->Iterations(1);
  benchmark::RegisterBenchmark("PairedRuns", PairedRuns)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  if (ValgrindPresent()) {
    benchmark::RegisterBenchmark("Instructions", Instructions)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  fs::remove_all(setup.work);
  return 0;
}
