/*
 * Widens six-byte reals to double and joins two texts into one length-prefixed string, cut at 255
 * characters.
 */
#include "shared/stored_values.h"

#include <cmath>

namespace wealth {

double ToDouble(SixByteReal value) {
  if (IsZero(value)) return 0.0;
  double magnitude = std::ldexp(static_cast<double>(SignificandOf(value)),
                                value.bytes[0] - 129 - 39);
  return IsNegative(value) ? -magnitude : magnitude;
}

ShortString<255> Join(std::string_view a, std::string_view b) {
  ShortString<255> r;
  Assign(&r, a);
  // Assign has already cut a to 255 characters, so room cannot wrap below zero; at 255 nothing of
  // b is taken.
  std::size_t room = 255 - r.length;
  std::size_t n = b.size() < room ? b.size() : room;
  for (std::size_t i = 0; i < n; ++i) r.chars[r.length + i] = b[i];
  r.length = static_cast<std::uint8_t>(r.length + n);
  return r;
}

}  // namespace wealth
