// Number texts: whole numbers and six-byte values in fixed-point form,
// built without allocation, for the right-aligned fields of the lists, the
// console and the editor's menu (line_buffer.h adds them as fields).

#ifndef WEALTH_SHARED_NUMBER_TEXT_H_
#define WEALTH_SHARED_NUMBER_TEXT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "shared/stored_values.h"

namespace wealth {

// The most decimals FormatFixed writes.
inline constexpr int kMaxFixedDecimals = 20;

// The longest fixed-point text: a sign, up to 37 integer digits (values
// below 10^36 that round up to it), a full stop and the decimals. The
// exponent form has 26 characters, and a whole number at most 20.
inline constexpr std::size_t kLongestFixedText = 1 + 37 + 1 + kMaxFixedDecimals;

// Text of a number, built without allocation.
struct NumberText {
  std::array<char, 64> chars{};
  std::size_t length = 0;
  std::string_view view() const { return {chars.data(), length}; }
};
static_assert(kLongestFixedText <= NumberText{}.chars.size(),
              "every fixed-point text fits whole");

// 10^0 ... 10^19, all that 64 bits hold.
inline constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> p{1};
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// "00" ... "99".
inline constexpr auto kDigitPairs = [] {
  std::array<char, 200> p{};
  for (std::size_t i = 0; i < 100; ++i) {
    p[2 * i] = static_cast<char>('0' + i / 10);
    p[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return p;
}();

// The eight decimal digits of v < 10^8, leading zeros included, at `out`,
// the step that the digits of every total are written in: v / 10^6 in fixed
// point with 32 fractional bits, rounded up by less than 443 units, which
// stays below the 2^32 / 10^6 that the six digits of the fraction could take
// (the tests check every v), then two digits at a time.
inline void WriteEight(std::uint32_t v, char* out) {
  std::uint64_t y = (std::uint64_t{v} * 281474977 >> 16) + 1;
  auto pair = [&y](char* at) {
    std::memcpy(at, &kDigitPairs[(y >> 32) * 2], 2);
    y = (y & 0xFFFFFFFFu) * 100;
  };
  pair(out);
  pair(out + 2);
  pair(out + 4);
  pair(out + 6);
}

// The decimal digits of `value`, "-" in front when negative.
NumberText FormatWhole(std::int64_t value);

// Fixed-point with `decimals` places: 18 significant digits rounded to
// nearest even, then rounded half away from zero on that digit string; "-"
// kept on a negative value that rounds to zero; magnitudes of 10^36 and more
// in the 26-character exponent form.
// REQUIRES: 0 <= decimals <= kMaxFixedDecimals; any other count is a fault
// of the caller and stops the program (abort) rather than losing digits.
NumberText FormatFixed(SixByteReal value, int decimals);

// The field a total is shown in, on the console and in the lists.
inline constexpr std::size_t kTotalWidth = 20;

// The text of a total, kept with its entry; the longest is a sign and 37
// digits (the exponent form has 26 characters).
inline constexpr std::size_t kLongestTotalText = 1 + 37;
using TotalText = ShortString<kLongestTotalText>;

// A total as the console and the lists show it: FormatFixed(total, 0),
// right-aligned in a field of `width`, formatted from its bits in integers:
// a whole number as it is, or cut to 18 significant digits (ties to even)
// and filled with zeros, or from 10^36 on in the exponent form; a fraction
// rounded first to the digits that 18 significant ones leave it (ties to
// even), then half away from zero.
TotalText FormatTotal(SixByteReal total, std::size_t width = 0);

}  // namespace wealth

#endif  // WEALTH_SHARED_NUMBER_TEXT_H_
