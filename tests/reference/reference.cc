/*
 * Values subjects and writes amounts as text with integers of unlimited size, so that rounding
 * happens just at the steps that ask for it. A Natural is a vector of 32-bit limbs, lowest first,
 * and a Number adds a sign and a power of two, which makes sums and products exact. PlayerTerms
 * and CorpTerms turn raw game bytes into an ordered list of terms, and TotalOf folds that list,
 * going back to six bytes after each addition. The text functions expand a value to its exact
 * decimal digits and round those. A broken precondition of the arithmetic, such as a zero divisor,
 * aborts.
 */
#include "reference.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace wealth::reference {
namespace {

// Keeps the rule the other functions lean on: the top limb is not zero, and zero itself has no
// limbs. IsZero, Compare and BitLength give wrong answers without it.
void Trim(Natural* n) {
  while (!n->limbs.empty() && n->limbs.back() == 0) n->limbs.pop_back();
}

// Limbs past the top read as zero, so operands of different lengths can be walked together.
std::uint32_t LimbAt(const Natural& n, std::size_t i) {
  return i < n.limbs.size() ? n.limbs[i] : 0;
}

// n * factor + addend, factor and addend below 2^32.
Natural TimesSmall(const Natural& n, std::uint32_t factor,
                   std::uint32_t addend) {
  Natural r;
  r.limbs.reserve(n.limbs.size() + 1);
  std::uint64_t carry = addend;
  for (std::uint32_t limb : n.limbs) {
    // Cannot overflow: (2^32 - 1)^2 plus a carry below 2^32 stays under 2^64.
    std::uint64_t t = std::uint64_t{limb} * factor + carry;
    r.limbs.push_back(static_cast<std::uint32_t>(t));
    carry = t >> 32;
  }
  r.limbs.push_back(static_cast<std::uint32_t>(carry));
  Trim(&r);
  return r;
}

// n / divisor, the remainder in *rest; divisor below 2^32.
Natural DividedSmall(const Natural& n, std::uint32_t divisor,
                     std::uint32_t* rest) {
  Natural q;
  q.limbs.resize(n.limbs.size());
  std::uint64_t r = 0;
  for (std::size_t i = n.limbs.size(); i-- > 0;) {
    // The remainder r is below the divisor, so each quotient t / divisor fits in one limb. The
    // divisor must not be zero.
    std::uint64_t t = r << 32 | n.limbs[i];
    q.limbs[i] = static_cast<std::uint32_t>(t / divisor);
    r = t % divisor;
  }
  Trim(&q);
  *rest = static_cast<std::uint32_t>(r);
  return q;
}

}  // namespace

// ---------------------------------------------------------------------------
// Natural

Natural NaturalOf(std::uint64_t n) {
  Natural r;
  if (n >> 32 != 0) {
    r.limbs = {static_cast<std::uint32_t>(n),
               static_cast<std::uint32_t>(n >> 32)};
  } else if (n != 0) {
    r.limbs = {static_cast<std::uint32_t>(n)};
  }
  return r;
}

bool IsZero(const Natural& n) { return n.limbs.empty(); }

int Compare(const Natural& a, const Natural& b) {
  // With no zero limbs on top, the number with more limbs is the larger one.
  if (a.limbs.size() != b.limbs.size()) {
    return a.limbs.size() < b.limbs.size() ? -1 : 1;
  }
  for (std::size_t i = a.limbs.size(); i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

Natural Plus(const Natural& a, const Natural& b) {
  Natural r;
  r.limbs.reserve(std::max(a.limbs.size(), b.limbs.size()) + 1);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < std::max(a.limbs.size(), b.limbs.size()); ++i) {
    std::uint64_t t = std::uint64_t{LimbAt(a, i)} + LimbAt(b, i) + carry;
    r.limbs.push_back(static_cast<std::uint32_t>(t));
    carry = t >> 32;
  }
  // The last carry may be zero; Trim then removes it again.
  r.limbs.push_back(static_cast<std::uint32_t>(carry));
  Trim(&r);
  return r;
}

Natural Minus(const Natural& a, const Natural& b) {
  // A Natural has no sign, so callers such as Sum compare first and subtract the smaller from the
  // larger.
  if (Compare(a, b) < 0) std::abort();
  Natural r;
  r.limbs.reserve(a.limbs.size());
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.limbs.size(); ++i) {
    std::int64_t t = std::int64_t{a.limbs[i]} - LimbAt(b, i) - borrow;
    // A negative t borrows 2^32 from the next limb: 0 - 1 stores 2^32 - 1 and leaves a borrow of
    // 1.
    borrow = t < 0 ? 1 : 0;
    r.limbs.push_back(static_cast<std::uint32_t>(t + (borrow << 32)));
  }
  Trim(&r);
  return r;
}

