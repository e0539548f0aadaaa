// The literal valuation, for the fuzz oracle: every subject scans every
// deployment and colony record of the raw file images, and every term is
// formed with the general extended arithmetic (Multiply, Add) and encoded
// back (TryEncode), in the order the game defines. Only the raw bytes are
// read here: the record decoding is the analyzer's and is checked with it.

#ifndef WEALTH_TESTS_FUZZ_LITERAL_VALUATION_H_
#define WEALTH_TESTS_FUZZ_LITERAL_VALUATION_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shared/stored_values.h"
#include "shared/value_settings.h"

namespace wealth::fuzz {

struct GameImages {
  const std::uint8_t* data;  // QZDATA.DAT, records 0 ... 1700 of 126 bytes
  const std::uint8_t* ship;  // SHIPFILE.DAT, 0 ... 150 of 115 bytes
  const std::uint8_t* bank;  // GALABANK.DAT, 0 ... 150 of 6 bytes
};

struct LiteralValuation {
  const GameImages& game;
  const ValueSettings& settings;
  SixByteReal total{};
  bool too_large = false;  // a term left the six-byte range: code 205

  static std::int32_t I16(const std::uint8_t* r, int at) {
    return static_cast<std::int16_t>(r[at] | r[at + 1] << 8);
  }
  static SixByteReal Six(const std::uint8_t* r) {
    SixByteReal v;
    for (int i = 0; i < 6; ++i) v.bytes[i] = r[i];
    return v;
  }
  const std::uint8_t* Data(int n) const {
    return game.data + std::ptrdiff_t{n} * 126;
  }

  void AddTerm(int item, const Extended& x) {
    if (too_large) return;
    Extended sum =
        Add(Decode(total), Multiply(Decode(WeightOf(settings, item)), x));
    if (!TryEncode(sum, &total)) too_large = true;
  }
  void AddCount(int item, std::int64_t count) {
    AddTerm(item, ExtendedFromInt(count));
  }
  void AddAmount(int item, const std::uint8_t* six) {
    AddTerm(item, Decode(Six(six)));
  }

  void OwnerScans(std::int32_t o) {
    for (int j = 1; j <= 1000; ++j) {
      const std::uint8_t* d = Data(j);
      if (I16(d, 106) == o) AddCount(17, I16(d, 108));
      if (I16(d, 110) == o) {
        AddCount(4, I16(d, 104));
        AddAmount(2, d + 120);
      }
    }
    for (int k = 1; k <= 150; ++k) {
      const std::uint8_t* c = Data(1550 + k);
      if (I16(c, 116) != o || I16(c, 112) <= 0) continue;
      AddCount(11, I16(c, 86) + I16(c, 88) + I16(c, 90));
      AddCount(6, I16(c, 92));
      AddCount(7, I16(c, 94));
      AddCount(8, I16(c, 96));
      AddCount(4, I16(c, 108));
      AddCount(12, I16(c, 110) - 1);
      AddCount(3, std::int64_t{10} * I16(c, 118));
      AddAmount(2, c + 120);
    }
  }

  void Player(int p) {
    const std::uint8_t* r = Data(p);
    const std::uint8_t* s = game.ship + std::ptrdiff_t{p} * 115;
    AddAmount(2, r + 120);
    const int fields[][2] = {{3, 90},  {4, 94},  {5, 96},  {6, 98},
                             {7, 100}, {8, 102}, {11, 108}};
    for (const auto& f : fields) AddCount(f[0], I16(r, f[1]));
    AddCount(9, std::abs(I16(r, 116)));
    AddCount(10, I16(r, 118));
    const int ship_fields[][2] = {{13, 87},  {16, 91},  {17, 93},  {18, 95},
                                  {19, 97},  {20, 99},  {21, 101}, {22, 103},
                                  {23, 105}, {24, 107}, {25, 109}, {26, 111},
                                  {27, 85}};
    for (const auto& f : ship_fields) AddCount(f[0], I16(s, f[1]));
    AddAmount(2, game.bank + std::ptrdiff_t{p} * 6);
    OwnerScans(p);
  }

  void Corporation(int c) { OwnerScans(-(c + 10)); }
};

}  // namespace wealth::fuzz

#endif  // WEALTH_TESTS_FUZZ_LITERAL_VALUATION_H_
