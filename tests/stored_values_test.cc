#include "shared/stored_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "reference.h"
#include "shared/extended.h"
#include "shared/number_text.h"

namespace wealth {
namespace {

// Takes the bytes in stored order: the exponent, then the fraction from its lowest byte up, with
// the sign in the top bit of the last. Bytes(0x88, 0, 0, 0, 0, 0x2F) has exponent 0x88 - 129 = 7
// and fraction 47/128, so it is 128 * (1 + 47/128) = 175.
SixByteReal Bytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                  std::uint8_t b3, std::uint8_t b4, std::uint8_t b5) {
  return SixByteReal{{b0, b1, b2, b3, b4, b5}};
}

std::string Hex(SixByteReal v) {
  // Six pairs of digits, five blanks and the terminator take 18 of these.
  char s[24];
  std::snprintf(s, sizeof s, "%02X %02X %02X %02X %02X %02X", v.bytes[0],
                v.bytes[1], v.bytes[2], v.bytes[3], v.bytes[4], v.bytes[5]);
  return s;
}

// An Extended holding a double exactly.
Extended FromDouble(double d) {
  // Zero has no leading bit to move to the top of the significand, so it is handled apart; -0.0
  // equals 0 and gives the same result.
  if (d == 0) return {};
  int e;
  double m = std::frexp(std::fabs(d), &e);  // m in [0.5, 1)
  // A double has at most 53 significant bits, so scaling to 64 is exact and sets the top bit. For
  // 3.0, m is 0.75 and e is 2: the significand becomes 0xC000000000000000 and the exponent 1.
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
      {Bytes(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F),
       std::ldexp(2.0 - std::ldexp(1.0, -39), 126)},
      {Bytes(0x01, 0, 0, 0, 0, 0), std::ldexp(1.0, -128)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToDouble(c.bytes), c.value) << Hex(c.bytes);
    Extended x = Decode(c.bytes);
    SixByteReal back;
    ASSERT_TRUE(TryEncode(x, &back));
    // An exponent byte of 0 means zero whatever the other bytes hold, so those bytes need not
    // survive the round trip.
    if (c.value != 0) {
      EXPECT_EQ(Hex(back), Hex(c.bytes));
    }
  }
}

// 0.1 is 1.6 * 2^-4, so its exponent byte is 125, or 0x7D; the fraction repeats CC, and the first
// bit dropped is 1, which turns the lowest byte into CD. At the small end 2^-128 has exponent byte
// 1, and anything lower becomes zero and still counts as success.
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
  // Starts from a recognizable pattern, so that a write before the overflow is noticed would show.
  // 2^127 would need exponent byte 127 + 129 = 256.
  SixByteReal r = Bytes(1, 2, 3, 4, 5, 6);
  EXPECT_FALSE(TryEncode(FromDouble(std::ldexp(1.0, 127)), &r));
  EXPECT_EQ(Hex(r), "01 02 03 04 05 06") << "left alone on overflow";
  // The largest value rounds up out of range once the next bit is set.
  EXPECT_FALSE(
      TryEncode(FromDouble(std::ldexp(2.0 - std::ldexp(1.0, -40), 126)), &r));
  ASSERT_TRUE(
      TryEncode(FromDouble(std::ldexp(2.0 - std::ldexp(1.0, -39), 126)), &r));
  EXPECT_EQ(Hex(r), "FF FF FF FF FF 7F");
}

// Encode ends the process on overflow where TryEncode returns false, so the call has to run in a
// death test's child process.
TEST(SixByteReal, EncodeOverflowStopsWithCode205) {
  EXPECT_EXIT(Encode(FromDouble(std::ldexp(1.0, 127)), Step::kPlayerTotal),
              testing::ExitedWithCode(205), "");
}

// ---------------------------------------------------------------------------
// Extended against the reference's exact arithmetic rounded once to 64 bits,
// ties to even; and, where the compiler's long double is the x87 type with
// that same rounding, against it as well.

reference::Number Exact(const Extended& x) {
  // The significand's top bit is worth 2^exponent, so the significand taken as an integer is
  // scaled by 2^(exponent - 63): 1.0 is 2^63 * 2^-63.
  if (IsZero(x)) return {};
  return reference::Number{x.negative, reference::NaturalOf(x.significand),
                           x.exponent - 63};
}

// Signs must match except on zero, where a result that cancels may carry either sign.
bool Same(const Extended& x, const reference::Number& y) {
  return reference::Compare(Exact(x), y) == 0 &&
         (IsZero(x) || x.negative == y.negative);
}

// Pairs of operands of the kinds the programs form.
struct OperandTable {
  // The fixed seed gives both random tests the same pairs within a build, so a failure can be
  // found again from the index it prints.
  std::mt19937_64 rng{20261223};

