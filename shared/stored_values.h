// Stored values and text fields: the six-byte real of every weight, balance
// and total; the exact extended-precision arithmetic that totals are formed
// in; length-prefixed short strings; and right-aligned field output.

#ifndef WEALTH_SHARED_STORED_VALUES_H_
#define WEALTH_SHARED_STORED_VALUES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/failure.h"
#include "shared/text_output.h"

namespace wealth {

// ---------------------------------------------------------------------------
// SixByteReal
//
// Byte 0 is the biased exponent e (0 means zero whatever follows); bytes 1-4
// hold fraction bits, least significant first; byte 5 holds the top seven
// fraction bits and, in bit 7, the sign. For e != 0 the value is
// (-1)^sign * (1 + f / 2^39) * 2^(e - 129).
struct SixByteReal {
  std::array<std::uint8_t, 6> bytes{};
};

inline bool operator==(const SixByteReal& a, const SixByteReal& b) {
  return a.bytes == b.bytes;
}

// The 40-bit significand (leading 1 included) of a non-zero value.
std::uint64_t SignificandOf(SixByteReal value);

inline bool IsZero(SixByteReal value) { return value.bytes[0] == 0; }
inline bool IsNegative(SixByteReal value) {
  return !IsZero(value) && (value.bytes[5] & 0x80) != 0;
}

// The value as a double. Exact: 40 significant bits and exponents from -128
// to 126 all fit a double.
double ToDouble(SixByteReal value);

// Orders two values numerically: negative, zero or positive.
int Compare(SixByteReal a, SixByteReal b);

// ---------------------------------------------------------------------------
// Extended: a number with a 64-bit significand, rounded to nearest even after
// every operation, computed in integers so that every platform and compiler
// gets the same bits.
//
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
Extended Decode(SixByteReal value);           // exact

Extended Multiply(const Extended& a, const Extended& b);
Extended Add(const Extended& a, const Extended& b);

// Rounds to the six-byte format: the 40 top bits are kept and the next bit
// alone decides (ties away from zero). Values below 2^-128 become zero.
// Returns false, leaving *out alone, when the value is too large.
bool TryEncode(const Extended& x, SixByteReal* out);

// As TryEncode, but a value too large stops the program with code 205 at
// `step`.
SixByteReal Encode(const Extended& x, Step step);

// ---------------------------------------------------------------------------
// Short strings: a length byte and N character bytes. A longer text is cut
// to N characters.
template <std::size_t N>
struct ShortString {
  static_assert(N <= 255, "the length is one byte");
  std::uint8_t length = 0;
  std::array<char, N> chars{};

  std::string_view view() const { return {chars.data(), length}; }
};

template <std::size_t N>
void Assign(ShortString<N>* s, std::string_view text) {
  std::size_t n = text.size() < N ? text.size() : N;
  for (std::size_t i = 0; i < n; ++i) s->chars[i] = text[i];
  s->length = static_cast<std::uint8_t>(n);
}

// Joins two texts; the result keeps at most 255 characters.
ShortString<255> Join(std::string_view a, std::string_view b);

// ---------------------------------------------------------------------------
// Field output. A field of width w gets w - length spaces in front of a
// shorter text; a longer text is written whole. Width 0 adds nothing.

// Text of a number, built without allocation.
struct NumberText {
  std::array<char, 48> chars{};
  std::size_t length = 0;
  std::string_view view() const { return {chars.data(), length}; }
};

// The decimal digits of `value`, "-" in front when negative.
NumberText FormatWhole(std::int64_t value);

// Fixed-point with `decimals` places (0 ... 20): 18 significant digits
// rounded to nearest even, then rounded half away from zero on that digit
// string; "-" kept on a negative value that rounds to zero; magnitudes of
// 10^36 and more in the 26-character exponent form.
NumberText FormatFixed(SixByteReal value, int decimals);

void WriteText(TextOut* out, std::string_view text, int width);
void WriteChar(TextOut* out, char c, int width);
void WriteWhole(TextOut* out, std::int64_t value, int width);
void WriteFixed(TextOut* out, SixByteReal value, int width, int decimals);

}  // namespace wealth

#endif  // WEALTH_SHARED_STORED_VALUES_H_
