/*
 * Checks ParseWhole from both sides: accepted texts must return true and store the exact value,
 * refused ones must return false and store nothing.
 */
#include "editor/typed_input.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace wealth {
namespace {

TEST(ParseWhole, AcceptsSignDecimalAndHexWithin32Bits) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"0", 0},
      {"+7", 7},
      {"-1", -1},
      {"256", 256},
      {"0000000000000000000000000000005", 5},
      {"$FF", 255},
      {"$ff", 255},
      {"-$10", -16},
      {"+$1e", 30},
      {"$7FFFFFFF", 2147483647},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-$80000000", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    // No case expects 12345, so a parse that returns true without storing fails below.
    std::int32_t value = 12345;
    EXPECT_TRUE(ParseWhole(c.text, &value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(ParseWhole, RejectsEverythingElse) {
  // Hex is a magnitude, not a bit pattern: $FFFFFFFF is refused rather than read as -1, and
  // $80000000 (2147483648) fits only with a minus sign.
  for (const char* text :
       {"", "+", "-", "$", "-$", "5abc", "1.0", "1e3", "$G", "$-1", "+-1",
        "2147483648", "-2147483649", "$80000000", "$FFFFFFFF",
        "99999999999999999999", "0x10", "1 "}) {
    std::int32_t value = 12345;
    EXPECT_FALSE(ParseWhole(text, &value)) << text;
    // A refused text must leave the caller's value untouched, even when digits came first, as in
    // 5abc.
    EXPECT_EQ(value, 12345) << text;
  }
}

}  // namespace
}  // namespace wealth
