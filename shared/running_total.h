// The total of a valuation: a sum of weight x amount terms, each formed in
// extended precision (the product, then the sum) and rounded to the six-byte
// format after every single term. Two paths give the same bits:
//
//  - the exact path. Let E be the lowest exponent among the weights (that of
//    a weight's last significand bit), so that every weight is a whole
//    number of units of 2^E. While every amount is whole, every product is
//    below 2^63 units and every partial sum below 2^40 units and inside the
//    six-byte range, no rounding changes anything: the extended product and
//    sum have at most 64 significant bits, the partial sum at most 40. The
//    total is then an integer sum in units of 2^E, encoded once.
//  - the general path: every term in the extended arithmetic (extended.h),
//    rounded after each. Where a check of the exact path trips, the general
//    path takes over at that term, from the exact sum of the terms before
//    it, which every rounding up to there has left as it is.

#ifndef WEALTH_SHARED_RUNNING_TOTAL_H_
#define WEALTH_SHARED_RUNNING_TOTAL_H_

#include <cstdint>

#include "shared/extended.h"
#include "shared/failure.h"
#include "shared/stored_values.h"

namespace wealth {

// The unit of the exact path, 2^exponent. Partial sums stay below 2^40
// units; where that could leave the six-byte range (units below 2^-128 or
// above 2^87) the exact path is not `usable`.
struct ExactUnit {
  int exponent = 0;
  bool usable = true;
};

inline constexpr std::uint64_t kExactSumLimit = std::uint64_t{1} << 40;

// The exponent of the last significand bit of a non-zero weight.
int LowestExponent(SixByteReal weight);

ExactUnit MakeExactUnit(int exponent);

// One weight as both paths use it.
struct WeightTerm {
  Extended decoded;  // the general path's
  // The weight in units of the exact path, but at most 2^44 in magnitude: a
  // larger weight, or 2^44, times any amount but zero lies beyond the sums'
  // limit, so the check trips all the same; times a count below 2^19 it
  // stays below 2^63. And the largest amount whose product stays below 2^63.
  std::int64_t units = 0;
  std::uint64_t largest_amount = 0;
};

WeightTerm MakeWeightTerm(SixByteReal weight, const ExactUnit& unit);

// The exact path's partial sum in units, two's complement, of the first
// `terms` terms: `exact` turns false at the first term a check trips on.
struct ExactTotal {
  std::uint64_t units = 0;
  int terms = 0;
  bool exact = true;
};

// The sum after a term of `product` units, which `fits` the checks of the
// products. |sum| < limit is one unsigned comparison; a sum that wrapped as
// an unsigned number lies far beyond it.
inline void AddExactUnits(ExactTotal* total, std::uint64_t product, bool fits) {
  std::uint64_t sum = total->units + product;
  total->exact &= fits && sum + (kExactSumLimit - 1) < 2 * kExactSumLimit - 1;
  total->units = total->exact ? sum : total->units;
  total->terms += total->exact ? 1 : 0;
}

// total += weight x count, for counts below 2^19 in magnitude (the
// game's derived counts are at most 10 x 32768): the product cannot wrap.
inline void AddExactCount(ExactTotal* total, const WeightTerm& weight,
                          std::int32_t count) {
  AddExactUnits(total,
                static_cast<std::uint64_t>(weight.units * std::int64_t{count}),
                true);
}

// total += weight x amount, for a whole amount below 2^63 whose product
// stays below 2^63 units.
inline void AddExactAmount(ExactTotal* total, const WeightTerm& weight,
                           SixByteReal amount) {
  SixByteParts a = Unpack(amount);
  int shift = a.low < 0 ? -a.low : 0;
  std::uint64_t whole = a.significand >> (shift & 63);
  bool fits = a.low >= 0 ? a.low <= 63 - kSixByteBits
                         : shift < 64 && (whole << shift) == a.significand;
  whole <<= a.low > 0 && fits ? a.low : 0;
  std::uint64_t product = static_cast<std::uint64_t>(weight.units) * whole;
  AddExactUnits(total, a.negative ? 0 - product : product,
                fits && whole <= weight.largest_amount);
}

// The exact total, encoded: the sum of all the terms when total.exact,
// else of the first total.terms of them.
SixByteReal EncodeExact(const ExactTotal& total, const ExactUnit& unit);

// The general path: total = six-byte rounding of (total + weight x amount),
// the product and the sum in extended precision; code 205 at `step` when
// the result does not fit. The total is kept decoded between terms.
void AddGeneralTerm(Extended* total, const WeightTerm& weight,
                    const Extended& amount, Step step);

}  // namespace wealth

#endif  // WEALTH_SHARED_RUNNING_TOTAL_H_
