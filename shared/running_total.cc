#include "shared/running_total.h"

namespace wealth {

WeightTerm MakeWeightTerm(SixByteReal weight) {
  WeightTerm w{FromSixByte(weight), Decode(weight), 0, 0};
  if (w.value.significand != 0) {
    int zeros = TrailingZeros(w.value.significand);
    w.short_significand = w.value.significand >> zeros;
    w.short_low = w.value.low + zeros;
  }
  return w;
}

void AddExtendedTerm(RunningTotal* total, const Extended& product, Step step) {
  SixByteReal sum = Encode(Add(Decode(ToSixByte(*total)), product), step);
  *total = FromSixByte(sum);
}

}  // namespace wealth
