#include "shared/stored_values.h"

#include <charconv>
#include <cmath>

namespace wealth {
namespace {

// 128-bit integers hold a product of two 64-bit significands exactly.
__extension__ typedef unsigned __int128 UInt128;

constexpr std::uint64_t kTop40 = std::uint64_t{1} << 39;

int BitLength(UInt128 x) {
  auto high = static_cast<std::uint64_t>(x >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  auto low = static_cast<std::uint64_t>(x);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

// Builds the nearest Extended (ties to even) of
// (-1)^negative * magnitude * 2^exponent2; `sticky` says that non-zero bits
// lie below `magnitude`.
// REQUIRES: when `sticky` is set, `magnitude` has at least 66 bits, so that
// the guard bit of the 64-bit result lies inside it.
Extended RoundToExtended(bool negative, UInt128 magnitude,
                         std::int32_t exponent2, bool sticky) {
  int length = BitLength(magnitude);
  if (length == 0) return {};
  std::int32_t exponent = exponent2 + length - 1;
  if (length <= 64) {
    return Extended{static_cast<std::uint64_t>(magnitude) << (64 - length),
                    exponent, negative};
  }
  int drop = length - 64;
  auto kept = static_cast<std::uint64_t>(magnitude >> drop);
  UInt128 rest = magnitude & ((static_cast<UInt128>(1) << drop) - 1);
  UInt128 half = static_cast<UInt128>(1) << (drop - 1);
  bool up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  if (up) {
    ++kept;
    if (kept == 0) {  // carried out of 64 bits
      kept = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return Extended{kept, exponent, negative};
}

}  // namespace

// ---------------------------------------------------------------------------
// SixByteReal

std::uint64_t SignificandOf(SixByteReal value) {
  const auto& b = value.bytes;
  std::uint64_t fraction = std::uint64_t{b[1]} | std::uint64_t{b[2]} << 8 |
                           std::uint64_t{b[3]} << 16 |
                           std::uint64_t{b[4]} << 24 |
                           std::uint64_t{b[5] & 0x7Fu} << 32;
  return kTop40 | fraction;
}

double ToDouble(SixByteReal value) {
  if (IsZero(value)) return 0.0;
  double magnitude = std::ldexp(static_cast<double>(SignificandOf(value)),
                                value.bytes[0] - 129 - 39);
  return IsNegative(value) ? -magnitude : magnitude;
}

int Compare(SixByteReal a, SixByteReal b) {
  double x = ToDouble(a);
  double y = ToDouble(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Extended

Extended ExtendedFromInt(std::int64_t value) {
  bool negative = value < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  return RoundToExtended(negative, magnitude, 0, false);
}

Extended Decode(SixByteReal value) {
  if (IsZero(value)) return {};
  return Extended{SignificandOf(value) << 24, value.bytes[0] - 129,
                  IsNegative(value)};
}

Extended Multiply(const Extended& a, const Extended& b) {
  if (IsZero(a) || IsZero(b)) return {};
  UInt128 product =
      static_cast<UInt128>(a.significand) * b.significand;
  return RoundToExtended(a.negative != b.negative, product,
                         a.exponent + b.exponent - 126, false);
}

Extended Add(const Extended& a, const Extended& b) {
  if (IsZero(a)) return b;
  if (IsZero(b)) return a;
  // x is the operand of larger magnitude.
  bool a_larger = a.exponent != b.exponent ? a.exponent > b.exponent
                                           : a.significand >= b.significand;
  const Extended& x = a_larger ? a : b;
  const Extended& y = a_larger ? b : a;

  // Both significands get 62 bits of room below them; y is shifted right by
  // the exponent difference, and what falls out of the room is only sticky.
  constexpr int kRoom = 62;
  UInt128 big = static_cast<UInt128>(x.significand) << kRoom;
  UInt128 small = static_cast<UInt128>(y.significand) << kRoom;
  std::int64_t shift = std::int64_t{x.exponent} - y.exponent;
  bool sticky = false;
  if (shift >= 126) {
    small = 0;
    sticky = true;
  } else if (shift > 0) {
    UInt128 lost = small & ((static_cast<UInt128>(1) << shift) - 1);
    sticky = lost != 0;
    small >>= shift;
  }
  std::int32_t exponent2 = x.exponent - 63 - kRoom;
  if (x.negative == y.negative) {
    return RoundToExtended(x.negative, big + small, exponent2, sticky);
  }
  // The true difference lies strictly between big - small - 1 and
  // big - small when bits of y were lost.
  UInt128 difference = big - small - (sticky ? 1 : 0);
  return RoundToExtended(x.negative, difference, exponent2, sticky);
}

bool TryEncode(const Extended& x, SixByteReal* out) {
  if (IsZero(x)) {
    *out = SixByteReal{};
    return true;
  }
  std::int64_t e = std::int64_t{x.exponent} + 129;
  if (e <= 0) {
    *out = SixByteReal{};
    return true;
  }
  std::uint64_t kept = x.significand >> 24;
  if ((x.significand >> 23) & 1) {
    ++kept;
    if (kept == (std::uint64_t{1} << 40)) {
      kept = kTop40;
      ++e;
    }
  }
  if (e > 255) return false;
  std::uint64_t fraction = kept & (kTop40 - 1);
  SixByteReal r;
  r.bytes[0] = static_cast<std::uint8_t>(e);
  for (int i = 0; i < 4; ++i) {
    r.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  }
  r.bytes[5] = static_cast<std::uint8_t>((fraction >> 32) & 0x7F) |
               (x.negative ? 0x80 : 0x00);
  *out = r;
  return true;
}

SixByteReal Encode(const Extended& x, Step step) {
  SixByteReal r;
  if (!TryEncode(x, &r)) Fail(kNumberTooLarge, step);
  return r;
}

// ---------------------------------------------------------------------------
// Short strings

ShortString<255> Join(std::string_view a, std::string_view b) {
  ShortString<255> r;
  Assign(&r, a);
  std::size_t room = 255 - r.length;
  std::size_t n = b.size() < room ? b.size() : room;
  for (std::size_t i = 0; i < n; ++i) r.chars[r.length + i] = b[i];
  r.length = static_cast<std::uint8_t>(r.length + n);
  return r;
}

// ---------------------------------------------------------------------------
// Field output

namespace {

void Put(NumberText* t, char c) {
  if (t->length < t->chars.size()) t->chars[t->length++] = c;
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
  if (decimals < 0) decimals = 0;
  if (decimals > 20) decimals = 20;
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
    std::to_chars_result r = std::to_chars(
        sci, sci + sizeof(sci), magnitude, std::chars_format::scientific, 17);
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
  char scaled[64];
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

void WriteText(TextOut* out, std::string_view text, int width) {
  static constexpr std::string_view kSpaces =
      "                                                                ";
  std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  std::size_t pad = text.size() < w ? w - text.size() : 0;
  while (pad > 0) {
    std::size_t n = pad < kSpaces.size() ? pad : kSpaces.size();
    Write(out, kSpaces.substr(0, n));
    pad -= n;
  }
  Write(out, text);
}

void WriteChar(TextOut* out, char c, int width) {
  WriteText(out, std::string_view(&c, 1), width);
}

void WriteWhole(TextOut* out, std::int64_t value, int width) {
  WriteText(out, FormatWhole(value).view(), width);
}

void WriteFixed(TextOut* out, SixByteReal value, int width, int decimals) {
  WriteText(out, FormatFixed(value, decimals).view(), width);
}

}  // namespace wealth
