#include "editor/weight_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "editor/exact_decimal.h"
#include "reference.h"
#include "shared/extended.h"

namespace wealth {
namespace {

// The bytes the editor stores for a typed text, as the reference works them
// out: the exact value to the nearest 64-bit significand, then six bytes.
SixByteReal StoredFor(const std::string& typed) {
  std::string digits;
  int power = 0;
  bool negative = typed[0] == '-';
  bool fraction = false;
  std::size_t i = negative ? 1 : 0;
  for (; i < typed.size() && typed[i] != 'E'; ++i) {
    if (typed[i] == '.') {
      fraction = true;
    } else {
      digits += typed[i];
      if (fraction) --power;
    }
  }
  if (i < typed.size()) power += std::stoi(typed.substr(i + 1));
  reference::Number x = reference::NearestOfDecimal(
      reference::NaturalOfDecimal(digits), power, 64);
  x.negative = negative;
  std::optional<reference::SixBytes> bytes = reference::ToSixBytes(x);
  EXPECT_TRUE(bytes.has_value()) << typed;
  return SixByteReal{bytes.value_or(reference::SixBytes{})};
}

// The editor's own reading of a text: what the menu stores when it is typed.
std::optional<SixByteReal> ReadBack(const std::string& text) {
  Extended x;
  SixByteReal stored;
  if (!ParseReal(text, &x) || !TryEncode(x, &stored)) return std::nullopt;
  return stored;
}

std::string Hex(const SixByteReal& v) {
  std::string s;
  for (std::uint8_t b : v.bytes) {
    s += "0123456789ABCDEF"[b >> 4];
    s += "0123456789ABCDEF"[b & 15];
    s += ' ';
  }
  return s;
}

// Texts that are their own shortest form: typed, they come back as typed.
TEST(ShortestWeightText, WorkedExamples) {
  for (const char* text : {"1",
                           "175",
                           "0.25",
                           "-1",
                           "0.1",
                           "-0.5",
                           "100000",
                           "0.000012",
                           "0.00001",
                           "1.5E-7",
                           "2.5E20",
                           "1E16",
                           "1000000000000000",
                           "1E-6",
                           "123456.789",
                           "3.14159",
                           "1E38",
                           "-3E-39",
                           "0.3",
                           "99.99",
                           "1.7E38"}) {
    EXPECT_EQ(ShortestWeightText(StoredFor(text)).view(), text) << text;
  }
}

TEST(ShortestWeightText, ZeroWhateverItsOtherBytes) {
  EXPECT_EQ(ShortestWeightText(SixByteReal{}).view(), "0");
  EXPECT_EQ(ShortestWeightText(SixByteReal{{0, 0xFF, 1, 2, 3, 0x80}}).view(),
            "0");
}

// Values typed with more digits than they keep come back shorter: 1/3 as
// stored, the ends of the range, the bottom of a binade. Worked out with
// exact fractions, the decimals next to each value tried digit count by
// digit count.
TEST(ShortestWeightText, LongerTextsComeBackShortest) {
  struct Case {
    SixByteReal value;
    const char* text;
  } cases[] = {
      // 4/3 * 2^-2: the 39 fraction bits 0101...0101 rounded up on the
      // next bit, 1.
      {{{0x7F, 0xAB, 0xAA, 0xAA, 0xAA, 0x2A}}, "0.3333333333335"},
      {{{0x7F, 0xAA, 0xAA, 0xAA, 0xAA, 0x2A}}, "0.333333333333"},
      // 2^-128, the smallest; the smallest negative value with the largest
      // significand; the largest value.
      {{{0x01, 0, 0, 0, 0, 0}}, "2.938735877056E-39"},
      {{{0x01, 0, 0, 0, 0, 0xFF}}, "-5.85451288007E-39"},
      {{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}, "1.701411834603E38"},
      // 2^-30 and its neighbour below, half as far as the one above.
      {{{0x63, 0, 0, 0, 0, 0}}, "9.31322574616E-10"},
      {{{0x62, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}, "9.31322574615E-10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortestWeightText(c.value).view(), c.text) << Hex(c.value);
    EXPECT_EQ(ReadBack(c.text), c.value) << c.text;
  }
}

// Against the reference, which tries the decimals next to the value digit
// count by digit count through its own rounding and encoding; and read back
// the editor's way.
TEST(ShortestWeightText, AgreesWithTheReferenceAndReadsBack) {
  std::vector<SixByteReal> values;
  for (int e : {1, 2, 50, 128, 129, 130, 193, 194, 195, 254, 255}) {
    for (std::uint64_t f :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2},
          (std::uint64_t{1} << 39) - 1, (std::uint64_t{1} << 38),
          std::uint64_t{0x4CCCCCCCCD}, std::uint64_t{0x2AAAAAAAAA}}) {
      for (bool negative : {false, true}) {
        values.push_back(Pack(
            SixByteParts{(std::uint64_t{1} << 39) | f, e - 168, negative}));
      }
    }
  }
  std::mt19937_64 random(25);
  for (int i = 0; i < 3000; ++i) {
    SixByteReal v;
    for (std::uint8_t& b : v.bytes) b = static_cast<std::uint8_t>(random());
    if (v.bytes[0] == 0) v.bytes[0] = 1;
    values.push_back(v);
  }
  for (const SixByteReal& v : values) {
    std::string text(ShortestWeightText(v).view());
    ASSERT_EQ(text, reference::ShortestTypedText(v.bytes)) << Hex(v);
    ASSERT_EQ(ReadBack(text), v) << text;
  }
}

}  // namespace
}  // namespace wealth
