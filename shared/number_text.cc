#include "shared/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "shared/wide_uint.h"

namespace wealth {
namespace {

// The number of decimal digits of n, 0 for 0: an estimate from the bits,
// one too few or right.
int DecimalDigits(std::uint64_t n) {
  int digits = BitLength(n) * 1233 >> 12;
  return digits + (n >= kPowersOfTen[digits] ? 1 : 0);
}

// Writes the `digits` last decimal digits of n, from the last: eight at a
// time, then two; returns their end.
char* WriteDigits(std::uint64_t n, int digits, char* out) {
  char* at = out + digits;
  for (; at - out >= 8; at -= 8, n /= kPowersOfTen[8]) {
    WriteEight(static_cast<std::uint32_t>(n % kPowersOfTen[8]), at - 8);
  }
  for (; at - out >= 2; n /= 100) {
    at -= 2;
    std::memcpy(at, &kDigitPairs[n % 100 * 2], 2);
  }
  if (at != out) *out = static_cast<char>('0' + n % 10);
  return out + digits;
}

// The exponent form of a magnitude from 10^36 on: a space or "-", the
// first of its 18 digits, a full stop, the other 17, "E+00" and the two
// digits of the exponent (36 ... 38). Returns the end.
char* WriteExponentForm(const char* digits, int exponent10, bool negative,
                        char* out) {
  *out++ = negative ? '-' : ' ';
  *out++ = digits[0];
  *out++ = '.';
  out = std::copy_n(digits + 1, 17, out);
  out = std::copy_n("E+00", 4, out);
  *out++ = static_cast<char>('0' + exponent10 / 10);
  *out++ = static_cast<char>('0' + exponent10 % 10);
  return out;
}

// n / d for d below 2^32, in 32-bit pieces from the top; the remainder.
std::uint64_t DivideSmall(UInt128* n, std::uint64_t d) {
  std::uint64_t pieces[4] = {n->high() >> 32, n->high() & 0xFFFFFFFFu,
                             n->low() >> 32, n->low() & 0xFFFFFFFFu};
  std::uint64_t rest = 0;
  for (std::uint64_t& piece : pieces) {
    std::uint64_t part = rest << 32 | piece;
    piece = part / d;
    rest = part % d;
  }
  *n = UInt128::FromWords(pieces[0] << 32 | pieces[1],
                          pieces[2] << 32 | pieces[3]);
  return rest;
}

// The whole number n (from 10^18 to 2^128) as FormatFixed(n, 0) writes it:
// cut to 18 significant digits, ties to even, and zeros after them, or from
// 10^36 on in the exponent form. Returns the end.
char* WriteWhole(UInt128 n, bool negative, char* out) {
  // The digits, estimated as DecimalDigits does.
  int digits = BitLength(n) * 1233 >> 12;
  digits += n >= UInt128::Product(kPowersOfTen[digits / 2],
                                  kPowersOfTen[digits - digits / 2])
                ? 1
                : 0;
  // n / 10^(digits - 19), whether anything was left, then the 19th digit.
  bool rest = false;
  for (int left = digits - 19; left > 0; left -= 9) {
    rest |= DivideSmall(&n, kPowersOfTen[left < 9 ? left : 9]) != 0;
  }
  bool huge = digits > 36;  // 10^36 or more
  std::uint64_t kept = n.low() / 10, dropped = n.low() % 10;
  if (dropped > 5 || (dropped == 5 && (rest || (kept & 1) != 0))) ++kept;
  if (kept == kPowersOfTen[18]) {  // carried into a 19th digit
    kept /= 10;
    ++digits;
  }
  char text[18];
  WriteDigits(kept, 18, text);
  if (!huge) {
    if (negative) *out++ = '-';
    out = std::copy_n(text, 18, out);
    return std::fill_n(out, digits - 18, '0');
  }
  return WriteExponentForm(text, digits - 1, negative, out);
}

// Step 1 of FormatFixed: the 18 significant digits of `magnitude`, rounded
// to nearest even (the double holds the six-byte value exactly, and
// to_chars rounds exactly), or 18 zeros for zero; returns the power of ten
// of the first.
int EighteenDigits(double magnitude, char* digits) {
  std::fill_n(digits, 18, '0');
  if (magnitude == 0.0) return 0;
  char sci[40];
  std::to_chars_result r = std::to_chars(sci, sci + sizeof(sci), magnitude,
                                         std::chars_format::scientific, 17);
  // "d.ddddddddddddddddde+XX"
  digits[0] = sci[0];
  std::copy_n(sci + 2, 17, digits + 1);
  int exponent10 = 0;
  std::from_chars(sci + 20 + (sci[20] == '+' ? 1 : 0), r.ptr, exponent10);
  return exponent10;
}

}  // namespace

NumberText FormatWhole(std::int64_t value) {
  NumberText t;
  std::to_chars_result r =
      std::to_chars(t.chars.data(), t.chars.data() + t.chars.size(), value);
  t.length = static_cast<std::size_t>(r.ptr - t.chars.data());
  return t;
}

NumberText FormatFixed(SixByteReal value, int decimals) {
  // Beyond the limit the text would not fit: stop rather than cut it.
  if (decimals < 0 || decimals > kMaxFixedDecimals) std::abort();
  NumberText t;
  bool negative = IsNegative(value);
  double magnitude = std::fabs(ToDouble(value));

  char digits[18];
  int exponent10 = EighteenDigits(magnitude, digits);
  if (magnitude >= 1e36) {
    // 1e36 as a double lies above 10^36, and no six-byte value lies between
    // the two, so the comparison is exact.
    char* end = WriteExponentForm(digits, exponent10, negative, t.chars.data());
    t.length = static_cast<std::size_t>(end - t.chars.data());
    return t;
  }

  // Step 2: the digits down to 10^-decimals as one integer, the first
  // dropped one rounding it half away from zero; those after the 18th are
  // zeros. With `keep` 0 or less nothing is kept.
  int keep = exponent10 + 1 + decimals;
  int taken = std::clamp(keep, 0, 18);
  std::uint64_t kept = 0;
  for (int i = 0; i < taken; ++i) kept = kept * 10 + (digits[i] - '0');
  if (keep >= 0 && taken < 18 && digits[taken] >= '5') ++kept;
  int zeros = std::max(keep - 18, 0);

  // Step 3: the kept digits and their zeros, after leading zeros so that
  // there is at least one integer digit, with the full stop in front of the
  // decimals.
  int kept_digits = DecimalDigits(kept);
  int length = std::max(kept_digits + zeros, decimals + 1);
  char scaled[kLongestFixedText];
  std::fill_n(scaled, length, '0');
  WriteDigits(kept, kept_digits, scaled + length - zeros - kept_digits);
  char* out = t.chars.data();
  if (negative) *out++ = '-';
  out = std::copy_n(scaled, length - decimals, out);
  if (decimals > 0) {
    *out++ = '.';
    out = std::copy_n(scaled + length - decimals, decimals, out);
  }
  t.length = static_cast<std::size_t>(out - t.chars.data());
  return t;
}

TotalText FormatTotal(SixByteReal total, std::size_t width) {
  TotalText t;
  // The spaces in front of a text of `length`; where the text goes.
  auto start = [&t, width](std::size_t length) {
    std::size_t spaces = length < width ? width - length : 0;
    t.chars.fill(' ');  // the text then written over the rest
    t.length = static_cast<std::uint8_t>(spaces + length);
    return t.chars.data() + spaces;
  };
  auto place = [&t, &start](std::string_view text) {
    std::copy(text.begin(), text.end(), start(text.size()));
    return t;
  };
  SixByteParts v = Unpack(total);
  std::uint64_t whole;  // below 10^18: at most 18 digits, written as they are
  if (v.low >= 0) {
    UInt128 n = UInt128(v.significand) << v.low;
    if (n.high() != 0 || n.low() >= kPowersOfTen[18]) {
      std::array<char, kLongestTotalText> text;
      char* end = WriteWhole(n, v.negative, text.data());
      return place(std::string_view(text.data(), end - text.data()));
    }
    whole = n.low();
  } else {
    // Below 2^40 once whole; from 2^-41 down the value is below a half.
    whole = v.low > -64 ? v.significand >> -v.low : 0;
    std::uint64_t fraction = v.significand - (whole << (-v.low & 63));
    // The cut to 18 digits leaves at least 5 decimals, so it moves the
    // fraction by at most 0.5 x 10^-5, less than 2^-17: from a half on it
    // rounds up, more than 2^-17 below one it cannot; in between, rarely,
    // FormatFixed decides.
    if (v.low >= -40) {
      std::uint64_t half = std::uint64_t{1} << (-v.low - 1);
      if (fraction >= half) {
        ++whole;
      } else if ((half - fraction) << 17 < half << 1) {
        return place(FormatFixed(total, 0).view());
      }
    }
  }
  int digits = std::max(DecimalDigits(whole), 1);
  char* out = start((v.negative ? 1U : 0U) + static_cast<std::size_t>(digits));
  if (v.negative) *out++ = '-';
  WriteDigits(whole, digits, out);
  return t;
}

}  // namespace wealth
