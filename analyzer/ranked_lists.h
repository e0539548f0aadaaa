// The ranked list files: "QZVALUE.CLR" with ANSI colour sequences for a
// terminal and "QZVALUE.BW" plain, same content. Each gets a player section
// after the player pass and a corporation section after the corporation
// pass; both stay open between the two and are closed by the run.

#ifndef WEALTH_ANALYZER_RANKED_LISTS_H_
#define WEALTH_ANALYZER_RANKED_LISTS_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "analyzer/score_table.h"
#include "shared/field_output.h"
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
// name and a total in the exponent form, has 105 bytes; the 64 bytes of
// slack behind the room let short pieces be copied in whole blocks.
inline constexpr std::size_t kLineRoom = 128;

struct LineText {
  std::array<char, kLineRoom + 64> chars;  // only the first `length` count
  std::size_t length = 0;
  std::string_view view() const { return {chars.data(), length}; }
};

inline void Append(LineText* line, std::string_view text) {
  std::size_t room = kLineRoom - line->length;
  std::size_t n = text.size() < room ? text.size() : room;
  std::memcpy(line->chars.data() + line->length, text.data(), n);
  line->length += n;
}

// `n` spaces, at most 64.
inline void AppendSpaces(LineText* line, std::size_t n) {
  static constexpr char kSpaces[64] = {
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (line->length > kLineRoom) return;
  std::memcpy(line->chars.data() + line->length, kSpaces, sizeof kSpaces);
  std::size_t room = kLineRoom - line->length;
  line->length += n < room ? n : room;
}

// The first `length` characters of a fixed array of at most 64 bytes,
// copied as a whole block.
template <std::size_t N>
inline void AppendBlock(LineText* line, const std::array<char, N>& chars,
                        std::size_t length) {
  static_assert(N <= 64, "the slack holds one block");
  if (line->length > kLineRoom) return;
  std::memcpy(line->chars.data() + line->length, chars.data(), N);
  std::size_t room = kLineRoom - line->length;
  line->length += length < room ? length : room;
}

// `text` as a field of `width`: right-aligned, padded with spaces on the
// left, never cut.
inline void AppendField(LineText* line, std::string_view text, int width) {
  std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (text.size() < w) AppendSpaces(line, w - text.size());
  Append(line, text);
}

// Appends the player section to the colour list, then to the plain list.
void WritePlayerSections(const ScoreTable& table, RankedLists* lists);

// Appends the corporation section to the colour list, then to the plain
// list.
void WriteCorpSections(const ScoreTable& table, RankedLists* lists);

}  // namespace wealth

#endif  // WEALTH_ANALYZER_RANKED_LISTS_H_
