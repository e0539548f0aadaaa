// Extended: a number with a 64-bit significand, rounded to nearest even
// after every operation, as the x87 80-bit format rounds; computed in
// integers so that every platform and compiler gets the same bits. Products
// of six-byte values and integers are formed in it, and the sums of a
// running total rounded with RoundTop (running_total.h); it is rounded to
// the six-byte format only when encoded.

#ifndef WEALTH_SHARED_EXTENDED_H_
#define WEALTH_SHARED_EXTENDED_H_

#include <cstdint>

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
// path takes a product and a rounding.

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

// Exact; zero (significand 0) for zero.
inline Extended ExtendedOf(const SixByteParts& parts) {
  return Extended{parts.significand << 24, parts.low + 39, parts.negative};
}
inline Extended Decode(SixByteReal value) { return ExtendedOf(Unpack(value)); }

inline Extended Multiply(const Extended& a, const Extended& b) {
  if (IsZero(a) || IsZero(b)) return {};
  return RoundToExtended(a.negative != b.negative,
                         UInt128::Product(a.significand, b.significand),
                         a.exponent + b.exponent - 126, false);
}

// Rounds to the six-byte format (RoundToSixByte). Returns false, leaving
// *out alone, when the value is too large.
bool TryEncode(const Extended& x, SixByteReal* out);

}  // namespace wealth

#endif  // WEALTH_SHARED_EXTENDED_H_
