#include "analyzer/score_table.h"

#include <algorithm>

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
  auto magnitude =
      static_cast<std::int64_t>(std::uint64_t{value.bytes[0]} << 39 |
                                (SignificandOf(value) & kFractionMask));
  return IsNegative(value) ? -magnitude : magnitude;
}

}  // namespace

void Sort(ScoreTable* table) {
  // Each entry gets one integer that orders like its value and, among
  // equal values, puts the earlier entry first; sorting those descending
  // gives the stable order an exchange sort that swaps only on "less than"
  // gives. The keys differ by at least 256 when the values differ.
  int count = table->count;
  std::array<std::int64_t, kScoreCapacity> order;
  for (int i = 0; i < count; ++i) {
    order[i] = OrderKey(table->entries[i].value) * 256 + (255 - i);
  }
  std::sort(order.begin(), order.begin() + count,
            [](std::int64_t a, std::int64_t b) { return a > b; });
  std::array<ScoreEntry, kScoreCapacity> sorted;
  for (int i = 0; i < count; ++i) {
    int from =
        255 - static_cast<int>(static_cast<std::uint64_t>(order[i]) & 0xFF);
    sorted[i] = table->entries[from];
  }
  for (int i = 0; i < count; ++i) table->entries[i] = sorted[i];
}

}  // namespace wealth
