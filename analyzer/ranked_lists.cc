#include "analyzer/ranked_lists.h"

#include <array>
#include <cstring>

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

// The lists are never in line mode, so a whole line, its end included,
// can go in one write.
constexpr std::string_view kLineEnd = "\r\n";

constexpr std::size_t kPlainNameWidth = 40;
// The colour name field counts the space and the green sequence in front of
// the name, so that on a terminal the name ends where the plain one does.
constexpr std::size_t kColourNameWidth = 50;
constexpr std::size_t kValueWidth = 20;

// The values of a table as text, formatted once for both lists.
using ValueTexts = std::array<NumberText, kScoreCapacity>;

void FormatValues(const ScoreTable& table, ValueTexts* texts) {
  for (int position = 1; position <= table.count; ++position) {
    (*texts)[position - 1] = FormatTotal(EntryAt(table, position).value);
  }
}

// The entry number right-aligned in three columns (numbers are at most
// 150).
void AppendNumber(LineText* line, std::uint8_t number) {
  char digits[3] = {' ', ' ', static_cast<char>('0' + number % 10)};
  if (number >= 10) digits[1] = static_cast<char>('0' + number / 10 % 10);
  if (number >= 100) digits[0] = static_cast<char>('0' + number / 100);
  Append(line, std::string_view(digits, 3));
}

void AppendValue(LineText* line, const NumberText& value) {
  if (value.length < kValueWidth)
    AppendSpaces(line, kValueWidth - value.length);
  AppendBlock(line, value.chars, value.length);
}

void WriteColourEntry(TextOut* out, const ScoreEntry& entry,
                      const NumberText& value) {
  LineText line;
  Append(&line, kNumberColour);
  AppendNumber(&line, entry.number);
  // The name field counts the space and the green sequence before the name.
  std::size_t field = 1 + kNameColour.size() + entry.name.length;
  if (field < kColourNameWidth) AppendSpaces(&line, kColourNameWidth - field);
  Append(&line, " ");
  Append(&line, kNameColour);
  AppendBlock(&line, entry.name.chars, entry.name.length);
  Append(&line, kValueColour);
  AppendValue(&line, value);
  Append(&line, kLineEnd);
  Write(out, line.view());
}

void WritePlainEntry(TextOut* out, const ScoreEntry& entry,
                     const NumberText& value) {
  LineText line;
  AppendNumber(&line, entry.number);
  if (entry.name.length < kPlainNameWidth) {
    AppendSpaces(&line, kPlainNameWidth - entry.name.length);
  }
  AppendBlock(&line, entry.name.chars, entry.name.length);
  AppendValue(&line, value);
  Append(&line, kLineEnd);
  Write(out, line.view());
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
