#include "shared/stored_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "exact_doubles.h"
#include "shared/extended.h"

namespace wealth {
namespace {

SixByteReal Bytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                  std::uint8_t b3, std::uint8_t b4, std::uint8_t b5) {
  return SixByteReal{{b0, b1, b2, b3, b4, b5}};
}

std::string Hex(SixByteReal v) {
  char s[24];
  std::snprintf(s, sizeof s, "%02X %02X %02X %02X %02X %02X", v.bytes[0],
                v.bytes[1], v.bytes[2], v.bytes[3], v.bytes[4], v.bytes[5]);
  return s;
}

TEST(SixByteReal, DecodesWorkedExamples) {
  struct Case {
    SixByteReal bytes;
    double value;
  } cases[] = {
      {Bytes(0x81, 0, 0, 0, 0, 0), 1.0},
      {Bytes(0x7F, 0, 0, 0, 0, 0), 0.25},
      {Bytes(0x88, 0, 0, 0, 0, 0x2F), 175.0},
      {Bytes(0x81, 0, 0, 0, 0, 0x80), -1.0},
      {Bytes(0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF), 0.0},
      {Bytes(0x91, 0, 0, 0, 0x50, 0x43), 100000.0},
      {Bytes(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F),
       std::ldexp(2.0 - std::ldexp(1.0, -39), 126)},
      {Bytes(0x01, 0, 0, 0, 0, 0), std::ldexp(1.0, -128)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToDouble(c.bytes), c.value) << Hex(c.bytes);
    Extended x = Decode(c.bytes);
    SixByteReal back;
    ASSERT_TRUE(TryEncode(x, &back));
    if (c.value != 0) {
      EXPECT_EQ(Hex(back), Hex(c.bytes));
    }
  }
}

TEST(SixByteReal, EncodesWithOneRoundingBit) {
  struct Case {
    double value;
    const char* hex;
  } cases[] = {
      {3.0, "82 00 00 00 00 40"},
      {0.1, "7D CD CC CC CC 4C"},
      {-0.5, "80 00 00 00 00 80"},
      {std::ldexp(1.0, -130), "00 00 00 00 00 00"},
      {std::ldexp(1.0, -129), "00 00 00 00 00 00"},
      {std::ldexp(1.0, -128), "01 00 00 00 00 00"},
      {0.0, "00 00 00 00 00 00"},
      // 2^40 + 1: the bit below the 40 kept is set, so it rounds up (away
      // from zero) to 2^40 + 2.
      {std::ldexp(1.0, 40) + 1, "A9 01 00 00 00 00"},
      {-(std::ldexp(1.0, 40) + 1), "A9 01 00 00 00 80"},
      // 2^41 + 1: the next bit is 0 and the ones below it are not looked at.
      {std::ldexp(1.0, 41) + 1, "AA 00 00 00 00 00"},
      // All 40 bits set and the next bit set: carries into the exponent.
      {std::ldexp(1.0, 40) - 0.5, "A9 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(EncodeDouble(c.value)), c.hex) << c.value;
  }
  // Only the one bit decides: 2^40 + 1 - 2^-12 (53 bits, a double holds
  // it) has that bit 0.
  Extended below = FromDouble(std::ldexp(1.0, 40) + 1 - std::ldexp(1.0, -12));
  SixByteReal r;
  ASSERT_TRUE(TryEncode(below, &r));
  EXPECT_EQ(Hex(r), "A9 00 00 00 00 00");
}

TEST(SixByteReal, RangeLimits) {
  SixByteReal r = Bytes(1, 2, 3, 4, 5, 6);
  EXPECT_FALSE(TryEncode(FromDouble(std::ldexp(1.0, 127)), &r));
  EXPECT_EQ(Hex(r), "01 02 03 04 05 06") << "left alone on overflow";
  // The largest value rounds up out of range once the next bit is set.
  EXPECT_FALSE(
      TryEncode(FromDouble(std::ldexp(2.0 - std::ldexp(1.0, -40), 126)), &r));
  ASSERT_TRUE(
      TryEncode(FromDouble(std::ldexp(2.0 - std::ldexp(1.0, -39), 126)), &r));
  EXPECT_EQ(Hex(r), "FF FF FF FF FF 7F");
}

TEST(ShortString, CutsToCapacityAndJoinsToAtMost255) {
  ShortString<41> name;
  std::string long_name(45, 'a');
  long_name[40] = 'Z';
  Assign(&name, long_name);
  EXPECT_EQ(name.length, 41);
  EXPECT_EQ(name.view(), long_name.substr(0, 41));
  Assign(&name, "Rook");
  EXPECT_EQ(name.view(), "Rook");

  EXPECT_EQ(Join("C:\\LISTS\\", "QZVALUE.CLR").view(),
            "C:\\LISTS\\QZVALUE.CLR");
  std::string a(200, 'a'), b(100, 'b');
  ShortString<255> joined = Join(a, b);
  EXPECT_EQ(joined.length, 255);
  EXPECT_EQ(joined.view(), a + b.substr(0, 55));
}

}  // namespace
}  // namespace wealth
