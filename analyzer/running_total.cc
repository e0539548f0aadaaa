#include "analyzer/running_total.h"

#include <bit>
#include <utility>

#include "shared/extended.h"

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
  SixByteParts parts = Unpack(weight);
  WeightTerm w{parts, 0, kLargestProduct};
  if (IsZero(weight) || !unit.usable) return w;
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

void LeaveExactPath(RunningTotal* total, const ExactUnit& unit) {
  // Below 2^40 units and inside the range: exact, and never too large.
  bool negative = static_cast<std::int64_t>(total->units) < 0;
  RoundToSixByte(negative ? 0 - total->units : total->units, unit.exponent,
                 negative, &total->general);
  total->exact = false;
}

bool AddGeneralProduct(SixByteParts* total, std::uint64_t product, int low,
                       bool negative) {
  if (product == 0) return true;  // adds nothing
  // Both operands as x x 2^exponent with x's top bit set, x the larger one,
  // its leading bit `above` places above y's.
  int zeros = std::countl_zero(product);
  std::uint64_t x = product << zeros, y = total->significand << 24;
  int exponent = low - zeros, y_exponent = total->low - 24;
  bool x_negative = negative, y_negative = total->negative;
  if (total->significand == 0) {
    return RoundTopToSixByte(x, exponent, negative, total);
  }
  int above = exponent - y_exponent;
  if (above < 0 || (above == 0 && y > x)) {
    std::swap(x, y);
    std::swap(exponent, y_exponent);
    std::swap(x_negative, y_negative);
    above = -above;
  }
  // From 65 places below, y is less than half a unit in x's last place: the
  // extended sum is x, or, when y is taken from a power of two, the number
  // just below it, which the six-byte rounding takes back up.
  if (above >= 65) return RoundTopToSixByte(x, exponent, x_negative, total);
  // The exact sum in two words: y moved down by `above` places.
  UInt128 m;
  std::uint64_t y_high = above < 64 ? y >> above : 0;
  std::uint64_t y_low = above > 0 ? y << (64 - above) : 0;
  if (x_negative == y_negative) {
    m = UInt128::FromWords(x + y_high, y_low);
    if (m.high() < x) {  // carried out: one place up
      // Nothing is lost: a carry needs y_high, so y lies under 64 places
      // down and the low word's last bit, moved out, is a zero.
      m = (m >> 1) | UInt128::FromWords(std::uint64_t{1} << 63, 0);
      ++exponent;
    }
  } else {
    m = UInt128::FromWords(x, 0) - UInt128::FromWords(y_high, y_low);
    if (m.high() >> 63 == 0) {  // one place down, or more after cancelling
      int length = BitLength(m);
      if (length == 0) return RoundToSixByte(0, 0, false, total);
      m = m << (128 - length);
      exponent -= 128 - length;
    }
  }
  Extended sum = RoundTop(x_negative, m, exponent + 63, false);
  return RoundTopToSixByte(sum.significand, sum.exponent - 63, x_negative,
                           total);
}

bool AddGeneralAmount(SixByteParts* total, const SixByteParts& weight,
                      const SixByteParts& amount) {
  Extended product = Multiply(ExtendedOf(weight), ExtendedOf(amount));
  return AddGeneralProduct(total, product.significand, product.exponent - 63,
                           product.negative);
}

SixByteReal TotalOf(const RunningTotal& total, const ExactUnit& unit) {
  if (!total.exact) return Pack(total.general);
  RunningTotal general = total;
  LeaveExactPath(&general, unit);
  return Pack(general.general);
}

}  // namespace wealth
