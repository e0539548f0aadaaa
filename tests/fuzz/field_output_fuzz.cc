// Field output, as the console, the lists and the editor's menu use it,
// against an exact decimal oracle.
//
// The input: six bytes of a value, a byte for the decimals, a byte for the
// width, then a text. The oracle expands the six-byte value into its exact
// decimal digits with big integers, rounds them to 18 significant digits
// (ties to even) and then half away from zero to the decimals, and builds
// the fixed-point or exponent form; FormatFixed, the totals' own formatter
// FormatTotal, and the same texts as fields of the line buffer (text and
// block forms) must give the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "exact.h"
#include "shared/line_buffer.h"
#include "shared/number_text.h"
#include "shared/stored_values.h"

namespace wealth::fuzz {
namespace {

// The decimals FormatFixed is documented to take.
constexpr int kMaxDecimals = kMaxFixedDecimals;

// Adds one to a string of decimal digits; true when it carried out.
bool Increment(std::string* digits) {
  for (std::size_t i = digits->size(); i-- > 0;) {
    if ((*digits)[i] != '9') {
      ++(*digits)[i];
      return false;
    }
    (*digits)[i] = '0';
  }
  digits->insert(digits->begin(), '1');
  return true;
}

void CheckSame(std::string_view actual, std::string_view expected) {
  if (actual == expected) return;
  std::fprintf(stderr, "got      \"%.*s\"\nexpected \"%.*s\"\n",
               static_cast<int>(actual.size()), actual.data(),
               static_cast<int>(expected.size()), expected.data());
  std::abort();
}

std::string ExpectedFixed(SixByteReal v, int decimals) {
  if (v.bytes[0] == 0) {
    return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
  }
  std::uint64_t m =
      v.bytes[1] | std::uint64_t{v.bytes[2]} << 8 |
      std::uint64_t{v.bytes[3]} << 16 | std::uint64_t{v.bytes[4]} << 24 |
      std::uint64_t{v.bytes[5] & 0x7Fu} << 32 | std::uint64_t{1} << 39;
  bool negative = (v.bytes[5] & 0x80) != 0;
  long k = static_cast<long>(v.bytes[0]) - 129 - 39;
  // value = 0.D x 10^point exactly.
  Big n = Big::Of(m);
  if (k >= 0) {
    n.ShiftLeft(k);
  } else {
    n.MulPow5(-k);
  }
  std::string all = n.Decimal();
  long point = static_cast<long>(all.size()) + (k < 0 ? k : 0);
  bool huge = point > 36;  // 10^36 itself is no six-byte value

  // 18 significant digits, ties to even.
  std::string s = all.substr(0, 18);
  s.resize(18, '0');
  if (all.size() > 18) {
    std::string rest = all.substr(18);
    char first = rest[0];
    bool beyond = rest.find_first_not_of('0', 1) != std::string::npos;
    bool odd = (s[17] - '0') % 2 == 1;
    if (first > '5' || (first == '5' && (beyond || odd))) {
      if (Increment(&s)) {
        s.pop_back();
        ++point;
      }
    }
  }
  if (huge) {
    long e = point - 1;
    std::string exponent = std::to_string(e);
    exponent.insert(0, 4 - exponent.size(), '0');
    return std::string(negative ? "-" : " ") + s[0] + "." + s.substr(1) + "E+" +
           exponent;
  }
  // Half away from zero to `decimals` places: keep = digits of s kept.
  long keep = point + decimals;
  std::string r;
  if (keep >= 18) {
    r = s + std::string(static_cast<std::size_t>(keep - 18), '0');
  } else if (keep >= 0) {
    r = s.substr(0, static_cast<std::size_t>(keep));
    if (s[static_cast<std::size_t>(keep)] >= '5') Increment(&r);
  }
  // r is the result times 10^decimals.
  if (r.size() < static_cast<std::size_t>(decimals) + 1) {
    r.insert(0, decimals + 1 - r.size(), '0');
  }
  std::string integer = r.substr(0, r.size() - decimals);
  integer.erase(0,
                std::min(integer.find_first_not_of('0'), integer.size() - 1));
  std::string text = (negative ? "-" : "") + integer;
  if (decimals > 0) text += "." + r.substr(r.size() - decimals);
  return text;
}

std::string Padded(const std::string& text, int width) {
  std::size_t w = static_cast<std::size_t>(width);
  return text.size() < w ? std::string(w - text.size(), ' ') + text : text;
}

// Room for the longest text of an input in a field of the widest width.
using FieldLine = LineBuffer<4096>;

std::string_view Taken(FieldLine* line) {
  std::string_view bytes = line->view();
  line->length = 0;
  return bytes;
}

}  // namespace
}  // namespace wealth::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace wealth;
  using namespace wealth::fuzz;
  if (size < 8 || size > 4096) return 0;
  SixByteReal value;
  std::memcpy(value.bytes.data(), data, 6);
  int decimals = data[6] % (kMaxDecimals + 1);
  int width = data[7];
  std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);

  std::string expected = ExpectedFixed(value, decimals);
  CheckSame(FormatFixed(value, decimals).view(), expected);
  if (decimals == 0) CheckSame(FormatTotal(value).view(), expected);

  auto line = std::make_unique<FieldLine>();
  auto field = static_cast<std::size_t>(width);
  NumberText fixed = FormatFixed(value, decimals);
  AddField(line.get(), fixed.view(), field);
  CheckSame(Taken(line.get()), Padded(expected, width));
  AddField(line.get(), fixed.chars, fixed.length, field);
  CheckSame(Taken(line.get()), Padded(expected, width));
  AddField(line.get(), text, field);
  CheckSame(Taken(line.get()), Padded(std::string(text), width));
  std::int64_t whole;
  std::memcpy(&whole, data, 8);
  AddField(line.get(), FormatWhole(whole).view(), field);
  // The magnitude in 64 unsigned bits, exact for the most negative too.
  std::uint64_t a = static_cast<std::uint64_t>(whole);
  if (whole < 0) a = 0 - a;
  std::string digits;
  for (; digits.empty() || a != 0; a /= 10) {
    digits.insert(digits.begin(),
                  static_cast<char>('0' + static_cast<int>(a % 10)));
  }
  CheckSame(Taken(line.get()), Padded((whole < 0 ? "-" : "") + digits, width));
  return 0;
}
