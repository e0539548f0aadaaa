#include "shared/extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "extended_sum.h"
#include "reference.h"
#include "shared/stored_values.h"

namespace wealth {
namespace {

// Extended, and the tests' adder (extended_sum.h), against the reference's
// exact arithmetic rounded once to 64 bits, ties to even; and, where the
// compiler's long double is the x87 type with that same rounding, against it
// as well.

reference::Number Exact(const Extended& x) {
  if (IsZero(x)) return {};
  return reference::Number{x.negative, reference::NaturalOf(x.significand),
                           x.exponent - 63};
}

bool Same(const Extended& x, const reference::Number& y) {
  return reference::Compare(Exact(x), y) == 0 &&
         (IsZero(x) || x.negative == y.negative);
}

// Pairs of operands of the kinds the programs form.
struct OperandTable {
  std::mt19937_64 rng{20261223};

  SixByteReal RandomSixByte(int min_e, int max_e) {
    SixByteReal v;
    std::uniform_int_distribution<int> exp(min_e, max_e);
    v.bytes[0] = static_cast<std::uint8_t>(exp(rng));
    std::uint64_t bits = rng();
    for (int i = 1; i < 6; ++i)
      v.bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return v;
  }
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
    ASSERT_TRUE(IsZero(a) ? la == 0
                          : back.significand == a.significand &&
                                back.exponent == a.exponent &&
                                back.negative == a.negative)
        << "the long double holds the operand exactly, " << i;
    volatile long double product = la * lb;
    volatile long double sum = la + lb;
    ASSERT_TRUE(SameBits(Multiply(a, b), product)) << i;
    ASSERT_TRUE(SameBits(Add(a, b), sum)) << i;
    ASSERT_TRUE(SameBits(Add(b, a), sum)) << i;
  }
}

#endif

}  // namespace
}  // namespace wealth
