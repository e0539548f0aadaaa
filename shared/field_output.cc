#include "shared/field_output.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "shared/wide_uint.h"

namespace wealth {
namespace {

// REQUIRES: room for c; the callers write at most kLongestFixedText.
void Put(NumberText* t, char c) { t->chars[t->length++] = c; }

constexpr std::uint64_t kPowersOfTen[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000};

int DecimalDigits(std::uint64_t n) {
  int digits = 0;
  while (digits < 19 && n >= kPowersOfTen[digits]) ++digits;
  return digits;
}

// Whether the fraction f / 2^bits (0 < f < 2^bits) rounds up to the next
// whole number when the value, whose integer part has `integer_digits`
// digits, is first cut to 18 significant digits.
bool FractionRoundsUp(std::uint64_t f, int bits, int integer_digits) {
  int places = integer_digits > 0 ? 18 - integer_digits : 18;
  if (integer_digits == 0 && (UInt128::Product(f, 10) >> bits) == UInt128(0)) {
    return false;  // below 0.1: the first decimal is 0 whatever follows
  }
  UInt128 scaled = UInt128::Product(f, kPowersOfTen[places]);
  UInt128 digits = scaled >> bits;
  UInt128 rest = LowBits(scaled, bits);
  UInt128 half = UInt128(1) << (bits - 1);
  if (rest > half || (rest == half && (digits.low() & 1) != 0)) {
    digits = digits + 1;
  }
  return digits >= UInt128(5 * kPowersOfTen[places - 1]);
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

  // Step 1: exactly 18 significant digits, rounded to nearest even (the
  // double holds the six-byte value exactly, and to_chars rounds exactly).
  char digits[18] = {'0', '0', '0', '0', '0', '0', '0', '0', '0',
                     '0', '0', '0', '0', '0', '0', '0', '0', '0'};
  int exponent10 = 0;  // of the first digit
  if (magnitude != 0.0) {
    char sci[40];
    std::to_chars_result r = std::to_chars(sci, sci + sizeof(sci), magnitude,
                                           std::chars_format::scientific, 17);
    // "d.ddddddddddddddddde+XX"
    digits[0] = sci[0];
    for (int i = 0; i < 17; ++i) digits[1 + i] = sci[2 + i];
    std::from_chars(sci + 20 + (sci[20] == '+' ? 1 : 0), r.ptr, exponent10);
  }

  if (magnitude >= 1e36) {
    // The exponent form; 1e36 as a double lies above 10^36, and no six-byte
    // value lies between the two, so the comparison is exact.
    Put(&t, negative ? '-' : ' ');
    Put(&t, digits[0]);
    Put(&t, '.');
    for (int i = 1; i < 18; ++i) Put(&t, digits[i]);
    Put(&t, 'E');
    Put(&t, exponent10 < 0 ? '-' : '+');
    int e = exponent10 < 0 ? -exponent10 : exponent10;
    Put(&t, static_cast<char>('0' + e / 1000 % 10));
    Put(&t, static_cast<char>('0' + e / 100 % 10));
    Put(&t, static_cast<char>('0' + e / 10 % 10));
    Put(&t, static_cast<char>('0' + e % 10));
    return t;
  }

  // Step 2: keep the digits down to 10^-decimals and round half away from
  // zero on the first dropped one. `scaled` holds value * 10^decimals.
  // value * 10^decimals: at most 37 integer digits and the decimals, or
  // decimals + 1 digits once padded.
  char scaled[kLongestFixedText];
  int length = 0;
  if (magnitude != 0.0) {
    int keep = exponent10 + 1 + decimals;  // digits of the 18 that are kept
    for (int i = 0; i < keep; ++i) scaled[length++] = i < 18 ? digits[i] : '0';
    bool round_up = keep >= 0 && keep < 18 && digits[keep] >= '5';
    if (round_up) {
      int i = length - 1;
      while (i >= 0 && scaled[i] == '9') scaled[i--] = '0';
      if (i >= 0) {
        ++scaled[i];
      } else {
        for (int j = length; j > 0; --j) scaled[j] = scaled[j - 1];
        scaled[0] = '1';
        ++length;
      }
    }
  }
  // Leading zeros so that there is at least one integer digit.
  int pad = decimals + 1 - length;
  if (pad > 0) {
    for (int j = length - 1; j >= 0; --j) scaled[j + pad] = scaled[j];
    for (int j = 0; j < pad; ++j) scaled[j] = '0';
    length += pad;
  }

  // Step 3.
  if (negative) Put(&t, '-');
  int integer_digits = length - decimals;
  for (int i = 0; i < integer_digits; ++i) Put(&t, scaled[i]);
  if (decimals > 0) {
    Put(&t, '.');
    for (int i = integer_digits; i < length; ++i) Put(&t, scaled[i]);
  }
  return t;
}

TotalText FormatTotal(SixByteReal total) {
  TotalText t;
  int low = total.bytes[0] - 129 - 39;  // of the last significand bit
  std::uint64_t significand = SignificandOf(total);
  // Below 2^64, and below 10^18 once whole; else the general way.
  if (IsZero(total) || low > 24 || low < -39 ||
      (low >= 0 && (significand << low) >= kPowersOfTen[18])) {
    Assign(&t, FormatFixed(total, 0).view());
    return t;
  }
  std::uint64_t whole = low >= 0 ? significand << low : significand >> -low;
  std::uint64_t fraction =
      low >= 0 ? 0 : significand & ((std::uint64_t{1} << -low) - 1);
  if (fraction != 0 && FractionRoundsUp(fraction, -low, DecimalDigits(whole))) {
    ++whole;
  }
  char* first = t.chars.data();
  if (IsNegative(total)) *first++ = '-';
  std::to_chars_result r =
      std::to_chars(first, t.chars.data() + t.chars.size(), whole);
  t.length = static_cast<std::uint8_t>(r.ptr - t.chars.data());
  return t;
}

}  // namespace wealth
