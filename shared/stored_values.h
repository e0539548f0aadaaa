// Stored values: the six-byte real of every weight, balance and total, and
// the length-prefixed short strings of names and the list directory. The
// extended precision that totals are formed in is in extended.h, the running
// total kept between six-byte roundings in running_total.h, and the number
// texts in number_text.h.

#ifndef WEALTH_SHARED_STORED_VALUES_H_
#define WEALTH_SHARED_STORED_VALUES_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

inline constexpr int kSixByteBits = 40;  // significant bits, the leading 1 too
inline constexpr std::uint64_t kSixByteTop = std::uint64_t{1} << 39;

inline bool IsZero(SixByteReal value) { return value.bytes[0] == 0; }
inline bool IsNegative(SixByteReal value) {
  return !IsZero(value) && (value.bytes[5] & 0x80) != 0;
}

// The 40-bit significand (leading 1 included) of a non-zero value.
inline std::uint64_t SignificandOf(SixByteReal value) {
  const auto& b = value.bytes;
  std::uint32_t low;  // bytes 1 ... 4, least significant first
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&low, &b[1], sizeof low);  // one load
  } else {
    low = b[1] | std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]} << 16 |
          std::uint32_t{b[4]} << 24;
  }
  return kSixByteTop | std::uint64_t{b[5] & 0x7Fu} << 32 | low;
}

// The value as a double. Exact: 40 significant bits and exponents from -128
// to 126 all fit a double.
double ToDouble(SixByteReal value);

// A six-byte value taken apart: (-1)^negative x significand x 2^low, the
// significand of 40 bits with its top bit set, or 0 for zero (then low and
// negative are 0 and false).
struct SixByteParts {
  std::uint64_t significand = 0;
  int low = 0;  // the power of two of the significand's last bit
  bool negative = false;
};

inline SixByteParts Unpack(SixByteReal value) {
  if (IsZero(value)) return {};
  return SixByteParts{SignificandOf(value), value.bytes[0] - 129 - 39,
                      (value.bytes[5] & 0x80) != 0};
}

// REQUIRES: `parts` as Unpack or RoundToSixByte leave them.
inline SixByteReal Pack(const SixByteParts& parts) {
  SixByteReal r;
  if (parts.significand == 0) return r;
  std::uint64_t fraction = parts.significand - kSixByteTop;
  r.bytes[0] = static_cast<std::uint8_t>(parts.low + 39 + 129);
  for (int i = 0; i < 4; ++i) {
    r.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  }
  r.bytes[5] = static_cast<std::uint8_t>((fraction >> 32) & 0x7F) |
               (parts.negative ? 0x80 : 0x00);
  return r;
}

// The six-byte rounding of (-1)^negative x magnitude x 2^low, the one rule
// every encoding follows: a leading bit below 2^-128 gives zero (no error);
// otherwise the 40 top bits are kept and the next bit alone rounds away from
// zero, the bits below it not looked at. Returns false, leaving *out alone,
// when the result lies beyond the largest exponent byte. RoundTopToSixByte
// is the rule for a magnitude whose top bit is set, bit 63: its bits 63 ...
// 24 are kept and bit 23 rounds them; RoundToSixByte moves any other
// magnitude there.
inline bool RoundTopToSixByte(std::uint64_t magnitude, int low, bool negative,
                              SixByteParts* out) {
  int exponent_byte = low + 63 + 129;
  if (exponent_byte <= 0) {
    *out = SixByteParts{};
    return true;
  }
  std::uint64_t significand = (magnitude >> 24) + ((magnitude >> 23) & 1);
  if (significand == 2 * kSixByteTop) {  // carried out of the 40 bits
    significand = kSixByteTop;
    ++exponent_byte;
  }
  if (exponent_byte > 255) return false;
  *out = SixByteParts{significand, exponent_byte - 129 - 39, negative};
  return true;
}

inline bool RoundToSixByte(std::uint64_t magnitude, int low, bool negative,
                           SixByteParts* out) {
  if (magnitude == 0) {
    *out = SixByteParts{};
    return true;
  }
  int zeros = std::countl_zero(magnitude);
  return RoundTopToSixByte(magnitude << zeros, low - zeros, negative, out);
}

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
  std::copy_n(text.data(), n, s->chars.data());
  s->length = static_cast<std::uint8_t>(n);
}

// Joins two texts; the result keeps at most 255 characters.
ShortString<255> Join(std::string_view a, std::string_view b);

}  // namespace wealth

#endif  // WEALTH_SHARED_STORED_VALUES_H_
