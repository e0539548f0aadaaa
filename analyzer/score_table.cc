#include "analyzer/score_table.h"

#include <algorithm>
#include <functional>

namespace wealth {

void Clear(ScoreTable* table) { table->count = 0; }

void AddEntry(ScoreTable* table, int number, std::string_view name,
              SixByteReal value) {
  if (table->count >= kScoreCapacity) return;
  table->order[table->count] = table->count;
  ScoreEntry& entry = table->entries[table->count++];
  entry.number = static_cast<std::uint8_t>(number);
  Assign(&entry.name, name);
  entry.value = value;
  TotalText field = FormatTotal(value, kTotalWidth);
  std::copy(field.chars.begin(), field.chars.end(),
            entry.total_field.chars.begin());
  std::copy(kLineEnd.begin(), kLineEnd.end(),
            entry.total_field.chars.begin() + field.length);
  entry.total_field.length =
      static_cast<std::uint8_t>(field.length + kLineEnd.size());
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
  // Highest value first; equal values keep the order in which they were
  // added (ascending number), as an exchange sort that swaps only on "less
  // than" leaves them. Each entry is sorted as one integer, its order key
  // above its place in the table counted down from 255, so that the order
  // is total and std::sort gives the stable result without a buffer.
  constexpr std::int64_t kKeyBias = std::int64_t{1} << 47;  // |key| < 2^47
  const int count = table->count;
  std::array<std::uint64_t, kScoreCapacity> sorted;
  for (int i = 0; i < count; ++i) {
    auto key = static_cast<std::uint64_t>(OrderKey(table->entries[i].value) +
                                          kKeyBias);
    sorted[i] = key << 8 | static_cast<std::uint64_t>(255 - i);
  }
  std::sort(sorted.begin(), sorted.begin() + count, std::greater<>());
  for (int i = 0; i < count; ++i) {
    table->order[i] = static_cast<std::uint8_t>(255 - (sorted[i] & 0xFF));
  }
}

}  // namespace wealth