  SixByteReal RandomSixByte(int min_e, int max_e) {
    SixByteReal v;
    std::uniform_int_distribution<int> exp(min_e, max_e);
    v.bytes[0] = static_cast<std::uint8_t>(exp(rng));
    // One draw supplies fraction and sign: bits 8 to 47 fill bytes 1 to 5, and bit 47 becomes the
    // sign.
    std::uint64_t bits = rng();
    for (int i = 1; i < 6; ++i)
      v.bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return v;
  }
  // Mixes widths so that small and large counts both turn up: 16-bit, 32-bit, -2 to 2 (zero
  // included), and multiples of ten from -327680 to 327670.
  std::int64_t RandomInt() {
    switch (rng() % 4) {
      case 0:
        return static_cast<std::int16_t>(rng());
      case 1:
        return static_cast<std::int32_t>(rng());
      case 2:
        return static_cast<std::int64_t>(rng() % 5) - 2;
      default:
        return 10 * static_cast<std::int64_t>(static_cast<std::int16_t>(rng()));
    }
  }
  // Kinds 4 and 5 both reach the last branch, so about a third of the pairs have operands that
  // were already rounded to 64 bits.
  void Next(Extended* a, Extended* b) {
    int kind = static_cast<int>(rng() % 6);
    if (kind == 0) {  // two 40-bit significands: the product needs 80 bits
      *a = Decode(RandomSixByte(1, 255));
      *b = Decode(RandomSixByte(1, 255));
    } else if (kind == 1) {  // near the limits of the six-byte range
      *a = Decode(RandomSixByte(rng() % 2 ? 1 : 250, rng() % 2 ? 6 : 255));
      *b = Decode(RandomSixByte(120, 140));
    } else if (kind == 2) {  // weight times count, as the valuation forms it
      *a = Decode(RandomSixByte(100, 160));
      *b = ExtendedFromInt(RandomInt());
    } else if (kind == 3) {  // cancellation: nearly equal, opposite signs
      SixByteReal v = RandomSixByte(100, 200);
      SixByteReal w = v;
      // Changes at most the two lowest fraction bits. One draw in four changes nothing and the sum
      // is exactly zero; otherwise 1 to 3 units of the 40th bit remain.
      w.bytes[1] ^= static_cast<std::uint8_t>(rng() % 4);
      w.bytes[5] ^= 0x80;
      *a = Decode(v);
      *b = Decode(w);
    } else {  // full 64-bit significands from earlier products
      *a = Multiply(Decode(RandomSixByte(100, 160)),
                    Decode(RandomSixByte(100, 160)));
      *b = Multiply(Decode(RandomSixByte(60, 200)),
                    Decode(RandomSixByte(100, 160)));
      if (rng() % 2) b->negative = !b->negative;
    }
  }
};

// The reference rounds the exact result once, so a second rounding inside Multiply or Add would
// show up as a mismatch. Add runs in both orders because its result must not depend on which
// operand is larger.
TEST(Extended, AgreesWithExactArithmeticRoundedTo64Bits) {
  OperandTable table;
  for (int i = 0; i < 200000; ++i) {
    Extended a, b;
    table.Next(&a, &b);
    reference::Number product =
        reference::RoundedToBits(reference::Product(Exact(a), Exact(b)), 64);
    reference::Number sum =
        reference::RoundedToBits(reference::Sum(Exact(a), Exact(b)), 64);
    ASSERT_TRUE(Same(Multiply(a, b), product)) << i;
    ASSERT_TRUE(Same(Add(a, b), sum)) << i;
    ASSERT_TRUE(Same(Add(b, a), sum)) << i;
  }
}

// INT64_MIN is the hard case: its magnitude, 2^63, does not fit a positive int64_t, though it does
// fit the 64-bit significand.
TEST(Extended, FromIntIsExactAcrossTheWholeRange) {
  for (std::int64_t v :
       {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{32767},
        std::int64_t{-32768}, std::int64_t{2147483647},
        std::int64_t{-2147483647} - 1, std::int64_t{600000}, INT64_MAX,
        INT64_MIN}) {
    EXPECT_TRUE(Same(ExtendedFromInt(v), reference::NumberOf(v))) << v;
  }
}

#if __LDBL_MANT_DIG__ == 64

// Exact, because this long double also has 64 significant bits and ldexp changes only the
// exponent.
long double ToLongDouble(const Extended& x) {
  if (IsZero(x)) return 0.0L;
  long double m =
      std::ldexp(static_cast<long double>(x.significand), x.exponent - 63);
  return x.negative ? -m : m;
}

Extended FromLongDouble(long double v) {
  if (v == 0) return {};
  int e;
  long double m = std::frexp(std::fabs(v), &e);  // [0.5, 1)
  return Extended{static_cast<std::uint64_t>(std::ldexp(m, 64)), e - 1, v < 0};
}

bool SameBits(const Extended& x, long double y) {
  if (IsZero(x)) return y == 0.0L;
  return ToLongDouble(x) == y;
}

