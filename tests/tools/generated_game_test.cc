// wealthrank on whole generated games, against an independent valuation:
// the literal method (every deployment and colony record scanned again for
// every subject) in x87 extended precision, re-rounded to the six-byte format
// after every term, totals printed through glibc's exactly rounded printf.
// The console lines and the plain list must match byte for byte.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/sample_game.h"

namespace wealth::sample {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using Real = long double;

// ToSixBytes moves all 64 significant bits of a long double into one integer, so the reference
// valuation holds only where the type has exactly that many. Elsewhere the test skips itself.
constexpr bool kExtendedLongDouble =
    std::numeric_limits<long double>::digits == 64;

// A view of one file's bytes as records of `size` bytes. It owns nothing, so the vector must
// outlive it, and it checks no bounds. Record 0 takes up the start of the file, so record n begins
// at n * size.
struct Records {
  const std::vector<std::uint8_t>* bytes;
  std::size_t size;
  const std::uint8_t* At(int record, int offset) const {
    return bytes->data() + static_cast<std::size_t>(record) * size + offset;
  }
  int Int(int record, int offset) const {
    // Low byte first; the cast to 16 bits brings back the sign, so FF FF is 65535 before it and -1
    // after.
    const std::uint8_t* p = At(record, offset);
    return static_cast<std::int16_t>(p[0] | p[1] << 8);
  }
  Real Six(int record, int offset) const {
    const std::uint8_t* b = At(record, offset);
    // A zero exponent byte means the value 0, whatever the other five bytes hold.
    if (b[0] == 0) return 0;
    std::uint64_t f = 0;
    for (int i = 4; i >= 1; --i) f = f << 8 | b[i];
    f |= std::uint64_t{b[5] & 0x7Fu} << 32;
    // The leading 1 is not stored, so it is put back at bit 39. Exponent byte 130 with b[5] = 0x40
    // and the rest 0 gives 1.5 * 2^39, scaled by 2^(130 - 129 - 39): the value 3.
    Real v = std::ldexp(static_cast<Real>(f | std::uint64_t{1} << 39),
                        b[0] - 129 - 39);
    return (b[5] & 0x80) != 0 ? -v : v;
  }
  std::string Name(int record) const {
    const std::uint8_t* p = At(record, 0);
    // The length byte can claim more than 41 characters, so it is capped.
    std::size_t n = std::min<std::size_t>(p[0], 41);
    return std::string(reinterpret_cast<const char*>(p + 1), n);
  }
};

// 40 significant bits; the 41st alone decides, ties away from zero.
Real ToSixBytes(Real x) {
  if (x == 0) return 0;
  int e;
  Real m = std::frexp(std::fabs(x), &e);  // [0.5, 1) * 2^e
  // e - 1 + 129 is the exponent byte the result would have; at 0 or below, the value becomes 0. So
  // 2^-128 gets 1 and stays, while 2^-129 gets 0 and is lost.
  if (e - 1 + 129 <= 0) return 0;
  auto significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
  // Bit 23 is the 41st. A carry up to 2^40 needs no extra step, since ldexp turns it into the next
  // power of two.
  std::uint64_t kept = (significand >> 24) + ((significand >> 23) & 1);
  Real r = std::ldexp(static_cast<Real>(kept), e - 40);
  EXPECT_LT(r, std::ldexp(Real{1}, 127))
      << "the generated game overflows a total";
  return x < 0 ? -r : r;
}

// Default weights, by item.
Real W(int item) {
  static const Real kWeights[28] = {
      0,     0,     1,      175,   175,   500,   10,    20,   60,   0.25L,
      3,     100,   100000, 25000, 25000, 2000,  25000, 1000, 5000, 100,
      40000, 15000, 1000,   3000,  6000,  10000, 30000, 50000};
  return kWeights[item];
}

// Rounding after each term makes the order of the calls part of the result. Adding 1 twice to 2^40
// gives 2^40 + 4, since each halfway sum rounds up; adding 2 once gives 2^40 + 2.
void Add(Real* total, int item, Real x) {
  *total = ToSixBytes(*total + W(item) * x);
}

// Adds what `owner` holds in other records: a player's own number, or the negative code that
// Corporations passes. The first loop makes no exception for records 2 to 150, which Players reads
// as player records.
void OwnerScans(const Records& d, int owner, Real* t) {
  for (int j = 1; j <= 1000; ++j) {
    if (d.Int(j, 106) == owner) Add(t, 17, d.Int(j, 108));
    // Separate from the test above, because one record can name two different owners. The amount
    // at 120 goes with the owner at 110.
    if (d.Int(j, 110) == owner) {
      Add(t, 4, d.Int(j, 104));
      Add(t, 2, d.Six(j, 120));
    }
  }
  for (int r = 1551; r <= 1700; ++r) {
    if (d.Int(r, 116) != owner || d.Int(r, 112) <= 0) continue;
    Add(t, 11, d.Int(r, 86) + d.Int(r, 88) + d.Int(r, 90));
    for (auto [item, offset] : {std::pair{6, 92}, {7, 94}, {8, 96}, {4, 108}}) {
      Add(t, item, d.Int(r, offset));
    }
    // A stored 0 takes one whole weight off the total, 1 adds nothing and 3 adds 200000.
    Add(t, 12, d.Int(r, 110) - 1);
    Add(t, 3, 10 * d.Int(r, 118));
    Add(t, 2, d.Six(r, 120));
  }
}

struct Entry {
  int number;
  std::string name;
  Real value;
};

std::vector<Entry> Players(const SampleGame& g) {
  Records d{&g.data, kDataRecordSize}, s{&g.ship, kShipRecordSize},
      b{&g.bank, kBankRecordSize};
  std::vector<Entry> entries;
  for (int p = 2; p <= 150; ++p) {
    // Both conditions must hold for a player to be valued; the others get no entry at all.
    if (d.Int(p, 110) != 1 || d.Int(p, 92) <= 0) continue;
    Real t = 0;
    Add(&t, 2, d.Six(p, 120));
    for (auto [item, offset] : {std::pair{3, 90},
                                {4, 94},
                                {5, 96},
                                {6, 98},
                                {7, 100},
                                {8, 102},
                                {11, 108}}) {
      Add(&t, item, d.Int(p, offset));
    }
    // The sign is dropped before weighting, so -400 adds 100 just as 400 does.
    Add(&t, 9, std::abs(d.Int(p, 116)));
    Add(&t, 10, d.Int(p, 118));
    for (auto [item, offset] : {std::pair{13, 87},
                                {16, 91},
                                {17, 93},
                                {18, 95},
                                {19, 97},
                                {20, 99},
                                {21, 101},
                                {22, 103},
                                {23, 105},
                                {24, 107},
                                {25, 109},
                                {26, 111},
                                {27, 85}}) {
      Add(&t, item, s.Int(p, offset));
    }
    Add(&t, 2, b.Six(p, 0));
    OwnerScans(d, p, &t);
    entries.push_back({p, d.Name(p), t});
  }
  return entries;
}

std::vector<Entry> Corporations(const SampleGame& g) {
  Records d{&g.data, kDataRecordSize}, c{&g.corp, kCorpRecordSize};
  std::vector<Entry> entries;
  for (int k = 1; k <= 50; ++k) {
    if (*c.At(k, 0) == 0) continue;
    Real t = 0;
    // Corporation 1 is owner -11 and corporation 50 is owner -60. A corporation has no terms of
    // its own, so without holdings its total is 0.
    OwnerScans(d, -(k + 10), &t);
    entries.push_back({k, c.Name(k), t});
  }
  return entries;
}

// 18 significant digits (nearest, ties to even), then whole units, ties away
// from zero on that digit string; the exponent form from 10^36 on.
std::string Total(Real v) {
  if (v == 0) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.17Le", std::fabs(v));
  // The text is one digit, a point, 17 digits, "e" and the exponent, so the exponent starts at
  // index 20. Taking fabs first keeps a minus sign from shifting these places.
  std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 17);
  int exponent = std::atoi(buffer + 20);
  std::string sign = v < 0 ? "-" : "";
  if (exponent >= 36) {
    std::snprintf(buffer, sizeof(buffer), "%s%c.%sE+%04d", v < 0 ? "-" : " ",
                  digits[0], digits.substr(1).c_str(), exponent);
    return buffer;
  }
  // Below one, only the first decimal decides: 0.5 gives "1" and 0.49 gives "0".
  if (exponent < 0)
    return sign + (exponent == -1 && digits[0] >= '5' ? "1" : "0");
  std::string whole = digits.substr(0, std::min(exponent + 1, 18));
  // Past 18 digits the rest is zeros: exponent 20 gives 18 digits and three zeros.
  whole.append(static_cast<std::size_t>(std::max(0, exponent - 17)), '0');
  if (exponent < 17 && digits[static_cast<std::size_t>(exponent + 1)] >= '5') {
    int i = static_cast<int>(whole.size()) - 1;
    // The carry runs left through the nines. For 99.5, "99" becomes "00" and a 1 goes in front:
    // "100".
    for (; i >= 0 && whole[static_cast<std::size_t>(i)] == '9'; --i)
      whole[static_cast<std::size_t>(i)] = '0';
    if (i < 0) {
      whole.insert(0, "1");
    } else {
      ++whole[static_cast<std::size_t>(i)];
    }
  }
  return sign + whole;
}

