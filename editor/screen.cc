#include "editor/screen.h"

#include <algorithm>

namespace wealth {
namespace {

constexpr std::string_view kErase = "\b \b";

// Lets go of the first row, line end included, or of everything when the
// record holds less than one row.
void DropOldestRow(ScreenRecord* record) {
  std::size_t row_end = record->view().find('\n');
  std::size_t cut =
      row_end == std::string_view::npos ? record->length : row_end + 1;
  std::copy(record->chars.begin() + cut, record->chars.begin() + record->length,
            record->chars.begin());
  record->length -= cut;
}

}  // namespace

void ScreenRecord::Add(std::string_view bytes) {
  if (bytes == kErase) {
    // The line editor erases only what it wrote on the current row.
    if (length > 0 && chars[length - 1] != '\n') --length;
    return;
  }
  if (bytes.size() > chars.size())
    bytes.remove_prefix(bytes.size() - chars.size());
  while (length + bytes.size() > chars.size()) DropOldestRow(this);
  std::copy(bytes.begin(), bytes.end(), chars.begin() + length);
  length += bytes.size();
}

int TerminalScreen::ReadKey() {
  for (;;) {
    int key = platform::ReadTerminalKey();
    if (key != platform::kKeyRedraw) return key;
    platform::ClearTerminal();
    platform::WriteTerminal(shown.chars.data(), shown.length);
  }
}

void TerminalScreen::Write(std::string_view bytes) {
  shown.Add(bytes);
  platform::WriteTerminal(bytes.data(), bytes.size());
}

void TerminalScreen::Clear() {
  shown.Clear();
  platform::ClearTerminal();
}

// Not recorded: drawing the screen again rings no bells.
void TerminalScreen::Bell() { platform::WriteTerminal("\a", 1); }

}  // namespace wealth
