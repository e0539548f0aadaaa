#include "analyzer/score_table.h"

namespace wealth {

void Clear(ScoreTable* table) { table->count = 0; }

void AddEntry(ScoreTable* table, int number, std::string_view name,
              SixByteReal value) {
  if (table->count >= kScoreCapacity) return;
  ScoreEntry& entry = table->entries[table->count++];
  entry.number = static_cast<std::uint8_t>(number);
  Assign(&entry.name, name);
  entry.value = value;
}

void Sort(ScoreTable* table) {
  // Insertion sort: an entry moves up only past entries of a strictly
  // smaller value, so equal values keep their order. This is the order an
  // exchange sort that swaps only on "less than" gives, in fewer steps.
  auto& e = table->entries;
  for (int i = 1; i < table->count; ++i) {
    ScoreEntry moving = e[i];
    int j = i;
    while (j > 0 && Compare(e[j - 1].value, moving.value) < 0) {
      e[j] = e[j - 1];
      --j;
    }
    e[j] = moving;
  }
}

}  // namespace wealth
