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

void WriteColourEntry(TextOut* out, const ScoreEntry& entry) {
  Write(out, kNumberColour);
  WriteWhole(out, entry.number, kNumberWidth);
  std::array<char, 1 + kNameColour.size() + kNameLength> field;
  std::size_t n = 0;
  field[n++] = ' ';
  for (char c : kNameColour) field[n++] = c;
  for (char c : entry.name.view()) field[n++] = c;
  WriteText(out, std::string_view(field.data(), n), kColourNameWidth);
  Write(out, kValueColour);
  WriteFixed(out, entry.value, kValueWidth, 0);
  WriteLineEnd(out);
}

void WritePlainEntry(TextOut* out, const ScoreEntry& entry) {
  WriteWhole(out, entry.number, kNumberWidth);
  WriteText(out, entry.name.view(), kPlainNameWidth);
  WriteFixed(out, entry.value, kValueWidth, 0);
  WriteLineEnd(out);
}

void WriteEntries(const ScoreTable& table, TextOut* out, bool colour) {
  for (int position = 1; position <= table.count; ++position) {
    if (colour) {
      WriteColourEntry(out, EntryAt(table, position));
    } else {
      WritePlainEntry(out, EntryAt(table, position));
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
  TextOut* colour = &lists->colour;
  WriteColourTitle(colour);
  WriteLineEnd(colour);
  WriteLine(colour, kPlayerHeading);
  WriteColourRule(colour);
  WriteEntries(table, colour, true);

  TextOut* plain = &lists->plain;
  WritePlainTitle(plain);
  WriteLineEnd(plain);
  WriteLine(plain, kPlayerHeading);
  WriteLine(plain, kRule);
  WriteEntries(table, plain, false);
}

void WriteCorpSections(const ScoreTable& table, RankedLists* lists) {
  TextOut* colour = &lists->colour;
  WriteLineEnd(colour);
  WriteLine(colour, kCorpHeading);
  WriteColourRule(colour);
  WriteEntries(table, colour, true);

  TextOut* plain = &lists->plain;
  WriteLineEnd(plain);
  WriteLine(plain, kCorpHeading);
  WriteLine(plain, kRule);
  WriteEntries(table, plain, false);
}

}  // namespace wealth
