// A sample game directory, made up from a seed: the four game files at full
// size and a settings file with the default weights.
//
// Two profiles. The edge-heavy one, the default, is for tests: it reaches
// every path of the analyzer: valued and skipped players (status 1 with
// presence, status 1 without presence, other statuses, empty slots), negative
// and extreme int16 fields, names longer than 41 characters, named and empty
// corporations, mines and fighters deployed by players and corporations,
// colonies of every level and presence, and six-byte credits and balances
// from zero to very large. Every total stays inside the six-byte range.
//
// The realistic one is for a first look (the demo): a game some weeks old,
// a few dozen active players and a handful of corporations, credits,
// balances, fleets and colonies in the ranges such a game reaches, few
// negatives, plain printable names.
//
// The same seed and options always give the same bytes.

#ifndef WEALTH_TOOLS_SAMPLE_GAME_H_
#define WEALTH_TOOLS_SAMPLE_GAME_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/game_layout.h"
#include "shared/value_settings.h"

namespace wealth::sample {

// The records written (shared/game_layout.h gives their sizes, numbers and
// fields).
inline constexpr std::size_t kDataRecords = kLastDataRecord + 1;  // 0 ... 1700
inline constexpr std::size_t kShipRecords = kLastShipRecord + 1;
inline constexpr std::size_t kCorpRecords = kLastCorpRecord + 1;
inline constexpr std::size_t kBankRecords = kLastBankRecord + 1;

inline constexpr int kPlayerSlots = kLastPlayer - kFirstPlayer + 1;  // 149
inline constexpr int kCorporations = kLastCorp;
inline constexpr int kFirstDeployment = 1;
inline constexpr int kLastDeployment = kDeploymentCount;
inline constexpr int kFirstColonyRecord = kColonyBase + 1;
inline constexpr int kLastColonyRecord = kLastDataRecord;

enum class Profile { kEdgeHeavy, kRealistic };

struct GameOptions {
  std::uint64_t seed = 1;
  // How many of players 2 ... 150 pass the player test (0 ... 149), and how
  // many of corporations 1 ... 50 have a name (0 ... 50). A negative value
  // lets the seed choose a typical number.
  int valued_players = -1;
  int named_corporations = -1;
  Profile profile = Profile::kEdgeHeavy;
};

struct SampleGame {
  std::vector<std::uint8_t> data;  // "QZDATA.DAT"
  std::vector<std::uint8_t> ship;  // "SHIPFILE.DAT"
  std::vector<std::uint8_t> corp;  // "QZCORP.DAT"
  std::vector<std::uint8_t> bank;  // "GALABANK.DAT"
  SettingsBytes settings{};        // "QZVALUE.DAT"
};

SampleGame MakeSampleGame(const GameOptions& options);

// Writes the five files into `directory`, creating it when missing. Returns
// false and fills `error` when a file cannot be written.
bool WriteSampleGame(const SampleGame& game, const std::string& directory,
                     std::string* error);

}  // namespace wealth::sample

#endif  // WEALTH_TOOLS_SAMPLE_GAME_H_
