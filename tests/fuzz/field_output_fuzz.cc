// Field output, as the console, the lists and the editor's menu use it,
// against an exact decimal oracle.
//
// The input: six bytes of a value, a byte for the decimals, a byte for the
// width, then a text. The oracle is the tests' reference: it expands the
// six-byte value into its exact decimal digits with big integers, rounds
// them to 18 significant digits (ties to even) and then half away from zero
// to the decimals, and builds the fixed-point or exponent form;
// FormatFixed, the totals' own formatter FormatTotal, and the same texts as
// fields of the line buffer (text and block forms) must give the same
// bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "reference.h"
#include "shared/line_buffer.h"
#include "shared/number_text.h"
#include "shared/stored_values.h"

namespace wealth::fuzz {
namespace {

// The decimals FormatFixed is documented to take.
constexpr int kMaxDecimals = kMaxFixedDecimals;

void CheckSame(std::string_view actual, std::string_view expected) {
  if (actual == expected) return;
  std::fprintf(stderr, "got      \"%.*s\"\nexpected \"%.*s\"\n",
               static_cast<int>(actual.size()), actual.data(),
               static_cast<int>(expected.size()), expected.data());
  std::abort();
}

// The reference's text: the exact decimal digits rounded to 18 significant
// digits, then to the decimals.
std::string ExpectedFixed(SixByteReal v, int decimals) {
  return reference::FixedText(reference::FromSixBytes(v.bytes.data()),
                              decimals);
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
