#include "shared/extended.h"

namespace wealth {
bool TryEncode(const Extended& x, SixByteReal* out) {
  SixByteParts parts;
  // The significand counts as an integer here: 1.0 is 2^63 scaled by 2^-63.
  if (!RoundToSixByte(x.significand, x.exponent - 63, x.negative, &parts)) {
    return false;
  }
  *out = Pack(parts);
  return true;
}

}  // namespace wealth