Natural Times(const Natural& a, const Natural& b) {
  Natural r;
  r.limbs.assign(a.limbs.size() + b.limbs.size() + 1, 0);
  for (std::size_t i = 0; i < a.limbs.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.limbs.size(); ++j) {
      // The largest case, (2^32 - 1)^2 + 2 x (2^32 - 1), is exactly 2^64 - 1, so the sum still
      // fits.
      std::uint64_t t =
          std::uint64_t{a.limbs[i]} * b.limbs[j] + r.limbs[i + j] + carry;
      r.limbs[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    // Carries what is left of this row upwards. The product fits in the limbs of both factors
    // together, so the carry dies out inside r.
    for (std::size_t k = i + b.limbs.size(); carry != 0; ++k) {
      std::uint64_t t = std::uint64_t{r.limbs[k]} + carry;
      r.limbs[k] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }
  Trim(&r);
  return r;
}

Natural ShiftedLeft(const Natural& n, int bits) {
  if (IsZero(n)) return {};
  Natural r;
  r.limbs.reserve(n.limbs.size() + static_cast<std::size_t>(bits / 32) + 1);
  r.limbs.assign(static_cast<std::size_t>(bits / 32), 0);
  int rest = bits % 32;
  std::uint32_t carry = 0;
  for (std::uint32_t limb : n.limbs) {
    r.limbs.push_back(limb << rest | carry);
    // Shifting a 32-bit limb by 32 is undefined, hence the separate case for whole-limb shifts. A
    // shift by 40 is one zero limb and then 8 bits.
    carry = rest == 0 ? 0 : limb >> (32 - rest);
  }
  r.limbs.push_back(carry);
  Trim(&r);
  return r;
}

Natural ShiftedRight(const Natural& n, int bits) {
  auto whole = static_cast<std::size_t>(bits / 32);
  int rest = bits % 32;
  Natural r;
  if (whole < n.limbs.size()) r.limbs.reserve(n.limbs.size() - whole);
  for (std::size_t i = whole; i < n.limbs.size(); ++i) {
    // Two neighbouring limbs in 64 bits let a shift of 0 to 31 need no special case. The bits
    // shifted out are dropped; rounding callers look at them with BitAt.
    std::uint64_t pair = std::uint64_t{LimbAt(n, i + 1)} << 32 | n.limbs[i];
    r.limbs.push_back(static_cast<std::uint32_t>(pair >> rest));
  }
  Trim(&r);
  return r;
}

Natural Power(std::uint64_t base, int exponent) {
  // As many factors at a time as stay below 2^32, so that a power of
  // thousands of bits takes a few hundred short multiplications, in place.
  std::uint64_t group = 1;
  int per_group = 0;
  // Base 10 gives groups of 10^9 and base 5 groups of 5^13. Bases 0 and 1 would never reach the
  // limit, so they are kept out, and a base of 2^32 or more leaves per_group at 0.
  while (base > 1 && group * base < (std::uint64_t{1} << 32)) {
    group *= base;
    ++per_group;
  }
  Natural r = NaturalOf(1);
  // Without the test of per_group, a group of no factors would never bring the exponent down.
  for (; per_group > 0 && exponent >= per_group; exponent -= per_group) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : r.limbs) {
      std::uint64_t t = std::uint64_t{limb} * group + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) r.limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  // The factors that do not fill a group: 10^20 is two groups of nine and two single steps here.
  for (; exponent > 0; --exponent) r = Times(r, NaturalOf(base));
  return r;
}

// The position of the leading bit plus one, and 0 for zero: 2^32 has the limbs {0, 1} and gives 32
// + 1 = 33.
int BitLength(const Natural& n) {
  if (n.limbs.empty()) return 0;
  int top = 0;
  for (std::uint32_t v = n.limbs.back(); v != 0; v >>= 1) ++top;
  return static_cast<int>(n.limbs.size() - 1) * 32 + top;
}

bool BitAt(const Natural& n, int position) {
  if (position < 0) return false;
  return (LimbAt(n, static_cast<std::size_t>(position / 32)) >>
              (position % 32) &
          1) != 0;
}

bool AnyBitBelow(const Natural& n, int position) {
  for (int i = 0; i < position; ++i) {
    if (BitAt(n, i)) return true;
  }
  return false;
}

// Bits from 64 up are dropped, so callers pass values known to be short or want just the low part.
std::uint64_t Low64(const Natural& n) {
  return std::uint64_t{LimbAt(n, 1)} << 32 | LimbAt(n, 0);
}

std::string Decimal(const Natural& n) {
  if (IsZero(n)) return "0";
  // Nine digits per division, the last ones first; the top group without
  // its leading zeros.
  std::string digits;
  for (Natural rest = n; !IsZero(rest);) {
    std::uint32_t group;
    rest = DividedSmall(rest, 1000000000, &group);
    // Lower groups must keep their zeros: 1000000005 first yields group 5 with rest 1, so nine
    // digits are written, then group 1 with rest 0, which gives a single digit.
    for (int i = 0; i < 9 && (group != 0 || !IsZero(rest)); ++i) {
      digits.push_back(static_cast<char>('0' + group % 10));
      group /= 10;
    }
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

Natural NaturalOfDecimal(std::string_view digits) {
  Natural r;
  for (std::size_t at = 0; at < digits.size(); at += 9) {
    std::string_view group = digits.substr(at, 9);
    std::uint32_t scale = 1, value = 0;
    for (char c : group) {
      if (c < '0' || c > '9') std::abort();
      // The last group may be shorter than nine digits, so the scale follows its length:
      // 12345678901 is 123456789 x 100 + 1. No digits at all give zero.
      scale *= 10;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    r = TimesSmall(r, scale, value);
  }
  return r;
}

Natural DividedBy(const Natural& n, const Natural& d, Natural* rest) {
  if (IsZero(d)) std::abort();
  Natural q, r;
  // Long division in binary, one quotient bit for each bit of n. The remainder is below d before
  // each step, so after doubling one subtraction is enough. For 7 / 2 the remainders are 1, 1, 1
  // and q grows 0, 1, 3.
  for (int i = BitLength(n); i-- > 0;) {
    r = Plus(ShiftedLeft(r, 1), NaturalOf(BitAt(n, i) ? 1 : 0));
    q = ShiftedLeft(q, 1);
    if (Compare(r, d) >= 0) {
      r = Minus(r, d);
      q = Plus(q, NaturalOf(1));
    }
  }
  *rest = r;
  return q;
}

// ---------------------------------------------------------------------------
// Number

Number NumberOf(std::int64_t n) {
  // Negating as unsigned also works for the smallest int64, whose magnitude does not fit in an
  // int64.
  std::uint64_t magnitude =
      n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  return Number{n < 0, NaturalOf(magnitude), 0};
}

Number NumberOf(double d) {
  if (d == 0 || !std::isfinite(d)) return {};
  int e;
  double m = std::frexp(std::fabs(d), &e);  // [0.5, 1): 53 bits scale exactly
  auto significand = static_cast<std::uint64_t>(std::ldexp(m, 53));
  return Number{d < 0, NaturalOf(significand), e - 53};
}

bool IsZero(const Number& x) { return IsZero(x.magnitude); }

Number Sum(const Number& a, const Number& b) {
  if (IsZero(a)) return b;
  if (IsZero(b)) return a;
  // Both are brought to the smaller exponent by shifting left, so no bit is lost: 3 x 2^2 + 1
  // becomes 12 + 1.
  int common = std::min(a.exponent, b.exponent);
  Natural x = ShiftedLeft(a.magnitude, a.exponent - common);
  Natural y = ShiftedLeft(b.magnitude, b.exponent - common);
  if (a.negative == b.negative) return Number{a.negative, Plus(x, y), common};
  int order = Compare(x, y);
  // Equal magnitudes of opposite sign cancel to the plain zero, not to a zero with a sign.
  if (order == 0) return {};
  return order > 0 ? Number{a.negative, Minus(x, y), common}
                   : Number{b.negative, Minus(y, x), common};
}

Number Product(const Number& a, const Number& b) {
  if (IsZero(a) || IsZero(b)) return {};
  return Number{a.negative != b.negative, Times(a.magnitude, b.magnitude),
                a.exponent + b.exponent};
}

int Compare(const Number& a, const Number& b) {
  // Goes by the sign of a - b, so two forms of one value, such as 2 x 2^0 and 1 x 2^1, compare
  // equal.
  Number difference = Sum(a, Number{!b.negative, b.magnitude, b.exponent});
  if (IsZero(difference)) return 0;
  return difference.negative ? -1 : 1;
}

Number RoundedToBits(const Number& x, int bits) {
  int length = BitLength(x.magnitude);
  if (length <= bits) return x;
  int drop = length - bits;
  Natural kept = ShiftedRight(x.magnitude, drop);
  bool half = BitAt(x.magnitude, drop - 1);
  bool below = AnyBitBelow(x.magnitude, drop - 1);
  // Ties go to even: to three bits, 11 (1011) keeps 101, a tie with an odd last bit, and becomes 6
  // x 2 = 12, while 9 (1001) stays at 4 x 2 = 8. A carry may add a bit, as when 15 becomes 8 x 2,
  // but the result is then a power of two and still needs no more than the bits asked for.
  if (half && (below || BitAt(kept, 0))) kept = Plus(kept, NaturalOf(1));
  return Number{x.negative, kept, x.exponent + drop};
}

Number NearestOfDecimal(const Natural& digits, int exponent10, int bits) {
  if (IsZero(digits)) return {};
  // The value is an integer here, so it is formed exactly and rounded once.
  if (exponent10 >= 0) {
    return RoundedToBits(Number{false, Times(digits, Power(10, exponent10)), 0},
                         bits);
  }
  // digits / 10^-exponent10 = (q + s) x 2^-k, q of at least bits + 2 bits
  // and s in [0, 1). A non-zero s is replaced by 1/2: no rounding boundary
  // lies between q and q + 1, so the result is the same.
  Natural divisor = Power(10, -exponent10);
  // For 1 / 10 at 64 bits, k = 4 - 1 + 64 + 2 = 69, and 2^69 / 10 has 66 bits.
  int k = std::max(0, BitLength(divisor) - BitLength(digits) + bits + 2);
  Natural rest;
  Natural q = DividedBy(ShiftedLeft(digits, k), divisor, &rest);
  if (!IsZero(rest)) {
    // The extra 1 bit below q stands for the lost remainder, so that RoundedToBits does not take
    // an inexact quotient for a tie.
    q = Plus(ShiftedLeft(q, 1), NaturalOf(1));
    ++k;
  }
  return RoundedToBits(Number{false, q, -k}, bits);
}

// ---------------------------------------------------------------------------
// Six-byte real

Number FromSixBytes(const std::uint8_t* bytes) {
  // A zero exponent byte means zero whatever the other five bytes hold.
  if (bytes[0] == 0) return {};
  std::uint64_t fraction =
      std::uint64_t{bytes[5] & 0x7Fu} << 32 | std::uint64_t{bytes[4]} << 24 |
      std::uint64_t{bytes[3]} << 16 | std::uint64_t{bytes[2]} << 8 | bytes[1];
  // The leading 1 of the 40-bit significand is not stored; its place holds the sign. The value 1
  // has exponent byte 129 and fraction 0, which gives 2^39 x 2^-39.
  return Number{(bytes[5] & 0x80) != 0,
                NaturalOf((std::uint64_t{1} << 39) + fraction),
                bytes[0] - 129 - 39};
}

SixBytes SixBytesOf(int exponent_byte, std::uint64_t significand,
                    bool negative) {
  // The significand must lie in [2^39, 2^40). Taking off its leading bit leaves the top bit of the
  // last byte free for the sign.
  std::uint64_t fraction = significand - (std::uint64_t{1} << 39);
  SixBytes r{};
  r[0] = static_cast<std::uint8_t>(exponent_byte);
  for (int i = 0; i < 5; ++i) {
    r[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  }
  r[5] = static_cast<std::uint8_t>((r[5] & 0x7F) | (negative ? 0x80 : 0));
  return r;
}

std::optional<SixBytes> ToSixBytes(const Number& x) {
  if (IsZero(x)) return SixBytes{};
  int length = BitLength(x.magnitude);
  int exponent_byte = x.exponent + length - 1 + 129;  // of the leading bit
  // Decided before rounding, so a value just under 2^-128 becomes zero even if rounding would have
  // lifted it to 2^-128. The sign goes too.
  if (exponent_byte <= 0) return SixBytes{};
  std::uint64_t kept;
  if (length > 40) {
    kept = Low64(ShiftedRight(x.magnitude, length - 40));
    // Halves go away from zero here, unlike the ties to even of RoundedToBits; TotalOf applies
    // both, one after the other.
    if (BitAt(x.magnitude, length - 41)) ++kept;  // that bit alone
  } else {
    kept = Low64(x.magnitude) << (40 - length);
  }
  // Rounding 40 ones up gives 2^40, one bit too long, so it is halved and the exponent raised.
  if (kept == std::uint64_t{1} << 40) {
    kept >>= 1;
    ++exponent_byte;
  }
  // Tested last, because the carry above can itself push the exponent out of range.
  if (exponent_byte > 255) return std::nullopt;
  return SixBytesOf(exponent_byte, kept, x.negative);
}

std::optional<SixBytes> ExactSixBytes(double d) {
  Number x = NumberOf(d);
  std::optional<SixBytes> bytes = ToSixBytes(x);
  // Reading the bytes back catches both ways of losing the value: bits beyond the 40 kept, and a
  // tiny value turned into zero.
  if (!bytes || Compare(FromSixBytes(*bytes), x) != 0) return std::nullopt;
  return bytes;
}

// ---------------------------------------------------------------------------
// Fixed-point text

namespace {

// Adds one to the last digit of a digit string, with carry; a carry out of
// the first digit puts a 1 in front.
void Increment(std::string* digits) {
  // An empty string becomes "1", which FixedText needs when 0.5 rounds to a whole number with no
  // digits kept.
  std::size_t i = digits->size();
  while (i > 0 && (*digits)[i - 1] == '9') (*digits)[--i] = '0';
  if (i == 0) {
    digits->insert(digits->begin(), '1');
  } else {
    ++(*digits)[i - 1];
  }
}

}  // namespace

std::string FixedText(const Number& x, int decimals) {
  std::string sign = x.negative ? "-" : "";
  // Zero carries no sign, but a negative value that merely rounds to zero keeps it, as in "-0".
  if (IsZero(x)) return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
  // The exact decimal digits: |x| = digits x 10^-places.
  int places = x.exponent < 0 ? -x.exponent : 0;
  // Since 2^-p = 5^p x 10^-p, multiplying by 5^p gives all the decimal digits: 1 x 2^-3 becomes
  // 125 with three places.
  Natural scaled = x.exponent < 0 ? Times(x.magnitude, Power(5, places))
                                  : ShiftedLeft(x.magnitude, x.exponent);
  std::string exact = Decimal(scaled);
  // exponent10: the power of ten of the first digit.
  int exponent10 = static_cast<int>(exact.size()) - 1 - places;
  // Settled before the digits are rounded, so a value that the rounding lifts to 10^36 is still
  // written plainly.
  bool huge = exponent10 >= 36;  // |x| >= 10^36 exactly when so

  // 18 significant digits, ties to even on all the digits that follow.
  std::string digits = exact.substr(0, std::min<std::size_t>(18, exact.size()));
  if (exact.size() > 18) {
    char first = exact[18];
    bool rest = exact.find_first_not_of('0', 19) != std::string::npos;
    if (first > '5' ||
        (first == '5' && (rest || (digits[17] - '0') % 2 == 1))) {
      Increment(&digits);
      if (digits.size() > 18) {  // 999... became 1000...
        digits.pop_back();
        ++exponent10;
      }
    }
  }
  // Short values are filled up with zeros so that the digit lookups below stay inside the string.
  digits.resize(18, '0');

  if (huge) {
    std::string e = std::to_string(std::abs(exponent10));
    return (x.negative ? "-" : " ") + digits.substr(0, 1) + "." +
           digits.substr(1) + "E" + (exponent10 < 0 ? "-" : "+") +
           std::string(4 - e.size(), '0') + e;
  }
  // digits x 10^(exponent10 - 17); keep those down to 10^-decimals.
  int keep = exponent10 + 1 + decimals;
  std::string kept;
  for (int i = 0; i < keep; ++i) kept += i < 18 ? digits[i] : '0';
  // A second rounding, on the 18 digits and by the next digit alone, with 5 going up. For 765.4
  // and no decimals, keep is 3 and the next digit 4, so 765 stays. A negative keep means that the
  // first digit lies too far down to matter.
  if (keep >= 0 && keep < 18 && digits[keep] >= '5') Increment(&kept);
  // Ensures one digit before the point: 0.125 at two decimals keeps "12", rounds to "13" and is
  // padded to "013" for "0.13".
  if (static_cast<int>(kept.size()) < decimals + 1) {
    kept.insert(0, static_cast<std::size_t>(decimals + 1) - kept.size(), '0');
  }
  std::string text = sign + kept.substr(0, kept.size() - decimals);
  if (decimals > 0) text += "." + kept.substr(kept.size() - decimals);
  return text;
}

// ---------------------------------------------------------------------------
// Shortest typed text

namespace {

// digits x 10^power written plainly or in the exponent form.
std::string TypedForm(bool negative, std::string digits, int power) {
  // Dropping a trailing zero raises the power, so the value stays the same and the text gets
  // shorter.
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++power;
  }
  int count = static_cast<int>(digits.size());
  int exponent10 = count - 1 + power;
  std::string text = negative ? "-" : "";
  // Values from 10^-5 up to just below 10^16 are written plainly, the rest with an exponent: 10^16
  // gives "1E16".
  if (exponent10 < -5 || exponent10 > 15) {
    text += digits.substr(0, 1);
    if (count > 1) text += "." + digits.substr(1);
    return text + "E" + std::to_string(exponent10);
  }
  if (exponent10 < 0) {
    return text + "0." + std::string(-exponent10 - 1, '0') + digits;
  }
  // No digit lies after the point here, which means power is not negative. Otherwise the point
  // falls inside the digits: "125" with power -1 gives "12.5".
  if (exponent10 >= count - 1) return text + digits + std::string(power, '0');
  return text + digits.substr(0, exponent10 + 1) + "." +
         digits.substr(exponent10 + 1);
}

}  // namespace

std::string ShortestTypedText(const SixBytes& bytes) {
  Number v = FromSixBytes(bytes);
  if (IsZero(v)) return "0";
  int places = v.exponent < 0 ? -v.exponent : 0;
  std::string exact =
      Decimal(v.exponent < 0 ? Times(v.magnitude, Power(5, places))
                             : ShiftedLeft(v.magnitude, v.exponent));
  int exponent10 = static_cast<int>(exact.size()) - 1 - places;
  // Tells whether a decimal, read to 64 bits and then encoded, gives the same bytes. The sign is
  // copied because NearestOfDecimal works on magnitudes.
  auto stores = [&](const std::string& digits, int power) {
    Number x = NearestOfDecimal(NaturalOfDecimal(digits), power, 64);
    x.negative = v.negative;
    std::optional<SixBytes> b = ToSixBytes(x);
    return b.has_value() && *b == bytes;
  };
  // The n-digit decimals next to v below and above it: if any decimal of n
  // digits gives the bytes, one of these two does, the values that give
  // them forming an interval around v.
  for (std::size_t n = 1;; ++n) {
    // Tries one digit, then two, and so on, so the first hit is the shortest. The loop ends at the
    // latest when n covers all the digits, as down is then the value itself.
    std::string down = exact.substr(0, n);
    down.resize(n, '0');
    std::string rest = n < exact.size() ? exact.substr(n) : "";
    bool inexact = rest.find_first_not_of('0') != std::string::npos;
    std::string up = down;
    // A carry can make up one digit longer, "9" to "10". With the same power the value is right,
    // and TypedForm strips the zero.
    if (inexact) Increment(&up);
    int power = exponent10 - static_cast<int>(n) + 1;
    bool down_stores = stores(down, power);
    bool up_stores = inexact && stores(up, power);
    if (!down_stores && !up_stores) continue;
    // Has the length of rest, so comparing the strings compares the numbers. A tie goes to the
    // even last digit.
    std::string half =
        "5" + std::string(rest.empty() ? 0 : rest.size() - 1, '0');
    bool up_nearer =
        rest > half || (rest == half && (down.back() - '0') % 2 == 1);
    bool take_up = up_stores && (!down_stores || up_nearer);
    return TypedForm(v.negative, take_up ? up : down, power);
  }
}

// ---------------------------------------------------------------------------
// Ranked lines

std::string RightAligned(const std::string& text, std::size_t width) {
  // Longer text is not cut, so a wide name or total pushes the rest of the row to the right.
  return text.size() < width ? std::string(width - text.size(), ' ') + text
                             : text;
}

std::string TotalField(const Number& total) {
  return RightAligned(FixedText(total, 0), 20);
}

std::string PlainRow(int number, const std::string& name, const Number& total) {
  return RightAligned(std::to_string(number), 3) + RightAligned(name, 40) +
         TotalField(total) + "\r\n";
}

// The name's field is 50 bytes wide with its space and the green sequence
// in it, so that on a terminal it takes the 40 columns of the plain list.
std::string ColourRow(int number, const std::string& name,
                      const Number& total) {
  const std::string esc = "\x1b";
  // The green sequence counts ten bytes towards the 50, leaving 40 visible columns with the
  // leading space.
  return esc + "[1;33;40m" + RightAligned(std::to_string(number), 3) +
         RightAligned(" " + esc + "[0;32;40m" + name, 50) + esc + "[1;36;40m" +
         TotalField(total) + "\r\n";
}

std::string SubjectLine(const std::string& name, const Number& total) {
  return name + " " + TotalField(total) + "\r\n";
}

// ---------------------------------------------------------------------------
// Valuation

int Int16At(const std::uint8_t* at) {
  int v = at[0] | at[1] << 8;
  // Brings the upper half down to the negatives: 0xFFF5 is 65525 and gives -11, the owner value of
  // corporation 1.
  return v >= 32768 ? v - 65536 : v;
}

namespace {

constexpr int kData = 126, kShip = 115, kBank = 6;

// The terms of one subject, in the order the game forms them.
struct Scan {
  const GameBytes& game;
  const DataRecords* nonzero;
  std::vector<Term> terms;

  bool Zero(int record) const {
    // With no set given, every record is read. With one, each record left out of it must be all
    // zero: its owner fields then match no subject, so skipping it loses no term.
    return nonzero != nullptr && !(*nonzero)[static_cast<std::size_t>(record)];
  }

  void Add(int item, int count) {
    // The null pointer marks a count, and the fuzz test uses it to tell counts from amounts.
    terms.push_back(Term{item, NumberOf(std::int64_t{count}), nullptr});
  }
  void AddAmount(int item, const std::uint8_t* six) {
    // The term keeps a pointer into the game's bytes, so those must outlive the list.
    terms.push_back(Term{item, FromSixBytes(six), six});
  }

  const std::uint8_t* Data(int record) const {
    return game.data + std::ptrdiff_t{record} * kData;
  }
  int Int(int record, int offset) const {
    return Int16At(Data(record) + offset);
  }

  void OwnerScans(int owner) {
    // Deployments come before colonies, each by rising number. The order is part of the result,
    // since TotalOf rounds after each addition.
    for (int j = 1; j <= 1000; ++j) {
      if (Zero(j)) continue;
      const std::uint8_t* d = Data(j);
      // The two owner fields are tested separately, so one record can add terms for both when they
      // name the same owner.
      if (Int16At(d + 106) == owner) Add(17, Int16At(d + 108));
      if (Int16At(d + 110) == owner) {
        Add(4, Int16At(d + 104));
        AddAmount(2, d + 120);
      }
    }
    for (int r = 1551; r <= 1700; ++r) {
      if (Zero(r)) continue;
      const std::uint8_t* c = Data(r);
      // A colony counts for its owner just when the number at offset 112 is positive.
      if (Int16At(c + 116) != owner || Int16At(c + 112) <= 0) continue;
      Add(11, Int16At(c + 86) + Int16At(c + 88) + Int16At(c + 90));
      Add(6, Int16At(c + 92));
      Add(7, Int16At(c + 94));
      Add(8, Int16At(c + 96));
      Add(4, Int16At(c + 108));
      // One less than the stored number: 1 adds nothing and 0 gives a negative term.
      Add(12, Int16At(c + 110) - 1);
      // At most 327,680 in magnitude, within the 19 bits that the fuzz test allows a count.
      Add(3, 10 * Int16At(c + 118));
      AddAmount(2, c + 120);
    }
  }
};

Number Weight(const GameBytes& game, int item) {
  return FromSixBytes(game.settings + 81 + std::ptrdiff_t{6} * (item - 2));
}

}  // namespace

std::vector<Term> PlayerTerms(const GameBytes& game, int player,
                              const DataRecords* nonzero) {
  Scan s{game, nonzero, {}};
  s.AddAmount(2, s.Data(player) + 120);
  for (auto [item, offset] : {std::pair{3, 90},
                              {4, 94},
                              {5, 96},
                              {6, 98},
                              {7, 100},
                              {8, 102},
                              {11, 108}}) {
    s.Add(item, s.Int(player, offset));
  }
  // The sign of this field is ignored. The value is already an int, so even -32768 has an absolute
  // value.
  s.Add(9, std::abs(s.Int(player, 116)));
  s.Add(10, s.Int(player, 118));
  const std::uint8_t* ship = game.ship + std::ptrdiff_t{player} * kShip;
  for (auto [item, offset] : {std::pair{13, 87},
                              {16, 91},
                              {17, 93},
                              {18, 95},
                              {19, 97},
                              {20, 99},
                              {21, 101},
                              {22, 103},
                              {23, 105},
                              {24, 107},
                              {25, 109},
                              {26, 111},
                              {27, 85}}) {
    // Item 27 is taken last although its field comes first in the record; the list fixes the order
    // of the additions.
    s.Add(item, Int16At(ship + offset));
  }
  s.AddAmount(2, game.bank + std::ptrdiff_t{player} * kBank);
  s.OwnerScans(player);
  return std::move(s.terms);
}

std::vector<Term> CorpTerms(const GameBytes& game, int corp,
                            const DataRecords* nonzero) {
  Scan s{game, nonzero, {}};
  // Corporations own records under negative numbers, from -11 for corporation 1, so they cannot
  // match a player's number.
  s.OwnerScans(-(corp + 10));
  return std::move(s.terms);
}

std::optional<SixBytes> TotalOf(const GameBytes& game,
                                const std::vector<Term>& terms) {
  Number total;
  for (const Term& term : terms) {
    // The term in extended precision, then encoded.
    Number product =
        RoundedToBits(Product(Weight(game, term.item), term.amount), 64);
    // Nothing to add: the sum is the total, which six bytes hold already.
    if (IsZero(product)) continue;
    // Rounded to 64 bits and then to 40, at each term. At a total of 2^40 the six-byte step is 2,
    // so adding 0.25 changes nothing, while adding 1 is a half step and gives 2^40 + 2.
    std::optional<SixBytes> encoded =
        ToSixBytes(RoundedToBits(Sum(total, product), 64));
    // Leaving the range at one term ends the sum, even if later negative terms would have brought
    // it back.
    if (!encoded) return std::nullopt;
    total = FromSixBytes(*encoded);
  }
  return ToSixBytes(total);
}

std::optional<SixBytes> PlayerTotal(const GameBytes& game, int player) {
  return TotalOf(game, PlayerTerms(game, player));
}

std::optional<SixBytes> CorpTotal(const GameBytes& game, int corp) {
  return TotalOf(game, CorpTerms(game, corp));
}

}  // namespace wealth::reference
