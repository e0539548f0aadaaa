#include "editor/exact_decimal.h"

#include <array>
#include <cstdint>

#include "shared/wide_uint.h"

namespace wealth {
namespace {

// A real's text is D * 10^E with D the integer of all its digits. The value
// is formed exactly in fixed-size big integers and rounded once: for E >= 0
// as the integer D * 10^E, for E < 0 as the quotient D * 2^k / 10^-E, with k
// chosen so that the quotient has 67 or 68 bits, and a remainder that only
// says whether anything lies below them.

// The extended format ends below 2^16384, about 1.19 * 10^4932.
constexpr std::int64_t kMaxExponent = 16383;
// Below its normal range a value is taken as zero: the six-byte format ends
// far above, at 2^-128, so the value stored is the same.
constexpr std::int64_t kMinExponent = -16382;
// A value of 10^4933 or more lies beyond it; one below 10^-4970 is zero even
// to the extended format's smallest denormals. Between the two, the big
// integers below need at most about 16,800 bits.
constexpr std::int64_t kOverflowDecimalOrder = 4933;
constexpr std::int64_t kZeroDecimalOrder = -4970;

constexpr std::size_t kWords = 272;  // 17,408 bits

struct BigNumber {
  std::array<std::uint64_t, kWords> words{};
  std::size_t used = 0;  // words[used - 1] is the top non-zero word
};

// n = n * factor + addend. The bounds above keep every number used here
// inside kWords; a carry beyond would be dropped.
void MultiplyAdd(BigNumber* n, std::uint64_t factor, std::uint64_t addend) {
  std::uint64_t carry = addend;
  for (std::size_t i = 0; i < n->used; ++i) {
    UInt128 t = UInt128::Product(n->words[i], factor) + carry;
    n->words[i] = t.low();
    carry = t.high();
  }
  if (carry != 0 && n->used < kWords) n->words[n->used++] = carry;
}

void MultiplyByPowerOfTen(BigNumber* n, std::int64_t power) {
  constexpr std::uint64_t kTen19 = 10000000000000000000ull;
  for (; power >= 19; power -= 19) MultiplyAdd(n, kTen19, 0);
  std::uint64_t rest = 1;
  for (; power > 0; --power) rest *= 10;
  MultiplyAdd(n, rest, 0);
}

std::int64_t BitLength(const BigNumber& n) {
  if (n.used == 0) return 0;
  return static_cast<std::int64_t>(n.used - 1) * 64 +
         ::wealth::BitLength(n.words[n.used - 1]);
}

void ShiftLeft(BigNumber* n, std::int64_t bits) {
  if (n->used == 0 || bits <= 0) return;
  auto words = static_cast<std::size_t>(bits / 64);
  int rest = static_cast<int>(bits % 64);
  std::size_t used = n->used + words + 1;
  if (used > kWords) used = kWords;
  for (std::size_t i = used; i-- > 0;) {
    std::uint64_t high =
        i >= words && i - words < n->used ? n->words[i - words] : 0;
    std::uint64_t low =
        i >= words + 1 && i - words - 1 < n->used ? n->words[i - words - 1] : 0;
    n->words[i] = rest == 0 ? high : (high << rest) | (low >> (64 - rest));
  }
  n->used = used;
  while (n->used > 0 && n->words[n->used - 1] == 0) --n->used;
}

void ShiftRightOne(BigNumber* n) {
  for (std::size_t i = 0; i < n->used; ++i) {
    std::uint64_t next = i + 1 < n->used ? n->words[i + 1] : 0;
    n->words[i] = (n->words[i] >> 1) | (next << 63);
  }
  if (n->used > 0 && n->words[n->used - 1] == 0) --n->used;
}

bool NotLess(const BigNumber& a, const BigNumber& b) {
  if (a.used != b.used) return a.used > b.used;
  for (std::size_t i = a.used; i-- > 0;) {
    if (a.words[i] != b.words[i]) return a.words[i] > b.words[i];
  }
  return true;
}

// REQUIRES: a >= b.
void Subtract(BigNumber* a, const BigNumber& b) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < a->used; ++i) {
    std::uint64_t subtrahend = i < b.used ? b.words[i] : 0;
    std::uint64_t d = a->words[i] - subtrahend - borrow;
    borrow = (a->words[i] < subtrahend || (a->words[i] == subtrahend && borrow))
                 ? 1
                 : 0;
    a->words[i] = d;
  }
  while (a->used > 0 && a->words[a->used - 1] == 0) --a->used;
}

// The bits [from, from + 128) of n.
UInt128 BitsFrom(const BigNumber& n, std::int64_t from) {
  UInt128 r = 0;
  for (int i = 127; i >= 0; --i) {
    std::int64_t bit = from + i;
    auto word = static_cast<std::size_t>(bit / 64);
    std::uint64_t b = word < n.used ? (n.words[word] >> (bit % 64)) & 1 : 0;
    r = (r << 1) | UInt128(b);
  }
  return r;
}

bool AnyBitBelow(const BigNumber& n, std::int64_t position) {
  auto whole = static_cast<std::size_t>(position / 64);
  for (std::size_t i = 0; i < whole && i < n.used; ++i) {
    if (n.words[i] != 0) return true;
  }
  int rest = static_cast<int>(position % 64);
  return rest != 0 && whole < n.used &&
         (n.words[whole] & ((std::uint64_t{1} << rest) - 1)) != 0;
}

