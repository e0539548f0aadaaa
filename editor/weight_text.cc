#include "editor/weight_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace wealth {
namespace {

// Which typed texts give a six-byte value v = m * 2^k (m of 40 bits)?
//
// The six-byte encoding keeps the top 40 bits of an extended number X and
// rounds on the next bit alone, so X is stored as m when it lies in
// [(m - 1/2) * 2^k, (m + 1/2) * 2^k); at the bottom of a binade (m = 2^39)
// the lower bound is (m - 1/4) * 2^k, the neighbour below being half as far
// away, and at the smallest value, 2^-128, it is 2^-128 itself: anything
// below encodes as zero. Each bound has at most 42 significant bits, so it
// is an extended number with an even significand.
//
// The decimal conversion rounds a text's value x to the nearest extended
// number, ties to even. x therefore gives an X in [L, H) exactly when it
// lies in [L - g(L) / 2, H - g(H) / 2), g being the gap from a bound to the
// extended number below it: at the lower midpoint the tie goes to the even
// L, at the upper one to the even H, which is not m's.
//
// In units of 2^(k - 26) that interval is [low, high) with
//   low  = ((2m - 1) * 2^24 - 1) * 2     (m - 1/2, gap 2^(k - 24))
//        = (4m - 1) * 2^24 - 1           (m = 2^39: m - 1/4, gap 2^(k - 25))
//        = m * 2^26 - 1                  (2^-128: gap 2^(k - 90))
//   high = ((2m + 1) * 2^24 - 1) * 2
// and v itself is m * 2^26. The shortest text is the decimal with the
// fewest digits in it, found on exact decimal expansions of the three.

constexpr std::uint32_t kLimbBase = 1000000000;  // nine digits a limb
// The largest expansion: 2^67 * 5^193 for the smallest exponent, under 157
// digits.
constexpr std::size_t kLimbs = 18;

// A natural number in base 10^9, least significant limb first.
struct Expansion {
  std::array<std::uint32_t, kLimbs> limbs{};
  std::size_t used = 0;
};

// n * factor, factor below 2^32.
void Multiply(Expansion* n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < n->used; ++i) {
    std::uint64_t t = std::uint64_t{n->limbs[i]} * factor + carry;
    n->limbs[i] = static_cast<std::uint32_t>(t % kLimbBase);
    carry = t / kLimbBase;
  }
  // The sizes above keep every number inside kLimbs.
  while (carry != 0) {
    if (n->used == kLimbs) std::abort();
    n->limbs[n->used++] = static_cast<std::uint32_t>(carry % kLimbBase);
    carry /= kLimbBase;
  }
}

// n * 2^power.
Expansion ExpansionOf(std::uint64_t n, int power) {
  Expansion e;
  for (; n != 0; n /= kLimbBase) {
    e.limbs[e.used++] = static_cast<std::uint32_t>(n % kLimbBase);
  }
  for (; power >= 31; power -= 31) Multiply(&e, std::uint32_t{1} << 31);
  Multiply(&e, std::uint32_t{1} << power);
  return e;
}

// REQUIRES: n > 0.
void SubtractOne(Expansion* n) {
  std::size_t i = 0;
  for (; n->limbs[i] == 0; ++i) n->limbs[i] = kLimbBase - 1;
  --n->limbs[i];
  while (n->used > 0 && n->limbs[n->used - 1] == 0) --n->used;
}

// n * 2^power, or for a negative power n * 5^-power: n * 2^power times
// 10^-power, an integer either way.
void Scale(Expansion* n, int power) {
  constexpr std::uint32_t kFiveToThe13 = 1220703125;
  if (power >= 0) {
    for (; power >= 31; power -= 31) Multiply(n, std::uint32_t{1} << 31);
    Multiply(n, std::uint32_t{1} << power);
    return;
  }
  std::uint32_t rest = 1;
  for (power = -power; power >= 13; power -= 13) Multiply(n, kFiveToThe13);
  for (; power > 0; --power) rest *= 5;
  Multiply(n, rest);
}

std::size_t DigitCount(const Expansion& n) {
  if (n.used == 0) return 0;
  std::size_t digits = 9 * (n.used - 1);
  for (std::uint32_t top = n.limbs[n.used - 1]; top != 0; top /= 10) ++digits;
  return digits;
}

// The digit of 10^i.
int DigitAt(const Expansion& n, std::size_t i) {
  std::size_t limb = i / 9;
  if (limb >= n.used) return 0;
  return static_cast<int>(n.limbs[limb] / kPowersOfTen[i % 9] % 10);
}

bool AnyDigitBelow(const Expansion& n, std::size_t i) {
  for (std::size_t j = 0; j < i; ++j) {
    if (DigitAt(n, j) != 0) return true;
  }
  return false;
}

