/*
 * Tests ParseReal, which turns decimal text into a 64-bit significand and a binary exponent, the
 * value being significand * 2^(exponent - 63). Fixed tables come first, for known values, zeros
 * and refused texts. Then computed checks compare it with midpoints built in exact integers, with
 * the reference's own rounding and, where long double has a 64-bit significand, with strtold. The
 * generators have fixed seeds, so a failing text comes back on the next run.
 */
#include "editor/exact_decimal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "reference.h"

namespace wealth {
namespace {

std::string Describe(const Extended& x) {
  char s[64];
  std::snprintf(s, sizeof s, "%s%016llx * 2^(%d - 63)", x.negative ? "-" : "",
                static_cast<unsigned long long>(x.significand), x.exponent);
  return s;
}

// Compares the fields, not the numeric value, so a result with the right value but an unnormalized
// significand fails. It also lets a test check that an arbitrary marker such as {7, 7, false} was
// left alone.
bool Same(const Extended& a, const Extended& b) {
  return a.significand == b.significand && a.exponent == b.exponent &&
         a.negative == b.negative;
}

TEST(ParseReal, KnownValues) {
  struct Case {
    const char* text;
    // For example 175 is 0xAF, eight bits with the highest worth 2^7: the significand is 0xAF
    // moved to the top of the 64 bits and the exponent is 7.
    Extended value;
  } cases[] = {
      {"1", {0x8000000000000000ull, 0, false}},
      {"-0.5", {0x8000000000000000ull, -1, true}},
      {"175", {0xAF00000000000000ull, 7, false}},
      {"0.25", {0x8000000000000000ull, -2, false}},
      {"1E3", {0xFA00000000000000ull, 9, false}},
      {"+2.5e-1", {0x8000000000000000ull, -2, false}},
      // 0.1 = 0.CCCC...(hex), the 65th bit and those below it set: up.
      {"0.1", {0xCCCCCCCCCCCCCCCDull, -4, false}},
      {"000012.50", {0xC800000000000000ull, 3, false}},
      // 2^64 - 1 needs 64 bits exactly; 2^64 + 1 rounds down to 2^64.
      {"18446744073709551615", {0xFFFFFFFFFFFFFFFFull, 63, false}},
      {"18446744073709551617", {0x8000000000000000ull, 64, false}},
  };
  for (const Case& c : cases) {
    Extended x;
    ASSERT_TRUE(ParseReal(c.text, &x)) << c.text;
    EXPECT_TRUE(Same(x, c.value)) << c.text << ": " << Describe(x);
  }
}

TEST(ParseReal, ZeroAndValuesBelowTheRangeAreZero) {
  for (const char* text :
       {"0", "-0", "0.000", "0e999999", "-0E-5", "1e-5000", "-1e-4940"}) {
    // Starts non-zero and negative, so a parser that reports success without storing anything
    // fails here. The sign must be cleared even for "-0". The text -1e-4940 would be a denormal in
    // the x87 format, whose smallest normal value is about 3.4e-4932; here it must become zero.
    Extended x{1, 1, true};
    ASSERT_TRUE(ParseReal(text, &x)) << text;
    EXPECT_TRUE(IsZero(x)) << text;
    EXPECT_FALSE(x.negative) << text;
  }
}

TEST(ParseReal, RejectsMalformedTextAndValuesBeyondTheExtendedRange) {
  for (const char* text :
       {"",        "+",         "-",
        ".5",      "5.",        "1e",
        "1e+",     "1E-",       "--1",
        "1.2.3",   "1,5",       "abc",
        "5abc",    "0x10",      "$10",
        "inf",     "nan",       "1e5000",
        "-1e4933", "1.19e4932", "99999999999999999999e99999999999999999999",
        "1 "}) {
    // A marker value: a refused text must leave the caller's number as it was.
    Extended x{7, 7, false};
    EXPECT_FALSE(ParseReal(text, &x)) << text;
    EXPECT_TRUE(Same(x, Extended{7, 7, false})) << text;
  }
  // The top of the range: just below 2^16384 is kept; 1.18e4932 is below
  // it, 1.19e4932 above.
  Extended x;
  EXPECT_TRUE(ParseReal("1.18e4932", &x));
  EXPECT_EQ(x.exponent, 16383);
}

// ---------------------------------------------------------------------------
// Against independent oracles.

// Exact midpoints between two neighbouring 64-bit significands, built in
// the reference's exact integers: (2m + 1) * 2^j is halfway between m * 2^(j+1)
// and (m + 1) * 2^(j+1). A tie goes to the even neighbour; a digit more above
// or below it decides the direction.
TEST(ParseReal, ExactMidpointsRoundToEvenAndNeighboursAwayFromThem) {
  std::mt19937_64 random(20261223);
  for (int trial = 0; trial < 3000; ++trial) {
    // The top bit makes m a normalized significand, so 2m + 1 has 65 bits and lies exactly between
    // two representable values.
    std::uint64_t m = random() | (std::uint64_t{1} << 63);
    int j = static_cast<int>(random() % 88) - 27;  // -27 ... 60
    reference::Natural odd =
        reference::Plus(reference::ShiftedLeft(reference::NaturalOf(m), 1),
                        reference::NaturalOf(1));
    std::string digits;
    int fraction_digits = 0;
    if (j >= 0) {
      digits = reference::Decimal(reference::ShiftedLeft(odd, j));
    } else {
      // With j negative, odd * 2^j equals odd * 5^-j / 10^-j, so the decimal expansion is finite:
      // multiply by 5^-j and put -j digits after the point. For instance 3 * 2^-1 gives the digits
      // 15 and one fraction digit, 1.5.
      digits =
          reference::Decimal(reference::Times(odd, reference::Power(5, -j)));
      fraction_digits = -j;
    }
    // Puts the point before the last `fraction` digits, padding with zeros so that at least one
    // digit precedes it, because ParseReal refuses ".5". The digits 15 with a fraction of 3 become
    // 0015 and then 0.015.
    auto text = [&](const std::string& d, int fraction) {
      if (fraction == 0) return d;
      std::string padded(fraction + 1 > static_cast<int>(d.size())
                             ? fraction + 1 - d.size()
                             : 0,
                         '0');
      padded += d;
      return padded.substr(0, padded.size() - fraction) + "." +
             padded.substr(padded.size() - fraction);
    };
    std::uint64_t up = m + 1;
    int up_exponent = j + 1 + 63;
    // When m is all ones, m + 1 wraps to 0; the upper neighbour is then the next power of two,
    // with only the top bit set and the exponent one higher.
    if (up == 0) {
      up = std::uint64_t{1} << 63;
      ++up_exponent;
    }
    Extended down{m, j + 1 + 63, false};
    Extended rounded_up{up, up_exponent, false};
    Extended tie = (m & 1) == 0 ? down : rounded_up;

    std::string exact = text(digits, fraction_digits);
    // One more digit and one more fraction place add a tenth of the last place, the smallest step
    // this notation allows above the tie.
    std::string above = text(digits + "1", fraction_digits + 1);
    Extended x;
    ASSERT_TRUE(ParseReal(exact, &x)) << exact;
    EXPECT_TRUE(Same(x, tie)) << exact << ": " << Describe(x);
    ASSERT_TRUE(ParseReal(above, &x)) << above;
    EXPECT_TRUE(Same(x, rounded_up)) << above << ": " << Describe(x);
    // Just below the midpoint: the digits minus one, then a 9.
    std::string lower = digits;
    // Subtracts one with borrow: trailing zeros turn into nines and the first other digit from the
    // right drops by one, so 1500 becomes 1499. The loop stops because the midpoint is not zero.
    std::size_t i = lower.size();
    while (lower[--i] == '0') lower[i] = '9';
    --lower[i];
    std::string below = text(lower + "9", fraction_digits + 1);
    ASSERT_TRUE(ParseReal(below, &x)) << below;
    EXPECT_TRUE(Same(x, down)) << below << ": " << Describe(x);
    // The same value written with an exponent.
    std::string scaled = digits + "e" + std::to_string(-fraction_digits);
    ASSERT_TRUE(ParseReal(scaled, &x)) << scaled;
    EXPECT_TRUE(Same(x, tie)) << scaled << ": " << Describe(x);
  }
}

// Random real texts; `wide` takes exponents across the whole extended
// range, otherwise across the six-byte range and a little beyond.
std::string RandomNumberText(std::mt19937_64& random, bool wide) {
  static const char kDigits[] = "0123456789";
  std::string s;
  if (random() % 3 == 0) s += random() % 2 ? "-" : "+";
  int integer_digits = 1 + static_cast<int>(random() % 25);
  // A fraction of zero digits gets no point at all, since ParseReal refuses "5.".
  int fraction_digits = random() % 2 ? static_cast<int>(random() % 25) : 0;
  for (int i = 0; i < integer_digits; ++i) s += kDigits[random() % 10];
  if (fraction_digits > 0) {
    s += '.';
    for (int i = 0; i < fraction_digits; ++i) s += kDigits[random() % 10];
  }
  // A wide text has no exponent in one case of four, a small one in one and a large one in two; a
  // narrow text has either none or a small one.
  switch (wide ? random() % 4 : random() % 2) {
    case 0:
      break;
    case 1:  // the six-byte range and a little beyond
      s += "e" + std::to_string(static_cast<int>(random() % 90) - 45);
      break;
    default:  // the extended range
      s += random() % 2 ? "E" : "e";
      s += std::to_string(static_cast<int>(random() % 9800) - 4900);
      break;
  }
  // The longest text built above has 57 characters: a sign, 25 digits, a point, 24 digits and an
  // exponent such as e-4900.
  return s.substr(0, kLongestRealText);
}

// The digits and the power of ten of a text made by RandomNumberText.
void TakeApart(const std::string& text, bool* negative,
               reference::Natural* digits, int* exponent10) {
  // Gathers the digits as one integer and lowers the exponent by one for each digit after the
  // point: 12.5e3 gives 125 and -1 + 3 = 2. It does no checking and relies on well-formed text.
  std::size_t i = 0;
  *negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') ++i;
  *digits = reference::Natural{};
  *exponent10 = 0;
  bool fraction = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      fraction = true;
      continue;
    }
    *digits = reference::Plus(
        reference::Times(*digits, reference::NaturalOf(10)),
        reference::NaturalOf(static_cast<std::uint64_t>(text[i] - '0')));
    if (fraction) --*exponent10;
  }
  if (i < text.size()) *exponent10 += std::stoi(text.substr(i + 1));
}

