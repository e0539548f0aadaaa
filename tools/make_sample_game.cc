// make_sample_game: writes a plausible game directory from a seed, for the
// demo, the tests and the benchmark.
//
//   make_sample_game DIR [SEED] [--players N] [--corps N]
//                    [--profile edge|realistic]
//   make_sample_game --help
//
// DIR is created when missing. SEED (default 1) fixes every byte.
// --players N makes exactly N of players 2 ... 150 pass the player test
// (0 ... 149); --corps N gives exactly N of corporations 1 ... 50 a name
// (0 ... 50). Without them the seed chooses typical numbers. --profile
// chooses the edge-heavy game of the tests (the default) or one that looks
// like a game some weeks old. --help (or -h) prints the usage on standard
// output and ends with status 0; arguments it cannot take print it on
// standard error and end with status 2.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/sample_game.h"

namespace {

constexpr const char* kUsage =
    "usage: make_sample_game DIR [SEED] [--players N] [--corps N]\n"
    "                        [--profile edge|realistic]\n"
    "       make_sample_game --help\n"
    "  writes QZDATA.DAT, SHIPFILE.DAT, QZCORP.DAT, GALABANK.DAT and\n"
    "  QZVALUE.DAT (default weights) into DIR\n"
    "  --players N  players 2..150 that pass the player test (0..149)\n"
    "  --corps N    corporations 1..50 with a name (0..50)\n"
    "  --profile P  edge: extreme values for tests (default); realistic: a\n"
    "               game some weeks old\n";

template <typename T>
bool ParseNumber(std::string_view text, T lo, T hi, T* out) {
  T value{};
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (value < lo || value > hi) return false;
  *out = value;
  return true;
}

struct Arguments {
  std::string directory;
  wealth::sample::GameOptions options;
};

bool ParseArguments(int argc, char** argv, Arguments* args) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--players" || arg == "--corps") {
      if (i + 1 >= argc) return false;
      int limit = arg == "--players" ? wealth::sample::kPlayerSlots
                                     : wealth::sample::kCorporations;
      int* target = arg == "--players" ? &args->options.valued_players
                                       : &args->options.named_corporations;
      if (!ParseNumber(std::string_view(argv[++i]), 0, limit, target))
        return false;
    } else if (arg == "--profile") {
      if (i + 1 >= argc) return false;
      std::string_view name = argv[++i];
      if (name == "edge") {
        args->options.profile = wealth::sample::Profile::kEdgeHeavy;
      } else if (name == "realistic") {
        args->options.profile = wealth::sample::Profile::kRealistic;
      } else {
        return false;
      }
    } else if (arg.starts_with('-') || positional == 2) {
      return false;  // an unknown option, or a third operand
    } else if (positional == 0) {
      args->directory = std::string(arg);
      ++positional;
    } else {
      if (!ParseNumber<std::uint64_t>(arg, 0, UINT64_MAX, &args->options.seed))
        return false;
      ++positional;
    }
  }
  return positional >= 1;
}

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) {
    return std::fputs(kUsage, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
  }
  Arguments args;
  if (!ParseArguments(argc, argv, &args)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  wealth::sample::SampleGame game =
      wealth::sample::MakeSampleGame(args.options);
  std::string error;
  if (!wealth::sample::WriteSampleGame(game, args.directory, &error)) {
    std::fprintf(stderr, "make_sample_game: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
