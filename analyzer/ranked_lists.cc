#include "analyzer/ranked_lists.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/line_buffer.h"
#include "shared/number_text.h"
#include "shared/version.h"

namespace wealth {
namespace {

// How a list shows its parts: the colour sequences in front of them, none
// in the plain list. The colour list's name field counts the space and the
// green sequence in front of the name, so that on a terminal the name ends
// where the plain one does.
struct ListStyle {
  std::string_view game_title, list_title, rule, number, name_lead, value;
  std::size_t name_width;
};
#define ESC "\x1b"
constexpr ListStyle kColourStyle = {ESC "[0;32;40m",
                                    ESC "[1;36;40m",
                                    ESC "[0;35;40m",
                                    ESC "[1;33;40m",
                                    " " ESC "[0;32;40m",
                                    ESC "[1;36;40m",
                                    50};
#undef ESC
constexpr ListStyle kPlainStyle = {"", "", "", "", "", "", 40};

constexpr std::string_view kGameTitle = "Morvanthelisca  ";
constexpr std::string_view kListTitle = "Value Analyzer  ";
constexpr std::string_view kPlayerHeading =
    "Player #                        Player Name               Value";
constexpr std::string_view kCorpHeading =
    "Corp #                            Corp Name               Value";
constexpr std::string_view kRule =
    "===============================================================";

// The longest entry line, of a 41-character name and the longest total.
constexpr std::size_t kNumberWidth = 3;
constexpr std::size_t LongestEntry(const ListStyle& s) {
  return s.number.size() + kNumberWidth +
         std::max(s.name_width, s.name_lead.size() + kNameLength) +
         s.value.size() + std::max(kTotalWidth, kLongestTotalText) +
         kLineEnd.size();
}
using EntryLine =
    Line<std::max(LongestEntry(kColourStyle), LongestEntry(kPlainStyle))>;

// The entry numbers, at most 150, each in its field of three (and a fourth
// byte, so that a field is copied as one word).
constexpr auto kNumberFields = [] {
  std::array<std::array<char, kNumberWidth + 1>, 151> fields{};
  for (int n = 0; n < 151; ++n) {
    fields[n] = {n >= 100 ? static_cast<char>('0' + n / 100) : ' ',
                 n >= 10 ? static_cast<char>('0' + n / 10 % 10) : ' ',
                 static_cast<char>('0' + n % 10), 0};
  }
  return fields;
}();

// A section of a list: the title (above the player sections only), an
// empty line, the heading, the rule and the entry lines, each built
// straight in the list's buffer.
template <const ListStyle& kStyle>
void WriteSection(const ScoreTable& table, std::string_view heading, bool title,
                  TextOut* out) {
  if (title) {
    Write(out, kStyle.game_title);
    Write(out, kGameTitle);
    Write(out, kStyle.list_title);
    Write(out, kListTitle);
    WriteLine(out, kVersion);
  }
  WriteLineEnd(out);
  WriteLine(out, heading);
  Write(out, kStyle.rule);
  WriteLine(out, kRule);
  for (int position = 1; position <= table.count; ++position) {
    const ScoreEntry& entry = EntryAt(table, position);
    EntryLine line{Room(out, kLineRoom<EntryLine::kCapacity>)};
    AddText(&line, kStyle.number);
    AddBlock(&line, kNumberFields[entry.number], kNumberWidth);
    AddFieldPadding(&line, kStyle.name_lead.size() + entry.name.length,
                    kStyle.name_width);
    AddText(&line, kStyle.name_lead);
    AddBlock(&line, entry.name.chars, entry.name.length);
    AddText(&line, kStyle.value);
    AddBlock(&line, entry.total_field.chars,
             entry.total_field.length);  // and the line end
    Advance(out, line.length);
  }
}

void WriteSections(const ScoreTable& table, std::string_view heading,
                   bool title, RankedLists* lists) {
  WriteSection<kColourStyle>(table, heading, title, &lists->colour);
  WriteSection<kPlainStyle>(table, heading, title, &lists->plain);
}

}  // namespace

void WritePlayerSections(const ScoreTable& table, RankedLists* lists) {
  WriteSections(table, kPlayerHeading, true, lists);
}

void WriteCorpSections(const ScoreTable& table, RankedLists* lists) {
  WriteSections(table, kCorpHeading, false, lists);
}

}  // namespace wealth
