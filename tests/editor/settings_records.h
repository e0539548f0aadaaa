// Settings records of the kind the editor writes, for the round trip of
// --show and --set, and the assignments that a --show's lines make.

#ifndef WEALTH_TESTS_EDITOR_SETTINGS_RECORDS_H_
#define WEALTH_TESTS_EDITOR_SETTINGS_RECORDS_H_

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shared/value_settings.h"

namespace wealth::testing_support {

// A weight: zero, or any bytes with a non-zero exponent byte.
inline SixByteReal RandomWeight(std::mt19937_64* random) {
  SixByteReal w;
  if ((*random)() % 8 == 0) return w;
  for (std::uint8_t& b : w.bytes) b = static_cast<std::uint8_t>((*random)());
  if (w.bytes[0] == 0) w.bytes[0] = 1;
  return w;
}

// A directory as the tools store it: empty (a fresh record's, or --set's
// "1="), or one the line editor can type (codes 32 ... 126 and 128 ... 255)
// ending in its backslash, "\\" alone (the menu's empty line) up to all 80
// characters.
inline std::string RandomDirectory(std::mt19937_64* random) {
  std::size_t length = (*random)() % 81;
  std::string d;
  for (std::size_t i = 0; i < length; ++i) {
    int c = 32 + static_cast<int>((*random)() % 223);
    d += static_cast<char>(c >= 127 ? c + 1 : c);
  }
  if (length > 0) d.back() = '\\';
  return d;
}

// A record the tools save from a fresh start: zero trailing bytes, zeros
// after the directory.
inline ValueSettings RandomEditorRecord(std::mt19937_64* random) {
  ValueSettings s = DefaultSettings();
  SetDirectory(&s, RandomDirectory(random));
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    SetWeight(&s, item, RandomWeight(random));
  }
  return s;
}

// "N=value" of each line "N<TAB>label<TAB>value" that ends in `line_end`.
inline std::vector<std::string> AssignmentsOfShow(
    const std::string& shown, const std::string& line_end = "\n") {
  std::vector<std::string> assignments;
  std::size_t start = 0;
  while (start < shown.size()) {
    std::size_t end = shown.find(line_end, start);
    if (end == std::string::npos) end = shown.size();
    std::string line = shown.substr(start, end - start);
    std::size_t first = line.find('\t');
    std::size_t second = line.find('\t', first + 1);
    assignments.push_back(line.substr(0, first) + "=" +
                          line.substr(second + 1));
    start = end + line_end.size();
  }
  return assignments;
}

}  // namespace wealth::testing_support

#endif  // WEALTH_TESTS_EDITOR_SETTINGS_RECORDS_H_