TEST(ParseReal, AgreesWithExactDecimalRoundingOnRandomTexts) {
  std::mt19937_64 random(40);
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text = RandomNumberText(random, false);
    bool negative;
    reference::Natural digits;
    int exponent10;
    TakeApart(text, &negative, &digits, &exponent10);
    reference::Number exact =
        reference::NearestOfDecimal(digits, exponent10, 64);
    Extended x;
    ASSERT_TRUE(ParseReal(text, &x)) << text;
    reference::Number parsed;
    // Only magnitudes are compared, so the sign is given as false here and checked separately
    // below. A zero result leaves `parsed` at its default.
    if (!IsZero(x)) {
      parsed = reference::Number{false, reference::NaturalOf(x.significand),
                                 x.exponent - 63};
    }
    ASSERT_EQ(reference::Compare(parsed, exact), 0)
        << text << ": " << Describe(x);
    ASSERT_EQ(x.negative, negative && !IsZero(x)) << text;
  }
}

#if __LDBL_MANT_DIG__ == 64
// glibc's strtold rounds correctly to the x87 format, ties to even.
Extended FromLongDouble(long double v) {
  if (v == 0) return {};
  int e;
  long double m = std::frexp(std::fabs(v), &e);  // [0.5, 1)
  // m * 2^64 is a whole number from 2^63 up to below 2^64, so the conversion loses nothing. As v =
  // m * 2^e, the exponent in this form is e - 1: for 175, e is 8 and the result 7.
  return Extended{static_cast<std::uint64_t>(std::ldexp(m, 64)), e - 1, v < 0};
}

TEST(ParseReal, AgreesWithStrtoldOnRandomTexts) {
  std::mt19937_64 random(4932);
  int compared = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text = RandomNumberText(random, true);
    errno = 0;
    long double oracle = std::strtold(text.c_str(), nullptr);
    bool overflow = std::isinf(oracle);
    Extended x;
    bool ok = ParseReal(text, &x);
    if (overflow) {
      EXPECT_FALSE(ok) << text;
      continue;
    }
    ASSERT_TRUE(ok) << text;
    // strtold keeps denormals where ParseReal gives zero, so the two cannot be compared there. A
    // result of exactly zero is still compared.
    if (oracle != 0 && !std::isnormal(oracle)) continue;  // denormal
    EXPECT_TRUE(Same(x, FromLongDouble(oracle)))
        << text << ": " << Describe(x) << " vs "
        << Describe(FromLongDouble(oracle));
    ++compared;
  }
  // Overflows and denormals are skipped, so this makes sure that enough texts reached the
  // comparison.
  EXPECT_GT(compared, 15000);
}
#endif

}  // namespace
}  // namespace wealth
