#include "analyzer/valuation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "reference.h"
#include "shared/extended.h"

namespace wealth {
namespace {

// A game held in memory as the bytes of its files, every record zero and
// present, and loaded into the record tables on demand.
struct Game {
  std::unique_ptr<GameFiles> files = std::make_unique<GameFiles>();
  ValueSettings settings = DefaultSettings();
  std::vector<std::uint8_t> data =
      std::vector<std::uint8_t>((kLastDataRecord + 1) * kDataRecordSize);
  std::vector<std::uint8_t> ship =
      std::vector<std::uint8_t>((kLastShipRecord + 1) * kShipRecordSize);
  std::vector<std::uint8_t> bank =
      std::vector<std::uint8_t>((kLastBankRecord + 1) * kBankRecordSize);

  std::uint8_t* Data(int record) {
    return data.data() + record * kDataRecordSize;
  }
  void Set(int record, int offset, std::int16_t value) {
    Data(record)[offset] = static_cast<std::uint8_t>(value & 0xFF);
    Data(record)[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  }
  void SetCredits(int record, SixByteReal value) {
    std::memcpy(Data(record) + 120, value.bytes.data(), 6);
  }
  const GameFiles& Loaded() {
    TakeDataRecords(files.get(), 0, data.data(), data.size());
    TakeShipRecords(files.get(), 0, ship.data(), ship.size());
    TakeBankRecords(files.get(), 0, bank.data(), bank.size());
    return *files;
  }
};

SixByteReal Exactly(long long value) {
  SixByteReal r;
  EXPECT_TRUE(TryEncode(ExtendedFromInt(value), &r));
  return r;
}

SixByteReal CorpTotal(Game& game, int corp) {
  auto holdings = std::make_unique<Holdings>();
  IndexHoldings(game.Loaded(), holdings.get());
  return ValueCorp(DecodeWeights(game.settings), *holdings, corp);
}

SixByteReal PlayerTotal(Game& game, int player) {
  auto holdings = std::make_unique<Holdings>();
  const GameFiles& f = game.Loaded();
  IndexHoldings(f, holdings.get());
  return ValuePlayer(DecodeWeights(game.settings), *holdings, player,
                     ReadPlayer(f, player), ReadShip(f, player),
                     ReadBank(f, player));
}

// Deployment and colony offsets.
constexpr int kDeployFighters = 104, kMineOwner = 106, kMines = 108,
              kFighterOwner = 110;
constexpr int kColonists = 86, kColonyOre = 92, kColonyFighters = 108,
              kLevel = 110, kColonyPresence = 112, kColonyOwner = 116,
              kColonyShields = 118;

// Hand-computed holdings with the default weights (fighter 175, mine 1000,
// colonist 100, ore 10, citadel level 100000, shield 175, credit 1).
TEST(Valuation, OwnerScansCountWhatTheOwnerHolds) {
  struct Case {
    const char* what;
    void (*build)(Game*);
    int player;  // 0: corporation 1
    double total;
  } cases[] = {
      {"mines and fighters both owned",
       [](Game* g) {
         g->Set(400, kMineOwner, 7);
         g->Set(400, kMines, 2);
         g->Set(400, kFighterOwner, 7);
         g->Set(400, kDeployFighters, 3);
         g->SetCredits(400, Exactly(50));
       },
       7, 2 * 1000 + 3 * 175 + 50},
      {"fighters owned, mines not: the mine count is ignored",
       [](Game* g) {
         g->Set(400, kMineOwner, 8);
         g->Set(400, kMines, 2);
         g->Set(400, kFighterOwner, 7);
         g->Set(400, kDeployFighters, -3);
         g->SetCredits(400, Exactly(50));
       },
       7, -3 * 175 + 50},
      {"a corporation's colony counts for it",
       [](Game* g) {
         g->Set(1551, kColonyOwner, -11);
         g->Set(1551, kColonyPresence, 1);
         g->Set(1551, kLevel, 3);
         g->Set(1551, kColonyShields, 2);
         g->SetCredits(1551, Exactly(7));
       },
       0, 2 * 100000 + 20 * 175 + 7},
      {"and not for the player whose number is in its fields",
       [](Game* g) {
         g->Set(1551, kColonyOwner, -11);
         g->Set(1551, kColonyPresence, 1);
         g->Set(1551, kLevel, 3);
         g->Set(1551, kColonyOre, 11);
       },
       11, 0},
      {"an absent colony adds nothing",
       [](Game* g) {
         g->Set(1600, kColonyOwner, 9);
         g->Set(1600, kColonyPresence, 0);
         g->Set(1600, kColonists, 500);
         g->SetCredits(1600, Exactly(1000));
       },
       9, 0},
      {"level 0 subtracts a citadel level",
       [](Game* g) {
         g->Set(1700, kColonyOwner, 9);
         g->Set(1700, kColonyPresence, 4);
       },
       9, -100000},
      {"three colonist groups summed beyond 16 bits",
       [](Game* g) {
         g->Set(1552, kColonyOwner, 9);
         g->Set(1552, kColonyPresence, 1);
         g->Set(1552, kLevel, 1);
         for (int i = 0; i < 3; ++i) g->Set(1552, kColonists + 2 * i, 20000);
         g->Set(1552, kColonyFighters, 1);
       },
       9, 60000.0 * 100 + 175},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    c.build(&game);
    SixByteReal total =
        c.player == 0 ? CorpTotal(game, 1) : PlayerTotal(game, c.player);
    EXPECT_EQ(ToDouble(total), c.total);
  }
}

// ---------------------------------------------------------------------------
// The independent oracle: the reference's literal valuation, scanning every
// deployment and colony record for every subject, in exact arithmetic.

SixByteReal Reference(const std::optional<reference::SixBytes>& total) {
  EXPECT_TRUE(total) << "no total of these games leaves the range";
  SixByteReal r;
  if (total) r.bytes = *total;
  return r;
}

reference::GameBytes BytesOf(const Game& game, const SettingsBytes& settings) {
  return {game.data.data(), game.ship.data(), game.bank.data(),
          settings.data()};
}

SixByteReal RandomReal(std::mt19937_64& rng, int min_exponent,
                       int max_exponent) {
  SixByteReal r;
  std::uniform_int_distribution<int> exponent(min_exponent, max_exponent);
  r.bytes[0] = static_cast<std::uint8_t>(129 + exponent(rng));
  for (int i = 1; i < 6; ++i) r.bytes[i] = static_cast<std::uint8_t>(rng());
  return r;
}

// Random games with many owners sharing records, random weights and
// credits of all 40 bits: every subject's total, bit for bit.
TEST(Valuation, MatchesTheLiteralScanOnRandomGames) {
  std::mt19937_64 rng(20261223);
  std::uniform_int_distribution<int> any16(-32768, 32767);
  std::uniform_int_distribution<int> player(2, 150);
  std::uniform_int_distribution<int> corp(1, 4);
  std::uniform_int_distribution<int> pick(0, 9);
  auto owner = [&]() -> std::int16_t {
    int kind = pick(rng);
    if (kind < 4) return static_cast<std::int16_t>(player(rng) % 6 + 2);
    if (kind < 7) return static_cast<std::int16_t>(-10 - corp(rng));
    return static_cast<std::int16_t>(any16(rng));
  };
  for (int round = 0; round < 4; ++round) {
    Game game;
    for (int item = 2; item <= 27; ++item) {
      SetWeight(&game.settings, item, RandomReal(rng, -3, 16));
    }
    for (int n = 1; n <= kLastDataRecord; ++n) {
      for (int at = 86; at < 120; at += 2) {
        game.Set(n, at, static_cast<std::int16_t>(any16(rng)));
      }
      game.Set(n, kMineOwner, owner());
      game.Set(n, kFighterOwner, owner());
      game.Set(n, kColonyOwner, owner());
      game.SetCredits(n, RandomReal(rng, -10, 30));
    }
    for (auto& b : game.ship) b = static_cast<std::uint8_t>(rng());
    for (int p = 0; p <= kLastPlayer; ++p) {
      SixByteReal bank = RandomReal(rng, 0, 30);
      std::memcpy(game.bank.data() + std::ptrdiff_t{p} * 6, bank.bytes.data(),
                  6);
    }
    auto holdings = std::make_unique<Holdings>();
    const GameFiles& f = game.Loaded();
    IndexHoldings(f, holdings.get());
    Weights weights = DecodeWeights(game.settings);
    SettingsBytes settings = EncodeSettings(game.settings);
    reference::GameBytes bytes = BytesOf(game, settings);
    for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
      SixByteReal total = ValuePlayer(weights, *holdings, p, ReadPlayer(f, p),
                                      ReadShip(f, p), ReadBank(f, p));
      EXPECT_EQ(total, Reference(reference::PlayerTotal(bytes, p)))
          << "player " << p;
    }
    for (int c = kFirstCorp; c <= kLastCorp; ++c) {
      EXPECT_EQ(ValueCorp(weights, *holdings, c),
                Reference(reference::CorpTotal(bytes, c)))
          << "corporation " << c;
    }
  }
}

}  // namespace
}  // namespace wealth

