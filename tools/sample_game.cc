#include "tools/sample_game.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "shared/extended.h"
#include "shared/stored_values.h"

namespace wealth::sample {
namespace {

// ---------------------------------------------------------------------------
// A small deterministic generator (splitmix64): the same sequence on every
// platform and compiler, unlike the standard distributions. Every draw is a
// statement of its own, or the only one among the operands of an expression:
// the order in which those are evaluated is each compiler's own.
struct Rng {
  std::uint64_t state;
};

std::uint64_t Next(Rng* rng) {
  std::uint64_t z = (rng->state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// A number in lo ... hi, both included.
std::int64_t Range(Rng* rng, std::int64_t lo, std::int64_t hi) {
  auto span = static_cast<std::uint64_t>(hi - lo) + 1;
  return lo + static_cast<std::int64_t>(Next(rng) % span);
}

int Percent(Rng* rng) { return static_cast<int>(Range(rng, 0, 99)); }

template <typename T, std::size_t N>
const T& Pick(Rng* rng, const std::array<T, N>& items) {
  return items[static_cast<std::size_t>(Range(rng, 0, N - 1))];
}

template <typename T>
void Shuffle(Rng* rng, std::vector<T>* items) {
  for (std::size_t i = items->size(); i > 1; --i) {
    auto j = static_cast<std::size_t>(
        Range(rng, 0, static_cast<std::int64_t>(i) - 1));
    std::swap((*items)[i - 1], (*items)[j]);
  }
}

// ---------------------------------------------------------------------------
// Record fields.
struct RecordFile {
  std::vector<std::uint8_t>* bytes;
  std::size_t record_size;
};

std::size_t At(RecordFile file, int record, std::size_t offset) {
  return static_cast<std::size_t>(record) * file.record_size + offset;
}

void PutInt16(RecordFile file, int record, std::size_t offset,
              std::int64_t value) {
  auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  std::size_t at = At(file, record, offset);
  (*file.bytes)[at] = static_cast<std::uint8_t>(bits);
  (*file.bytes)[at + 1] = static_cast<std::uint8_t>(bits >> 8);
}

void PutReal(RecordFile file, int record, std::size_t offset,
             SixByteReal value) {
  std::size_t at = At(file, record, offset);
  for (std::size_t i = 0; i < value.bytes.size(); ++i) {
    (*file.bytes)[at + i] = value.bytes[i];
  }
}

// A length byte and the characters; the bytes after the text keep whatever
// was there before, as in a game that reuses its slots.
void PutName(RecordFile file, int record, std::size_t offset,
             std::string_view name) {
  std::size_t at = At(file, record, offset);
  (*file.bytes)[at] = static_cast<std::uint8_t>(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    (*file.bytes)[at + 1 + i] = static_cast<std::uint8_t>(name[i]);
  }
}

// Unused bytes: mostly zero, with stale text and numbers here and there.
void FillStale(Rng* rng, std::vector<std::uint8_t>* bytes) {
  for (auto& byte : *bytes) {
    int roll = Percent(rng);
    if (roll < 60) {
      byte = 0;
    } else if (roll < 80) {
      byte = static_cast<std::uint8_t>(Range(rng, 'a', 'z'));
    } else {
      byte = static_cast<std::uint8_t>(Range(rng, 0, 255));
    }
  }
}

// ---------------------------------------------------------------------------
// Values.

SixByteReal RealOf(const Extended& x) {
  SixByteReal out;
  TryEncode(x, &out);  // every value built here lies far inside the range
  return out;
}

// mantissa * 10^power.
SixByteReal Scaled(std::int64_t mantissa, int power) {
  Extended x = ExtendedFromInt(mantissa);
  for (; power > 0; power -= 6) {
    int step = power < 6 ? power : 6;
    std::int64_t factor = 1;
    for (int i = 0; i < step; ++i) factor *= 10;
    x = Multiply(x, ExtendedFromInt(factor));
  }
  return RealOf(x);
}

// A mantissa in lo ... hi times 10 to a power in low_power ... high_power,
// the power drawn first.
SixByteReal ScaledRange(Rng* rng, std::int64_t lo, std::int64_t hi,
                        int low_power, int high_power) {
  int power = static_cast<int>(Range(rng, low_power, high_power));
  return Scaled(Range(rng, lo, hi), power);
}

// Credits and balances: mostly modest, some large, a few enormous (up to
// 10^30, so that even a thousand of them leave room below the range's top),
// a few negative, a few with fractions.
SixByteReal Credits(Rng* rng) {
  int roll = static_cast<int>(Range(rng, 0, 999));
  if (roll < 80) return SixByteReal{};
  if (roll < 730) return Scaled(Range(rng, 0, 2'000'000), 0);
  if (roll < 900) return ScaledRange(rng, 1, 1'000'000, 3, 6);
  if (roll < 960)
    return Scaled(Range(rng, 1'000'000'000'000, 999'999'999'999'999'999), 0);
  if (roll < 968) return ScaledRange(rng, 1, 999'999, 18, 24);
  if (roll < 980) return Scaled(-Range(rng, 1, 500'000), 0);
  // Quarters: halves and quarters meet the rounding of the printed totals.
  const Extended kQuarter{std::uint64_t{1} << 63, -2, false};
  return RealOf(Multiply(ExtendedFromInt(Range(rng, -1000, 40'000)), kQuarter));
}

// A count as the game keeps it: usually within a typical range, sometimes
// zero, negative or at either end of the int16 range.
std::int64_t Count(Rng* rng, std::int64_t typical_max) {
  int roll = Percent(rng);
  if (roll < 84) return Range(rng, 0, typical_max);
  if (roll < 89) return 0;
  if (roll < 94) return -Range(rng, 1, typical_max);
  if (roll < 96) return 32767;
  if (roll < 97) return -32768;
  return Range(rng, -32768, 32767);
}

int CorpCode(int corporation) { return -(corporation + 10); }

// Codes that name nobody the analyzer values: empty, player 1, out of range,
// just beside the corporation codes.
constexpr std::array<int, 8> kNobody = {0, 1, 151, -10, -61, -1, 32767, -32768};

// An owner: a player, a corporation or nobody.
int OwnerCode(Rng* rng) {
  int roll = Percent(rng);
  if (roll < 55) return static_cast<int>(Range(rng, kFirstPlayer, kLastPlayer));
  if (roll < 90)
    return CorpCode(static_cast<int>(Range(rng, 1, kCorporations)));
  return Pick(rng, kNobody);
}

// ---------------------------------------------------------------------------
// Names.

constexpr std::array<std::string_view, 20> kSyllables = {
    "ka",  "ro",  "vel", "than", "mi", "dor", "ix", "sa",  "lun", "qua",
    "zer", "bel", "or",  "tis",  "ny", "gar", "e",  "lis", "mor", "van"};
constexpr std::array<std::string_view, 10> kTitles = {
    "Captain", "Admiral", "Trader",   "Commodore", "Pilot",
    "Baron",   "Doc",     "Merchant", "Lady",      "Old"};
constexpr std::array<std::string_view, 8> kTrades = {
    "Mining Guild",    "Cartel",   "Shipping Lines", "Syndicate",
    "Trading Company", "Holdings", "Freight Union",  "Salvage Corp"};

std::string Word(Rng* rng) {
  std::string word;
  int parts = static_cast<int>(Range(rng, 2, 3));
  for (int i = 0; i < parts; ++i) word += Pick(rng, kSyllables);
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  if (Percent(rng) < 4) word.insert(word.begin() + 1, '\'');
  return word;
}

// A title and a word, the word drawn first.
std::string TitledWord(Rng* rng) {
  std::string word = Word(rng);
  return std::string(Pick(rng, kTitles)) + " " + word;
}

// A name of exactly `length` characters (length >= 1) that begins with
// `start`.
std::string LongName(Rng* rng, std::size_t length, std::string name) {
  while (name.size() < length) {
    name += ' ';
    name += Word(rng);
  }
  name.resize(length);
  if (name.back() == ' ') name.back() = '.';
  return name;
}

// Mostly ordinary names; some of exactly 40 and 41 characters, some longer
// than 41 (only 41 characters are ever used).
std::string NameWithTail(Rng* rng, std::string usual,
                         const std::string& start) {
  int roll = Percent(rng);
  if (roll < 4) return LongName(rng, 40, start);
  if (roll < 7) return LongName(rng, 41, start);
  if (roll < 14)
    return LongName(rng, static_cast<std::size_t>(Range(rng, 42, 60)), start);
  return usual;
}

std::string PlayerName(Rng* rng) {
  std::string usual = Percent(rng) < 60 ? TitledWord(rng) : Word(rng);
  return NameWithTail(rng, usual, std::string(Pick(rng, kTitles)));
}

std::string CorpName(Rng* rng) {
  bool article = Percent(rng) < 30;
  std::string trade(Pick(rng, kTrades));
  std::string word = Word(rng);
  std::string usual = (article ? "The " : "") + word + " " + trade;
  return NameWithTail(rng, usual,
                      "The " + std::string(Pick(rng, kTrades)) + " of");
}

// ---------------------------------------------------------------------------
// Players: records 2 ... 150 of "QZDATA.DAT", ship and bank records.

enum class Slot {
  kValued,
  kNoPresence,
  kOtherStatus,
  kEmpty,
  kNegativePresence,
  kNegativeStatus
};

// The skipped kinds in turn, so that a game with a handful of skipped players
// has each kind.
constexpr std::array<Slot, 5> kSkippedKinds = {
    Slot::kNoPresence, Slot::kOtherStatus, Slot::kEmpty,
    Slot::kNegativePresence, Slot::kNegativeStatus};

std::vector<Slot> PlayerSlots(Rng* rng, int valued) {
  std::vector<int> order;
  for (int p = kFirstPlayer; p <= kLastPlayer; ++p) order.push_back(p);
  Shuffle(rng, &order);
  std::vector<Slot> slots(kLastPlayer + 1, Slot::kEmpty);
  for (int i = 0; i < kPlayerSlots; ++i) {
    slots[order[i]] = i < valued
                          ? Slot::kValued
                          : kSkippedKinds[(i - valued) % kSkippedKinds.size()];
  }
  return slots;
}

void PutStatus(RecordFile data, int p, Slot slot, Rng* rng) {
  std::int64_t status = 1;
  std::int64_t presence = Percent(rng) < 95 ? Range(rng, 1, 6) : 32767;
  switch (slot) {
    case Slot::kValued:
      break;
    case Slot::kNoPresence:
      presence = 0;
      break;
    case Slot::kNegativePresence:
      presence = Percent(rng) < 50 ? -1 : -32768;
      break;
    case Slot::kOtherStatus:
      status = Range(rng, 2, 9);
      break;
    case Slot::kNegativeStatus:
      status = -1;
      break;
    case Slot::kEmpty:
      status = 0;
      presence = 0;
      break;
  }
  PutInt16(data, p, kPlayerPresence, presence);
  // Also the fighter owner of the deployment view.
  PutInt16(data, p, kPlayerStatus, status);
}

void PutPlayer(RecordFile data, int p, Slot slot, Rng* rng) {
  PutStatus(data, p, slot, rng);
  if (slot == Slot::kEmpty) {
    PutName(data, p, kPlayerName, "");
    for (std::size_t offset :
         {kPlayerShields, kPlayerFighters, kPlayerCargoHolds, kPlayerOre,
          kPlayerOrganics, kPlayerEquipment, kDeploymentFighters,
          kDeploymentMineOwner, kPlayerColonists, kPlayerAlignment,
          kPlayerExperience}) {
      PutInt16(data, p, offset, 0);
    }
    PutReal(data, p, kPlayerCredits, SixByteReal{});
    return;
  }
  PutName(data, p, kPlayerName, PlayerName(rng));
  PutInt16(data, p, kPlayerShields, Count(rng, 2000));
  PutInt16(data, p, kPlayerFighters, Count(rng, 20000));
  PutInt16(data, p, kPlayerCargoHolds, Count(rng, 250));
  PutInt16(data, p, kPlayerOre, Count(rng, 250));
  PutInt16(data, p, kPlayerOrganics, Count(rng, 250));
  PutInt16(data, p, kPlayerEquipment, Count(rng, 250));
  PutInt16(data, p, kPlayerColonists, Count(rng, 250));
  std::int64_t alignment = Range(rng, -2000, 2000);
  std::int64_t scale = Percent(rng) < 97 ? 1 : 16;
  PutInt16(data, p, kPlayerAlignment, alignment * scale);
  PutInt16(data, p, kPlayerExperience, Count(rng, 30000));
  PutReal(data, p, kPlayerCredits, Credits(rng));
  // The deployment view of this record reads these two words as well.
  PutInt16(data, p, kDeploymentFighters, Range(rng, 0, 100));
  PutInt16(data, p, kDeploymentMineOwner,
           Percent(rng) < 90 ? 0 : OwnerCode(rng));
}

// Every word of the ship's counts (and the one at 89, which nothing
// reads), in the order of the record.
void PutShip(RecordFile ship, int p, Slot slot, Rng* rng) {
  for (std::size_t offset = kShipFirstWord; offset <= kShipLastWord;
       offset += 2) {
    PutInt16(ship, p, offset, slot == Slot::kEmpty ? 0 : Count(rng, 20));
  }
}

// One player of the valued ones is enormously rich, so that the lists show a
// total of 10^36 or more in the exponent form.
void PutWhale(RecordFile data, const std::vector<Slot>& slots, Rng* rng) {
  std::vector<int> valued;
  for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
    if (slots[p] == Slot::kValued) valued.push_back(p);
  }
  if (valued.empty()) return;
  int whale = valued[static_cast<std::size_t>(
      Range(rng, 0, static_cast<std::int64_t>(valued.size()) - 1))];
  PutReal(data, whale, kPlayerCredits, Scaled(Range(rng, 2, 9), 36));
}

// ---------------------------------------------------------------------------
// Deployments (records 1 and 151 ... 1000) and colonies (1551 ... 1700).

struct Deployment {
  int mine_owner = 0;
  std::int64_t mines = 0;
  int fighter_owner = 0;
  std::int64_t fighters = 0;
  SixByteReal credits{};
};

void PutDeployment(RecordFile data, int j, const Deployment& d) {
  PutInt16(data, j, kDeploymentFighters, d.fighters);
  PutInt16(data, j, kDeploymentMineOwner, d.mine_owner);
  PutInt16(data, j, kDeploymentMines, d.mines);
  PutInt16(data, j, kDeploymentFighterOwner, d.fighter_owner);
  PutReal(data, j, kDeploymentCredits, d.credits);
}

Deployment RandomDeployment(Rng* rng) {
  Deployment d;
  if (Percent(rng) < 55) return d;  // an empty sector
  d.mine_owner = OwnerCode(rng);
  d.mines = Count(rng, 500);
  int roll = Percent(rng);
  d.fighter_owner = roll < 35 ? d.mine_owner : roll < 50 ? 0 : OwnerCode(rng);
  d.fighters = Count(rng, 5000);
  if (Percent(rng) < 30) d.credits = Credits(rng);
  return d;
}

struct Colony {
  int owner = 0;
  std::int64_t presence = 0;
  std::int64_t level = 1;
};

void PutColony(RecordFile data, int record, const Colony& c, Rng* rng) {
  bool full = Percent(rng) < 5;  // three groups of twenty thousand
  for (std::size_t group = 0; group < kColonyColonistGroups; ++group) {
    PutInt16(data, record, kColonyColonists + 2 * group,
             full ? 20000 : Count(rng, 20000));
  }
  PutInt16(data, record, kColonyOre, Count(rng, 10000));
  PutInt16(data, record, kColonyOrganics, Count(rng, 10000));
  PutInt16(data, record, kColonyEquipment, Count(rng, 10000));
  PutInt16(data, record, kColonyFighters, Count(rng, 20000));
  PutInt16(data, record, kColonyLevel, c.level);
  PutInt16(data, record, kColonyPresence, c.presence);
  PutInt16(data, record, kColonyOwner, c.owner);
  // Shields, ten units each.
  PutInt16(data, record, kColonyShields, Count(rng, 3000));
  PutReal(data, record, kColonyCredits, Credits(rng));
}

Colony RandomColony(Rng* rng) {
  Colony c;
  c.owner = OwnerCode(rng);
  int roll = Percent(rng);
  c.presence = roll < 25   ? 0
               : roll < 32 ? -Range(rng, 1, 3)
               : roll < 34 ? 32767
                           : Range(rng, 1, 20);
  roll = Percent(rng);
  c.level = roll < 12   ? 0
            : roll < 37 ? 1
            : roll < 98 ? Range(rng, 2, 7)
                        : Count(rng, 7);
  return c;
}

// Someone the analyzer values, when there is anyone: a valued player or a
// named corporation.
int ValuedOwner(Rng* rng, const std::vector<Slot>& slots,
                const std::vector<bool>& named, bool corporation) {
  std::vector<int> codes;
  if (corporation) {
    for (int c = 1; c <= kCorporations; ++c) {
      if (named[c]) codes.push_back(CorpCode(c));
    }
  } else {
    for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
      if (slots[p] == Slot::kValued) codes.push_back(p);
    }
  }
  if (codes.empty()) return OwnerCode(rng);
  return codes[static_cast<std::size_t>(
      Range(rng, 0, static_cast<std::int64_t>(codes.size()) - 1))];
}

// The first deployments and colonies are set aside for the cases every game
// should have; the rest are random.
void PutHoldings(RecordFile data, const std::vector<Slot>& slots,
                 const std::vector<bool>& named, Rng* rng) {
  int player = ValuedOwner(rng, slots, named, false);
  int corp = ValuedOwner(rng, slots, named, true);
  std::vector<int> deployments = {kFirstDeployment};
  for (int j = kLastPlayer + 1; j <= kLastDeployment; ++j)
    deployments.push_back(j);
  std::array<Deployment, 4> fixed = {
      Deployment{player, 40, player, 300,
                 Scaled(5000, 0)},  // both kinds, one owner
      Deployment{corp, 25, corp, 1200, Scaled(12000, 0)},  // a corporation's
      Deployment{CorpCode(1) + 1, 7, player, 80,
                 Scaled(90, 0)},  // fighters only count
      Deployment{player, 15, CorpCode(50) - 1, 60,
                 Scaled(70, 0)}};  // mines only count
  for (std::size_t i = 0; i < deployments.size(); ++i) {
    PutDeployment(data, deployments[i],
                  i < fixed.size() ? fixed[i] : RandomDeployment(rng));
  }
  std::array<Colony, 6> fixed_colonies = {
      Colony{player, 3, 0}, Colony{player, 1, 1},
      Colony{corp, 2, 2},   Colony{corp, 0, 4},  // no presence: counts nothing
      Colony{player, 5, 6}, Colony{CorpCode(1), 1, 3}};
  for (int record = kFirstColonyRecord; record <= kLastColonyRecord; ++record) {
    auto i = static_cast<std::size_t>(record - kFirstColonyRecord);
    PutColony(data, record,
              i < fixed_colonies.size() ? fixed_colonies[i] : RandomColony(rng),
              rng);
  }
}

std::vector<bool> NamedCorporations(Rng* rng, int named) {
  std::vector<int> order;
  for (int c = 1; c <= kCorporations; ++c) order.push_back(c);
  Shuffle(rng, &order);
  std::vector<bool> is_named(kCorporations + 1, false);
  for (int i = 0; i < named; ++i) is_named[order[i]] = true;
  return is_named;
}

int Clamp(int value, int lo, int hi) {
  return value < lo ? lo : value > hi ? hi : value;
}

// ---------------------------------------------------------------------------
// The realistic profile: a game some weeks old. Players joined in turn and a
// few have left; fortunes are modest, a few have done well; holdings stay in
// the ranges a few weeks of play give; names are plain.

struct RealisticGame {
  std::vector<Slot> slots;
  std::vector<bool> named;
};

// 1 ... max, or zero one time in five.
std::int64_t Some(Rng* rng, std::int64_t max) {
  return Percent(rng) < 20 ? 0 : Range(rng, 1, max);
}

SixByteReal RealisticCredits(Rng* rng) {
  int roll = Percent(rng);
  if (roll < 5) return SixByteReal{};
  if (roll < 75) return Scaled(Range(rng, 1'000, 250'000), 0);
  if (roll < 97) return Scaled(Range(rng, 250'000, 3'000'000), 0);
  return Scaled(Range(rng, 3'000'000, 25'000'000), 0);
}

// Most players bank something; an overdraft is rare.
SixByteReal RealisticBalance(Rng* rng) {
  int roll = Percent(rng);
  if (roll < 35) return SixByteReal{};
  if (roll < 97) return Scaled(Range(rng, 100, 2'000'000), 0);
  return Scaled(-Range(rng, 100, 20'000), 0);
}

std::string PlainPlayerName(Rng* rng) {
  return Percent(rng) < 50 ? TitledWord(rng) : Word(rng);
}

std::string PlainCorpName(Rng* rng) {
  std::string trade(Pick(rng, kTrades));
  return Percent(rng) < 30 ? "The " + Word(rng) + " " + trade
                           : Word(rng) + " " + trade;
}

// The first slots are taken, in joining order; a few of the players in them
// have left (no presence, or another status); the rest are empty.
std::vector<Slot> RealisticSlots(Rng* rng, int valued) {
  int taken =
      Clamp(valued + static_cast<int>(Range(rng, 2, 6)), 0, kPlayerSlots);
  std::vector<int> order;
  for (int p = kFirstPlayer; p < kFirstPlayer + taken; ++p) order.push_back(p);
  Shuffle(rng, &order);
  std::vector<Slot> slots(kLastPlayer + 1, Slot::kEmpty);
  for (int i = 0; i < taken; ++i) {
    slots[order[i]] = i < valued              ? Slot::kValued
                      : (i - valued) % 2 == 0 ? Slot::kNoPresence
                                              : Slot::kOtherStatus;
  }
  return slots;
}

void PutRealisticPlayer(RecordFile data, RecordFile ship, RecordFile bank,
                        int p, Slot slot, Rng* rng) {
  bool empty = slot == Slot::kEmpty;
  std::int64_t status = empty ? 0 : slot == Slot::kOtherStatus ? 2 : 1;
  std::int64_t presence = slot == Slot::kValued || slot == Slot::kOtherStatus
                              ? Range(rng, 1, 6)
                              : 0;
  std::int64_t holds = empty ? 0 : Range(rng, 20, 150);
  PutName(data, p, kPlayerName, empty ? "" : PlainPlayerName(rng));
  PutInt16(data, p, kPlayerShields, empty ? 0 : Some(rng, 600));
  PutInt16(data, p, kPlayerPresence, presence);
  PutInt16(data, p, kPlayerFighters, empty ? 0 : Some(rng, 6000));
  PutInt16(data, p, kPlayerCargoHolds, holds);
  // Cargo and colonists.
  for (std::size_t offset :
       {kPlayerOre, kPlayerOrganics, kPlayerEquipment, kPlayerColonists}) {
    PutInt16(data, p, offset, empty ? 0 : Some(rng, holds));
  }
  // Nothing deployed in this record's sector.
  PutInt16(data, p, kDeploymentFighters, 0);
  PutInt16(data, p, kDeploymentMineOwner, 0);
  PutInt16(data, p, kPlayerStatus, status);
  PutInt16(data, p, kPlayerAlignment, empty ? 0 : Range(rng, -300, 600));
  PutInt16(data, p, kPlayerExperience, empty ? 0 : Range(rng, 50, 4000));
  PutReal(data, p, kPlayerCredits,
          empty ? SixByteReal{} : RealisticCredits(rng));
  for (std::size_t offset = kShipFirstWord; offset <= kShipLastWord;
       offset += 2) {
    PutInt16(ship, p, offset,
             empty || Percent(rng) < 50 ? 0 : Range(rng, 1, 5));
  }
  PutReal(bank, p, kBankBalance, empty ? SixByteReal{} : RealisticBalance(rng));
}

// Owners are the players and corporations of the game, now and then nobody.
int RealisticOwner(Rng* rng, const RealisticGame& game) {
  int roll = Percent(rng);
  if (roll < 5) return 0;
  return ValuedOwner(rng, game.slots, game.named, roll >= 75);
}

Deployment RealisticDeployment(Rng* rng, const RealisticGame& game) {
  Deployment d;
  if (Percent(rng) < 70) return d;  // an empty sector
  d.mine_owner = RealisticOwner(rng, game);
  d.mines = Some(rng, 120);
  d.fighter_owner =
      Percent(rng) < 80 ? d.mine_owner : RealisticOwner(rng, game);
  d.fighters = Some(rng, 2500);
  if (Percent(rng) < 10) d.credits = Scaled(Range(rng, 100, 20'000), 0);
  return d;
}

void PutRealisticColony(RecordFile data, int record, const RealisticGame& game,
                        Rng* rng) {
  bool owned = Percent(rng) < 55;
  int owner =
      owned ? ValuedOwner(rng, game.slots, game.named, Percent(rng) < 25) : 0;
  int roll = Percent(rng);
  std::int64_t level = !owned      ? 0
                       : roll < 45 ? 1
                       : roll < 75 ? 2
                       : roll < 90 ? 3
                       : roll < 97 ? 4
                                   : Range(rng, 5, 6);
  auto amount = [&](std::int64_t max) { return owned ? Some(rng, max) : 0; };
  for (std::size_t group = 0; group < kColonyColonistGroups; ++group) {
    PutInt16(data, record, kColonyColonists + 2 * group, amount(6000));
  }
  for (std::size_t offset : {kColonyOre, kColonyOrganics, kColonyEquipment}) {
    PutInt16(data, record, offset, amount(4000));
  }
  PutInt16(data, record, kColonyFighters, amount(3000));
  PutInt16(data, record, kColonyLevel, level);
  PutInt16(data, record, kColonyPresence, owned ? Range(rng, 1, 12) : 0);
  PutInt16(data, record, kColonyOwner, owner);
  PutInt16(data, record, kColonyShields, amount(200));  // ten units each
  PutReal(data, record, kColonyCredits,
          owned && Percent(rng) < 60 ? Scaled(Range(rng, 0, 200'000), 0)
                                     : SixByteReal{});
}

SampleGame MakeRealisticGame(const GameOptions& options, SampleGame game,
                             Rng* rng) {
  int valued = options.valued_players >= 0
                   ? Clamp(options.valued_players, 0, kPlayerSlots)
                   : static_cast<int>(Range(rng, 24, 48));
  int named = options.named_corporations >= 0
                  ? Clamp(options.named_corporations, 0, kCorporations)
                  : static_cast<int>(Range(rng, 3, 7));
  RecordFile data{&game.data, kDataRecordSize};
  RecordFile ship{&game.ship, kShipRecordSize};
  RecordFile corp{&game.corp, kCorpRecordSize};
  RecordFile bank{&game.bank, kBankRecordSize};

  RealisticGame state{RealisticSlots(rng, valued),
                      std::vector<bool>(kCorporations + 1, false)};
  for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
    PutRealisticPlayer(data, ship, bank, p, state.slots[p], rng);
  }
  // Corporations were founded in turn: the first numbers have names.
  for (int c = 1; c <= kCorporations; ++c) {
    state.named[c] = c <= named;
    if (state.named[c]) {
      PutName(corp, c, kCorpName, PlainCorpName(rng));
    } else {
      game.corp[At(corp, c, kCorpName)] = 0;
    }
  }
  PutDeployment(data, kFirstDeployment, RealisticDeployment(rng, state));
  for (int j = kLastPlayer + 1; j <= kLastDeployment; ++j) {
    PutDeployment(data, j, RealisticDeployment(rng, state));
  }
  for (int record = kFirstColonyRecord; record <= kLastColonyRecord; ++record) {
    PutRealisticColony(data, record, state, rng);
  }
  game.settings = EncodeSettings(DefaultSettings());
  return game;
}

}  // namespace

SampleGame MakeSampleGame(const GameOptions& options) {
  Rng rng{options.seed};
  SampleGame game;
  game.data.resize(kDataRecords * kDataRecordSize);
  game.ship.resize(kShipRecords * kShipRecordSize);
  game.corp.resize(kCorpRecords * kCorpRecordSize);
  game.bank.resize(kBankRecords * kBankRecordSize);
  for (auto* bytes : {&game.data, &game.ship, &game.corp, &game.bank})
    FillStale(&rng, bytes);
  if (options.profile == Profile::kRealistic) {
    return MakeRealisticGame(options, std::move(game), &rng);
  }

  int valued = options.valued_players >= 0
                   ? Clamp(options.valued_players, 0, kPlayerSlots)
                   : static_cast<int>(Range(&rng, 110, 135));
  int named = options.named_corporations >= 0
                  ? Clamp(options.named_corporations, 0, kCorporations)
                  : static_cast<int>(Range(&rng, 25, 42));

  RecordFile data{&game.data, kDataRecordSize};
  RecordFile ship{&game.ship, kShipRecordSize};
  RecordFile corp{&game.corp, kCorpRecordSize};
  RecordFile bank{&game.bank, kBankRecordSize};

  std::vector<Slot> slots = PlayerSlots(&rng, valued);
  for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
    PutPlayer(data, p, slots[p], &rng);
    PutShip(ship, p, slots[p], &rng);
    PutReal(bank, p, kBankBalance,
            slots[p] == Slot::kEmpty ? SixByteReal{} : Credits(&rng));
  }
  PutWhale(data, slots, &rng);

  std::vector<bool> is_named = NamedCorporations(&rng, named);
  for (int c = 1; c <= kCorporations; ++c) {
    // An empty slot keeps the stale bytes of a corporation that was dissolved.
    if (is_named[c]) {
      PutName(corp, c, kCorpName, CorpName(&rng));
    } else {
      game.corp[At(corp, c, kCorpName)] = 0;
    }
  }

  PutHoldings(data, slots, is_named, &rng);
  game.settings = EncodeSettings(DefaultSettings());
  return game;
}

bool WriteSampleGame(const SampleGame& game, const std::string& directory,
                     std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec) {
    *error = "cannot create " + directory + ": " + ec.message();
    return false;
  }
  struct Output {
    std::string_view name;
    const std::uint8_t* bytes;
    std::size_t size;
  };
  const Output outputs[] = {
      {kDataFileName, game.data.data(), game.data.size()},
      {kShipFileName, game.ship.data(), game.ship.size()},
      {kCorpFileName, game.corp.data(), game.corp.size()},
      {kBankFileName, game.bank.data(), game.bank.size()},
      {kSettingsFileName, game.settings.data(), game.settings.size()},
  };
  for (const Output& output : outputs) {
    std::filesystem::path path = std::filesystem::path(directory) / output.name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(output.bytes),
               static_cast<std::streamsize>(output.size));
    file.close();
    if (!file) {
      *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace wealth::sample
