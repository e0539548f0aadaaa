/*
 * Checks that the score table ranks entries from highest to lowest value and leaves equal values
 * in the order they were added. Each test fills a table with AddEntry, calls Sort, then reads it
 * back through EntryAt by position. Expected orders are written by hand for the small tables and
 * come from std::stable_sort for the large one.
 */
#include "analyzer/score_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "shared/extended.h"

namespace wealth {
namespace {

SixByteReal Real(int value) {
  SixByteReal r;
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void; a failed encoding
  // is reported and the test goes on.
  EXPECT_TRUE(TryEncode(ExtendedFromInt(value), &r));
  return r;
}

std::vector<int> Numbers(const ScoreTable& table) {
  std::vector<int> numbers;
  // Positions run from 1 to count inclusive, so an empty table gives an empty vector.
  for (int i = 1; i <= table.count; ++i)
    numbers.push_back(EntryAt(table, i).number);
  return numbers;
}

TEST(ScoreTable, SortsHighestFirstKeepingTheOrderOfEqualValues) {
  struct Case {
    std::vector<std::pair<int, int>> entries;  // number, value
    std::vector<int> ranked;
  } cases[] = {
      {{}, {}},
      {{{4, 10}}, {4}},
      {{{5, 100}, {9, 300}, {12, 100}}, {9, 5, 12}},
      {{{2, -1}, {3, 0}, {4, -5}, {5, 0}}, {3, 5, 2, 4}},
  };
  for (const Case& c : cases) {
    ScoreTable table;
    for (auto [number, value] : c.entries)
      AddEntry(&table, number, "x", Real(value));
    Sort(&table);
    EXPECT_EQ(Numbers(table), c.ranked);
  }
}

// The order is numeric across signs and exponents, and every zero is the
// same zero whatever its other bytes hold.
TEST(ScoreTable, SortsByNumericValue) {
  SixByteReal half{{0x80, 0, 0, 0, 0, 0}};
  // A first byte of 0 makes the value zero, though the last byte, 0x85, has the sign bit set; read
  // as a negative it would sort below entry 4.
  SixByteReal junk_zero{{0x00, 1, 2, 3, 4, 0x85}};
  struct Entry {
    int number;
    SixByteReal value;
  } entries[] = {{2, half},     {3, junk_zero}, {4, Real(0)}, {5, junk_zero},
                 {6, Real(-1)}, {7, Real(2)},   {8, Real(-2)}};
  ScoreTable table;
  for (const Entry& e : entries) AddEntry(&table, e.number, "x", e.value);
  Sort(&table);
  EXPECT_EQ(Numbers(table), (std::vector<int>{7, 2, 3, 4, 5, 6, 8}));
}

// Many ties among 149 entries, against a stable sort of the same values.
TEST(ScoreTable, MatchesAStableSortOnAFullTable) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> value(-3, 3);
  ScoreTable table;
  std::vector<std::pair<int, int>> expected;
  for (int p = 2; p <= 150; ++p) {
    // Only seven values are possible, so at least one occurs 22 times or more.
    int v = value(rng) * 1000;
    AddEntry(&table, p, "P" + std::to_string(p), Real(v));
    expected.push_back({p, v});
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](auto a, auto b) { return a.second > b.second; });
  Sort(&table);
  ASSERT_EQ(table.count, 149);
  for (int i = 1; i <= 149; ++i) {
    const ScoreEntry& e = EntryAt(table, i);
    // Table positions start at 1, vector indexes at 0.
    EXPECT_EQ(e.number, expected[i - 1].first);
    EXPECT_EQ(e.name.view(), "P" + std::to_string(e.number));  // moved whole
    EXPECT_EQ(ToDouble(e.value), expected[i - 1].second);
  }
}

TEST(ScoreTable, ClearStartsAgainAtPositionOneAndCutsNames) {
  ScoreTable table;
  AddEntry(&table, 2, "first", Real(1));
  AddEntry(&table, 3, "second", Real(2));
  Clear(&table);
  AddEntry(&table, 1, std::string(50, 'n'), Real(5));
  Sort(&table);
  // Entries surviving Clear would make this 3.
  ASSERT_EQ(table.count, 1);
  EXPECT_EQ(EntryAt(table, 1).number, 1);
  EXPECT_EQ(EntryAt(table, 1).name.view(), std::string(41, 'n'));
}

}  // namespace
}  // namespace wealth
