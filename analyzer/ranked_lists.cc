#include "analyzer/ranked_lists.h"

#include <array>

#include "shared/stored_values.h"

namespace wealth {
namespace {

#define ESC "\x1b"
constexpr std::string_view kTitleGreen = ESC "[0;32;40m";
constexpr std::string_view kTitleCyan = ESC "[1;36;40m";
constexpr std::string_view kRuleColour = ESC "[0;35;40m";
constexpr std::string_view kNumberColour = ESC "[1;33;40m";
constexpr std::string_view kNameColour = ESC "[0;32;40m";
constexpr std::string_view kValueColour = ESC "[1;36;40m";
#undef ESC

constexpr std::string_view kGameTitle = "Morvanthelisca  ";
constexpr std::string_view kListTitle = "Value Analyzer  ";
constexpr std::string_view kPlayerHeading =
    "Player #                        Player Name               Value";
constexpr std::string_view kCorpHeading =
    "Corp #                            Corp Name               Value";
constexpr std::string_view kRule =
    "===============================================================";

constexpr int kNumberWidth = 3;
constexpr int kPlainNameWidth = 40;
// The colour name field counts the space and the green sequence in front of
// the name, so that on a terminal the name ends where the plain one does.
constexpr int kColourNameWidth = 50;
constexpr int kValueWidth = 20;

// The values of a table as text, formatted once for both lists.
using ValueTexts = std::array<NumberText, kScoreCapacity>;

void FormatValues(const ScoreTable& table, ValueTexts* texts) {
  for (int position = 1; position <= table.count; ++position) {
    (*texts)[position - 1] = FormatFixed(EntryAt(table, position).value, 0);
  }
}

void WriteColourEntry(TextOut* out, const ScoreEntry& entry,
                      const NumberText& value) {
  Write(out, kNumberColour);
  WriteWhole(out, entry.number, kNumberWidth);
  std::array<char, 1 + kNameColour.size() + kNameLength> field;
  std::size_t n = 0;
  field[n++] = ' ';
  for (char c : kNameColour) field[n++] = c;
  for (char c : entry.name.view()) field[n++] = c;
  WriteText(out, std::string_view(field.data(), n), kColourNameWidth);
  Write(out, kValueColour);
  WriteText(out, value.view(), kValueWidth);
  WriteLineEnd(out);
}

void WritePlainEntry(TextOut* out, const ScoreEntry& entry,
                     const NumberText& value) {
  WriteWhole(out, entry.number, kNumberWidth);
  WriteText(out, entry.name.view(), kPlainNameWidth);
  WriteText(out, value.view(), kValueWidth);
  WriteLineEnd(out);
}

void WriteEntries(const ScoreTable& table, const ValueTexts& values,
                  TextOut* out, bool colour) {
  for (int position = 1; position <= table.count; ++position) {
    const ScoreEntry& entry = EntryAt(table, position);
    if (colour) {
      WriteColourEntry(out, entry, values[position - 1]);
    } else {
      WritePlainEntry(out, entry, values[position - 1]);
    }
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

}  // namespace

void WritePlayerSections(const ScoreTable& table, RankedLists* lists) {
  ValueTexts values;
  FormatValues(table, &values);
  TextOut* colour = &lists->colour;
  WriteColourTitle(colour);
  WriteLineEnd(colour);
  WriteLine(colour, kPlayerHeading);
  WriteColourRule(colour);
  WriteEntries(table, values, colour, true);

  TextOut* plain = &lists->plain;
  WritePlainTitle(plain);
  WriteLineEnd(plain);
  WriteLine(plain, kPlayerHeading);
  WriteLine(plain, kRule);
  WriteEntries(table, values, plain, false);
}

void WriteCorpSections(const ScoreTable& table, RankedLists* lists) {
  ValueTexts values;
  FormatValues(table, &values);
  TextOut* colour = &lists->colour;
  WriteLineEnd(colour);
  WriteLine(colour, kCorpHeading);
  WriteColourRule(colour);
  WriteEntries(table, values, colour, true);

  TextOut* plain = &lists->plain;
  WriteLineEnd(plain);
  WriteLine(plain, kCorpHeading);
  WriteLine(plain, kRule);
  WriteEntries(table, values, plain, false);
}

}  // namespace wealth
