// Record decoding and valuation against the tests' exact reference, and the
// running total's general path against it too: the reference's terms of each
// subject, every record scanned, are also summed with AddGeneralAmount and
// AddGeneralProduct alone. Where the valuation's exact path holds for every
// term of a subject, the total is the exact path's own.
//
// The input: a shape byte, the 26 weights (156 bytes), then chunks that each
// place records into an otherwise zero game. Bit 0 of the shape byte makes
// each weight's six bytes choose a value near the limits of the exact path
// (short weights such as 1, 175, a quarter, a tenth, a third, 2^50 + 2^11,
// units near 2^-128 and 2^87, the largest value), bit 1 does the same for
// the credits and balances of the placed records (sums near 2^38 and 2^40,
// products near 2^63, fractions, huge values); with the bit clear the bytes
// are the value itself. Bit 2 has the analyzer take the whole images, each
// in one call as it takes a file's reads; with it clear it takes only the
// records placed, one at a time, which gives the same tables. A chunk is a
// header byte (its low two bits pick the kind: a deployment, a colony, or a
// player with its ship and bank records; its top bit makes the owner fields
// name one of a few players and corporations, so that owners share records),
// two bytes choosing the record number, and the record's bytes. Every player
// and corporation that the placed records name (as owner, or as the player of
// the record), and player 2 and corporation 1 always, are then valued three
// ways and must get the same six bytes; a subject whose total leaves the
// six-byte range (code 205, which ends the program) must do so in the reference
// and on the general path, and is not given to the analyzer's valuation.
// (Valuing all 199 subjects every time would make the reference's scans
// most of the run time.)

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "analyzer/game_files.h"
#include "analyzer/running_total.h"
#include "analyzer/valuation.h"
#include "reference.h"
#include "shared/stored_values.h"
#include "shared/value_settings.h"

