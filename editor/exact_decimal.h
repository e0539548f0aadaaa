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

// False when the text is anything else, is longer than kLongestRealText or
// its value lies beyond the extended format (2^16384); a value below its
// normal range (2^-16382) is zero.
bool ParseReal(std::string_view text, Extended* out);

}  // namespace wealth

#endif  // WEALTH_EDITOR_EXACT_DECIMAL_H_
