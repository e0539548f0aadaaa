// Six-byte and extended values built from doubles that hold them exactly,
// for the tables of the shared library's tests.
#ifndef WEALTH_TESTS_SHARED_EXACT_DOUBLES_H_
#define WEALTH_TESTS_SHARED_EXACT_DOUBLES_H_

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "shared/extended.h"
#include "shared/stored_values.h"

namespace wealth {

// An Extended holding a double exactly.
inline Extended FromDouble(double d) {
  if (d == 0) return {};
  int e;
  double m = std::frexp(std::fabs(d), &e);  // m in [0.5, 1)
  auto significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
  return Extended{significand, e - 1, d < 0};
}

inline SixByteReal EncodeDouble(double d) {
  SixByteReal r;
  EXPECT_TRUE(TryEncode(FromDouble(d), &r)) << d;
  return r;
}

}  // namespace wealth

#endif  // WEALTH_TESTS_SHARED_EXACT_DOUBLES_H_
