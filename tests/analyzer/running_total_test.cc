#include "analyzer/running_total.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>

#include "extended_sum.h"
#include "reference.h"
#include "shared/extended.h"

namespace wealth {
namespace {

reference::Number Exact(const SixByteParts& total) {
  return reference::FromSixBytes(Pack(total).bytes);
}

// The general path's sum, total + (-1)^negative x product x 2^low, as the
// rules form it: the exact sum rounded once to 64 bits, ties to even, then
// to the six-byte format; nothing when that is too large.
std::optional<reference::SixBytes> ExpectedSum(const SixByteParts& total,
                                               std::uint64_t product, int low,
                                               bool negative) {
  reference::Number term{negative, reference::NaturalOf(product), low};
  if (product == 0) term = {};
  return reference::ToSixBytes(
      reference::RoundedToBits(reference::Sum(Exact(total), term), 64));
}

// The same through the tests' extended adder.
std::optional<SixByteReal> AdderSum(const SixByteParts& total,
                                    std::uint64_t product, int low,
                                    bool negative) {
  Extended term;
  if (product != 0) {
    int zeros = std::countl_zero(product);
    term = Extended{product << zeros, low + 63 - zeros, negative};
  }
  SixByteReal sum;
  if (!TryEncode(Add(ExtendedOf(total), term), &sum)) return std::nullopt;
  return sum;
}

// The total is rounded to six bytes after every term: adding 1 to 2^41
// leaves it, adding 1 to 2^40 gives 2^40 + 2 (a tie, away from zero).
TEST(RunningTotal, GeneralPathRoundsAfterEveryTerm) {
  for (auto [power, sum] : {std::pair{41, std::ldexp(1.0, 41)},
                            std::pair{40, std::ldexp(1.0, 40) + 2}}) {
    SixByteParts total;
    ASSERT_TRUE(RoundToSixByte(1, power, false, &total));
    ASSERT_TRUE(AddGeneralProduct(&total, 1, 0, false));
    EXPECT_EQ(ToDouble(Pack(total)), sum) << power;
  }
}

// Random six-byte totals against terms of 1 to 64 bits, their leading bits
// from far below the total's to far above it: the sums that keep every bit,
// those that round, carry into a new place or cancel nearly to nothing, the
// zero total, and results beyond the range.
TEST(RunningTotal, AddGeneralProductAgreesWithTheReference) {
  std::mt19937_64 rng(20270103);
  for (int i = 0; i < 300000; ++i) {
    SixByteParts total;
    SixByteReal bytes;
    bytes.bytes[0] = static_cast<std::uint8_t>(i % 20 == 0 ? 0 : rng());
    for (int b = 1; b < 6; ++b)
      bytes.bytes[b] = static_cast<std::uint8_t>(rng());
    total = Unpack(bytes);
    int bits = 1 + static_cast<int>(rng() % 64);
    std::uint64_t product = (rng() | std::uint64_t{1} << 63) >> (64 - bits);
    int above = static_cast<int>(rng() % 141) - 70;  // the term's lead above
    if (i % 4 == 0) above = static_cast<int>(rng() % 5) - 2;
    int lead = IsZero(bytes) ? 0 : total.low + 39;
    int low = lead + above - (bits - 1);
    bool negative = rng() % 2 != 0;
    if (i % 8 == 0 && !IsZero(bytes)) {
      // Nearly the total, of the other sign: it cancels.
      int shift = static_cast<int>(rng() % 25);
      product = (total.significand << shift) + rng() % 5 - 2;
      low = total.low - shift;
      negative = !total.negative;
    }
    std::optional<reference::SixBytes> expected =
        ExpectedSum(total, product, low, negative);
    std::optional<SixByteReal> by_adder =
        AdderSum(total, product, low, negative);
    SixByteParts sum = total;
    bool fits = AddGeneralProduct(&sum, product, low, negative);
    ASSERT_EQ(fits, expected.has_value()) << i;
    ASSERT_EQ(by_adder.has_value(), expected.has_value()) << i;
    if (!fits) {
      ASSERT_EQ(Pack(sum), Pack(total)) << "left alone, " << i;
      continue;
    }
    ASSERT_EQ(Pack(sum).bytes, *expected) << i;
    ASSERT_EQ(by_adder->bytes, *expected) << i;
  }
}

}  // namespace
}  // namespace wealth
