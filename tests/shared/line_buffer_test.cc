#include "shared/line_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shared/extended.h"
#include "shared/number_text.h"
#include "shared/stored_values.h"
#include "test_support.h"

namespace wealth {
namespace {

TEST(LineBuffer, FieldsArePaddedOnTheLeftAndNeverCut) {
  LineBuffer<200> line;
  std::string name45(45, 'n');
  AddField(&line, name45, 40);
  AddText(&line, "\r\n");
  AddField(&line, FormatWhole(7).view(), 3);
  AddField(&line, FormatWhole(1000).view(), 3);
  AddField(&line, FormatWhole(-5).view(), 0);
  AddField(&line, "x", 2);
  AddField(&line, "\x1b[0;32;40mRook", 12);  // escape bytes count
  SixByteReal half;
  ASSERT_TRUE(TryEncode(Extended{std::uint64_t{1} << 63, -1, false}, &half));
  AddField(&line, FormatFixed(half, 0).view(), 20);
  AddField(&line, FormatFixed(half, 2).view(), 10);
  EXPECT_EQ(line.view(), name45 + "\r\n" + "  7" + "1000" + "-5" + " x" +
                             "\x1b[0;32;40mRook" + std::string(19, ' ') + "1" +
                             "      0.50");
}

// The block form copies whole arrays: only `length` characters may count,
// and pieces after it must land right behind them.
TEST(LineBuffer, BlockFieldsMatchTextFields) {
  struct Case {
    NumberText text;
    std::size_t width;
  } cases[] =
      {
          {FormatWhole(7), 3},    {FormatWhole(-123456789), 3},
          {FormatWhole(0), 20},   {FormatWhole(42), 64},
          {FormatWhole(42), 130},  // padding of more than one block
      };
  for (const Case& c : cases) {
    LineBuffer<300> blocks, texts;
    for (int i = 0; i < 2; ++i) {
      AddField(&blocks, c.text.chars, c.text.length, c.width);
      AddField(&texts, c.text.view(), c.width);
    }
    AddText(&blocks, "|");
    AddText(&texts, "|");
    EXPECT_EQ(blocks.view(), texts.view()) << c.text.view() << " " << c.width;
    EXPECT_EQ(texts.view().size(), 2 * std::max(c.width, c.text.length) + 1);
  }
}

TEST(LineBuffer, FillsToItsCapacityAndStopsBeyondIt) {
  LineBuffer<70> full;
  AddSpaces(&full, 66);
  AddField(&full, FormatWhole(1234).view(), 4);
  EXPECT_EQ(full.view(), std::string(66, ' ') + "1234");

  NumberText five = FormatWhole(12345);
  const std::function<void(LineBuffer<70>*)> overflows[] = {
      [](LineBuffer<70>* l) { AddSpaces(l, 71); },
      [](LineBuffer<70>* l) { AddText(l, std::string(71, 'x')); },
      [&five](LineBuffer<70>* l) {
        AddSpaces(l, 66);
        AddBlock(l, five.chars, five.length);
      },
      [](LineBuffer<70>* l) { AddField(l, "1", 71); },
      [](LineBuffer<70>* l) {
        AddSpaces(l, 70);
        AddText(l, "x");
      },
  };
  for (const auto& overflow : overflows) {
    EXPECT_EXIT(
        {
          LineBuffer<70> line;
          overflow(&line);
        },
        testing_support::EndedByAbort, "");
  }
}

}  // namespace
}  // namespace wealth
