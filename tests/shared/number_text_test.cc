#include "shared/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "exact_doubles.h"
#include "fixed_text_examples.h"
#include "reference.h"
#include "test_support.h"

namespace wealth {
namespace {

std::string Fixed(double value, int decimals) {
  return std::string(FormatFixed(EncodeDouble(value), decimals).view());
}

TEST(NumberText, FixedPointWorkedExamples) {
  for (const reference::FixedTextExample& c : reference::kFixedTextExamples) {
    EXPECT_EQ(Fixed(c.value, c.decimals), c.text)
        << c.value << " d=" << c.decimals;
  }
  EXPECT_EQ(Fixed(std::ldexp(2.0 - std::ldexp(1.0, -39), 126), 0).size(), 26u);
}

std::string ExactFixed(std::uint64_t m, int n, bool negative, int decimals) {
  return reference::FixedText(
      reference::Number{negative, reference::NaturalOf(m), -n}, decimals);
}

TEST(NumberText, FixedPointAgreesWithExactArithmetic) {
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
  // Exact ties at the 18th digit go to even: (2^19 - 1) x 2^-19 is
  // 0.9999980926513671875, (2^19 - 3) x 2^-19 is 0.9999942779541015625.
  EXPECT_EQ(Fixed(std::ldexp(524287.0, -19), 19), "0.9999980926513671880");
  EXPECT_EQ(Fixed(std::ldexp(524285.0, -19), 19), "0.9999942779541015620");
}

// The formatter's limit is part of its contract: up to kMaxFixedDecimals
// the longest texts come out whole; beyond it the program stops.
TEST(NumberText, FixedPointHoldsItsLongestTextsAndRefusesMoreDecimals) {
  // The largest six-byte value below 10^36, negative, at the most decimals.
  SixByteReal largest = EncodeDouble(-9.99e35);
  std::string text =
      std::string(FormatFixed(largest, kMaxFixedDecimals).view());
  EXPECT_EQ(text,
            reference::FixedText(reference::FromSixBytes(largest.bytes.data()),
                                 kMaxFixedDecimals));
  EXPECT_EQ(text.size(),
            1 + 36 + 1 + static_cast<std::size_t>(kMaxFixedDecimals));
  EXPECT_EQ(Fixed(std::ldexp(1.0, -128), kMaxFixedDecimals),
            "0." + std::string(kMaxFixedDecimals, '0'));
  EXPECT_EXIT(FormatFixed(largest, kMaxFixedDecimals + 1),
              testing_support::EndedByAbort, "");
  EXPECT_EXIT(FormatFixed(largest, -1), testing_support::EndedByAbort, "");
}

TEST(NumberText, WholeNumbers) {
  EXPECT_EQ(FormatWhole(7).view(), "7");
  EXPECT_EQ(FormatWhole(-32768).view(), "-32768");
  EXPECT_EQ(FormatWhole(INT64_MIN).view(), "-9223372036854775808");
}

// The direct formatting of totals against the general fixed-point output,
// on values of every size, whole and fractional, near the halves where the
// cut to 18 digits decides, and next to the powers of ten, where the number
// of digits changes (10^36 starts the exponent form).
TEST(NumberText, TotalsFormatAsTheFixedPointOutputDoes) {
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> exponent(1, 255);
  for (int i = 0; i < 300000; ++i) {
    SixByteReal v;
    v.bytes[0] = static_cast<std::uint8_t>(exponent(rng));
    for (int b = 1; b < 6; ++b) v.bytes[b] = static_cast<std::uint8_t>(rng());
    switch (i % 5) {
      case 0:  // short fractions: exact halves and quarters
        v.bytes[1] = v.bytes[2] = v.bytes[3] = 0;
        break;
      case 1: {  // x.5 - 2^-n and x.5 + 2^-n, just around a half
        int whole = static_cast<int>(rng() % 100000);
        double d = whole + 0.5 +
                   ((rng() & 1) ? 1 : -1) *
                       std::ldexp(1.0, -static_cast<int>(20 + rng() % 19));
        v.bytes = *reference::ToSixBytes(reference::NumberOf(d));
        v.bytes[5] |= rng() & 0x80;
        break;
      }
      case 2: {  // a few units from a power of ten
        double power = std::pow(10.0, static_cast<double>(rng() % 39));
        v.bytes = *reference::ToSixBytes(reference::NumberOf(power));
        v.bytes[1] = static_cast<std::uint8_t>(v.bytes[1] + rng() % 7 - 3);
        v.bytes[5] |= rng() & 0x80;
        break;
      }
      default:
        break;
    }
    ASSERT_EQ(FormatTotal(v).view(), FormatFixed(v, 0).view()) << i;
  }
  SixByteReal zero;
  EXPECT_EQ(FormatTotal(zero).view(), "0");
}

// Every v below 10^8, against a decimal counter.
TEST(NumberText, EightDigitsOfEveryNumberBelow10To8) {
  char counter[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
  char written[8];
  for (std::uint32_t v = 0; v < 100000000; ++v) {
    WriteEight(v, written);
    ASSERT_EQ(std::memcmp(written, counter, 8), 0) << v;
    int i = 7;
    while (i >= 0 && counter[i] == '9') counter[i--] = '0';
    if (i >= 0) ++counter[i];
  }
}

}  // namespace
}  // namespace wealth
