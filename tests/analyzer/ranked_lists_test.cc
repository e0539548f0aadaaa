#include "analyzer/ranked_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "reference.h"
#include "shared/number_text.h"

namespace wealth {
namespace {

// The direct formatting of totals against the general fixed-point output,
// on values of every size, whole and fractional, near the halves where the
// cut to 18 digits decides, and next to the powers of ten, where the number
// of digits changes (10^36 starts the exponent form).
TEST(RankedLists, TotalsFormatAsTheFixedPointOutputDoes) {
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

}  // namespace
}  // namespace wealth
