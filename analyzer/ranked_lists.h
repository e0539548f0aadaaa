// The ranked list files: "QZVALUE.CLR" with ANSI colour sequences for a
// terminal and "QZVALUE.BW" plain, same content. Each gets a player section
// after the player pass and a corporation section after the corporation
// pass; both stay open between the two and are closed by the run.

#ifndef WEALTH_ANALYZER_RANKED_LISTS_H_
#define WEALTH_ANALYZER_RANKED_LISTS_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "analyzer/score_table.h"
#include "shared/stored_values.h"
#include "shared/text_output.h"

namespace wealth {

inline constexpr std::string_view kVersion = "v1.2c";
inline constexpr std::string_view kColourListName = "QZVALUE.CLR";
inline constexpr std::string_view kPlainListName = "QZVALUE.BW";

struct RankedLists {
  TextOut colour;
  TextOut plain;
};

// One line of text built in place, so that it reaches its stream in one
// write. The longest line built, a colour list entry with a 41-character
// name and a total in the exponent form, has 105 bytes.
struct LineText {
  std::array<char, 128> chars{};
  std::size_t length = 0;
  std::string_view view() const { return {chars.data(), length}; }
};

void Append(LineText* line, std::string_view text);
// `text` as a field of `width`: right-aligned, padded with spaces on the
// left, never cut.
void AppendField(LineText* line, std::string_view text, int width);

// A total as the console and the lists show it: FormatFixed(total, 0). The
// usual totals, below 2^59 and so of at most 18 digits, are formatted
// directly from their bits: the integer part, and the fraction rounded
// first to the digits that 18 significant ones leave it (ties to even),
// then half away from zero to a whole number. Others go to FormatFixed.
NumberText FormatTotal(SixByteReal total);

// Appends the player section to the colour list, then to the plain list.
void WritePlayerSections(const ScoreTable& table, RankedLists* lists);

// Appends the corporation section to the colour list, then to the plain
// list.
void WriteCorpSections(const ScoreTable& table, RankedLists* lists);

}  // namespace wealth

#endif  // WEALTH_ANALYZER_RANKED_LISTS_H_
