// The typed-number reader against an exact oracle, and the shortest text
// of a weight read back through it.
//
// The first byte picks the kind (by its remainder modulo 3: 2 a whole
// number, 1 a real, 0 a six-byte value), the rest is the text or the six
// bytes. The oracle recognises the grammar on its own and judges the result
// with exact integers: a whole number must be the text's value within the
// 32-bit signed range; a real must be the value rounded to the nearest
// 64-bit significand, ties to even, with a rounded value beyond 2^16384
// rejected and one below 2^-16382 given as zero. A six-byte value's
// shortest text (what --show prints) must be read back by the editor as the
// same bytes, and be the reference's: the fewest digits, the nearest value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/typed_input.h"
#include "editor/weight_text.h"
#include "reference.h"
#include "shared/extended.h"

namespace wealth::fuzz {
namespace {

using reference::Natural;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckWhole(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i++] == '-';
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  bool valid = i < text.size();
  // Digits stop counting from 2^40 on, so 64 bits hold every value exactly.
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int d = base == 16 ? HexValue(text[i])
                       : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) {
      valid = false;
    } else if (magnitude < (std::int64_t{1} << 40)) {
      magnitude = magnitude * base + d;
    }
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  valid = valid && value >= -(std::int64_t{1} << 31) &&
          value < (std::int64_t{1} << 31);
  std::int32_t out = 12345;
  bool ok = ParseWhole(text, &out);
  Check(ok == valid);
  Check(ok ? out == value : out == 12345);
}

// A real's text taken apart by the grammar: the value is
// (-1)^negative * digits * 10^power.
struct RealText {
  bool valid = false;
  bool negative = false;
  Natural digits;
  long significant = 0;  // decimal digits of `digits`
  long power = 0;
};

RealText ParseRealText(std::string_view text) {
  RealText r;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    r.negative = text[i++] == '-';
  }
  std::string all_digits;
  auto digits = [&](long* count) {
    std::size_t first = i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      all_digits += text[i];
      if (r.significant != 0 || text[i] != '0') ++r.significant;
      ++*count;
    }
    return i > first;
  };
  long integer_digits = 0, fraction_digits = 0;
  if (!digits(&integer_digits)) return r;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits(&fraction_digits)) return r;
  }
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i++] == '-';
    }
    std::size_t first = i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      // Beyond 10^9 every value of at most 64 digits is out of range or
      // zero either way.
      if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (i == first) return r;
    if (exponent_negative) exponent = -exponent;
  }
  r.valid = i == text.size();
  r.power = exponent - fraction_digits;
  r.digits = reference::NaturalOfDecimal(all_digits);
  return r;
}

// |value| against n * 2^k, with 5^|power| made once:
// digits * 10^power = digits * 5^power * 2^power.
struct ValueScale {
  const RealText& r;
  Natural five = reference::Power(5, static_cast<int>(std::abs(r.power)));

  // Compares |value| with n * 2^k.
  int Compare(const Natural& n, long k) const {
    using reference::Number;
    Number value{false, r.digits, static_cast<int>(r.power)};
    Number other{false, n, static_cast<int>(k)};
    if (r.power >= 0) {
      value.magnitude = reference::Times(value.magnitude, five);
    } else {
      other.magnitude = reference::Times(other.magnitude, five);
    }
    return reference::Compare(value, other);
  }
};

// 2m + 1 and 2m - 1 (4m - 1 below a power of two, as `shift` 2).
Natural Odd(std::uint64_t m, int shift, bool plus) {
  Natural twice = reference::ShiftedLeft(reference::NaturalOf(m), shift);
  return plus ? reference::Plus(twice, reference::NaturalOf(1))
              : reference::Minus(twice, reference::NaturalOf(1));
}

void CheckReal(std::string_view text) {
  RealText r = ParseRealText(text);
  Extended x{7, 7, true};
  bool ok = ParseReal(text, &x);
  if (!r.valid) {
    Check(!ok);
    Check(x.significand == 7 && x.exponent == 7 && x.negative);
    return;
  }
  if (reference::IsZero(r.digits)) {
    Check(ok && x.significand == 0 && !x.negative);
    return;
  }
  // Decimal orders far outside the range need no exact comparison:
  // 10^4940 > 2^16384 and 10^-4960 < 2^-16447.
  if (r.significant - 1 + r.power >= 4940) {
    Check(!ok);
    return;
  }
  if (r.significant + r.power <= -4960) {
    Check(ok && x.significand == 0 && !x.negative);
    return;
  }
  ValueScale value{r};
  // 2^65 - 1.
  Natural mid = Odd(~std::uint64_t{0}, 1, true);
  if (!ok) {
    // Rounds beyond the largest value: at or above the midpoint after it.
    Check(value.Compare(mid, 16383 - 64) >= 0);
    return;
  }
  if (x.significand == 0) {
    // Rounds below 2^-16382: under the midpoint just below it.
    Check(value.Compare(mid, -16382 - 1 - 64) < 0);
    Check(!x.negative);
    return;
  }
  Check(x.negative == r.negative);
  Check((x.significand >> 63) == 1);
  Check(x.exponent >= -16382 && x.exponent <= 16383);
  std::uint64_t m = x.significand;
  long e = x.exponent;
  // The value must lie between the midpoints to the two neighbours; on a
  // midpoint the even significand wins.
  Natural upper = Odd(m, 1, true);  // 2m + 1, units of 2^(e - 64)
  // 2m - 1 in units of 2^(e - 64); below a power of two the neighbour is
  // half a unit closer: 4m - 1 in units of 2^(e - 65).
  bool power_of_two = m == std::uint64_t{1} << 63;
  Natural lower = Odd(m, power_of_two ? 2 : 1, false);
  long lower_k = power_of_two ? e - 65 : e - 64;
  int below_upper = value.Compare(upper, e - 64);
  int above_lower = value.Compare(lower, lower_k);
  Check(below_upper <= 0 && above_lower >= 0);
  if (below_upper == 0 || above_lower == 0) Check((m & 1) == 0);
}

void CheckShortest(std::string_view bytes) {
  if (bytes.size() != 6) return;
  SixByteReal v;
  for (std::size_t i = 0; i < 6; ++i) {
    v.bytes[i] = static_cast<std::uint8_t>(bytes[i]);
  }
  std::string text(ShortestWeightText(v).view());
  if (IsZero(v)) {
    Check(text == "0");
    return;
  }
  Extended x;
  SixByteReal stored;
  Check(ParseReal(text, &x) && TryEncode(x, &stored) && stored == v);
  Check(text == reference::ShortestTypedText(v.bytes));
}

}  // namespace
}  // namespace wealth::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      wealth::fuzz::CheckShortest(text);
      break;
    case 1:
      if (text.size() <= wealth::kRealRunLimit) wealth::fuzz::CheckReal(text);
      break;
    default:
      if (text.size() <= 40) wealth::fuzz::CheckWhole(text);
      break;
  }
  return 0;
}
