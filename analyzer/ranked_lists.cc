#include "analyzer/ranked_lists.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/field_output.h"
#include "shared/line_buffer.h"
#include "shared/version.h"

namespace wealth {
namespace {

#define ESC "\x1b"
constexpr std::string_view kTitleGreen = ESC "[0;32;40m";
constexpr std::string_view kTitleCyan = ESC "[1;36;40m";
constexpr std::string_view kRuleColour = ESC "[0;35;40m";
constexpr std::string_view kNumberColour = ESC "[1;33;40m";
constexpr std::string_view kValueColour = ESC "[1;36;40m";
// What stands before the name in its colour field.
constexpr std::string_view kNameLead = " " ESC "[0;32;40m";
#undef ESC

constexpr std::string_view kGameTitle = "Morvanthelisca  ";
constexpr std::string_view kListTitle = "Value Analyzer  ";
constexpr std::string_view kPlayerHeading =
    "Player #                        Player Name               Value";
constexpr std::string_view kCorpHeading =
    "Corp #                            Corp Name               Value";
constexpr std::string_view kRule =
    "===============================================================";

constexpr std::size_t kPlainNameWidth = 40;
// The colour name field counts the space and the green sequence in front of
// the name, so that on a terminal the name ends where the plain one does.
constexpr std::size_t kColourNameWidth = 50;

// The longest entry lines, of a 41-character name and the longest total.
constexpr std::size_t kNumberWidth = 3;
constexpr std::size_t kLongestPlainEntry =
    kNumberWidth + std::max(kPlainNameWidth, kNameLength) +
    std::max(kTotalWidth, kLongestTotalText) + kLineEnd.size();
constexpr std::size_t kLongestColourEntry =
    kNumberColour.size() + kNumberWidth +
    std::max(kColourNameWidth, kNameLead.size() + kNameLength) +
    kValueColour.size() + std::max(kTotalWidth, kLongestTotalText) +
    kLineEnd.size();
using EntryLine = Line<std::max(kLongestPlainEntry, kLongestColourEntry)>;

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

void AddNumber(EntryLine* line, std::uint8_t number) {
  AddBlock(line, kNumberFields[number], kNumberWidth);
}

void AddColourEntry(EntryLine* line, const ScoreEntry& entry) {
  AddText(line, kNumberColour);
  AddNumber(line, entry.number);
  // The name field: the space, the green sequence and the name.
  AddFieldPadding(line, kNameLead.size() + entry.name.length, kColourNameWidth);
  AddText(line, kNameLead);
  AddBlock(line, entry.name.chars, entry.name.length);
  AddText(line, kValueColour);
  AddBlock(line, entry.text.chars, entry.text.length);
}

void AddPlainEntry(EntryLine* line, const ScoreEntry& entry) {
  AddNumber(line, entry.number);
  AddField(line, entry.name.chars, entry.name.length, kPlainNameWidth);
  AddBlock(line, entry.text.chars, entry.text.length);
}

// The entry lines, each built straight in the list's buffer.
void WriteEntries(const ScoreTable& table, TextOut* out, bool colour) {
  for (int position = 1; position <= table.count; ++position) {
    EntryLine line{Room(out, kLineRoom<EntryLine::kCapacity>)};
    if (colour) {
      AddColourEntry(&line, EntryAt(table, position));
    } else {
      AddPlainEntry(&line, EntryAt(table, position));
    }
    AddText(&line, kLineEnd);
    Advance(out, line.length);
  }
}

void WriteColourTitle(TextOut* out) {
  Write(out, kTitleGreen);
  Write(out, kGameTitle);
  Write(out, kTitleCyan);
  Write(out, kListTitle);
  WriteLine(out, kVersion);
}

void WritePlainTitle(TextOut* out) {
  Write(out, kGameTitle);
  Write(out, kListTitle);
  WriteLine(out, kVersion);
}

void WriteColourRule(TextOut* out) {
  Write(out, kRuleColour);
  WriteLine(out, kRule);
}

// A section of each list: the title (above the player sections only), an
// empty line, the heading, the rule and the entries.
void WriteSections(const ScoreTable& table, std::string_view heading,
                   bool title, RankedLists* lists) {
  TextOut* colour = &lists->colour;
  if (title) WriteColourTitle(colour);
  WriteLineEnd(colour);
  WriteLine(colour, heading);
  WriteColourRule(colour);
  WriteEntries(table, colour, true);

  TextOut* plain = &lists->plain;
  if (title) WritePlainTitle(plain);
  WriteLineEnd(plain);
  WriteLine(plain, heading);
  WriteLine(plain, kRule);
  WriteEntries(table, plain, false);
}

}  // namespace

void WritePlayerSections(const ScoreTable& table, RankedLists* lists) {
  WriteSections(table, kPlayerHeading, true, lists);
}

void WriteCorpSections(const ScoreTable& table, RankedLists* lists) {
  WriteSections(table, kCorpHeading, false, lists);
}

}  // namespace wealth
