#include "shared/stored_values.h"

#include "shared/extended.h"
#include "shared/field_output.h"
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace wealth {
namespace {

SixByteReal Bytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                  std::uint8_t b3, std::uint8_t b4, std::uint8_t b5) {
  return SixByteReal{{b0, b1, b2, b3, b4, b5}};
}

std::string Hex(SixByteReal v) {
  char s[24];
  std::snprintf(s, sizeof s, "%02X %02X %02X %02X %02X %02X", v.bytes[0],
                v.bytes[1], v.bytes[2], v.bytes[3], v.bytes[4], v.bytes[5]);
  return s;
}

// An Extended holding a double exactly.
Extended FromDouble(double d) {
  if (d == 0) return {};
  int e;
  double m = std::frexp(std::fabs(d), &e);  // m in [0.5, 1)
  auto significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
  return Extended{significand, e - 1, d < 0};
}

SixByteReal EncodeDouble(double d) {
  SixByteReal r;
  EXPECT_TRUE(TryEncode(FromDouble(d), &r)) << d;
  return r;
}

TEST(SixByteReal, DecodesWorkedExamples) {
  struct Case {
    SixByteReal bytes;
    double value;
  } cases[] = {
      {Bytes(0x81, 0, 0, 0, 0, 0), 1.0},
      {Bytes(0x7F, 0, 0, 0, 0, 0), 0.25},
      {Bytes(0x88, 0, 0, 0, 0, 0x2F), 175.0},
      {Bytes(0x81, 0, 0, 0, 0, 0x80), -1.0},
      {Bytes(0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF), 0.0},
      {Bytes(0x91, 0, 0, 0, 0x50, 0x43), 100000.0},
      {Bytes(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F), std::ldexp(2.0 - std::ldexp(1.0, -39), 126)},
      {Bytes(0x01, 0, 0, 0, 0, 0), std::ldexp(1.0, -128)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToDouble(c.bytes), c.value) << Hex(c.bytes);
    Extended x = Decode(c.bytes);
    SixByteReal back;
    ASSERT_TRUE(TryEncode(x, &back));
    if (c.value != 0) {
      EXPECT_EQ(Hex(back), Hex(c.bytes));
    }
  }
}

TEST(SixByteReal, EncodesWithOneRoundingBit) {
  struct Case {
    double value;
    const char* hex;
  } cases[] = {
      {3.0, "82 00 00 00 00 40"},
      {0.1, "7D CD CC CC CC 4C"},
      {-0.5, "80 00 00 00 00 80"},
      {std::ldexp(1.0, -130), "00 00 00 00 00 00"},
      {std::ldexp(1.0, -129), "00 00 00 00 00 00"},
      {std::ldexp(1.0, -128), "01 00 00 00 00 00"},
      {0.0, "00 00 00 00 00 00"},
      // 2^40 + 1: the bit below the 40 kept is set, so it rounds up (away
      // from zero) to 2^40 + 2.
      {std::ldexp(1.0, 40) + 1, "A9 01 00 00 00 00"},
      {-(std::ldexp(1.0, 40) + 1), "A9 01 00 00 00 80"},
      // 2^41 + 1: the next bit is 0 and the ones below it are not looked at.
      {std::ldexp(1.0, 41) + 1, "AA 00 00 00 00 00"},
      // All 40 bits set and the next bit set: carries into the exponent.
      {std::ldexp(1.0, 40) - 0.5, "A9 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(EncodeDouble(c.value)), c.hex) << c.value;
  }
  // Only the one bit decides: 2^40 + 1 - 2^-12 has that bit 0.
  Extended below = Add(ExtendedFromInt(std::int64_t{1} << 40),
                       FromDouble(1.0 - std::ldexp(1.0, -12)));
  SixByteReal r;
  ASSERT_TRUE(TryEncode(below, &r));
  EXPECT_EQ(Hex(r), "A9 00 00 00 00 00");
}

TEST(SixByteReal, RangeLimits) {
  SixByteReal r = Bytes(1, 2, 3, 4, 5, 6);
  EXPECT_FALSE(TryEncode(FromDouble(std::ldexp(1.0, 127)), &r));
  EXPECT_EQ(Hex(r), "01 02 03 04 05 06") << "left alone on overflow";
  // The largest value rounds up out of range once the next bit is set.
  EXPECT_FALSE(TryEncode(FromDouble(std::ldexp(2.0 - std::ldexp(1.0, -40), 126)), &r));
  ASSERT_TRUE(TryEncode(FromDouble(std::ldexp(2.0 - std::ldexp(1.0, -39), 126)), &r));
  EXPECT_EQ(Hex(r), "FF FF FF FF FF 7F");
}

TEST(SixByteReal, EncodeOverflowStopsWithCode205) {
  EXPECT_EXIT(Encode(FromDouble(std::ldexp(1.0, 127)), Step::kPlayerTotal),
              testing::ExitedWithCode(205), "");
}

TEST(SixByteReal, ComparesNumerically) {
  SixByteReal minus_one = EncodeDouble(-1), zero{}, half = EncodeDouble(0.5),
              two = EncodeDouble(2), minus_two = EncodeDouble(-2);
  EXPECT_LT(Compare(minus_two, minus_one), 0);
  EXPECT_LT(Compare(minus_one, zero), 0);
  EXPECT_LT(Compare(zero, half), 0);
  EXPECT_GT(Compare(two, half), 0);
  EXPECT_EQ(Compare(Bytes(0, 1, 2, 3, 4, 5), zero), 0);
}

// ---------------------------------------------------------------------------
// Extended against the x87 type, which on x86-64 is exactly the 64-bit
// significand rounded to nearest even that Extended models.

#if defined(__x86_64__) && LDBL_MANT_DIG == 64

long double ToLongDouble(const Extended& x) {
  if (IsZero(x)) return 0.0L;
  long double m = std::ldexp(static_cast<long double>(x.significand), x.exponent - 63);
  return x.negative ? -m : m;
}

bool SameBits(const Extended& x, long double y) {
  if (IsZero(x)) return y == 0.0L;
  return ToLongDouble(x) == y;
}

TEST(Extended, AgreesWithX87OnRandomTable) {
  std::mt19937_64 rng(20261223);
  auto random_six_byte = [&](int min_e, int max_e) {
    SixByteReal v;
    std::uniform_int_distribution<int> exp(min_e, max_e);
    v.bytes[0] = static_cast<std::uint8_t>(exp(rng));
    std::uint64_t bits = rng();
    for (int i = 1; i < 6; ++i) v.bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return v;
  };
  auto random_int = [&]() -> std::int64_t {
    switch (rng() % 4) {
      case 0: return static_cast<std::int16_t>(rng());
      case 1: return static_cast<std::int32_t>(rng());
      case 2: return static_cast<std::int64_t>(rng() % 5) - 2;
      default: return 10 * static_cast<std::int64_t>(static_cast<std::int16_t>(rng()));
    }
  };
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    Extended a, b;
    int kind = static_cast<int>(rng() % 6);
    if (kind == 0) {  // two 40-bit significands: the product needs 80 bits
      a = Decode(random_six_byte(1, 255));
      b = Decode(random_six_byte(1, 255));
    } else if (kind == 1) {  // near the limits of the six-byte range
      a = Decode(random_six_byte(rng() % 2 ? 1 : 250, rng() % 2 ? 6 : 255));
      b = Decode(random_six_byte(120, 140));
    } else if (kind == 2) {  // weight times count, as the valuation forms it
      a = Decode(random_six_byte(100, 160));
      b = ExtendedFromInt(random_int());
    } else if (kind == 3) {  // cancellation: nearly equal, opposite signs
      SixByteReal v = random_six_byte(100, 200);
      SixByteReal w = v;
      w.bytes[1] ^= static_cast<std::uint8_t>(rng() % 4);
      w.bytes[5] ^= 0x80;
      a = Decode(v);
      b = Decode(w);
    } else {  // full 64-bit significands from earlier products
      a = Multiply(Decode(random_six_byte(100, 160)), Decode(random_six_byte(100, 160)));
      b = Multiply(Decode(random_six_byte(60, 200)), Decode(random_six_byte(100, 160)));
      if (rng() % 2) b.negative = !b.negative;
    }
    long double la = ToLongDouble(a), lb = ToLongDouble(b);
    ASSERT_EQ(ToLongDouble(a), la);
    volatile long double product = la * lb;
    volatile long double sum = la + lb;
    ASSERT_TRUE(SameBits(Multiply(a, b), product)) << i;
    ASSERT_TRUE(SameBits(Add(a, b), sum)) << i;
    ASSERT_TRUE(SameBits(Add(b, a), sum)) << i;
    ++checked;
  }
  EXPECT_EQ(checked, 200000);
}

TEST(Extended, FromIntIsExactAcrossTheWholeRange) {
  for (std::int64_t v : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1},
                         std::int64_t{32767}, std::int64_t{-32768},
                         std::int64_t{2147483647}, std::int64_t{-2147483647} - 1,
                         std::int64_t{600000}}) {
    EXPECT_TRUE(SameBits(ExtendedFromInt(v), static_cast<long double>(v))) << v;
  }
}

