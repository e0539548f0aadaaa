// UInt128: a 128-bit unsigned integer with the few operations the exact
// arithmetic needs (a 64 x 64 -> 128 product, sums, differences, shifts,
// or, comparisons and bit length), on two 64-bit words: the same code on every
// platform and compiler. (A compiler's own 128-bit integer saved half a percent
// of the analyzer's instructions, too little to keep a second implementation.)

#ifndef WEALTH_SHARED_WIDE_UINT_H_
#define WEALTH_SHARED_WIDE_UINT_H_

#include <bit>
#include <compare>
#include <cstdint>

namespace wealth {

// The number of significant bits of x: 0 for 0, 64 when the top bit is set.
constexpr int BitLength(std::uint64_t x) {
  return static_cast<int>(std::bit_width(x));
}

// REQUIRES: x != 0.
constexpr int TrailingZeros(std::uint64_t x) { return std::countr_zero(x); }

class UInt128 {
 public:
  constexpr UInt128() = default;
  // A 64-bit number widens implicitly, as the built-in integers do.
  constexpr UInt128(std::uint64_t low) : low_(low) {}  // NOLINT
  static constexpr UInt128 FromWords(std::uint64_t high, std::uint64_t low) {
    UInt128 r;
    r.high_ = high;
    r.low_ = low;
    return r;
  }

  constexpr std::uint64_t high() const { return high_; }
  constexpr std::uint64_t low() const { return low_; }

  // The product of two 64-bit numbers, exact.
  static constexpr UInt128 Product(std::uint64_t a, std::uint64_t b) {
    // Four 32 x 32 -> 64 partial products; `middle` collects the two cross
    // terms and the carry out of the low word.
    std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    std::uint64_t middle =
        (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    std::uint64_t low = (middle << 32) | (p00 & 0xFFFFFFFFu);
    std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    return FromWords(high, low);
  }

  friend constexpr UInt128 operator+(UInt128 a, UInt128 b) {
    std::uint64_t low = a.low_ + b.low_;
    a.high_ += b.high_ + (low < a.low_ ? 1 : 0);
    a.low_ = low;
    return a;
  }

  // Wraps modulo 2^128, as unsigned arithmetic does.
  friend constexpr UInt128 operator-(UInt128 a, UInt128 b) {
    a.high_ -= b.high_ + (a.low_ < b.low_ ? 1 : 0);
    a.low_ -= b.low_;
    return a;
  }

  // REQUIRES: 0 <= n < 128.
  friend constexpr UInt128 operator<<(UInt128 a, int n) {
    if (n >= 64) {
      a.high_ = a.low_ << (n - 64);
      a.low_ = 0;
    } else if (n > 0) {
      a.high_ = (a.high_ << n) | (a.low_ >> (64 - n));
      a.low_ <<= n;
    }
    return a;
  }

  // REQUIRES: 0 <= n < 128.
  friend constexpr UInt128 operator>>(UInt128 a, int n) {
    if (n >= 64) {
      a.low_ = a.high_ >> (n - 64);
      a.high_ = 0;
    } else if (n > 0) {
      a.low_ = (a.low_ >> n) | (a.high_ << (64 - n));
      a.high_ >>= n;
    }
    return a;
  }

  friend constexpr UInt128 operator|(UInt128 a, UInt128 b) {
    a.high_ |= b.high_;
    a.low_ |= b.low_;
    return a;
  }

  friend constexpr bool operator==(UInt128 a, UInt128 b) {
    return a.high() == b.high() && a.low() == b.low();
  }
  friend constexpr std::strong_ordering operator<=>(UInt128 a, UInt128 b) {
    if (a.high() != b.high()) return a.high() <=> b.high();
    return a.low() <=> b.low();
  }

 private:
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

constexpr int BitLength(UInt128 x) {
  return x.high() != 0 ? 64 + BitLength(x.high()) : BitLength(x.low());
}

}  // namespace wealth

#endif  // WEALTH_SHARED_WIDE_UINT_H_
