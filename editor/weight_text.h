// The shortest text of a weight: the decimal text with the fewest
// significant digits that the editor, reading it as a typed number (the
// exact decimal conversion to the extended format, then the six-byte
// encoding), stores as exactly the same six bytes. Among texts of that many
// digits it is the one nearest the stored value (ties to an even last
// digit). `wealthedit --show` prints weights in it, so that `--set` of what
// it printed gives back the same bytes.
//
// The value is written plainly when its decimal exponent lies from -5 to 15
// ("0.1", "175", "0.000012"), otherwise as a mantissa, "E" and the exponent
// ("1.5E-7", "2.5E20"); there is always a digit before a full stop, and "-"
// in front of a negative value. Zero is "0".

#ifndef WEALTH_EDITOR_WEIGHT_TEXT_H_
#define WEALTH_EDITOR_WEIGHT_TEXT_H_

#include "shared/number_text.h"
#include "shared/stored_values.h"

namespace wealth {

// At most 14 significant digits: every six-byte value owns an interval of
// at least 2^-40 of its magnitude, wider than the steps of 14 digits.
NumberText ShortestWeightText(SixByteReal value);

}  // namespace wealth

#endif  // WEALTH_EDITOR_WEIGHT_TEXT_H_