#endif

TEST(Extended, RunningTotalRoundsAfterEveryTerm) {
  // Adding 1 to 2^41 leaves it; adding 1 to 2^40 gives 2^40 + 2.
  SixByteReal two41 = EncodeDouble(std::ldexp(1.0, 41));
  SixByteReal two40 = EncodeDouble(std::ldexp(1.0, 40));
  SixByteReal r;
  ASSERT_TRUE(TryEncode(Add(Decode(two41), ExtendedFromInt(1)), &r));
  EXPECT_EQ(ToDouble(r), std::ldexp(1.0, 41));
  ASSERT_TRUE(TryEncode(Add(Decode(two40), ExtendedFromInt(1)), &r));
  EXPECT_EQ(ToDouble(r), std::ldexp(1.0, 40) + 2);
}

// ---------------------------------------------------------------------------
// Field output

std::string Fixed(double value, int decimals) {
  return std::string(FormatFixed(EncodeDouble(value), decimals).view());
}

TEST(FieldOutput, FixedPointWorkedExamples) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0.5, 0, "1"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {-0.4, 0, "-0"},
      {99.5, 0, "100"},
      {0.125, 2, "0.13"},
      {175, 2, "175.00"},
      {1e9, 2, "1000000000.00"},
      {2.675, 2, "2.67"},  // the six-byte value lies just below 2.675
      {0, 0, "0"},
      {0, 2, "0.00"},
      {765.4, 0, "765"},
      {0.1, 2, "0.10"},
      {-0.5, 2, "-0.50"},
      {0.004, 2, "0.00"},
      {0.005, 2, "0.01"},  // 18 digits of the six-byte value: 5.00000000000000000e-3
      {9.995, 2, "9.99"},  // stored as 9.99499999999534...
      {9.875, 2, "9.88"},
      {9.9951171875, 2, "10.00"},
      {std::ldexp(1.0, -128), 2, "0.00"},
      {-std::ldexp(1.0, -128), 0, "-0"},
      {2e36, 0, " 1.99999999999993309E+0036"},
      {-2e36, 0, "-1.99999999999993309E+0036"},
      {9.99e35, 0, "998999999999426187000000000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fixed(c.value, c.decimals), c.text) << c.value << " d=" << c.decimals;
  }
  EXPECT_EQ(Fixed(std::ldexp(2.0 - std::ldexp(1.0, -39), 126), 0).size(), 26u);
}

