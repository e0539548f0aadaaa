// Extended: a number with a 64-bit significand, rounded to nearest even
// after every operation, as the x87 80-bit format rounds; computed in
// integers so that every platform and compiler gets the same bits. Sums and
// products of six-byte values and integers are formed in it, and it is
// rounded to the six-byte format only when encoded.

#ifndef WEALTH_SHARED_EXTENDED_H_
#define WEALTH_SHARED_EXTENDED_H_

#include <cstdint>

#include "shared/failure.h"
#include "shared/stored_values.h"
#include "shared/wide_uint.h"

namespace wealth {

// value = (-1)^negative * significand * 2^(exponent - 63); the significand's
// top bit is set unless the value is zero (significand 0). The exponent range
// is far wider than any value this system forms, so it never overflows.
struct Extended {
  std::uint64_t significand = 0;
  std::int32_t exponent = 0;
  bool negative = false;
};

inline bool IsZero(const Extended& x) { return x.significand == 0; }

// The arithmetic is inline: every term of a running total on the general
// path takes a product and a sum.

// The nearest Extended, ties to even, of (-1)^negative * (m + s) *
// 2^(exponent - 127), where m has its top bit set and s is a fraction below
// 1, non-zero exactly when `sticky` is set: the top 64 bits of m, rounded on
// the 64 below them.
inline Extended RoundTop(bool negative, UInt128 m, std::int32_t exponent,
                         bool sticky) {
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  std::uint64_t kept = m.high();
  std::uint64_t rest = m.low();
  if (rest > kHalf || (rest == kHalf && (sticky || (kept & 1) != 0))) {
    if (++kept == 0) {  // carried out of 64 bits
      kept = kHalf;
      ++exponent;
    }
  }
  return Extended{kept, exponent, negative};
}

// The nearest Extended, ties to even, of (-1)^negative * (magnitude + s) *
// 2^exponent2, where s is a fraction below 1 that is non-zero exactly when
// `sticky` is set. Zero for a zero magnitude.
// REQUIRES: when `sticky` is set, `magnitude` has at least 66 bits, so that
// the guard bit of the 64-bit result lies inside it.
inline Extended RoundToExtended(bool negative, UInt128 magnitude,
                                std::int32_t exponent2, bool sticky) {
  int length = BitLength(magnitude);
  if (length == 0) return {};
  // The top bit moved to bit 127: the bits moved in below are zeros, and
  // with `sticky` at most 62 of them, so the rounding is as it was.
  return RoundTop(negative, magnitude << (128 - length), exponent2 + length - 1,
                  sticky);
}

// Exact.
inline Extended ExtendedFromInt(std::int64_t value) {
  bool negative = value < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  if (magnitude == 0) return {};
  int length = BitLength(magnitude);
  return Extended{magnitude << (64 - length), length - 1, negative};
}

// Exact.
inline Extended Decode(SixByteReal value) {
  SixByteParts parts = Unpack(value);
  if (parts.significand == 0) return {};
  return Extended{parts.significand << 24, parts.low + 39, parts.negative};
}

inline Extended Multiply(const Extended& a, const Extended& b) {
  if (IsZero(a) || IsZero(b)) return {};
  return RoundToExtended(a.negative != b.negative,
                         UInt128::Product(a.significand, b.significand),
                         a.exponent + b.exponent - 126, false);
}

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

// Rounds to the six-byte format (RoundToSixByte). Returns false, leaving
// *out alone, when the value is too large.
bool TryEncode(const Extended& x, SixByteReal* out);

// As TryEncode, but a value too large stops the program with code 205 at
// `step`.
SixByteReal Encode(const Extended& x, Step step);

}  // namespace wealth

#endif  // WEALTH_SHARED_EXTENDED_H_
