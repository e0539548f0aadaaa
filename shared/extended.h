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

Extended ExtendedFromInt(std::int64_t value);  // exact
Extended Decode(SixByteReal value);            // exact

Extended Multiply(const Extended& a, const Extended& b);
Extended Add(const Extended& a, const Extended& b);

// The nearest Extended, ties to even, of (-1)^negative * (magnitude + s) *
// 2^exponent2, where s is a fraction below 1 that is non-zero exactly when
// `sticky` is set. Zero for a zero magnitude.
// REQUIRES: when `sticky` is set, `magnitude` has at least 66 bits, so that
// the guard bit of the 64-bit result lies inside it.
Extended RoundToExtended(bool negative, UInt128 magnitude,
                         std::int32_t exponent2, bool sticky);

// Rounds to the six-byte format (RoundToSixByte). Returns false, leaving
// *out alone, when the value is too large.
bool TryEncode(const Extended& x, SixByteReal* out);

// As TryEncode, but a value too large stops the program with code 205 at
// `step`.
SixByteReal Encode(const Extended& x, Step step);

}  // namespace wealth

#endif  // WEALTH_SHARED_EXTENDED_H_
