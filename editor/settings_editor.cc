#include "editor/settings_editor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "editor/typed_input.h"
#include "shared/extended.h"
#include "shared/failure.h"
#include "shared/line_buffer.h"
#include "shared/number_text.h"
#include "shared/platform/file_system.h"
#include "shared/stored_values.h"

namespace wealth {
namespace {

// Items 16 ... 21 share their lines with items 22 ... 27.
constexpr int kLastSingleColumnItem = 15;
constexpr int kRightColumnOffset = 6;

constexpr std::size_t kItemWidth = 2;
constexpr std::size_t kWeightWidth = 10;
constexpr int kWeightDecimals = 2;
constexpr std::string_view kDirectoryItem = " 1) ";
constexpr std::string_view kAfterItem = ") ";
constexpr std::string_view kColumnGap = "   ";
constexpr std::string_view kQuitItem = " 0) Quit/Save";
constexpr std::string_view kSelectionPrompt = "Enter Selection: ";
constexpr std::string_view kValuePrompt = "Enter New Value: ";

// The whole menu is built here and written at once, so the screen is never
// seen half drawn. Its room is that of the longest menu: an 80-character
// directory, and every weight with a label of at most 17 characters and a
// text of the longest fixed-point form, some 2,300 bytes (the defaults take
// under 1,000).
constexpr std::size_t kLongestLabel = 17;  // "Equipment Value: "
constexpr std::size_t kLongestWeight =
    kItemWidth + kAfterItem.size() + kLongestLabel +
    std::max(kWeightWidth, kLongestFixedText);
constexpr std::size_t kSingleLines =
    kLastSingleColumnItem - kFirstWeightItem + 1;
constexpr std::size_t kDoubleLines = kRightColumnOffset;
constexpr std::size_t kLongestMenu =
    kDirectoryItem.size() + kLongestLabel + kDirectoryCapacity +
    kLineEnd.size() + kSingleLines * (kLongestWeight + kLineEnd.size()) +
    kDoubleLines * (2 * kLongestWeight + kColumnGap.size() + kLineEnd.size()) +
    kQuitItem.size() + 2 * kLineEnd.size();
using Frame = LineBuffer<kLongestMenu>;

// "NN) label" with the item number in two columns, then the weight as a
// fixed-point field of width 10 with 2 decimals.
void AddWeight(Frame* frame, const ValueSettings& settings, int item) {
  AddField(frame, FormatWhole(item).view(), kItemWidth);
  AddText(frame, kAfterItem);
  AddText(frame, LabelOf(item));
  AddField(frame, FormatFixed(WeightOf(settings, item), kWeightDecimals).view(),
           kWeightWidth);
}

void DrawMenu(Screen* screen, const ValueSettings& settings) {
  Frame frame;
  AddText(&frame, kDirectoryItem);
  AddText(&frame, LabelOf(1));
  AddText(&frame, settings.scoreDirectory.view());
  AddText(&frame, kLineEnd);
  for (int item = kFirstWeightItem; item <= kLastSingleColumnItem; ++item) {
    AddWeight(&frame, settings, item);
    AddText(&frame, kLineEnd);
  }
  for (int item = kLastSingleColumnItem + 1;
       item + kRightColumnOffset <= kLastWeightItem; ++item) {
    AddWeight(&frame, settings, item);
    AddText(&frame, kColumnGap);
    AddWeight(&frame, settings, item + kRightColumnOffset);
    AddText(&frame, kLineEnd);
  }
  AddText(&frame, kQuitItem);
  AddText(&frame, kLineEnd);
  AddText(&frame, kLineEnd);
  screen->Clear();
  screen->Write(frame.view());
}

// Everything the screen shows, for drawing it again at any key: the menu
// of `settings`, "Enter Selection: ", and once the selection is read, the
// lines it was typed on and "Enter New Value: "; under the prompt, the lines
// of blanks typed and the line being typed (both in `input`).
struct Menu {
  ValueSettings* settings;
  SettingsChanges* changes;  // `settings` is its record
  TypedInput input{};
  bool selected = false;  // the prompt is "Enter New Value: "
  std::size_t blank_lines_before_selection = 0;
  TypedLine selection_line{};
};

void DrawBlankLines(Screen* screen, std::size_t count) {
  for (; count > 0; --count) screen->Write(kLineEnd);
}

// The screen as it was, from the state; a line of blanks comes back empty.
void Redraw(Screen* screen, const Menu& menu) {
  DrawMenu(screen, *menu.settings);
  screen->Write(kSelectionPrompt);
  if (menu.selected) {
    DrawBlankLines(screen, menu.blank_lines_before_selection);
    screen->Write(menu.selection_line.view());
    screen->Write(kLineEnd);  // the line's own end
    screen->Write(kLineEnd);  // and the empty line after it
    screen->Write(kValuePrompt);
  }
  DrawBlankLines(screen, menu.input.blank_lines);
  screen->Write(menu.input.line.view());
}

// True when reading stopped for the screen to be drawn again: it is drawn,
// and the same read goes on.
bool Redrawn(Screen* screen, const Menu& menu, LineEnd end) {
  if (end != LineEnd::kRedraw) return false;
  Redraw(screen, menu);
  return true;
}

// What is typed from here on shows under `prompt`.
void Prompt(Screen* screen, Menu* menu, std::string_view prompt) {
  menu->input.blank_lines = 0;
  screen->Write(prompt);
}

// A selection that names no item: it only rings the bell.
constexpr std::uint8_t kNoItem = 255;

LineEnd ReadSelection(Screen* screen, Menu* menu, std::uint8_t* selection) {
  std::int32_t typed = 0;
  bool valid = false;
  LineEnd end;
  do {
    end = ReadWholeNumber(screen, &menu->input, &typed, &valid);
  } while (Redrawn(screen, *menu, end));
  if (end != LineEnd::kEntered) return end;
  // The selection is a byte: 256 is 0, -1 is 255. A typo is answered as a
  // selection beyond the items is, so that it costs none of the edits.
  *selection = valid ? static_cast<std::uint8_t>(typed) : kNoItem;
  menu->blank_lines_before_selection = menu->input.blank_lines;
  menu->selection_line = menu->input.editor.previous;  // the last completed
  return end;
}

LineEnd EditDirectory(Screen* screen, Menu* menu) {
  std::array<char, kTextLimit> text;
  std::size_t length = 0;
  LineEnd end;
  do {
    end = ReadText(screen, &menu->input, text.data(), &length);
  } while (Redrawn(screen, *menu, end));
  if (end != LineEnd::kEntered) return end;
  SetTypedDirectory(menu->settings, std::string_view(text.data(), length));
  MarkSet(menu->changes, 1);
  return LineEnd::kEntered;
}

void RingThreeBells(Screen* screen) {
  for (int i = 0; i < 3; ++i) screen->Bell();
}

// A weight that is not a number, or too large for the six-byte format, is
// answered with the bells after its line, and the weight keeps its value.
LineEnd EditWeight(Screen* screen, Menu* menu, int item) {
  Extended value;
  bool valid = false;
  LineEnd end;
  do {
    end = ReadRealNumber(screen, &menu->input, &value, &valid);
  } while (Redrawn(screen, *menu, end));
  if (end != LineEnd::kEntered) return end;
  SixByteReal weight;
  if (valid && TryEncode(value, &weight)) {
    SetWeight(menu->settings, item, weight);
    MarkSet(menu->changes, item);
  } else {
    RingThreeBells(screen);
  }
  return LineEnd::kEntered;
}

// Items 28 ... 255 only ring the bell.
LineEnd EditItem(Screen* screen, Menu* menu, int item) {
  if (item == 1) return EditDirectory(screen, menu);
  if (item <= kLastWeightItem) return EditWeight(screen, menu, item);
  RingThreeBells(screen);
  return LineEnd::kEntered;
}

MenuEnd MenuEndOf(LineEnd end) {
  return end == LineEnd::kInterrupted ? MenuEnd::kInterrupted
                                      : MenuEnd::kNoMoreKeys;
}

}  // namespace

// A backslash is appended when the text does not end in one; a directory
// of 80 characters has no room left for it.
void SetTypedDirectory(ValueSettings* settings, std::string_view typed) {
  std::array<char, kTextLimit + 1> text;
  std::size_t length = typed.size() < kTextLimit ? typed.size() : kTextLimit;
  std::copy_n(typed.data(), length, text.data());
  if (length == 0 || text[length - 1] != '\\') text[length++] = '\\';
  // Only the first 80 characters are kept.
  SetDirectory(settings, std::string_view(text.data(), length));
}

ValueSettings LoadSettingsOrDefaults() {
  platform::FileHandle file;
  // A file that is missing or write-protected leaves the defaults, silently.
  if (platform::OpenReadWrite(kSettingsFileName, &file) != 0) {
    return DefaultSettings();
  }
  ValueSettings settings = ReadSettings(file);
  if (!platform::Close(&file)) {
    Fail(kReadFailure, Step::kSettingsLoadClose,
         SystemCause(kSettingsFileName));
  }
  return settings;
}

MenuEnd RunMenu(Screen* screen, SettingsChanges* changes) {
  ValueSettings* settings = &changes->record;
  Menu menu{settings, changes};
  for (;;) {
    DrawMenu(screen, *settings);
    menu.selected = false;
    Prompt(screen, &menu, kSelectionPrompt);
    std::uint8_t selection = 0;
    LineEnd end = ReadSelection(screen, &menu, &selection);
    if (end != LineEnd::kEntered) return MenuEndOf(end);
    screen->Write(kLineEnd);
    if (selection == 0) {
      screen->Write("New Data Save.\r\n");
      return MenuEnd::kSave;
    }
    menu.selected = true;
    Prompt(screen, &menu, kValuePrompt);
    end = EditItem(screen, &menu, selection);
    if (end != LineEnd::kEntered) return MenuEndOf(end);
  }
}

int RunSettingsEditor(Screen* screen) {
  PrepareStandardStreams();  // before the settings file is opened
  SettingsChanges changes{LoadSettingsOrDefaults()};
  if (RunMenu(screen, &changes) != MenuEnd::kSave) return kInterruptStatus;
  // A file that cannot be read now gets the record the menu showed.
  SaveSettings(changes, UnreadableRecord::kWriteWhole);
  return 0;
}

}  // namespace wealth
