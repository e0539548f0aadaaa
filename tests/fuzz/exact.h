// Exact arithmetic for the fuzz oracles: unsigned integers of any size, kept
// as 32-bit limbs, least significant first. Slow and simple on purpose: the
// oracles must be easy to believe, not fast, and share nothing with the
// programs' own arithmetic.

#ifndef WEALTH_TESTS_FUZZ_EXACT_H_
#define WEALTH_TESTS_FUZZ_EXACT_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace wealth::fuzz {

struct Big {
  std::vector<std::uint32_t> limbs;  // no trailing zero limbs; empty is 0

  static Big Of(std::uint64_t v) {
    Big b;
    while (v != 0) {
      b.limbs.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
    return b;
  }
  bool IsZero() const { return limbs.empty(); }
  void Trim() {
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  }
  void MulAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& l : limbs) {
      std::uint64_t t = std::uint64_t{l} * factor + carry;
      l = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }
  // REQUIRES: non-zero.
  void SubtractOne() {
    for (std::uint32_t& l : limbs) {
      if (l-- != 0) break;
    }
    Trim();
  }
  // *this = *this * 5^n.
  void MulPow5(long n) {
    for (; n >= 13; n -= 13) MulAdd(1220703125u, 0);  // 5^13
    std::uint32_t rest = 1;
    for (; n > 0; --n) rest *= 5;
    MulAdd(rest, 0);
  }
  void ShiftLeft(long bits) {
    if (IsZero() || bits <= 0) return;
    limbs.insert(limbs.begin(), static_cast<std::size_t>(bits / 32), 0);
    int rest = static_cast<int>(bits % 32);
    if (rest != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& l : limbs) {
        std::uint32_t next = l >> (32 - rest);
        l = (l << rest) | carry;
        carry = next;
      }
      if (carry != 0) limbs.push_back(carry);
    }
  }
  // Divides by a small divisor, returning the remainder.
  std::uint32_t DivSmall(std::uint32_t divisor) {
    std::uint64_t rem = 0;
    for (std::size_t i = limbs.size(); i-- > 0;) {
      std::uint64_t cur = (rem << 32) | limbs[i];
      limbs[i] = static_cast<std::uint32_t>(cur / divisor);
      rem = cur % divisor;
    }
    Trim();
    return static_cast<std::uint32_t>(rem);
  }
  long BitLength() const {
    if (IsZero()) return 0;
    return static_cast<long>(limbs.size()) * 32 - __builtin_clz(limbs.back());
  }
  std::string Decimal() const {
    if (IsZero()) return "0";
    Big t = *this;
    std::string s;
    while (!t.IsZero()) s.push_back(static_cast<char>('0' + t.DivSmall(10)));
    std::reverse(s.begin(), s.end());
    return s;
  }
};

// -1, 0 or 1 as a < b, a == b, a > b.
inline int Compare(const Big& a, const Big& b) {
  if (a.limbs.size() != b.limbs.size()) {
    return a.limbs.size() < b.limbs.size() ? -1 : 1;
  }
  for (std::size_t i = a.limbs.size(); i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

// Compares a * 2^i with b * 2^j.
inline int CompareScaled(Big a, long i, Big b, long j) {
  long low = std::min(i, j);
  a.ShiftLeft(i - low);
  b.ShiftLeft(j - low);
  return Compare(a, b);
}

}  // namespace wealth::fuzz

#endif  // WEALTH_TESTS_FUZZ_EXACT_H_