namespace wealth::fuzz {
namespace {

struct Images {
  std::uint8_t data[(kLastDataRecord + 1) * kDataRecordSize];
  std::uint8_t ship[(kLastShipRecord + 1) * kShipRecordSize];
  std::uint8_t bank[(kLastBankRecord + 1) * kBankRecordSize];
};

// A small set of owners: players 2 ... 5 and corporations 1 ... 3.
std::int16_t SharedOwner(std::uint8_t b) {
  return static_cast<std::int16_t>(b % 2 ? 2 + (b >> 1) % 4
                                         : -(11 + (b >> 1) % 3));
}

void Place(const std::uint8_t* chunk, std::size_t size, std::uint8_t* to,
           std::size_t record_size) {
  std::memcpy(to, chunk, size < record_size ? size : record_size);
}

constexpr std::uint8_t kShapedWeights = 1;
constexpr std::uint8_t kShapedCredits = 2;
constexpr std::uint8_t kWholeImages = 4;

// (-1)^negative x m x 2^e as six bytes, m below 2^40 (0 for zero).
SixByteReal Value(std::uint64_t m, int e, bool negative) {
  SixByteParts parts;
  if (!RoundToSixByte(m, e, negative, &parts)) {
    return Value((std::uint64_t{1} << 40) - 1, 86, negative);  // the largest
  }
  return Pack(parts);
}

struct Shape {
  std::uint64_t m;
  int e;
  bool scaled;  // moved by a few places, with the value's sign
};

// Six bytes of a weight or a credit field, shaped: the first byte chooses
// an entry, the second a shift of up to three places either way, the third
// the sign; past the table's end the bytes stay as they are.
template <std::size_t N>
void ShapeValue(const Shape (&table)[N], std::uint8_t* six) {
  std::size_t pick = six[0] % (N + 2);
  if (pick >= N) return;
  const Shape& s = table[pick];
  int shift = s.scaled ? six[1] % 7 - 3 : 0;
  SixByteReal v = Value(s.m, s.e + shift, (six[2] & 1) != 0);
  std::memcpy(six, v.bytes.data(), 6);
}

constexpr std::uint64_t kTenth = 0xCCCCCCCCCD;  // x 2^-43
constexpr std::uint64_t kThird = 0xAAAAAAAAAB;  // x 2^-41
constexpr std::uint64_t kOnes = (std::uint64_t{1} << 40) - 1;

constexpr Shape kWeightShapes[] = {
    {1, 0, true},
    {3, 0, true},
    {175, 0, true},
    {1000, 0, true},
    {1, -2, true},  // a quarter
    {kTenth, -43, true},
    {kThird, -41, true},
    {(std::uint64_t{1} << 39) + 1, 11, false},    // 2^50 + 2^11
    {1, -128, false},                             // the smallest unit
    {(std::uint64_t{1} << 39) + 1, -167, false},  // a unit of 2^-167
    {1, 87, false},                               // the largest unit
    {1, 88, false},
    {kOnes, 87, false},  // the largest value
    {0, 0, false},
};

constexpr Shape kCreditShapes[] = {
    {kOnes, 0, true},                          // 2^40 - 1
    {1, 40, true},                             // 2^40
    {(std::uint64_t{1} << 39) + 1, 1, true},   // 2^40 + 2
    {(std::uint64_t{1} << 38) - 1, 0, true},   // 2^38 - 1
    {(std::uint64_t{1} << 34) + 1, 10, true},  // 2^44 + 2^10
    {kOnes, 23, false},                        // the largest whole amount
    {1, 63, false},                            // 2^63: too large to be whole
    {1, -1, true},                             // a half
    {3, -1, true},                             // one and a half
    {kOnes, 60, false},                        // huge: the total overflows
    {12345, 0, true},
};

void SetOwners(std::uint8_t* record) {
  for (int at : {106, 110, 116}) {
    std::int16_t owner = SharedOwner(record[at]);
    record[at] = static_cast<std::uint8_t>(owner & 0xFF);
    record[at + 1] = static_cast<std::uint8_t>((owner >> 8) & 0xFF);
  }
}

// Subjects to value: players by number, corporations by number + 200.
using Subjects = std::bitset<256>;

void MarkOwners(const std::uint8_t* record, Subjects* subjects) {
  for (int at : {106, 110, 116}) {
    auto owner = static_cast<std::int16_t>(record[at] | record[at + 1] << 8);
    if (owner >= kFirstPlayer && owner <= kLastPlayer) subjects->set(owner);
    int corp = -owner - 10;
    if (corp >= kFirstCorp && corp <= kLastCorp) subjects->set(200 + corp);
  }
}

// Builds the game of an all-zero `g`, marking the data records it places.
void Build(const std::uint8_t* in, std::size_t size, bool shaped_credits,
           Images* g, Subjects* subjects, reference::DataRecords* placed) {
  std::size_t i = 0;
  while (i + 3 <= size) {
    std::uint8_t header = in[i];
    unsigned number = in[i + 1] | unsigned{in[i + 2]} << 8;
    i += 3;
    const std::uint8_t* body = in + i;
    std::size_t left = size - i;
    std::size_t n;  // the data record
    switch (header % 4) {
      case 0:
        n = 1 + number % kDeploymentCount;
        break;
      case 1:
        n = kColonyBase + 1 + number % kColonyCount;
        break;
      default: {
        int p = kFirstPlayer + static_cast<int>(number % 149);
        n = static_cast<std::size_t>(p);
        subjects->set(p);
        if (left > kDataRecordSize) {
          Place(body + kDataRecordSize, left - kDataRecordSize,
                g->ship + p * kShipRecordSize, kShipRecordSize);
        }
        if (left > kDataRecordSize + kShipRecordSize) {
          Place(body + kDataRecordSize + kShipRecordSize,
                left - kDataRecordSize - kShipRecordSize,
                g->bank + p * kBankRecordSize, kBankRecordSize);
        }
        break;
      }
    }
    std::uint8_t* record = g->data + n * kDataRecordSize;
    placed->set(n);
    Place(body, left, record, kDataRecordSize);
    if (shaped_credits) {
      ShapeValue(kCreditShapes, record + 120);
      if (header % 4 >= 2) {
        int p = kFirstPlayer + static_cast<int>(number % 149);
        ShapeValue(kCreditShapes, g->bank + p * kBankRecordSize);
      }
    }
    if (header & 0x80) SetOwners(record);
    MarkOwners(record, subjects);
    std::size_t taken =
        header % 4 >= 2 ? kDataRecordSize + kShipRecordSize + kBankRecordSize
                        : kDataRecordSize;
    i += taken < left ? taken : left;
  }
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// The game's records as the whole images give them, taken one record at a
// time: the records the input placed in order, then the last of each file,
// so that every record counts as held. Every record left out is zero, and a
// zero record decodes to the table's empty entry (a zero deployment is not
// kept), so the tables are the same; this way a run decodes what it placed
// rather than 2,000 records.
void TakePlaced(GameFiles* files, const Images& g,
                const reference::DataRecords& placed) {
  auto take = [files](GameFile file, std::size_t n, const std::uint8_t* image,
                      std::size_t record_size) {
    TakeRecords(files, file, static_cast<int>(n), image + n * record_size,
                record_size);
  };
  for (std::size_t n = 0; n < placed.size(); ++n) {
    if (!placed[n]) continue;
    take(GameFile::kData, n, g.data, kDataRecordSize);
    if (n >= kFirstPlayer && n <= kLastPlayer) {
      take(GameFile::kShip, n, g.ship, kShipRecordSize);
      take(GameFile::kBank, n, g.bank, kBankRecordSize);
    }
  }
  // A colony, a ship and a bank record: taking them again changes nothing.
  take(GameFile::kData, kLastDataRecord, g.data, kDataRecordSize);
  take(GameFile::kShip, kLastShipRecord, g.ship, kShipRecordSize);
  take(GameFile::kBank, kLastBankRecord, g.bank, kBankRecordSize);
}

// Adds weight x the term's amount to the total on the running total's
// general path, as the valuation adds a term once the exact path has ended:
// a six-byte amount with AddGeneralAmount, a count (below 2^19, so that the
// product of its magnitude and the weight's 40 bits is exact) with
// AddGeneralProduct. False when the total becomes too large.
bool AddGeneralTerm(SixByteParts* total, const SixByteParts& weight,
                    const reference::Term& term) {
  if (term.six != nullptr) {
    SixByteReal six;
    std::memcpy(six.bytes.data(), term.six, 6);
    return AddGeneralAmount(total, weight, Unpack(six));
  }
  const reference::Number& count = term.amount;
  Check(count.exponent == 0 && reference::BitLength(count.magnitude) <= 19);
  return AddGeneralProduct(
      total, weight.significand * reference::Low64(count.magnitude), weight.low,
      weight.negative != count.negative);
}

// The terms summed on the general path alone, every one of them, in the
// literal order; nothing when a term leaves the six-byte range.
std::optional<SixByteReal> GeneralTotal(
    const ValueSettings& settings, const std::vector<reference::Term>& terms) {
  SixByteParts total;
  for (const reference::Term& term : terms) {
    if (!AddGeneralTerm(&total, Unpack(WeightOf(settings, term.item)), term)) {
      return std::nullopt;
    }
  }
  return Pack(total);
}

// The reference's total of the terms, which the general path must give too, to
// the byte and in leaving the range.
std::optional<reference::SixBytes> Expected(
    const reference::GameBytes& game, const ValueSettings& settings,
    const std::vector<reference::Term>& terms) {
  std::optional<reference::SixBytes> expected = reference::TotalOf(game, terms);
  std::optional<SixByteReal> general = GeneralTotal(settings, terms);
  Check(general.has_value() == expected.has_value());
  if (expected) Check(general->bytes == *expected);
  return expected;
}

}  // namespace
}  // namespace wealth::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace wealth;
  using namespace wealth::fuzz;
  constexpr std::size_t kWeightBytes = std::size_t{6} * kWeightCount;
  if (size < 1 + kWeightBytes) return 0;
  std::uint8_t shape = *data++;
  --size;
  static auto images = std::make_unique<Images>();
  static auto files = std::make_unique<GameFiles>();
  static auto holdings = std::make_unique<Holdings>();
  // The images back to zeros: the data records the last input placed, the
  // short ship and bank images whole.
  static reference::DataRecords placed;
  const reference::DataRecords& last = placed;
  for (std::size_t n = 0; n < last.size(); ++n) {
    if (last[n]) {
      std::memset(images->data + n * kDataRecordSize, 0, kDataRecordSize);
    }
  }
  placed.reset();
  std::memset(images->ship, 0, sizeof images->ship);
  std::memset(images->bank, 0, sizeof images->bank);
  *files = GameFiles{};

