#include "analyzer/valuation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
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
    TakeRecords(files.get(), GameFile::kData, 0, data.data(), data.size());
    TakeRecords(files.get(), GameFile::kShip, 0, ship.data(), ship.size());
    TakeRecords(files.get(), GameFile::kBank, 0, bank.data(), bank.size());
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
                     PlayerAt(f, player), ShipAt(f, player), BankAt(f, player));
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

// A six-byte value that holds `d` exactly, or the one nearest to it.
SixByteReal Real(double d) {
  std::optional<reference::SixBytes> bytes = reference::ExactSixBytes(d);
  EXPECT_TRUE(bytes) << d;
  SixByteReal r;
  if (bytes) r.bytes = *bytes;
  return r;
}
SixByteReal Nearest(double d) {
  return SixByteReal{*reference::ToSixBytes(reference::NumberOf(d))};
}

// A short value: a few significant bits, whole or with a few binary places,
// as weights and credits usually are.
SixByteReal ShortReal(std::mt19937_64& rng) {
  auto n = static_cast<std::int64_t>(rng() % 2001) - 1000;
  int places = static_cast<int>(rng() % 5) - 2;
  return Nearest(std::ldexp(static_cast<double>(n), -places));
}

// Random games with many owners sharing records, random weights and
// credits, and every subject's total, bit for bit: in the odd rounds weights
// and credits of all 40 bits, which mostly take the general path, in the
// even ones short weights and credits, which mostly take the exact path.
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
  for (int round = 0; round < 6; ++round) {
    bool short_values = round % 2 == 0;
    auto credits = [&](int min_exponent, int max_exponent) {
      return short_values ? ShortReal(rng)
                          : RandomReal(rng, min_exponent, max_exponent);
    };
    Game game;
    for (int item = 2; item <= 27; ++item) {
      SetWeight(&game.settings, item, credits(-3, 16));
    }
    for (int n = 1; n <= kLastDataRecord; ++n) {
      for (int at = 86; at < 120; at += 2) {
        game.Set(n, at, static_cast<std::int16_t>(any16(rng)));
      }
      game.Set(n, kMineOwner, owner());
      game.Set(n, kFighterOwner, owner());
      game.Set(n, kColonyOwner, owner());
      game.SetCredits(n, credits(-10, 30));
    }
    for (auto& b : game.ship) b = static_cast<std::uint8_t>(rng());
    for (int p = 0; p <= kLastPlayer; ++p) {
      SixByteReal bank = credits(0, 30);
      std::memcpy(game.bank.data() + std::ptrdiff_t{p} * 6, bank.bytes.data(),
                  6);
    }
    auto holdings = std::make_unique<Holdings>();
    const GameFiles& f = game.Loaded();
    IndexHoldings(f, holdings.get());
    Weights weights = DecodeWeights(game.settings);
    SettingsBytes settings = EncodeSettings(game.settings);
    reference::GameBytes bytes = BytesOf(game, settings);
    int exact_totals = 0;
    for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
      bool exact = false;
      EXPECT_EQ(ValuePlayer(weights, *holdings, p, PlayerAt(f, p), ShipAt(f, p),
                            BankAt(f, p), &exact),
                Reference(reference::PlayerTotal(bytes, p)))
          << "player " << p << (exact ? ", exact path" : "");
      exact_totals += exact ? 1 : 0;
    }
    for (int c = kFirstCorp; c <= kLastCorp; ++c) {
      bool exact = false;
      EXPECT_EQ(ValueCorp(weights, *holdings, c, &exact),
                Reference(reference::CorpTotal(bytes, c)))
          << "corporation " << c << (exact ? ", exact path" : "");
      exact_totals += exact ? 1 : 0;
    }
    // Both paths are taken, each often.
    EXPECT_GT(short_values ? exact_totals : 199 - exact_totals, 50)
        << "round " << round;
  }
}

