// The reference's worked examples, each known from the formats' rules by
// hand, so that the oracle the other tests trust is checked on its own.

#include "reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "fixed_text_examples.h"

namespace wealth::reference {
namespace {

Number Of(double d) { return NumberOf(d); }

std::string Hex(const SixBytes& b) {
  char s[24];
  std::snprintf(s, sizeof s, "%02X %02X %02X %02X %02X %02X", b[0], b[1], b[2],
                b[3], b[4], b[5]);
  return s;
}

TEST(Reference, NaturalArithmetic) {
  Natural two64 = ShiftedLeft(NaturalOf(1), 64);
  EXPECT_EQ(Decimal(two64), "18446744073709551616");
  EXPECT_EQ(Decimal(Minus(two64, NaturalOf(1))), "18446744073709551615");
  EXPECT_EQ(Decimal(Times(two64, two64)),
            "340282366920938463463374607431768211456");
  EXPECT_EQ(Decimal(Power(5, 30)), "931322574615478515625");
  EXPECT_EQ(Decimal(Power(10, 27)), "1" + std::string(27, '0'));
  EXPECT_EQ(Decimal(NaturalOfDecimal("000123456789000000001")),
            "123456789000000001");
  EXPECT_TRUE(IsZero(NaturalOfDecimal("000")));
  EXPECT_EQ(Decimal(ShiftedRight(Power(10, 20), 3)), "12500000000000000000");
  EXPECT_EQ(BitLength(two64), 65);
  EXPECT_TRUE(AnyBitBelow(NaturalOf(4), 3));
  EXPECT_FALSE(AnyBitBelow(NaturalOf(4), 2));
  EXPECT_LT(Compare(NaturalOf(7), two64), 0);
}

TEST(Reference, RoundsToEvenAtTheGivenBits) {
  struct Case {
    std::uint64_t in, out;
  } cases[] = {{0b1011, 0b1100},   {0b1001, 0b1000},   {0b1010, 0b1010},
               {0b10101, 0b10100}, {0b10111, 0b11000}, {0b1111, 0b10000}};
  for (const Case& c : cases) {
    Number x{false, NaturalOf(c.in), 0};
    EXPECT_EQ(Compare(RoundedToBits(x, 3), Number{false, NaturalOf(c.out), 0}),
              0)
        << c.in;
  }
}

TEST(Reference, SixByteWorkedExamples) {
  const SixBytes one{0x81, 0, 0, 0, 0, 0}, quarter{0x7F, 0, 0, 0, 0, 0},
      n175{0x88, 0, 0, 0, 0, 0x2F}, minus_one{0x81, 0, 0, 0, 0, 0x80},
      zero{0x00, 1, 2, 3, 4, 5};
  EXPECT_EQ(Compare(FromSixBytes(one), Of(1)), 0);
  EXPECT_EQ(Compare(FromSixBytes(quarter), Of(0.25)), 0);
  EXPECT_EQ(Compare(FromSixBytes(n175), Of(175)), 0);
  EXPECT_EQ(Compare(FromSixBytes(minus_one), Of(-1)), 0);
  EXPECT_TRUE(IsZero(FromSixBytes(zero)));

  EXPECT_EQ(Hex(*ToSixBytes(Of(3))), "82 00 00 00 00 40");
  EXPECT_EQ(Hex(*ToSixBytes(Of(0.1))), "7D CD CC CC CC 4C");
  EXPECT_EQ(Hex(*ToSixBytes(Of(std::ldexp(1.0, -130)))), "00 00 00 00 00 00");
  EXPECT_FALSE(ToSixBytes(Of(std::ldexp(1.0, 127))));
  // 2^40 + 1 rounds away to 2^40 + 2; 2^41 + 1 keeps 2^41; 2^40 - 1/2 (all
  // 40 bits and the next set) carries into the exponent.
  EXPECT_EQ(Hex(*ToSixBytes(Of(std::ldexp(1.0, 40) + 1))), "A9 01 00 00 00 00");
  EXPECT_EQ(Hex(*ToSixBytes(Of(std::ldexp(1.0, 41) + 1))), "AA 00 00 00 00 00");
  EXPECT_EQ(Hex(*ToSixBytes(Of(std::ldexp(1.0, 40) - 0.5))),
            "A9 00 00 00 00 00");
  EXPECT_EQ(Hex(SixBytesOf(0x82, std::uint64_t{3} << 38, true)),
            "82 00 00 00 00 C0");
  EXPECT_TRUE(ExactSixBytes(175));
  EXPECT_FALSE(ExactSixBytes(0.1)) << "0.1 needs more than 40 bits";
}

TEST(Reference, FixedTextWorkedExamples) {
  for (const FixedTextExample& c : kFixedTextExamples) {
    EXPECT_EQ(FixedText(FromSixBytes(*ToSixBytes(Of(c.value))), c.decimals),
              c.text)
        << c.value << " d=" << c.decimals;
  }
  // Beyond what six bytes or the programs' formatter take: more decimals,
  // and numbers of more than 40 bits. 2^-26 is 1.490116119384765625e-8:
  // its 18th digit, 2, is followed by exactly 5, and stays even.
  EXPECT_EQ(FixedText(Of(std::ldexp(1.0, -26)), 26),
            "0.00000001490116119384765620");
  EXPECT_EQ(FixedText(Of(std::ldexp(1.0, -27)), 27),
            "0.000000007450580596923828120");
  EXPECT_EQ(FixedText(Of(-0.4), 0), "-0");
  EXPECT_EQ(FixedText(Number{true, Power(10, 37), 0}, 0),
            "-1.00000000000000000E+0037");
  EXPECT_EQ(FixedText(Of(-1e37), 0), "-9.99999999999999954E+0036");
}

TEST(Reference, RankedLinesWorkedExamples) {
  const std::string sp36(36, ' '), sp17(17, ' ');
  // Player 7, Rook, 765.4: the plain row is 63 characters.
  Number rook = FromSixBytes(*ToSixBytes(Of(765.4)));
  EXPECT_EQ(PlainRow(7, "Rook", rook),
            "  7" + sp36 + "Rook" + sp17 + "765\r\n");
  EXPECT_EQ(ColourRow(7, "Rook", rook), "\x1b[1;33;40m  7" + sp36.substr(1) +
                                            " \x1b[0;32;40mRook\x1b[1;36;40m" +
                                            sp17 + "765\r\n");
  EXPECT_EQ(SubjectLine("Rook", rook), "Rook " + sp17 + "765\r\n");
  // A 41-character name overflows both name fields; a three-digit number
  // fills its field; -2.5 rounds away from zero.
  const std::string name41 = std::string(40, 'N') + "!";
  EXPECT_EQ(PlainRow(150, name41, Of(-2.5)),
            "150" + name41 + std::string(18, ' ') + "-3\r\n");
  EXPECT_EQ(ColourRow(150, name41, Of(-2.5)),
            "\x1b[1;33;40m150 \x1b[0;32;40m" + name41 + "\x1b[1;36;40m" +
                std::string(18, ' ') + "-3\r\n");
  // A 40-character name fills the plain field and overflows the colour one
  // by a byte; zero is the digit alone.
  const std::string name40(40, 'M');
  EXPECT_EQ(PlainRow(42, name40, Of(0.0)),
            " 42" + name40 + std::string(19, ' ') + "0\r\n");
  EXPECT_EQ(ColourRow(42, name40, Of(0.0)), "\x1b[1;33;40m 42 \x1b[0;32;40m" +
                                                name40 + "\x1b[1;36;40m" +
                                                std::string(19, ' ') + "0\r\n");
}

TEST(Reference, ValuationWorkedExample) {
  // Default weights: credits 1, alignment 0.25; 100 credits and alignment
  // -40 are worth 110.
  std::vector<std::uint8_t> data(std::size_t{1701} * 126),
      ship(std::size_t{151} * 115), bank(std::size_t{151} * 6), settings(243);
  auto put = [](std::uint8_t* at, const SixBytes& b) {
    for (int i = 0; i < 6; ++i) at[i] = b[i];
  };
  put(&settings[81], *ExactSixBytes(1));             // item 2
  put(&settings[81 + 6 * 7], *ExactSixBytes(0.25));  // item 9
  put(&data[7 * 126 + 120], *ExactSixBytes(100));
  data[7 * 126 + 116] = 0xD8;  // -40
  data[7 * 126 + 117] = 0xFF;
  GameBytes game{data.data(), ship.data(), bank.data(), settings.data()};
  EXPECT_EQ(Hex(*PlayerTotal(game, 7)), Hex(*ExactSixBytes(110)));
  // A deployment of player 7 with 3 fighters at a fighter weight of 2^126
  // leaves the range.
  put(&settings[81 + 6 * 2], *ExactSixBytes(std::ldexp(1.0, 126)));  // item 4
  data[5 * 126 + 110] = 7;
  data[5 * 126 + 104] = 3;
  EXPECT_FALSE(PlayerTotal(game, 7));
  EXPECT_TRUE(IsZero(FromSixBytes(*CorpTotal(game, 1))));
}

}  // namespace
}  // namespace wealth::reference
