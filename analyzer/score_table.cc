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

namespace {

// An integer that orders like the value: the exponent byte above the 39
// fraction bits, negated for a negative value. Comparing these is exact and
// far cheaper than comparing decoded numbers.
std::int64_t OrderKey(SixByteReal value) {
  if (IsZero(value)) return 0;
  constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 39) - 1;
  auto magnitude = static_cast<std::int64_t>(
      std::uint64_t{value.bytes[0]} << 39 | (SignificandOf(value) & kFractionMask));
  return IsNegative(value) ? -magnitude : magnitude;
}

}  // namespace

void Sort(ScoreTable* table) {
  // Insertion sort: an entry moves up only past entries of a strictly
  // smaller value, so equal values keep their order. This is the order an
  // exchange sort that swaps only on "less than" gives, in fewer steps.
  auto& e = table->entries;
  std::array<std::int64_t, kScoreCapacity> keys;
  for (int i = 0; i < table->count; ++i) keys[i] = OrderKey(e[i].value);
  for (int i = 1; i < table->count; ++i) {
    ScoreEntry moving = e[i];
    std::int64_t key = keys[i];
    int j = i;
    while (j > 0 && keys[j - 1] < key) {
      e[j] = e[j - 1];
      keys[j] = keys[j - 1];
      --j;
    }
    e[j] = moving;
    keys[j] = key;
  }
}

}  // namespace wealth
