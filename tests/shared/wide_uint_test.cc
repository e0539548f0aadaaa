// UInt128 against the reference's arbitrary-size naturals.

#include "shared/wide_uint.h"

#include <gtest/gtest.h>

#include <random>

#include "reference.h"

namespace wealth {
namespace {

using reference::Natural;

Natural Of(UInt128 x) {
  // The value is high * 2^64 + low, built only from the reference's operations, so the type under
  // test supplies nothing but its two words.
  return reference::Plus(
      reference::ShiftedLeft(reference::NaturalOf(x.high()), 64),
      reference::NaturalOf(x.low()));
}

// The low 128 bits of n.
Natural Mod128(const Natural& n) {
  // Shifting right and back clears the low 128 bits, so high is the part at or above 2^128 and
  // never exceeds n; 2^128 + 5 gives 5.
  Natural high = reference::ShiftedLeft(reference::ShiftedRight(n, 128), 128);
  return reference::Minus(n, high);
}

std::string Text(const Natural& n) { return reference::Decimal(n); }

// Random words with the edge patterns mixed in: carries, borrows and shifts
// across the word boundary happen at these.
std::uint64_t Word(std::mt19937_64& rng) {
  static constexpr std::uint64_t kEdges[] = {0,
                                             1,
                                             2,
                                             0xFFFFFFFFu,
                                             0x100000000u,
                                             std::uint64_t{1} << 63,
                                             ~std::uint64_t{0},
                                             ~std::uint64_t{0} - 1};
  std::uint64_t pick = rng() % 16;
  // Half the draws take an edge. The rest lose 0 to 63 low bits, so short words are as likely as
  // long ones, and the shift count stays below the word's 64 bits.
  return pick < 8 ? kEdges[pick] : rng() >> (rng() % 64);
}

TEST(UInt128, AgreesWithExactArithmetic) {
  std::mt19937_64 rng(128);
  for (int i = 0; i < 20000; ++i) {
    UInt128 a = UInt128::FromWords(Word(rng), Word(rng));
    UInt128 b = UInt128::FromWords(Word(rng), Word(rng));
    std::uint64_t c = Word(rng), d = Word(rng);
    // From 0 to 127, below the type's width; 0 and 64, the whole-word cases, are included.
    int n = static_cast<int>(rng() % 128);
    Natural na = Of(a), nb = Of(b),
            two128 = reference::ShiftedLeft(reference::NaturalOf(1), 128);
    SCOPED_TRACE(Text(na) + " " + Text(nb) + " " + std::to_string(c) + " " +
                 std::to_string(n));
    // No reduction is needed: (2^64 - 1)^2 is below 2^128.
    ASSERT_EQ(Text(Of(UInt128::Product(c, d))),
              Text(reference::Times(reference::NaturalOf(c),
                                    reference::NaturalOf(d))));
    ASSERT_EQ(Text(Of(a + b)), Text(Mod128(reference::Plus(na, nb))));
    // Adding 2^128 first keeps the natural difference from going below zero when a < b; 0 - 1
    // gives 2^128 - 1, the wrapped result.
    ASSERT_EQ(Text(Of(a - b)),
              Text(Mod128(reference::Minus(reference::Plus(na, two128), nb))));
    ASSERT_EQ(Text(Of(a << n)), Text(Mod128(reference::ShiftedLeft(na, n))));
    ASSERT_EQ(Text(Of(a >> n)), Text(reference::ShiftedRight(na, n)));
    ASSERT_EQ((a | b).high(), a.high() | b.high());
    int order = reference::Compare(na, nb);
    ASSERT_EQ(a < b, order < 0);
    // Equal pairs do occur: two words draw the same edge about once in 32, so both halves match
    // roughly once in 1000 rounds.
    ASSERT_EQ(a == b, order == 0);
    ASSERT_EQ(BitLength(a), reference::BitLength(na));
  }
}

}  // namespace
}  // namespace wealth
