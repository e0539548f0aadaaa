// Worked examples of the fixed-point text, each known by hand from the
// rules: the reference is checked against them, and so is the programs'
// formatter. Each value is the six-byte value nearest to the double.

#ifndef WEALTH_TESTS_REFERENCE_FIXED_TEXT_EXAMPLES_H_
#define WEALTH_TESTS_REFERENCE_FIXED_TEXT_EXAMPLES_H_

#include <cmath>

namespace wealth::reference {

struct FixedTextExample {
  double value;
  int decimals;
  const char* text;
};

inline const FixedTextExample kFixedTextExamples[] = {
    {0.5, 0, "1"},
    {2.5, 0, "3"},
    {-2.5, 0, "-3"},
    {-0.4, 0, "-0"},
    {99.5, 0, "100"},
    {0.125, 2, "0.13"},
    {175, 2, "175.00"},
    {1e9, 2, "1000000000.00"},
    {2.675, 2, "2.67"},  // the six-byte value lies just below 2.675
    {0, 0, "0"},
    {0, 2, "0.00"},
    {765.4, 0, "765"},
    {0.1, 2, "0.10"},
    {-0.5, 2, "-0.50"},
    {0.004, 2, "0.00"},
    // 18 digits of the six-byte value: 5.00000000000000000e-3.
    {0.005, 2, "0.01"},
    {9.995, 2, "9.99"},  // stored as 9.99499999999534...
    {9.875, 2, "9.88"},
    {9.9951171875, 2, "10.00"},
    {std::ldexp(1.0, -128), 2, "0.00"},
    {-std::ldexp(1.0, -128), 0, "-0"},
    {2e36, 0, " 1.99999999999993309E+0036"},
    {-2e36, 0, "-1.99999999999993309E+0036"},
    {9.99e35, 0, "998999999999426187000000000000000000"},
};

}  // namespace wealth::reference

#endif  // WEALTH_TESTS_REFERENCE_FIXED_TEXT_EXAMPLES_H_