  ValueSettings settings = DefaultSettings();
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    SixByteReal w;
    std::memcpy(w.bytes.data(),
                data + std::ptrdiff_t{6} * (item - kFirstWeightItem), 6);
    if (shape & kShapedWeights) ShapeValue(kWeightShapes, w.bytes.data());
    SetWeight(&settings, item, w);
  }
  Subjects subjects;
  subjects.set(kFirstPlayer);
  subjects.set(200 + kFirstCorp);
  Build(data + kWeightBytes, size - kWeightBytes, (shape & kShapedCredits) != 0,
        images.get(), &subjects, &placed);

  if (shape & kWholeImages) {
    TakeRecords(files.get(), GameFile::kData, 0, images->data,
                sizeof images->data);
    TakeRecords(files.get(), GameFile::kShip, 0, images->ship,
                sizeof images->ship);
    TakeRecords(files.get(), GameFile::kBank, 0, images->bank,
                sizeof images->bank);
  } else {
    TakePlaced(files.get(), *images, placed);
  }
  IndexHoldings(*files, holdings.get());
  Weights weights = DecodeWeights(settings);
  SettingsBytes settings_bytes = EncodeSettings(settings);
  reference::GameBytes exact{images->data, images->ship, images->bank,
                             settings_bytes.data()};

  for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
    if (!subjects.test(p)) continue;
    std::optional<reference::SixBytes> expected =
        Expected(exact, settings, reference::PlayerTerms(exact, p, &placed));
    if (!expected) continue;
    SixByteReal total = ValuePlayer(weights, *holdings, p, PlayerAt(*files, p),
                                    ShipAt(*files, p), BankAt(*files, p));
    Check(total.bytes == *expected);
  }
  for (int c = kFirstCorp; c <= kLastCorp; ++c) {
    if (!subjects.test(200 + c)) continue;
    std::optional<reference::SixBytes> expected =
        Expected(exact, settings, reference::CorpTerms(exact, c, &placed));
    if (!expected) continue;
    Check(ValueCorp(weights, *holdings, c).bytes == *expected);
  }
  return 0;
}
