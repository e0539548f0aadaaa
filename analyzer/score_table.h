// The score table: the valued subjects of one pass, ranked highest first.
//
// One table serves both passes: filled by the player pass, sorted, written,
// cleared, then filled by the corporation pass. Positions count from 1.

#ifndef WEALTH_ANALYZER_SCORE_TABLE_H_
#define WEALTH_ANALYZER_SCORE_TABLE_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "analyzer/game_files.h"
#include "shared/line_buffer.h"
#include "shared/number_text.h"
#include "shared/stored_values.h"

namespace wealth {

struct ScoreEntry {
  std::uint8_t number = 0;  // player 2 ... 150 or corporation 1 ... 50
  Name name;                // cut to 41 characters
  SixByteReal value;
  // The value in its field and the line end: how every line that shows the
  // entry ends, on the console and in both lists.
  ShortString<kLongestTotalText + kLineEnd.size()> total_field;
};

inline constexpr int kScoreCapacity = 150;

// The entries stay where they were added; the sort orders their places.
struct ScoreTable {
  std::uint8_t count = 0;
  std::array<ScoreEntry, kScoreCapacity> entries{};
  std::array<std::uint8_t, kScoreCapacity> order{};  // entries by position
};

void Clear(ScoreTable* table);

// Appends an entry, its value formatted once, in its field, for every line
// that shows it.
// A pass adds at most 149 players or 50 corporations, so the capacity is
// never reached.
void AddEntry(ScoreTable* table, int number, std::string_view name,
              SixByteReal value);

// Orders entries 1 ... count by value, highest first; entries of equal value
// keep the order in which they were added.
void Sort(ScoreTable* table);

// The entry at position 1 ... count.
inline const ScoreEntry& EntryAt(const ScoreTable& table, int position) {
  return table.entries[table.order[static_cast<std::size_t>(position - 1)]];
}

}  // namespace wealth

#endif  // WEALTH_ANALYZER_SCORE_TABLE_H_
