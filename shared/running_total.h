// The running total of a valuation, kept between six-byte roundings.
//
// A total is the sum of weight x count terms, each formed in extended
// precision (the product, then the sum) and encoded back to six bytes after
// every single term. Here the terms are computed in integers: when both
// sides of a sum line up within 64 bits the exact sum is formed there, and
// as the extended rounding leaves a sum of at most 64 bits as it is, only
// the six-byte rounding remains. Weights and counts are mostly short
// numbers, so that is the usual case; every other term goes through the
// general extended arithmetic (extended.h), which gives the same bits.

#ifndef WEALTH_SHARED_RUNNING_TOTAL_H_
#define WEALTH_SHARED_RUNNING_TOTAL_H_

#include <cstdint>

#include "shared/extended.h"
#include "shared/failure.h"
#include "shared/stored_values.h"

namespace wealth {

// The total is kept taken apart between terms.
using RunningTotal = SixByteParts;

inline RunningTotal FromSixByte(SixByteReal value) { return Unpack(value); }
inline SixByteReal ToSixByte(const RunningTotal& total) { return Pack(total); }

// A weight, taken apart and decoded.
struct WeightTerm {
  RunningTotal value;
  Extended decoded;
  // The significand without its trailing zero bits, and the power of two of
  // its last bit: most weights are short numbers (1, 175, 0.25 ...).
  std::uint64_t short_significand = 0;
  int short_low = 0;
};

WeightTerm MakeWeightTerm(SixByteReal weight);

// total = six-byte rounding of (total + weight x count), or of (total +
// weight x amount): the product and the sum formed in extended precision;
// code 205 at `step` when the result does not fit.
//
// Both are inline: they are called once for every term, tens of thousands
// of times a run, and most terms take their first few lines.
inline void AddCountTerm(RunningTotal* total, const WeightTerm& weight,
                         std::int32_t count, Step step);
inline void AddAmountTerm(RunningTotal* total, const WeightTerm& weight,
                          SixByteReal amount, Step step);

// total = six-byte rounding of (total + product) in the general extended
// arithmetic, for terms of any size.
void AddExtendedTerm(RunningTotal* total, const Extended& product, Step step);

// ---------------------------------------------------------------------------
// Implementation details.

namespace internal {

// The six-byte rounding of an exact sum (-1)^negative x magnitude x 2^low.
inline RunningTotal RoundSumOf(std::uint64_t magnitude, int low, bool negative,
                               Step step) {
  RunningTotal r;
  if (!RoundToSixByte(magnitude, low, negative, &r)) {
    Fail(kNumberTooLarge, step);
  }
  return r;
}

// total + (-1)^negative x a x 2^common, where the total is b x 2^common;
// both below 2^63, so that the exact sum fits 64 bits.
inline RunningTotal SumLinedUp(const RunningTotal& total, std::uint64_t a,
                               std::uint64_t b, int common, bool negative,
                               Step step) {
  if (total.negative == negative)
    return RoundSumOf(b + a, common, negative, step);
  if (b > a) return RoundSumOf(b - a, common, total.negative, step);
  if (a > b) return RoundSumOf(a - b, common, negative, step);
  return RunningTotal{};
}

inline std::uint32_t CountMagnitude(std::int32_t count) {
  return count < 0 ? 0u - static_cast<std::uint32_t>(count)
                   : static_cast<std::uint32_t>(count);
}

}  // namespace internal

inline void AddCountTerm(RunningTotal* total, const WeightTerm& weight,
                         std::int32_t count, Step step) {
  // A zero term leaves the total as it is: adding zero is exact, and the
  // total, decoded exactly, encodes back to itself.
  if (weight.short_significand == 0 || count == 0) return;
  std::uint32_t n = internal::CountMagnitude(count);
  // 23 bits: the product of a 40-bit significand and a count below 2^23 is
  // below 2^63, so that it and the total, each below 2^63 once lined up,
  // sum within 64 bits. Every count the game forms (at most 10 x 32767, 19
  // bits) is below it.
  if (n >= (1u << 23)) {
    AddExtendedTerm(total, Multiply(weight.decoded, ExtendedFromInt(count)),
                    step);
    return;
  }
  // The product is exact; without its trailing zeros it is usually short
  // enough to line up with the total.
  int zeros = TrailingZeros(n);
  std::uint64_t product = weight.short_significand * (n >> zeros);
  int low = weight.short_low + zeros;
  bool negative = weight.value.negative != (count < 0);
  if (total->significand == 0) {
    *total = internal::RoundSumOf(product, low, negative, step);
    return;
  }
  int shift = total->low - low;
  if (shift >= 0 && shift <= 23) {
    // The total's 40 bits moved up by at most 23 stay below 2^63.
    *total = internal::SumLinedUp(*total, product, total->significand << shift,
                                  low, negative, step);
  } else if (shift < 0 && shift > -63 && (product >> (63 + shift)) == 0) {
    *total = internal::SumLinedUp(*total, product << -shift, total->significand,
                                  total->low, negative, step);
  } else {
    AddExtendedTerm(total, Multiply(weight.decoded, ExtendedFromInt(count)),
                    step);
  }
}

inline void AddAmountTerm(RunningTotal* total, const WeightTerm& weight,
                          SixByteReal amount, Step step) {
  if (weight.short_significand == 0 || IsZero(amount)) return;
  RunningTotal x = FromSixByte(amount);
  bool negative = weight.value.negative != x.negative;
  // 24 bits: a short weight (a credit weight of 1, say) times a 40-bit
  // amount is below 2^64, exact, as the extended product then is. The sum
  // needs the two sides below 2^63 once lined up; with its trailing zeros
  // stripped the product of the usual credits and balances is.
  if (weight.short_significand >> 24 == 0) {
    std::uint64_t product = weight.short_significand * x.significand;
    int low = weight.short_low + x.low;
    int zeros = TrailingZeros(product);
    product >>= zeros;
    low += zeros;
    if (total->significand == 0) {
      *total = internal::RoundSumOf(product, low, negative, step);
      return;
    }
    int total_zeros = TrailingZeros(total->significand);
    std::uint64_t t = total->significand >> total_zeros;
    int total_low = total->low + total_zeros;
    int common = total_low < low ? total_low : low;
    int total_shift = total_low - common, term_shift = low - common;
    if (BitLength(t) + total_shift <= 63 &&
        BitLength(product) + term_shift <= 63) {
      *total = internal::SumLinedUp(*total, product << term_shift,
                                    t << total_shift, common, negative, step);
      return;
    }
  }
  AddExtendedTerm(total, Multiply(weight.decoded, Decode(amount)), step);
}

}  // namespace wealth

#endif  // WEALTH_SHARED_RUNNING_TOTAL_H_
