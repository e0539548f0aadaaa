// The total of a valuation: a sum of weight x amount terms, each formed in
// extended precision (the product, then the sum, each rounded to 64 bits,
// ties to even) and rounded to the six-byte format after every term. Two
// paths give the same bits:
//
//  - the exact path. E is the lowest exponent among the weights (that of a
//    weight's last significand bit), so every weight is a whole number of
//    units of 2^E. While every amount is whole, every product below 2^63
//    units and every partial sum below 2^40 units and inside the six-byte
//    range, no rounding changes anything, and the total is an integer sum
//    in units of 2^E, encoded once.
//  - the general path, from the first term where a check of the exact path
//    trips, starting from the exact sum of the terms before it: each term's
//    roundings done in integers on the six-byte total.

#ifndef WEALTH_ANALYZER_RUNNING_TOTAL_H_
#define WEALTH_ANALYZER_RUNNING_TOTAL_H_

#include <cstdint>

#include "shared/stored_values.h"

namespace wealth {

// The unit of the exact path, 2^exponent; not `usable` where a partial sum
// could leave the six-byte range (units below 2^-128 or above 2^87).
struct ExactUnit {
  int exponent = 0;
  bool usable = true;
};

inline constexpr std::uint64_t kExactSumLimit = std::uint64_t{1} << 40;

// The exponent of the last significand bit of a non-zero weight.
int LowestExponent(SixByteReal weight);
ExactUnit MakeExactUnit(int exponent);

// One weight as both paths use it: taken apart, and in units of the exact
// path, but at most 2^44 in magnitude (more, times any amount but zero, lies
// beyond the sums' limit all the same; times a count below 2^19 it stays
// below 2^63), with the largest amount whose product stays below 2^63.
struct WeightTerm {
  SixByteParts parts;
  std::int64_t units = 0;
  std::uint64_t largest_amount = 0;
};
WeightTerm MakeWeightTerm(SixByteReal weight, const ExactUnit& unit);

// A subject's total while its terms are added: on the exact path the sum in
// units, two's complement; from the term where a check trips, the six-byte
// total of the general path.
struct RunningTotal {
  std::uint64_t units = 0;
  bool exact = true;
  SixByteParts general;
};

// Whether terms of at most `bound` units in all keep every partial sum on
// the exact path: |units| + bound < 2^40, one unsigned comparison (a sum
// that wrapped lies far beyond it).
inline bool WithinExactLimit(const RunningTotal& total, std::uint64_t bound) {
  return total.exact && bound < kExactSumLimit &&
         total.units + (kExactSumLimit - 1 - bound) <
             2 * (kExactSumLimit - bound) - 1;
}

// Moves the total to the general path, before the term that trips.
void LeaveExactPath(RunningTotal* total, const ExactUnit& unit);

// The general path: *total = six-byte rounding of the extended sum *total +
// (-1)^negative x product x 2^low, a product of at most 64 bits, or + the
// extended product weight x amount. False, *total left alone, when the
// result is too large.
bool AddGeneralProduct(SixByteParts* total, std::uint64_t product, int low,
                       bool negative);
bool AddGeneralAmount(SixByteParts* total, const SixByteParts& weight,
                      const SixByteParts& amount);

// total += `product` units on the exact path, when the term `fits` its
// checks and the sum stays inside the limit.
inline bool TakeExactUnits(RunningTotal* total, std::uint64_t product,
                           bool fits) {
  RunningTotal sum;
  sum.units = total->units + product;
  if (!fits || !WithinExactLimit(sum, 0)) return false;
  total->units = sum.units;
  return true;
}

// total += weight x count, for counts below 2^19 in magnitude (the game's
// derived counts are at most 10 x 32768), so that the products are exact.
// False when the total becomes too large.
inline bool AddCount(RunningTotal* total, const WeightTerm& weight,
                     std::int32_t count, const ExactUnit& unit) {
  if (total->exact) {
    auto product = static_cast<std::uint64_t>(weight.units * count);
    if (TakeExactUnits(total, product, true)) return true;
    LeaveExactPath(total, unit);
  }
  auto magnitude = static_cast<std::uint64_t>(count < 0 ? -count : count);
  return AddGeneralProduct(
      &total->general, weight.parts.significand * magnitude, weight.parts.low,
      weight.parts.negative != (count < 0));
}

// total += weight x amount; on the exact path for a whole amount whose
// product stays below 2^63 units.
inline bool AddAmount(RunningTotal* total, const WeightTerm& weight,
                      SixByteReal amount, const ExactUnit& unit) {
  if (IsZero(amount)) return true;  // adds nothing on either path
  SixByteParts a = Unpack(amount);
  if (total->exact) {
    int shift = a.low < 0 ? -a.low : 0;
    std::uint64_t whole = a.significand >> (shift & 63);
    bool fits = a.low >= 0 ? a.low <= 63 - kSixByteBits
                           : shift < 64 && (whole << shift) == a.significand;
    whole <<= a.low > 0 && fits ? a.low : 0;
    std::uint64_t product = static_cast<std::uint64_t>(weight.units) * whole;
    if (TakeExactUnits(total, a.negative ? 0 - product : product,
                       fits && whole <= weight.largest_amount)) {
      return true;
    }
    LeaveExactPath(total, unit);
  }
  return AddGeneralAmount(&total->general, weight.parts, a);
}

// The total, encoded.
SixByteReal TotalOf(const RunningTotal& total, const ExactUnit& unit);

}  // namespace wealth

#endif  // WEALTH_ANALYZER_RUNNING_TOTAL_H_
