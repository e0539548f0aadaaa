// The exact decimal conversion: a real number's text to the nearest value
// of the extended format.
//
// The text is an optional sign, decimal digits, optionally "." and more
// digits, optionally "E" or "e" and a whole exponent. Its value is formed
// exactly in fixed-size big integers and rounded once to the nearest 64-bit
// significand, ties to even; the big integers are sized for texts of at
// most kLongestRealText characters.

#ifndef WEALTH_EDITOR_EXACT_DECIMAL_H_
#define WEALTH_EDITOR_EXACT_DECIMAL_H_

#include <cstddef>
#include <string_view>

#include "shared/extended.h"

namespace wealth {

inline constexpr std::size_t kLongestRealText = 64;

// What the conversion made of a text: its value, or why there is none.
enum class RealText {
  kNumber,
  kNotANumber,   // the text is anything else
  kTooLong,      // longer than kLongestRealText
  kBeyondRange,  // a number, but beyond the extended format (2^16384)
};

// The value of a number's text, in *out when it is one; a value below the
// normal range (2^-16382) is zero.
RealText ReadRealText(std::string_view text, Extended* out);

// Whether the text is a number (kNumber above), its value in *out.
bool ParseReal(std::string_view text, Extended* out);

}  // namespace wealth

#endif  // WEALTH_EDITOR_EXACT_DECIMAL_H_
