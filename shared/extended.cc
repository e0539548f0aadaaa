#include "shared/extended.h"

namespace wealth {

Extended RoundToExtended(bool negative, UInt128 magnitude,
                         std::int32_t exponent2, bool sticky) {
  int length = BitLength(magnitude);
  if (length == 0) return {};
  std::int32_t exponent = exponent2 + length - 1;
  if (length <= 64) {
    return Extended{magnitude.low() << (64 - length), exponent, negative};
  }
  int drop = length - 64;
  std::uint64_t kept = (magnitude >> drop).low();
  UInt128 rest = LowBits(magnitude, drop);
  UInt128 half = UInt128(1) << (drop - 1);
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

Extended ExtendedFromInt(std::int64_t value) {
  bool negative = value < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  return RoundToExtended(negative, magnitude, 0, false);
}

Extended Decode(SixByteReal value) {
  SixByteParts parts = Unpack(value);
  if (parts.significand == 0) return {};
  return Extended{parts.significand << 24, parts.low + 39, parts.negative};
}

Extended Multiply(const Extended& a, const Extended& b) {
  if (IsZero(a) || IsZero(b)) return {};
  return RoundToExtended(a.negative != b.negative,
                         UInt128::Product(a.significand, b.significand),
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
  UInt128 big = UInt128(x.significand) << kRoom;
  UInt128 small = UInt128(y.significand) << kRoom;
  std::int64_t shift = std::int64_t{x.exponent} - y.exponent;
  bool sticky = false;
  if (shift >= 126) {
    small = 0;
    sticky = true;
  } else if (shift > 0) {
    int n = static_cast<int>(shift);
    sticky = LowBits(small, n) != 0;
    small = small >> n;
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
  SixByteParts parts;
  if (!RoundToSixByte(x.significand, x.exponent - 63, x.negative, &parts)) {
    return false;
  }
  *out = Pack(parts);
  return true;
}

SixByteReal Encode(const Extended& x, Step step) {
  SixByteReal r;
  if (!TryEncode(x, &r)) Fail(kNumberTooLarge, step);
  return r;
}

}  // namespace wealth