namespace wealth {
namespace {

// The running total's exact integer sums against the extended arithmetic,
// term by term: ties at both roundings, cancellation, totals far above and
// far below the term, counts beyond 2^24, tiny values near 2^-128.
TEST(Valuation, TermsMatchTheExtendedArithmetic) {
  std::mt19937_64 rng(5);
  auto real = [&](int min_e, int max_e) {
    SixByteReal r;
    r.bytes[0] = static_cast<std::uint8_t>(
        std::uniform_int_distribution<int>(min_e, max_e)(rng));
    for (int i = 1; i < 6; ++i) r.bytes[i] = static_cast<std::uint8_t>(rng());
    // Short significands make exact ties likely.
    if (rng() % 2) r.bytes[1] = r.bytes[2] = r.bytes[3] = 0;
    return r;
  };
  std::uniform_int_distribution<int> any_count(-(1 << 25), 1 << 25);
  std::uniform_int_distribution<int> small_count(-40, 40);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    int low_e = i % 3 == 0 ? 1 : 100, high_e = i % 3 == 0 ? 60 : 200;
    SixByteReal start = rng() % 8 == 0 ? SixByteReal{} : real(low_e, high_e);
    SixByteReal weight = real(low_e, high_e);
    Extended sum;
    SixByteReal expected;
    RunningTotal total = FromSixByte(start);
    WeightTerm w = MakeWeightTerm(weight);
    if (i % 2 == 0) {
      std::int32_t count = i % 4 == 0 ? small_count(rng) : any_count(rng);
      sum =
          Add(Decode(start), Multiply(Decode(weight), ExtendedFromInt(count)));
      if (!TryEncode(sum, &expected)) continue;  // 205: covered end to end
      AddCountTerm(&total, w, count, Step::kPlayerTotal);
    } else {
      SixByteReal amount = real(low_e, high_e);
      sum = Add(Decode(start), Multiply(Decode(weight), Decode(amount)));
      if (!TryEncode(sum, &expected)) continue;
      AddAmountTerm(&total, w, amount, Step::kPlayerTotal);
    }
    ASSERT_EQ(ToSixByte(total), expected) << "case " << i;
    ++checked;
  }
  EXPECT_GT(checked, 150000);
}

SixByteReal Six(std::initializer_list<int> bytes) {
  SixByteReal r;
  int i = 0;
  for (int b : bytes) r.bytes[i++] = static_cast<std::uint8_t>(b);
  return r;
}

// A value of exponent byte e and 40-bit significand (top bit set).
SixByteReal WithSignificand(int e, std::uint64_t significand) {
  return SixByteReal{reference::SixBytesOf(e, significand)};
}

TEST(Valuation, TermsAtTheEdgesMatchTheExtendedArithmetic) {
  const SixByteReal one = Six({0x81, 0, 0, 0, 0, 0});
  // 13367 x 164511353 = 2^41 - 1: a product of 41 ones, exact in extended
  // precision, that the six-byte rounding carries to the next power of two.
  const SixByteReal ones_a = WithSignificand(64, std::uint64_t{13367} << 26);
  const SixByteReal ones_b =
      WithSignificand(65, std::uint64_t{164511353} << 12);
  const SixByteReal ones_b_higher =
      WithSignificand(66, std::uint64_t{164511353} << 12);
  struct Case {
    const char* what;
    SixByteReal start, weight, amount;
    std::int32_t count;  // used when amount is zero
  } cases[] = {
      {"2^40 + 1: a tie, away from zero",
       Six({0xA9, 0, 0, 0, 0, 0}),
       one,
       {},
       1},
      {"2^41 + 1: lost", Six({0xAA, 0, 0, 0, 0, 0}), one, {}, 1},
      {"cancels to zero", Six({0x83, 0, 0, 0, 0, 0x20}), one, {}, -5},
      {"a leading bit below 2^-128 is zero even when it would round up",
       {},
       ones_a,
       ones_b,
       0},
      {"one place higher it rounds up to the next exponent",
       {},
       ones_a,
       ones_b_higher,
       0},
      {"a total far above the term", Six({0xF0, 1, 2, 3, 4, 5}), one, {}, 3},
      {"a term far above the total",
       Six({0x81, 1, 2, 3, 4, 5}),
       Six({0xF0, 0, 0, 0, 0, 0}),
       {},
       7},
      {"a count beyond 2^24",
       Six({0x90, 9, 9, 9, 9, 9}),
       Six({0x85, 1, 0, 0, 0x80, 0x11}),
       {},
       (1 << 24) + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunningTotal total = FromSixByte(c.start);
    WeightTerm w = MakeWeightTerm(c.weight);
    Extended product;
    if (IsZero(c.amount)) {
      product = Multiply(Decode(c.weight), ExtendedFromInt(c.count));
      AddCountTerm(&total, w, c.count, Step::kPlayerTotal);
    } else {
      product = Multiply(Decode(c.weight), Decode(c.amount));
      AddAmountTerm(&total, w, c.amount, Step::kPlayerTotal);
    }
    SixByteReal expected;
    ASSERT_TRUE(TryEncode(Add(Decode(c.start), product), &expected));
    EXPECT_EQ(ToSixByte(total), expected);
  }
}

TEST(Valuation, TotalsTakenApartRoundTrip) {
  std::mt19937_64 rng(9);
  for (int i = 0; i < 1000; ++i) {
    SixByteReal r;
    for (auto& b : r.bytes) b = static_cast<std::uint8_t>(rng());
    if (r.bytes[0] == 0) continue;
    EXPECT_EQ(ToSixByte(FromSixByte(r)), r);
  }
}

}  // namespace
}  // namespace wealth