// The exact path at the edges of its checks, on a player with credits, a
// bank balance and alignment, and weights chosen per case (all others
// zero): whether it holds, and the total either way against the reference
// (the exact path's own total where it holds).
TEST(Valuation, TheExactPathHoldsUpToItsLimits) {
  const double two40 = std::ldexp(1.0, 40);
  struct Case {
    const char* what;
    double credit_weight, alignment_weight;  // items 2 and 9
    double credits, bank;
    int alignment;
    bool exact;
  } cases[] = {
      {"a sum of 2^40 - 1 units", 1, 0, two40 - 1, 0, 0, true},
      {"a sum of 2^40 units", 1, 0, two40, 0, 0, false},
      {"2^40 units reached by the second term", 1, 0, two40 - 1, 1, 0, false},
      {"a negative sum of 2^40 - 1 units", 1, 0, -(two40 - 1), 0, 0, true},
      {"units of a quarter: 2^38 - 1 credits", 1, 0.25, std::ldexp(1.0, 38) - 1,
       0, 0, true},
      {"units of a quarter: 2^38 credits", 1, 0.25, std::ldexp(1.0, 38), 0, 0,
       false},
      {"terms that cancel", 3, 0.25, 12345, -12345, -40, true},
      // A player's own counts are taken at once when their largest sum,
      // 32768 x the weight here, stays below 2^40 units, else one by one.
      {"own counts that could not reach 2^40 units", 1, std::ldexp(1.0, 25) - 1,
       5, 0, -40, true},
      {"own counts that could, each inside it", 1, std::ldexp(1.0, 25), 5, 0,
       -40, true},
      {"own counts that do reach it", 1, std::ldexp(1.0, 25), 5, 0, -32768,
       false},
      // Weights of 1 and 2^-20 make 2^20 units a credit: credits of 2^44 + 32
      // give a product of 2^64 + 2^25 units, which would wrap to a small one.
      {"a product of 2^63 units or more", 1, std::ldexp(1.0, -20),
       std::ldexp(1.0, 44) + 32, 0, 0, false},
      {"a fraction of a credit", 1, 0, 0.5, 0, 0, false},
      {"a tenth as a weight, once", 0.1, 0, 1, 0, 0, true},
      {"a tenth as a weight, twice", 0.1, 0, 1, 1, 0, false},
      {"a third as a weight", 1.0 / 3, 0, 1, 0, 0, true},
      {"a third as a weight, times 3", 1.0 / 3, 0, 3, 0, 0, false},
      {"2^50 + 2^11 with a weight of 1: beyond 2^44 units", 1,
       std::ldexp(1.0, 50) + std::ldexp(1.0, 11), 7, 0, 1, false},
      {"the smallest unit, 2^-128", std::ldexp(1.0, -128), 0, 3, 0, 0, true},
      {"a unit below 2^-128", std::ldexp(1.0, -128) + std::ldexp(1.0, -130), 0,
       3, 0, 0, false},
      {"the largest unit, 2^87", std::ldexp(1.0, 87), 0, two40 - 1, 0, 0, true},
      {"a unit of 2^88", std::ldexp(1.0, 88), 0, 1, 0, 0, false},
      {"no weight that is used", 0, 0, 5, 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
      SetWeight(&game.settings, item, SixByteReal{});
    }
    SetWeight(&game.settings, kCreditItem, Nearest(c.credit_weight));
    SetWeight(&game.settings, kAlignmentItem, Nearest(c.alignment_weight));
    // A weight that is never used plays no part, though its last bit lies
    // below every unit the exact path can take.
    SetWeight(&game.settings, kHoloScanItem,
              Real(std::ldexp(1.0, -100) + std::ldexp(1.0, -139)));
    constexpr int kPlayer = 7;
    game.SetCredits(kPlayer, Real(c.credits));
    game.Set(kPlayer, 116, static_cast<std::int16_t>(c.alignment));
    SixByteReal bank = Real(c.bank);
    std::memcpy(game.bank.data() + std::ptrdiff_t{kPlayer} * 6,
                bank.bytes.data(), 6);

    auto holdings = std::make_unique<Holdings>();
    const GameFiles& f = game.Loaded();
    IndexHoldings(f, holdings.get());
    Weights weights = DecodeWeights(game.settings);
    SettingsBytes settings = EncodeSettings(game.settings);
    SixByteReal expected =
        Reference(reference::PlayerTotal(BytesOf(game, settings), kPlayer));
    bool exact = !c.exact;
    EXPECT_EQ(ValuePlayer(weights, *holdings, kPlayer, PlayerAt(f, kPlayer),
                          ShipAt(f, kPlayer), BankAt(f, kPlayer), &exact),
              expected);
    EXPECT_EQ(exact, c.exact);
  }
}

}  // namespace
}  // namespace wealth