// Exact decimal digits of m * 2^-n (n <= 35) from 128-bit integers: the
// value times 10^n is m * 5^n.
std::string ExactFixed(std::uint64_t m, int n, bool negative, int decimals) {
  __extension__ typedef unsigned __int128 UInt128;
  UInt128 scaled = m;  // value * 10^n
  for (int i = 0; i < n; ++i) scaled *= 5;
  std::string digits;
  for (UInt128 v = scaled; v != 0; v /= 10) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
  }
  // Round to 18 significant digits, ties to even.
  int length = static_cast<int>(digits.size());
  std::string sig = digits;
  int point = length - n;  // digits before the decimal point
  if (length > 18) {
    std::string kept = digits.substr(0, 18);
    char first = digits[18];
    bool rest_zero = digits.find_first_not_of('0', 19) == std::string::npos;
    bool up = first > '5' || (first == '5' && (!rest_zero || (kept[17] - '0') % 2 == 1));
    if (up) {
      int i = 17;
      while (i >= 0 && kept[i] == '9') kept[i--] = '0';
      if (i >= 0) {
        ++kept[i];
      } else {
        kept.insert(kept.begin(), '1');
        ++point;
        kept.pop_back();
      }
    }
    sig = kept;
  }
  // sig * 10^(point - sig.size()); round half away from zero to `decimals`.
  int keep = point + decimals;
  std::string out;
  for (int i = 0; i < keep; ++i) out += i < static_cast<int>(sig.size()) ? sig[i] : '0';
  if (keep >= 0 && keep < static_cast<int>(sig.size()) && sig[keep] >= '5') {
    int i = static_cast<int>(out.size()) - 1;
    while (i >= 0 && out[i] == '9') out[i--] = '0';
    if (i >= 0) ++out[i]; else out.insert(out.begin(), '1');
  }
  while (static_cast<int>(out.size()) < decimals + 1) out.insert(out.begin(), '0');
  std::string text = negative ? "-" : "";
  text += out.substr(0, out.size() - decimals);
  if (decimals > 0) text += "." + out.substr(out.size() - decimals);
  return text;
}