// The nearest Extended, ties to even, of (q + s) * 2^exponent2, where s is a
// fraction below 1 that is non-zero exactly when `sticky` is set; false
// beyond the extended format's range, zero below its normal range.
// REQUIRES: q has at least 66 bits when `sticky` is set.
bool RoundInRange(bool negative, UInt128 q, std::int64_t exponent2, bool sticky,
                  Extended* out) {
  // exponent2 is at least -(17,408 + 68) and q has at most 128 bits, so
  // the exponent fits 32 bits here and is checked after the rounding.
  Extended x = RoundToExtended(negative, q,
                               static_cast<std::int32_t>(exponent2), sticky);
  if (x.exponent > kMaxExponent) return false;
  *out = x.exponent < kMinExponent ? Extended{} : x;
  return true;
}

// D * 10^power, power >= 0.
bool ScaleUp(bool negative, const BigNumber& digits, std::int64_t power,
             Extended* out) {
  BigNumber n = digits;
  MultiplyByPowerOfTen(&n, power);
  std::int64_t length = BitLength(n);
  if (length <= 128) {
    return RoundInRange(negative, BitsFrom(n, 0), 0, false, out);
  }
  std::int64_t shift = length - 128;
  return RoundInRange(negative, BitsFrom(n, shift), shift,
                      AnyBitBelow(n, shift), out);
}

// D / 10^power, power > 0.
bool ScaleDown(bool negative, const BigNumber& digits, std::int64_t power,
               Extended* out) {
  BigNumber divisor;
  divisor.words[0] = 1;
  divisor.used = 1;
  MultiplyByPowerOfTen(&divisor, power);
  // remainder = D * 2^k and divisor = 10^power * 2^-k (one of the two
  // shifts applies), so that remainder / divisor lies in [2^66, 2^68).
  std::int64_t k = BitLength(divisor) - BitLength(digits) + 67;
  BigNumber remainder = digits;
  if (k >= 0) {
    ShiftLeft(&remainder, k);
  } else {
    ShiftLeft(&divisor, -k);
  }
  BigNumber step = divisor;
  ShiftLeft(&step, 67);
  UInt128 q = 0;
  for (int i = 67; i >= 0; --i) {
    q = q << 1;
    if (NotLess(remainder, step)) {
      Subtract(&remainder, step);
      q = q | UInt128(1);
    }
    ShiftRightOne(&step);
  }
  return RoundInRange(negative, q, -k, remainder.used != 0, out);
}

// The text taken apart: D, the number of its digits from the first
// non-zero one, and E.
struct TypedDecimal {
  bool negative = false;
  BigNumber digits;
  std::int64_t significant = 0;
  std::int64_t power = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSign(std::string_view text, std::size_t i) {
  return i < text.size() && (text[i] == '+' || text[i] == '-');
}

// Appends the digits from text[*i] to D; how many there were.
std::int64_t TakeDigits(std::string_view text, std::size_t* i,
                        TypedDecimal* d) {
  std::size_t first = *i;
  for (; *i < text.size() && IsDigit(text[*i]); ++*i) {
    MultiplyAdd(&d->digits, 10, static_cast<std::uint64_t>(text[*i] - '0'));
    if (d->digits.used != 0) ++d->significant;
  }
  return static_cast<std::int64_t>(*i - first);
}

// An optional sign and digits from text[*i]; false without a digit.
bool TakeExponent(std::string_view text, std::size_t* i,
                  std::int64_t* exponent10) {
  bool negative = IsSign(text, *i) && text[(*i)++] == '-';
  std::size_t first = *i;
  for (; *i < text.size() && IsDigit(text[*i]); ++*i) {
    // Anything past a million is equally out of range either way.
    if (*exponent10 < 1000000)
      *exponent10 = *exponent10 * 10 + (text[*i] - '0');
  }
  if (negative) *exponent10 = -*exponent10;
  return *i > first;
}

bool TakeApart(std::string_view text, TypedDecimal* d) {
  std::size_t i = 0;
  d->negative = IsSign(text, i) && text[i++] == '-';
  if (TakeDigits(text, &i, d) == 0) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::int64_t fraction_digits = TakeDigits(text, &i, d);
    if (fraction_digits == 0) return false;
    d->power = -fraction_digits;
  }
  std::int64_t exponent10 = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (!TakeExponent(text, &i, &exponent10)) return false;
  }
  d->power += exponent10;
  return i == text.size();
}

bool Convert(const TypedDecimal& d, Extended* out) {
  if (d.digits.used == 0) {
    *out = Extended{};
    return true;
  }
  // The value lies in [10^(order - 1), 10^order).
  std::int64_t order = d.significant + d.power;
  if (order - 1 >= kOverflowDecimalOrder) return false;
  if (order < kZeroDecimalOrder) {
    *out = Extended{};
    return true;
  }
  return d.power >= 0 ? ScaleUp(d.negative, d.digits, d.power, out)
                      : ScaleDown(d.negative, d.digits, -d.power, out);
}

}  // namespace

RealText ReadRealText(std::string_view text, Extended* out) {
  // The bounds of the big integers are worked out for the longest text.
  if (text.size() > kLongestRealText) return RealText::kTooLong;
  TypedDecimal d;
  if (!TakeApart(text, &d)) return RealText::kNotANumber;
  return Convert(d, out) ? RealText::kNumber : RealText::kBeyondRange;
}

bool ParseReal(std::string_view text, Extended* out) {
  return ReadRealText(text, out) == RealText::kNumber;
}

}  // namespace wealth
