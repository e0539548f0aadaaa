#include "editor/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace wealth {
namespace {

TEST(ScreenRecord, ErasingTakesOffTheLastCharacterOfTheRowOnly) {
  ScreenRecord record;
  record.Add("menu\r\nEnter New Value: ");
  for (char c : std::string("ABX")) record.Add(std::string(1, c));
  record.Add("\b \b");
  EXPECT_EQ(record.view(), "menu\r\nEnter New Value: AB");
  record.Add("\r\n");
  record.Add("\b \b");  // nothing left on this row to erase
  EXPECT_EQ(record.view(), "menu\r\nEnter New Value: AB\r\n");
  record.Clear();
  record.Add("\b \b");
  EXPECT_EQ(record.view(), "");
}

// Full, it keeps the newest whole rows that fit with what is added.
TEST(ScreenRecord, FullLetsGoOfTheOldestRows) {
  ScreenRecord record;
  std::string all;
  for (int row = 0; row < 100; ++row) {
    std::string line = std::to_string(row);
    line.resize(98, '.');
    line += "\r\n";
    record.Add(line);
    all += line;
  }
  const std::size_t rows_that_fit = record.chars.size() / 100;
  EXPECT_EQ(record.view(), all.substr(all.size() - rows_that_fit * 100));
  // A row longer than the whole record keeps its end.
  std::string kept(record.chars.size(), 'k');
  record.Add("lost" + kept);
  EXPECT_EQ(record.view(), kept);
}

}  // namespace
}  // namespace wealth
