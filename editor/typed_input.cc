/*
 * Takes numbers and text out of typed lines, one line at a time. NeedLine fills the caller's
 * TypedInput unless it already holds a line, the readers consume that line from `position`, and
 * DiscardLine drops it so that the next read asks for a new one. Numbers go through ReadRun, which
 * picks out one run of characters for a parser, while ReadText copies the rest of the line as it
 * stands.
 */
#include "editor/typed_input.h"

#include "editor/exact_decimal.h"

namespace wealth {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

LineEnd NeedLine(Screen* screen, TypedInput* input) {
  if (input->have_line) return LineEnd::kEntered;
  LineEnd end = ReadLine(screen, &input->editor, &input->line);
  // Only Enter marks the line as held; after any other end, the next call hands the same editor
  // and line back to ReadLine.
  if (end == LineEnd::kEntered) {
    input->have_line = true;
    input->position = 0;
  }
  return end;
}

void DiscardLine(TypedInput* input) {
  input->have_line = false;
  input->line.length = 0;
}

// The next run of characters above code 32, cut to `limit`; blanks and
// line ends before it are skipped.
LineEnd ReadRun(Screen* screen, TypedInput* input, std::size_t limit,
                std::string_view* run) {
  const TypedLine& line = input->line;
  for (;;) {
    LineEnd end = NeedLine(screen, input);
    if (end != LineEnd::kEntered) return end;
    while (input->position < line.length &&
           IsBlank(line.chars[input->position])) {
      ++input->position;
    }
    if (input->position < line.length) break;
    DiscardLine(input);  // its end is skipped too
    ++input->blank_lines;
  }
  std::size_t start = input->position;
  while (input->position < line.length &&
         !IsBlank(line.chars[input->position])) {
    ++input->position;
  }
  std::size_t length = input->position - start;
  *run = line.view().substr(start, length < limit ? length : limit);
  return LineEnd::kEntered;
}

}  // namespace

bool ParseWhole(std::string_view text, std::int32_t* out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i++] == '-';
  }
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  int base = hex ? 16 : 10;
  std::size_t first = i;
  std::int64_t magnitude = 0;
  // The magnitude may reach 2^31 because -2147483648 needs it; without a minus sign that value is
  // refused after the loop. Checking at every digit keeps the product far inside 64 bits, however
  // long the text.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  for (; i < text.size(); ++i) {
    int d = hex ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) return false;
    magnitude = magnitude * base + d;
    if (magnitude > kLimit) return false;
  }
  // Refuses empty text and a sign or "$" with no digit after it, such as "-$".
  if (i == first) return false;
  if (!negative && magnitude == kLimit) return false;
  *out = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

LineEnd ReadWholeNumber(Screen* screen, TypedInput* input, std::int32_t* out,
                        bool* valid) {
  std::string_view run;
  LineEnd end = ReadRun(screen, input, kWholeRunLimit, &run);
  if (end != LineEnd::kEntered) return end;
  *valid = ParseWhole(run, out);
  // The run is a view into the line, so parsing comes before the discard. From "12 7" the result
  // is 12 and the 7 is dropped.
  DiscardLine(input);
  return LineEnd::kEntered;
}

LineEnd ReadRealNumber(Screen* screen, TypedInput* input, Extended* out,
                       bool* valid) {
  std::string_view run;
  LineEnd end = ReadRun(screen, input, kRealRunLimit, &run);
  if (end != LineEnd::kEntered) return end;
  *valid = ParseReal(run, out);
  DiscardLine(input);
  return LineEnd::kEntered;
}

LineEnd ReadText(Screen* screen, TypedInput* input, char* text,
                 std::size_t* length) {
  LineEnd end = NeedLine(screen, input);
  if (end != LineEnd::kEntered) return end;
  // Leading blanks are kept, and an empty line gives length 0 instead of waiting for another.
  std::string_view rest = input->line.view().substr(input->position);
  std::size_t n = rest.size() < kTextLimit ? rest.size() : kTextLimit;
  for (std::size_t i = 0; i < n; ++i) text[i] = rest[i];
  *length = n;
  DiscardLine(input);
  return LineEnd::kEntered;
}

}  // namespace wealth
