#include "shared/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "exact_doubles.h"
#include "reference.h"

namespace wealth {
namespace {

std::string Fixed(double value, int decimals) {
  return std::string(FormatFixed(EncodeDouble(value), decimals).view());
}

TEST(NumberText, FixedPointWorkedExamples) {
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
  EXPECT_DEATH(FormatFixed(largest, kMaxFixedDecimals + 1), "");
  EXPECT_DEATH(FormatFixed(largest, -1), "");
}

TEST(NumberText, WholeNumbers) {
  EXPECT_EQ(FormatWhole(7).view(), "7");
  EXPECT_EQ(FormatWhole(-32768).view(), "-32768");
  EXPECT_EQ(FormatWhole(INT64_MIN).view(), "-9223372036854775808");
}

}  // namespace
}  // namespace wealth
