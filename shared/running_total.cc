#include "shared/running_total.h"

#include <bit>
#include <utility>

#include "shared/wide_uint.h"

namespace wealth {
namespace {

constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;

// hi + lo / 2^64 (+ a little more when `sticky`), hi's top bit set, rounded
// to a whole hi, ties to even, as the extended format rounds; *low is the
// exponent of hi's last bit.
std::uint64_t RoundHigh(std::uint64_t hi, std::uint64_t lo, bool sticky,
                        int* low) {
  if (lo > kHalf || (lo == kHalf && (sticky || (hi & 1) != 0))) {
    if (++hi == 0) {  // carried out of 64 bits
      hi = kHalf;
      ++*low;
    }
  }
  return hi;
}

}  // namespace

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
  // Adding zero leaves a six-byte total as it is.
  if (product == 0) return true;
  // Both operands as x x 2^exponent with x's top bit set.
  int zeros = std::countl_zero(product);
  std::uint64_t x = product << zeros, y = total->significand << 24;
  int exponent = low - zeros, y_exponent = total->low - 24;
  bool x_negative = negative, y_negative = total->negative;
  if (total->significand == 0)
    return RoundTopToSixByte(x, exponent, negative, total);
  // x is the operand of larger magnitude, its leading bit `above` places
  // above y's.
  int above = exponent - y_exponent;
  if (above < 0 || (above == 0 && y > x)) {
    std::swap(x, y);
    std::swap(exponent, y_exponent);
    std::swap(x_negative, y_negative);
    above = -above;
  }
  // An operand whose leading bit lies 65 places or more below the other's is
  // less than half a unit in the last of the other's 64 bits: the extended
  // sum is the other, or, when the other is a power of two and the operand
  // is taken away, the number just below it, which the six-byte rounding
  // takes back up.
  if (above >= 65) return RoundTopToSixByte(x, exponent, x_negative, total);
  // The exact sum in 128 bits: y moved down by `above` places, its low bits
  // into a second word.
  std::uint64_t y_high = above < 64 ? y >> above : 0;
  std::uint64_t y_low = above > 0 ? y << (64 - above) : 0;
  std::uint64_t hi, lo;
  bool sticky = false;
  if (x_negative == y_negative) {
    hi = x + y_high;
    lo = y_low;
    if (hi < x) {  // carried out: one place up, the bit moved out sticky
      sticky = (lo & 1) != 0;
      lo = lo >> 1 | hi << 63;
      hi = hi >> 1 | kHalf;
      ++exponent;
    }
  } else {
    hi = x - y_high - (y_low != 0 ? 1 : 0);
    lo = 0 - y_low;
    if (hi < kHalf) {  // one place down, or more after a cancellation
      if (hi == 0 && lo == 0) return RoundToSixByte(0, 0, false, total);
      int n = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(lo);
      UInt128 moved = UInt128::FromWords(hi, lo) << n;
      hi = moved.high();
      lo = moved.low();
      exponent -= n;
    }
  }
  hi = RoundHigh(hi, lo, sticky, &exponent);
  return RoundTopToSixByte(hi, exponent, x_negative, total);
}

bool AddGeneralAmount(SixByteParts* total, const SixByteParts& weight,
                      const SixByteParts& amount) {
  if (weight.significand == 0 || amount.significand == 0) return true;
  // The significands moved to the top of 64 bits: the exact product lies
  // from 2^126 to 2^128.
  UInt128 exact =
      UInt128::Product(weight.significand << 24, amount.significand << 24);
  std::uint64_t hi = exact.high(), lo = exact.low();
  int low = weight.low + amount.low + 16;  // of hi's last bit
  if (hi < kHalf) {
    hi = hi << 1 | lo >> 63;
    lo <<= 1;
    --low;
  }
  hi = RoundHigh(hi, lo, false, &low);
  return AddGeneralProduct(total, hi, low, weight.negative != amount.negative);
}

SixByteReal TotalOf(const RunningTotal& total, const ExactUnit& unit) {
  if (!total.exact) return Pack(total.general);
  RunningTotal general = total;
  LeaveExactPath(&general, unit);
  return Pack(general.general);
}

}  // namespace wealth
