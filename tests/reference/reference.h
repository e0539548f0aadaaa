// The tests' reference: the number formats and the valuation written out
// plainly from their rules, in exact arithmetic, sharing no code with the
// programs. Slow and allocating, which is fine for an oracle: a Number is an
// exact binary fraction of any size, so every rounding below is done once,
// on the exact value, and needs no floating-point type of any width.

#ifndef WEALTH_TESTS_REFERENCE_REFERENCE_H_
#define WEALTH_TESTS_REFERENCE_REFERENCE_H_

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wealth::reference {

// ---------------------------------------------------------------------------
// Exact integers and binary fractions.

// A natural number of any size: 32-bit limbs, least significant first, no
// zero limb at the top (zero has none).
struct Natural {
  std::vector<std::uint32_t> limbs;
};

Natural NaturalOf(std::uint64_t n);
bool IsZero(const Natural& n);
int Compare(const Natural& a, const Natural& b);  // -1, 0 or 1
Natural Plus(const Natural& a, const Natural& b);
Natural Minus(const Natural& a, const Natural& b);  // REQUIRES: a >= b
Natural Times(const Natural& a, const Natural& b);
Natural ShiftedLeft(const Natural& n, int bits);
Natural ShiftedRight(const Natural& n, int bits);  // drops the low bits
Natural Power(std::uint64_t base, int exponent);
int BitLength(const Natural& n);
bool BitAt(const Natural& n, int position);
bool AnyBitBelow(const Natural& n, int position);
std::uint64_t Low64(const Natural& n);
std::string Decimal(const Natural& n);
Natural NaturalOfDecimal(std::string_view digits);  // digits only
// n / d rounded down, the remainder in *rest. REQUIRES: d != 0.
Natural DividedBy(const Natural& n, const Natural& d, Natural* rest);

// (-1)^negative x magnitude x 2^exponent, exact. Zero is never negative.
struct Number {
  bool negative = false;
  Natural magnitude;
  int exponent = 0;
};

Number NumberOf(std::int64_t n);
Number NumberOf(double d);  // exact: every finite double is such a number
Number Sum(const Number& a, const Number& b);
Number Product(const Number& a, const Number& b);
int Compare(const Number& a, const Number& b);
bool IsZero(const Number& x);

// The nearest number of at most `bits` significant bits, ties to the even
// one: the rounding of the 64-bit extended precision with bits = 64.
Number RoundedToBits(const Number& x, int bits);

// The nearest number of `bits` significant bits to digits x 10^exponent10,
// ties to even: a decimal text converted with one rounding.
Number NearestOfDecimal(const Natural& digits, int exponent10, int bits);

// ---------------------------------------------------------------------------
// The six-byte real.

using SixBytes = std::array<std::uint8_t, 6>;

// Byte 0 the biased exponent e (0: zero), bytes 1-4 and the low 7 bits of
// byte 5 the fraction f, least significant first, bit 7 of byte 5 the sign:
// (-1)^sign x (2^39 + f) x 2^(e - 129 - 39).
Number FromSixBytes(const std::uint8_t* bytes);
inline Number FromSixBytes(const SixBytes& bytes) {
  return FromSixBytes(bytes.data());
}

// Encoding: below 2^-128 zero; else the top 40 bits, the 41st alone rounding
// away from zero; nothing when the result lies beyond exponent byte 255.
std::optional<SixBytes> ToSixBytes(const Number& x);

// The bytes of exponent byte e and a 40-bit significand (top bit set).
SixBytes SixBytesOf(int exponent_byte, std::uint64_t significand,
                    bool negative = false);

// The bytes of a double that six bytes hold exactly; nothing otherwise.
std::optional<SixBytes> ExactSixBytes(double d);

// ---------------------------------------------------------------------------
// The fixed-point text: 18 significant digits rounded to nearest even, then
// half away from zero to `decimals` places on that digit string, "-" on any
// negative value, the 26-character exponent form from 10^36 on.
std::string FixedText(const Number& x, int decimals);

// ---------------------------------------------------------------------------
// The shortest typed text of a six-byte value: of the decimals that, rounded
// to the nearest 64-bit significand (ties to even) and encoded, give the same
// bytes, one with the fewest significant digits, the nearest to the value
// (ties to an even last digit). Written plainly for a decimal exponent of -5
// to 15, otherwise as a mantissa, "E" and the exponent; "-" on a negative
// value, "0" for zero.
std::string ShortestTypedText(const SixBytes& bytes);

// ---------------------------------------------------------------------------
// The lines that show a ranked subject, each ended with CR LF: a row of the
// plain list, a row of the colour list (ANSI renditions: the number yellow,
// the name green, the total cyan) and the console's line.

// `text` right-aligned in `width`: spaces in front when shorter, whole
// otherwise; every byte counts, escape sequences included.
std::string RightAligned(const std::string& text, std::size_t width);

// A total as every line prints it: no decimals, 20 columns.
std::string TotalField(const Number& total);

std::string PlainRow(int number, const std::string& name, const Number& total);
std::string ColourRow(int number, const std::string& name, const Number& total);
std::string SubjectLine(const std::string& name, const Number& total);

// ---------------------------------------------------------------------------
// The valuation, literally: every term formed in extended precision (the
// product rounded to 64 bits, then the sum) and encoded after every term,
// every deployment and colony record scanned for every subject.

struct GameBytes {
  const std::uint8_t* data = nullptr;      // QZDATA.DAT, 126-byte records
  const std::uint8_t* ship = nullptr;      // SHIPFILE.DAT, 115-byte records
  const std::uint8_t* bank = nullptr;      // GALABANK.DAT, 6-byte records
  const std::uint8_t* settings = nullptr;  // QZVALUE.DAT, 243 bytes
};

// The signed little-endian 16-bit number at `at`.
int Int16At(const std::uint8_t* at);

// One term of a total: the amount that the weight of `item` multiplies, a
// count or a six-byte amount.
struct Term {
  int item = 0;
  Number amount;
  // The six bytes a six-byte amount was read from; null for a count.
  const std::uint8_t* six = nullptr;
};

// The records of QZDATA.DAT by number (0 ... 1700).
using DataRecords = std::bitset<1701>;

// A subject's terms in the order they are summed, every deployment and
// colony record scanned for the subject. A caller that knows every record
// outside `nonzero` to be all zeros may say so: a zero record names no
// owner (no subject's code is 0) and no colony that is present, so the
// scans pass over those records and the terms are the same.
std::vector<Term> PlayerTerms(const GameBytes& game, int player,
                              const DataRecords* nonzero = nullptr);
std::vector<Term> CorpTerms(const GameBytes& game, int corp,
                            const DataRecords* nonzero = nullptr);

// The total of the terms, or nothing when one leaves the six-byte range
// (code 205).
std::optional<SixBytes> TotalOf(const GameBytes& game,
                                const std::vector<Term>& terms);
std::optional<SixBytes> PlayerTotal(const GameBytes& game, int player);
std::optional<SixBytes> CorpTotal(const GameBytes& game, int corp);

}  // namespace wealth::reference

#endif  // WEALTH_TESTS_REFERENCE_REFERENCE_H_