TEST(FieldOutput, FixedPointAgreesWithExactArithmetic) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 100000; ++i) {
    std::uint64_t m = (rng() >> 24) | (std::uint64_t{1} << 39);  // 40 bits
    int n = static_cast<int>(rng() % 36);
    int shift = static_cast<int>(rng() % 40);
    m >>= shift;  // fewer bits: small integers and short fractions too
    if (m == 0) m = 1;
    bool negative = rng() % 2;
    int decimals = static_cast<int>(rng() % 4);
    double value = std::ldexp(static_cast<double>(m), -n) * (negative ? -1 : 1);
    ASSERT_EQ(Fixed(value, decimals), ExactFixed(m, n, negative, decimals))
        << m << " * 2^-" << n;
  }
  // Ties at the 18th digit go to even: 2^-25 has 25 significant digits.
  EXPECT_EQ(ExactFixed(1, 25, false, 20), Fixed(std::ldexp(1.0, -25), 20));
}

TEST(FieldOutput, WholeNumbers) {
  EXPECT_EQ(FormatWhole(7).view(), "7");
  EXPECT_EQ(FormatWhole(-32768).view(), "-32768");
  EXPECT_EQ(FormatWhole(INT64_MIN).view(), "-9223372036854775808");
}

}  // namespace
}  // namespace wealth

namespace wealth {
namespace {

TEST(ShortString, CutsToCapacityAndJoinsToAtMost255) {
  ShortString<41> name;
  std::string long_name(45, 'a');
  long_name[40] = 'Z';
  Assign(&name, long_name);
  EXPECT_EQ(name.length, 41);
  EXPECT_EQ(name.view(), long_name.substr(0, 41));
  Assign(&name, "Rook");
  EXPECT_EQ(name.view(), "Rook");

  EXPECT_EQ(Join("C:\\LISTS\\", "QZVALUE.CLR").view(), "C:\\LISTS\\QZVALUE.CLR");
  std::string a(200, 'a'), b(100, 'b');
  ShortString<255> joined = Join(a, b);
  EXPECT_EQ(joined.length, 255);
  EXPECT_EQ(joined.view(), a + b.substr(0, 55));
}

}  // namespace
}  // namespace wealth
