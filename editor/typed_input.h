// Typed input: numbers and texts read from the lines the operator types.
//
// A number skips every character of code 32 and below before it (spaces,
// tabs, line ends), across lines, so an empty line just waits for the next
// one. The number is the following run of characters above code 32; only
// its first 32 (whole numbers) or 64 (reals) characters are looked at. A
// text is the line from the current position, at most 80 characters. After
// either, the rest of the line is discarded.

#ifndef WEALTH_EDITOR_TYPED_INPUT_H_
#define WEALTH_EDITOR_TYPED_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "editor/exact_decimal.h"
#include "editor/line_editor.h"
#include "editor/screen.h"
#include "shared/extended.h"

namespace wealth {

inline constexpr std::size_t kWholeRunLimit = 32;
// As much of a real's run as the exact conversion (ParseReal) takes.
inline constexpr std::size_t kRealRunLimit = kLongestRealText;
inline constexpr std::size_t kTextLimit = 80;

// A character a number skips before it and ends at: code 32 and below.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// An optional "+" or "-", then decimal digits or "$" and hexadecimal digits,
// within the 32-bit signed range. False when the text is anything else.
bool ParseWhole(std::string_view text, std::int32_t* out);

struct TypedInput {
  LineEditor editor;
  TypedLine line;  // the line being read from, or being typed
  std::size_t position = 0;
  bool have_line = false;  // false: the next read takes a new line
  // The lines of blanks that numbers have passed over since this count was
  // last set to 0.
  std::size_t blank_lines = 0;
};

// Each reads, then discards the rest of the line. They return what ended
// the line when it was not Enter; then nothing is stored. After kRedraw the
// same call again goes on where it was, with the keys typed so far. A run
// that is not a number of the kind (a typo) sets *valid to false and leaves
// *out as it was; the rest of its line is discarded all the same.
LineEnd ReadWholeNumber(Screen* screen, TypedInput* input, std::int32_t* out,
                        bool* valid);
LineEnd ReadRealNumber(Screen* screen, TypedInput* input, Extended* out,
                       bool* valid);
// `text` gets at most kTextLimit characters and must have room for them.
LineEnd ReadText(Screen* screen, TypedInput* input, char* text,
                 std::size_t* length);

}  // namespace wealth

#endif  // WEALTH_EDITOR_TYPED_INPUT_H_