TEST(Extended, AgreesWithX87OnRandomTable) {
  OperandTable table;
  for (int i = 0; i < 200000; ++i) {
    Extended a, b;
    table.Next(&a, &b);
    long double la = ToLongDouble(a), lb = ToLongDouble(b);
    Extended back = FromLongDouble(la);
    // Shows first that the conversion loses nothing, so that a later mismatch points to the
    // arithmetic.
    ASSERT_TRUE(IsZero(a) ? la == 0
                          : back.significand == a.significand &&
                                back.exponent == a.exponent &&
                                back.negative == a.negative)
        << "the long double holds the operand exactly, " << i;
    // volatile makes the program store each result as a long double before it is compared.
    volatile long double product = la * lb;
    volatile long double sum = la + lb;
    ASSERT_TRUE(SameBits(Multiply(a, b), product)) << i;
    ASSERT_TRUE(SameBits(Add(a, b), sum)) << i;
    ASSERT_TRUE(SameBits(Add(b, a), sum)) << i;
  }
}

#endif

// The sums fit in 64 bits, so the loss comes from going back to 40. At 2^41 the last bit kept is
// worth 4 and the next one is 0, so the 1 vanishes; at 2^40 the 1 is itself the rounding bit.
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
  // The text is copied while FormatFixed's temporary result still exists. The value is rounded to
  // six bytes first, so expected texts follow the stored value, not the double.
  return std::string(FormatFixed(EncodeDouble(value), decimals).view());
}

// Ties at the last decimal go away from zero (2.5 gives 3, -2.5 gives -3), and a negative value
// that rounds to zero keeps its minus. Digits past the 18th are zeros, and 2e36 shows the switch
// to the exponent form.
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
      {0.005, 2,
       "0.01"},  // 18 digits of the six-byte value: 5.00000000000000000e-3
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
    EXPECT_EQ(Fixed(c.value, c.decimals), c.text)
        << c.value << " d=" << c.decimals;
  }
  // Sign or blank, 18 digits, the point, E, the exponent's sign and its four digits: 1 + 18 + 1 +
  // 1 + 1 + 4 = 26.
  EXPECT_EQ(Fixed(std::ldexp(2.0 - std::ldexp(1.0, -39), 126), 0).size(), 26u);
}

std::string ExactFixed(std::uint64_t m, int n, bool negative, int decimals) {
  return reference::FixedText(
      reference::Number{negative, reference::NaturalOf(m), -n}, decimals);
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
    // m has at most 40 bits, so both the double and its six-byte form are exact, and a mismatch
    // can only come from the formatting.
    double value = std::ldexp(static_cast<double>(m), -n) * (negative ? -1 : 1);
    ASSERT_EQ(Fixed(value, decimals), ExactFixed(m, n, negative, decimals))
        << m << " * 2^-" << n;
  }
  // Exact ties at the 18th digit go to even: (2^19 - 1) x 2^-19 is
  // 0.9999980926513671875, (2^19 - 3) x 2^-19 is 0.9999942779541015625.
  EXPECT_EQ(Fixed(std::ldexp(524287.0, -19), 19), "0.9999980926513671880");
  EXPECT_EQ(Fixed(std::ldexp(524285.0, -19), 19), "0.9999942779541015620");
}

// The formatter's limit is part of its contract: up to kMaxFixedDecimals
// the longest texts come out whole; beyond it the program stops.
TEST(FieldOutput, FixedPointHoldsItsLongestTextsAndRefusesMoreDecimals) {
  // The largest six-byte value below 10^36, negative, at the most decimals.
  SixByteReal largest = EncodeDouble(-9.99e35);
  std::string text =
      std::string(FormatFixed(largest, kMaxFixedDecimals).view());
  EXPECT_EQ(text,
            reference::FixedText(reference::FromSixBytes(largest.bytes.data()),
                                 kMaxFixedDecimals));
  // Minus sign, 36 digits, point, decimals.
  EXPECT_EQ(text.size(),
            1 + 36 + 1 + static_cast<std::size_t>(kMaxFixedDecimals));
  // 2^-128 is about 2.9e-39, so this text holds only while the limit is at most 38; one more
  // decimal would round to a 3.
  EXPECT_EQ(Fixed(std::ldexp(1.0, -128), kMaxFixedDecimals),
            "0." + std::string(kMaxFixedDecimals, '0'));
  EXPECT_DEATH(FormatFixed(largest, kMaxFixedDecimals + 1), "");
  EXPECT_DEATH(FormatFixed(largest, -1), "");
}

// The lowest value of a width has no positive counterpart in it, so simply negating it before
// printing would fail.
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
  // The 41st character, the last one kept, differs from the rest, so a cut one place too early
  // shows.
  long_name[40] = 'Z';
  Assign(&name, long_name);
  EXPECT_EQ(name.length, 41);
  EXPECT_EQ(name.view(), long_name.substr(0, 41));
  Assign(&name, "Rook");
  EXPECT_EQ(name.view(), "Rook");

  // Join puts no separator in; the directory brings its own backslash.
  EXPECT_EQ(Join("C:\\LISTS\\", "QZVALUE.CLR").view(),
            "C:\\LISTS\\QZVALUE.CLR");
  std::string a(200, 'a'), b(100, 'b');
  // The first part stays whole and the second gives way: 200 + 55 = 255.
  ShortString<255> joined = Join(a, b);
  EXPECT_EQ(joined.length, 255);
  EXPECT_EQ(joined.view(), a + b.substr(0, 55));
}

}  // namespace
}  // namespace wealth
