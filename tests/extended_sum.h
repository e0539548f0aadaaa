// The sum of two Extended values, rounded once to 64 bits, ties to even, as
// the x87 adds: the tests' model of the extended sum. The programs form
// their sums only inside a running total (AddGeneralProduct, on six-byte
// totals), which the tests judge by it; extended_test checks it against
// exact arithmetic and, where the compiler has it, the x87 itself.
#ifndef WEALTH_TESTS_EXTENDED_SUM_H_
#define WEALTH_TESTS_EXTENDED_SUM_H_

#include <cstdint>

#include "shared/extended.h"
#include "shared/wide_uint.h"

namespace wealth {

inline Extended Add(const Extended& a, const Extended& b) {
  if (IsZero(a)) return b;
  if (IsZero(b)) return a;
  // x is the operand of larger magnitude.
  bool a_larger = a.exponent != b.exponent ? a.exponent > b.exponent
                                           : a.significand >= b.significand;
  const Extended& x = a_larger ? a : b;
  const Extended& y = a_larger ? b : a;

  // x's significand in the top 64 of 128 bits, y's below it moved right by
  // the exponent difference; what falls out of the 128 bits is only sticky.
  UInt128 big = UInt128::FromWords(x.significand, 0);
  UInt128 small;
  bool sticky = true;
  std::int64_t shift = std::int64_t{x.exponent} - y.exponent;
  if (shift < 128) {
    int n = static_cast<int>(shift);
    small = UInt128::FromWords(y.significand, 0) >> n;
    sticky = n > 64 && (y.significand << (128 - n)) != 0;
  }
  if (x.negative == y.negative) {
    UInt128 sum = big + small;
    if (sum >= big) return RoundTop(x.negative, sum, x.exponent, sticky);
    // Carried out of 128 bits: one place higher, the lost bit sticky.
    sticky = sticky || (sum.low() & 1) != 0;
    sum = (sum >> 1) | UInt128::FromWords(std::uint64_t{1} << 63, 0);
    return RoundTop(x.negative, sum, x.exponent + 1, sticky);
  }
  // The true difference lies strictly between big - small - 1 and
  // big - small when bits of y were lost; then it keeps at least 127 bits,
  // and the rounding is as RoundToExtended's.
  return RoundToExtended(x.negative, big - small - (sticky ? 1 : 0),
                         x.exponent - 127, sticky);
}

}  // namespace wealth

#endif  // WEALTH_TESTS_EXTENDED_SUM_H_
