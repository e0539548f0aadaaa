#include "shared/running_total.h"

namespace wealth {

int LowestExponent(SixByteReal weight) {
  SixByteParts w = Unpack(weight);
  return w.low + TrailingZeros(w.significand);
}

ExactUnit MakeExactUnit(int exponent) {
  // A partial sum of n units, 0 < |n| < 2^40, has its leading bit between
  // 2^exponent and 2^(exponent + 39), which must lie from 2^-128 to 2^126.
  return ExactUnit{exponent, exponent >= -128 && exponent <= 126 - 39};
}

WeightTerm MakeWeightTerm(SixByteReal weight, const ExactUnit& unit) {
  constexpr std::uint64_t kLargestProduct = (std::uint64_t{1} << 63) - 1;
  constexpr int kUnitBits = 44;
  WeightTerm w{Decode(weight), 0, kLargestProduct};
  if (IsZero(weight) || !unit.usable) return w;
  SixByteParts parts = Unpack(weight);
  int zeros = TrailingZeros(parts.significand);
  std::uint64_t odd = parts.significand >> zeros;
  // A weight the unit was not taken from (one never used) may be no whole
  // number of units: it trips the checks as one of too many units.
  int shift = parts.low + zeros - unit.exponent;
  std::uint64_t units = shift >= 0 && BitLength(odd) + shift <= kUnitBits
                            ? odd << shift
                            : std::uint64_t{1} << kUnitBits;
  w.units = parts.negative ? -static_cast<std::int64_t>(units)
                           : static_cast<std::int64_t>(units);
  w.largest_amount = kLargestProduct / units;
  return w;
}

SixByteReal EncodeExact(const ExactTotal& total, const ExactUnit& unit) {
  bool negative = static_cast<std::int64_t>(total.units) < 0;
  SixByteParts parts;
  // Below 2^40 units and inside the range: exact, and never too large.
  RoundToSixByte(negative ? 0 - total.units : total.units, unit.exponent,
                 negative, &parts);
  return Pack(parts);
}

void AddGeneralTerm(Extended* total, const WeightTerm& weight,
                    const Extended& amount, Step step) {
  Extended product = Multiply(weight.decoded, amount);
  // Adding zero leaves a six-byte total as it is.
  if (IsZero(product)) return;
  Extended sum = Add(*total, product);
  SixByteParts parts;
  if (!RoundToSixByte(sum.significand, sum.exponent - 63, sum.negative,
                      &parts)) {
    Fail(kNumberTooLarge, step);
  }
  *total = parts.significand == 0 ? Extended{}
                                  : Extended{parts.significand << 24,
                                             parts.low + 39, parts.negative};
}

}  // namespace wealth