// Pads on the left; text longer than `width` is kept whole and pushes the row wider.
std::string Field(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text
                             : text;
}

// Takes a copy to sort. The sort must be stable so that equal totals stay in ascending number
// order.
std::string PlainRows(std::vector<Entry> entries) {
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const Entry& a, const Entry& b) { return a.value > b.value; });
  std::string rows;
  for (const Entry& e : entries) {
    rows += Field(std::to_string(e.number), 3) + Field(e.name, 40) +
            Field(Total(e.value), 20) + "\r\n";
  }
  return rows;
}

std::string ExpectedPlainList(const SampleGame& g) {
  // 63 is the width of a row: 3 + 40 + 20.
  const std::string rule = std::string(63, '=') + "\r\n";
  return "Morvanthelisca  Value Analyzer  v1.2c\r\n\r\n"
         "Player #                        Player Name               Value\r\n" +
         rule + PlainRows(Players(g)) +
         "\r\nCorp #                            Corp Name               "
         "Value\r\n" +
         rule + PlainRows(Corporations(g));
}

// The console's subject lines, in pass order.
std::string ExpectedSubjectLines(const SampleGame& g) {
  std::string lines;
  for (const auto& pass : {Players(g), Corporations(g)}) {
    for (const Entry& e : pass)
      lines += e.name + " " + Field(Total(e.value), 20) + "\r\n";
  }
  return lines;
}

