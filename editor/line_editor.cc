#include "editor/line_editor.h"

namespace wealth {
namespace {

constexpr int kCtrlA = 0x01;
constexpr int kCtrlC = 0x03;
constexpr int kCtrlD = 0x04;
constexpr int kCtrlF = 0x06;
constexpr int kBackspace = 0x08;
constexpr int kEnter = 0x0D;
// Keys typed before the terminal entered raw mode had their Enter turned
// into a line feed; it completes the line just the same. Pasted text and
// some terminals end lines with CR LF, which is one line end.
constexpr int kLineFeed = 0x0A;
constexpr int kCtrlS = 0x13;
constexpr int kEscape = 0x1B;
constexpr int kDelete = 0x7F;  // what most terminals send for Backspace

// Characters are single bytes taken as they are: everything but the control
// codes (below 32, and 127).
bool IsPrintable(int key) {
  return (key >= 0x20 && key < 0x7F) || (key >= 0x80 && key <= 0xFF);
}

// Adds a character to the line and echoes it; a full line takes no more.
void AddEchoed(Screen* screen, TypedLine* line, char c) {
  if (line->length == kLineCapacity) return;
  line->chars[line->length++] = c;
  screen->Write(std::string_view(&c, 1));
}

void EraseLast(Screen* screen, TypedLine* line) {
  if (line->length == 0) return;
  --line->length;
  screen->Write("\b \b");
}

// Backspace, Escape, the recall keys and printable keys change the line;
// every other key is ignored.
void Edit(Screen* screen, const TypedLine& previous, TypedLine* line, int key) {
  if (IsPrintable(key)) {
    AddEchoed(screen, line, static_cast<char>(key));
    return;
  }
  switch (key) {
    case kBackspace:
    case kDelete:
    case kCtrlS:
      EraseLast(screen, line);
      break;
    case kEscape:
    case kCtrlA:
      while (line->length > 0) EraseLast(screen, line);
      break;
    case kCtrlD:
      if (line->length < previous.length) {
        AddEchoed(screen, line, previous.chars[line->length]);
      }
      break;
    case kCtrlF:
      while (line->length < previous.length && line->length < kLineCapacity) {
        AddEchoed(screen, line, previous.chars[line->length]);
      }
      break;
    default:  // other control keys, cursor and function keys
      break;
  }
}

LineEnd Complete(Screen* screen, LineEditor* editor, const TypedLine& line,
                 int key) {
  screen->Write("\r\n");
  editor->previous = line;
  // Only CR then LF is one line end: a CR after a LF is the Enter of
  // another line, typed once the terminal was raw.
  editor->after_enter = key == kEnter;
  return LineEnd::kEntered;
}

}  // namespace

LineEnd ReadLine(Screen* screen, LineEditor* editor, TypedLine* line) {
  for (;;) {
    int key = screen->ReadKey();
    // Before the line end's test: CR, a redraw, then LF is one line end.
    if (key == kRedrawKey) return LineEnd::kRedraw;
    bool rest_of_line_end = key == kLineFeed && editor->after_enter;
    editor->after_enter = false;
    if (rest_of_line_end) continue;
    switch (key) {
      case kNoMoreKeys:
        return LineEnd::kNoMoreKeys;
      case kCtrlC:
        screen->Write("^C\r\n");
        return LineEnd::kInterrupted;
      case kEnter:
      case kLineFeed:
        return Complete(screen, editor, *line, key);
      default:
        Edit(screen, editor->previous, line, key);
    }
  }
}

}  // namespace wealth
