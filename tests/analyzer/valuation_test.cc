#include "analyzer/valuation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "game_fixture.h"
#include "reference.h"

namespace wealth {
namespace {

using testing_support::GameFixture;

// A game's weights and records as the run holds them: taken from the
// fixture's file images as the loader takes the files' reads, and indexed.
struct Loaded {
  explicit Loaded(const GameFixture& game) {
    auto take = [this](GameFile file, const std::string& image) {
      TakeRecords(files.get(), file, 0,
                  reinterpret_cast<const std::uint8_t*>(image.data()),
                  image.size());
    };
    take(GameFile::kData, game.data);
    take(GameFile::kShip, game.ship);
    take(GameFile::kBank, game.bank);
    IndexHoldings(*files, holdings.get());
    SettingsBytes bytes;
    std::copy(game.settings.begin(), game.settings.end(), bytes.begin());
    weights = DecodeWeights(DecodeSettings(bytes));
  }
  SixByteReal Player(int p, bool* exact = nullptr) const {
    return ValuePlayer(weights, *holdings, p, PlayerAt(*files, p),
                       ShipAt(*files, p), BankAt(*files, p), exact);
  }
  SixByteReal Corp(int c, bool* exact = nullptr) const {
    return ValueCorp(weights, *holdings, c, exact);
  }

  std::unique_ptr<GameFiles> files = std::make_unique<GameFiles>();
  std::unique_ptr<Holdings> holdings = std::make_unique<Holdings>();
  Weights weights;
};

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
    void (*build)(GameFixture*);
    int player;  // 0: corporation 1
    double total;
  } cases[] = {
      {"mines and fighters both owned",
       [](GameFixture* g) {
         g->SetData(400, kMineOwner, 7);
         g->SetData(400, kMines, 2);
         g->SetData(400, kFighterOwner, 7);
         g->SetData(400, kDeployFighters, 3);
         g->SetDataReal(400, 120, 50);
       },
       7, 2 * 1000 + 3 * 175 + 50},
      {"fighters owned, mines not: the mine count is ignored",
       [](GameFixture* g) {
         g->SetData(400, kMineOwner, 8);
         g->SetData(400, kMines, 2);
         g->SetData(400, kFighterOwner, 7);
         g->SetData(400, kDeployFighters, -3);
         g->SetDataReal(400, 120, 50);
       },
       7, -3 * 175 + 50},
      {"a corporation's colony counts for it",
       [](GameFixture* g) {
         g->SetData(1551, kColonyOwner, -11);
         g->SetData(1551, kColonyPresence, 1);
         g->SetData(1551, kLevel, 3);
         g->SetData(1551, kColonyShields, 2);
         g->SetDataReal(1551, 120, 7);
       },
       0, 2 * 100000 + 20 * 175 + 7},
      {"and not for the player whose number is in its fields",
       [](GameFixture* g) {
         g->SetData(1551, kColonyOwner, -11);
         g->SetData(1551, kColonyPresence, 1);
         g->SetData(1551, kLevel, 3);
         g->SetData(1551, kColonyOre, 11);
       },
       11, 0},
      {"an absent colony adds nothing",
       [](GameFixture* g) {
         g->SetData(1600, kColonyOwner, 9);
         g->SetData(1600, kColonyPresence, 0);
         g->SetData(1600, kColonists, 500);
         g->SetDataReal(1600, 120, 1000);
       },
       9, 0},
      {"level 0 subtracts a citadel level",
       [](GameFixture* g) {
         g->SetData(1700, kColonyOwner, 9);
         g->SetData(1700, kColonyPresence, 4);
       },
       9, -100000},
      {"three colonist groups summed beyond 16 bits",
       [](GameFixture* g) {
         g->SetData(1552, kColonyOwner, 9);
         g->SetData(1552, kColonyPresence, 1);
         g->SetData(1552, kLevel, 1);
         for (int i = 0; i < 3; ++i)
           g->SetData(1552, kColonists + 2 * i, 20000);
         g->SetData(1552, kColonyFighters, 1);
       },
       9, 60000.0 * 100 + 175},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFixture game;
    c.build(&game);
    Loaded loaded(game);
    SixByteReal total =
        c.player == 0 ? loaded.Corp(1) : loaded.Player(c.player);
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

reference::GameBytes BytesOf(const GameFixture& game) {
  auto bytes = [](const std::string& image) {
    return reinterpret_cast<const std::uint8_t*>(image.data());
  };
  return {bytes(game.data), bytes(game.ship), bytes(game.bank),
          bytes(game.settings)};
}

SixByteReal RandomReal(std::mt19937_64& rng, int min_exponent,
                       int max_exponent) {
  SixByteReal r;
  std::uniform_int_distribution<int> exponent(min_exponent, max_exponent);
  r.bytes[0] = static_cast<std::uint8_t>(129 + exponent(rng));
  for (int i = 1; i < 6; ++i) r.bytes[i] = static_cast<std::uint8_t>(rng());
  return r;
}

// The six-byte value nearest to `d`.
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
    GameFixture game;
    for (int item = 2; item <= 27; ++item) {
      game.SetWeight(item, ToDouble(credits(-3, 16)));
    }
    for (int n = 1; n <= kLastDataRecord; ++n) {
      for (int at = 86; at < 120; at += 2) {
        game.SetData(n, at, static_cast<std::int16_t>(any16(rng)));
      }
      game.SetData(n, kMineOwner, owner());
      game.SetData(n, kFighterOwner, owner());
      game.SetData(n, kColonyOwner, owner());
      game.SetDataReal(n, 120, ToDouble(credits(-10, 30)));
    }
    for (char& b : game.ship) b = static_cast<char>(rng());
    for (int p = 0; p <= kLastPlayer; ++p) {
      game.SetBank(p, ToDouble(credits(0, 30)));
    }
    Loaded loaded(game);
    reference::GameBytes bytes = BytesOf(game);
    int exact_totals = 0;
    for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
      bool exact = false;
      EXPECT_EQ(loaded.Player(p, &exact),
                Reference(reference::PlayerTotal(bytes, p)))
          << "player " << p << (exact ? ", exact path" : "");
      exact_totals += exact ? 1 : 0;
    }
    for (int c = kFirstCorp; c <= kLastCorp; ++c) {
      bool exact = false;
      EXPECT_EQ(loaded.Corp(c, &exact),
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
    GameFixture game;
    for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
      game.SetWeight(item, 0);
    }
    game.SetWeight(kCreditItem, ToDouble(Nearest(c.credit_weight)));
    game.SetWeight(kAlignmentItem, ToDouble(Nearest(c.alignment_weight)));
    // A weight that is never used plays no part, though its last bit lies
    // below every unit the exact path can take.
    game.SetWeight(kHoloScanItem,
                   std::ldexp(1.0, -100) + std::ldexp(1.0, -139));
    constexpr int kPlayer = 7;
    game.SetDataReal(kPlayer, 120, c.credits);
    game.SetData(kPlayer, 116, static_cast<std::int16_t>(c.alignment));
    game.SetBank(kPlayer, c.bank);

    SixByteReal expected =
        Reference(reference::PlayerTotal(BytesOf(game), kPlayer));
    bool exact = !c.exact;
    EXPECT_EQ(Loaded(game).Player(kPlayer, &exact), expected);
    EXPECT_EQ(exact, c.exact);
  }
}

}  // namespace
}  // namespace wealth