std::string ActualSubjectLines(const std::string& console) {
  std::string lines;
  const std::string start = "Computing Wealth For:\r\n";
  for (std::size_t at = console.find(start); at != std::string::npos;
       at = console.find(start, at)) {
    at += start.size();
    // The search starts at the heading's own line end, so that a pass without subjects, whose
    // blank line follows at once, yields an empty block instead of running on into later text.
    std::size_t end = console.find("\r\n\r\n", at - 2);
    lines += console.substr(at, end + 2 - at);
  }
  return lines;
}

struct GameCase {
  std::uint64_t seed;
  int players;
  int corporations;
};

class GeneratedGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(GeneratedGame, ConsoleAndPlainListMatchTheLiteralValuation) {
  if (!kExtendedLongDouble)
    GTEST_SKIP() << "needs the x87 extended long double";
#ifndef WEALTHRANK
  GTEST_SKIP() << "wealthrank is not part of this build";
#else
  TempDir dir;
  SampleGame game =
      MakeSampleGame({.seed = GetParam().seed,
                      .valued_players = GetParam().players,
                      .named_corporations = GetParam().corporations});
  std::string error;
  ASSERT_TRUE(WriteSampleGame(game, dir.path(), &error)) << error;

  std::string command =
      "cd '" + dir.path() + "' && '" WEALTHRANK "' > console.txt";
  // The && makes a failed cd show up as a nonzero status too.
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << ReadFile(dir / "console.txt");

  EXPECT_EQ(ActualSubjectLines(ReadFile(dir / "console.txt")),
            ExpectedSubjectLines(game));
  EXPECT_EQ(ReadFile(dir / "QZVALUE.BW"), ExpectedPlainList(game));
#endif
}

// 149 players and 50 corporations fill every record that can be valued; 0 players leaves the first
// list empty.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedGame,
                         ::testing::Values(GameCase{1, -1, -1},
                                           GameCase{2026, 149, 50},
                                           GameCase{77, 0, 3}),
                         [](const auto& info) {
                           const GameCase& c = info.param;
                           // Test names allow no minus sign, so a negative count is spelled
                           // "Typical".
                           return "seed" + std::to_string(c.seed) + "_players" +
                                  (c.players < 0 ? std::string("Typical")
                                                 : std::to_string(c.players));
                         });

}  // namespace
}  // namespace wealth::sample