// n / 10^drop rounded down, for a quotient of at most 19 digits.
std::uint64_t Shifted(const Expansion& n, std::size_t drop) {
  std::size_t count = DigitCount(n);
  if (count > drop + 19) std::abort();  // the search never gets there
  std::uint64_t q = 0;
  for (std::size_t i = count; i-- > drop;) {
    q = q * 10 + static_cast<std::uint64_t>(DigitAt(n, i));
  }
  return q;
}

std::uint64_t ShiftedUp(const Expansion& n, std::size_t drop) {
  return Shifted(n, drop) + (AnyDigitBelow(n, drop) ? 1 : 0);
}

// n / 10^drop rounded to nearest, ties to even.
std::uint64_t ShiftedNearest(const Expansion& n, std::size_t drop) {
  std::uint64_t q = Shifted(n, drop);
  if (drop == 0) return q;
  int first = DigitAt(n, drop - 1);
  bool below = AnyDigitBelow(n, drop - 1);
  if (first > 5 || (first == 5 && (below || (q & 1) != 0))) ++q;
  return q;
}

// The digits d and power p of the text d * 10^p.
struct ShortestDecimal {
  std::uint64_t digits = 0;
  int power = 0;
};

ShortestDecimal ShortestOf(SixByteReal value) {
  SixByteParts parts = Unpack(value);
  std::uint64_t m = parts.significand;
  bool binade_bottom = m == kSixByteTop;
  Expansion low;
  if (binade_bottom && value.bytes[0] == 1) {
    low = ExpansionOf(m, 26);
    SubtractOne(&low);
  } else if (binade_bottom) {
    low = ExpansionOf(4 * m - 1, 24);
    SubtractOne(&low);
  } else {
    low = ExpansionOf(2 * m - 1, 24);
    SubtractOne(&low);
    Multiply(&low, 2);
  }
  Expansion high = ExpansionOf(2 * m + 1, 24);
  SubtractOne(&high);
  Multiply(&high, 2);
  Expansion exact = ExpansionOf(m, 26);
  // The unit is 2^s, s = k - 26: the three become integers times 10^power.
  int s = parts.low - 26;
  Scale(&low, s);
  Scale(&high, s);
  Scale(&exact, s);
  int power = s < 0 ? s : 0;
  // The coarsest grid of 10^(power + drop) with a point in [low, high)
  // gives the fewest digits; of its points there, the nearest to v.
  for (std::size_t drop = DigitCount(high);; --drop) {
    std::uint64_t first = ShiftedUp(low, drop);
    std::uint64_t last = ShiftedUp(high, drop) - 1;
    if (first <= last) {
      std::uint64_t d = ShiftedNearest(exact, drop);
      d = d < first ? first : (d > last ? last : d);
      ShortestDecimal t{d, power + static_cast<int>(drop)};
      for (; t.digits % 10 == 0; t.digits /= 10) ++t.power;
      return t;
    }
  }
}

void Put(NumberText* text, char c) { text->chars[text->length++] = c; }

void PutDigits(NumberText* text, const char* digits, int count) {
  for (int i = 0; i < count; ++i) Put(text, digits[i]);
}

void PutZeros(NumberText* text, int count) {
  for (int i = 0; i < count; ++i) Put(text, '0');
}

}  // namespace

NumberText ShortestWeightText(SixByteReal value) {
  NumberText text;
  if (IsZero(value)) {
    Put(&text, '0');
    return text;
  }
  ShortestDecimal t = ShortestOf(value);
  std::array<char, 20> digits;
  int count = 0;
  for (std::uint64_t d = t.digits; d != 0; d /= 10) {
    digits[static_cast<std::size_t>(count++)] = static_cast<char>('0' + d % 10);
  }
  for (int i = 0; i < count / 2; ++i) {
    std::swap(digits[static_cast<std::size_t>(i)],
              digits[static_cast<std::size_t>(count - 1 - i)]);
  }
  int exponent = count - 1 + t.power;  // of the first digit
  if (IsNegative(value)) Put(&text, '-');
  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      Put(&text, '0');
      Put(&text, '.');
      PutZeros(&text, -exponent - 1);
      PutDigits(&text, digits.data(), count);
    } else if (exponent >= count - 1) {
      PutDigits(&text, digits.data(), count);
      PutZeros(&text, exponent - count + 1);
    } else {
      PutDigits(&text, digits.data(), exponent + 1);
      Put(&text, '.');
      PutDigits(&text, digits.data() + exponent + 1, count - exponent - 1);
    }
    return text;
  }
  Put(&text, digits[0]);
  if (count > 1) {
    Put(&text, '.');
    PutDigits(&text, digits.data() + 1, count - 1);
  }
  Put(&text, 'E');
  if (exponent < 0) Put(&text, '-');
  NumberText e = FormatWhole(exponent < 0 ? -exponent : exponent);
  PutDigits(&text, e.chars.data(), static_cast<int>(e.length));
  return text;
}

}  // namespace wealth
