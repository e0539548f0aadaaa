// UInt128: a 128-bit unsigned integer with the few operations the exact
// arithmetic needs (a 64 x 64 -> 128 product, a 128 x 64 product, sums,
// differences, shifts, comparisons, bit length and trailing zeros).
//
// This is the only file that may use a compiler's native 128-bit integer.
// Where the compiler has none (32-bit targets, MSVC, others), or when the
// build defines WEALTH_PORTABLE_UINT128, the same operations are done on two
// 64-bit words; both give the same results bit for bit.

#ifndef WEALTH_SHARED_WIDE_UINT_H_
#define WEALTH_SHARED_WIDE_UINT_H_

#include <bit>
#include <compare>
#include <cstdint>

#if defined(__SIZEOF_INT128__) && !defined(WEALTH_PORTABLE_UINT128)
#define WEALTH_NATIVE_UINT128 1
#endif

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
#ifdef WEALTH_NATIVE_UINT128
  constexpr UInt128(std::uint64_t low) : v_(low) {}  // NOLINT
#else
  constexpr UInt128(std::uint64_t low) : low_(low) {}  // NOLINT
#endif
  static constexpr UInt128 FromWords(std::uint64_t high, std::uint64_t low) {
    UInt128 r;
#ifdef WEALTH_NATIVE_UINT128
    r.v_ = static_cast<Native>(high) << 64 | low;
#else
    r.high_ = high;
    r.low_ = low;
#endif
    return r;
  }

#ifdef WEALTH_NATIVE_UINT128
  constexpr std::uint64_t high() const {
    return static_cast<std::uint64_t>(v_ >> 64);
  }
  constexpr std::uint64_t low() const { return static_cast<std::uint64_t>(v_); }
#else
  constexpr std::uint64_t high() const { return high_; }
  constexpr std::uint64_t low() const { return low_; }
#endif

  // The product of two 64-bit numbers, exact.
  static constexpr UInt128 Product(std::uint64_t a, std::uint64_t b) {
#ifdef WEALTH_NATIVE_UINT128
    UInt128 r;
    r.v_ = static_cast<Native>(a) * b;
    return r;
#else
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
#endif
  }

  // The low 128 bits of a * b.
  friend constexpr UInt128 operator*(UInt128 a, std::uint64_t b) {
#ifdef WEALTH_NATIVE_UINT128
    UInt128 r;
    r.v_ = a.v_ * b;
    return r;
#else
    UInt128 r = Product(a.low_, b);
    r.high_ += a.high_ * b;
    return r;
#endif
  }

  friend constexpr UInt128 operator+(UInt128 a, UInt128 b) {
#ifdef WEALTH_NATIVE_UINT128
    a.v_ += b.v_;
#else
    std::uint64_t low = a.low_ + b.low_;
    a.high_ += b.high_ + (low < a.low_ ? 1 : 0);
    a.low_ = low;
#endif
    return a;
  }

  // Wraps modulo 2^128, as unsigned arithmetic does.
  friend constexpr UInt128 operator-(UInt128 a, UInt128 b) {
#ifdef WEALTH_NATIVE_UINT128
    a.v_ -= b.v_;
#else
    a.high_ -= b.high_ + (a.low_ < b.low_ ? 1 : 0);
    a.low_ -= b.low_;
#endif
    return a;
  }

  // REQUIRES: 0 <= n < 128.
  friend constexpr UInt128 operator<<(UInt128 a, int n) {
#ifdef WEALTH_NATIVE_UINT128
    a.v_ <<= n;
#else
    if (n >= 64) {
      a.high_ = a.low_ << (n - 64);
      a.low_ = 0;
    } else if (n > 0) {
      a.high_ = (a.high_ << n) | (a.low_ >> (64 - n));
      a.low_ <<= n;
    }
#endif
    return a;
  }

  // REQUIRES: 0 <= n < 128.
  friend constexpr UInt128 operator>>(UInt128 a, int n) {
#ifdef WEALTH_NATIVE_UINT128
    a.v_ >>= n;
#else
    if (n >= 64) {
      a.low_ = a.high_ >> (n - 64);
      a.high_ = 0;
    } else if (n > 0) {
      a.low_ = (a.low_ >> n) | (a.high_ << (64 - n));
      a.high_ >>= n;
    }
#endif
    return a;
  }

  friend constexpr UInt128 operator&(UInt128 a, UInt128 b) {
#ifdef WEALTH_NATIVE_UINT128
    a.v_ &= b.v_;
#else
    a.high_ &= b.high_;
    a.low_ &= b.low_;
#endif
    return a;
  }

  friend constexpr UInt128 operator|(UInt128 a, UInt128 b) {
#ifdef WEALTH_NATIVE_UINT128
    a.v_ |= b.v_;
#else
    a.high_ |= b.high_;
    a.low_ |= b.low_;
#endif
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
#ifdef WEALTH_NATIVE_UINT128
  __extension__ typedef unsigned __int128 Native;
  Native v_ = 0;
#else
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
#endif
};

constexpr int BitLength(UInt128 x) {
  return x.high() != 0 ? 64 + BitLength(x.high()) : BitLength(x.low());
}

// REQUIRES: x != 0.
constexpr int TrailingZeros(UInt128 x) {
  return x.low() != 0 ? TrailingZeros(x.low()) : 64 + TrailingZeros(x.high());
}

// The low `n` bits of x. REQUIRES: 0 <= n < 128.
constexpr UInt128 LowBits(UInt128 x, int n) {
  return x & ((UInt128(1) << n) - 1);
}

}  // namespace wealth

#endif  // WEALTH_SHARED_WIDE_UINT_H_
