#include "editor/settings_script.h"

#include <cstdint>

#include "editor/exact_decimal.h"
#include "editor/settings_editor.h"
#include "editor/typed_input.h"
#include "editor/weight_text.h"
#include "shared/extended.h"
#include "shared/failure.h"
#include "shared/number_text.h"
#include "shared/platform/file_system.h"

namespace wealth {
namespace {

constexpr std::string_view kTab = "\t";

// The longest line of a weight: "NN", a tab, a label of at most 15
// characters, a tab, a sign and 14 digits with a full stop and "E-39" or
// four zeros after "0.", and the line end.
constexpr std::size_t kLongestWeightLine = 2 + 1 + 15 + 1 + 21 + 2;
// The directory's line, every byte escaped in four characters.
constexpr std::size_t kLongestDirectoryLine =
    1 + 1 + 15 + 1 + 4 * kDirectoryCapacity + 2;
static_assert(kLongestDirectoryLine + kWeightCount * kLongestWeightLine <=
              kLongestShow);

// The menu's label without its padding and colon: "Credit Value".
std::string_view BareLabel(int item) {
  std::string_view label = LabelOf(item);
  while (!label.empty() && (label.back() == ' ' || label.back() == ':')) {
    label.remove_suffix(1);
  }
  return label;
}

// The directory with each control byte (below 32, and 127) as "\x" and two
// hex digits, as on standard error; every other byte as it is, so that what
// the editor took from a typed line reads back the same.
void AddEscaped(ShowText* out, std::string_view text) {
  char shown[4 * kDirectoryCapacity];
  AddText(out, std::string_view(
                   shown, EscapeForShow(text, false, shown, sizeof shown)));
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The one run of characters above code 32 in `text`, blanks around it
// allowed, as the menu would take it from a typed line; false when there is
// none, when anything follows it, or when it is longer than the `limit`
// characters the menu looks at.
bool OneRun(std::string_view text, std::size_t limit, std::string_view* run) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  for (std::size_t i = end; i < text.size(); ++i) {
    if (!IsBlank(text[i])) return false;
  }
  *run = text.substr(start, end - start);
  return !run->empty() && run->size() <= limit;
}

FailureCause Because(std::string_view reason) {
  return FailureCause{{}, 0, reason};
}

void OpenStandardStreams() {
  // Before the settings file is opened: it must never become standard
  // output, which the lines and the failure report are written to.
  if (!platform::PrepareFiles()) {
    Fail(kTooManyOpenFiles, Step::kStandardStreams, SystemCause());
  }
}

}  // namespace

void FormatShow(const ValueSettings& settings, std::string_view line_end,
                ShowText* out) {
  for (int item = 1; item <= kLastWeightItem; ++item) {
    AddText(out, FormatWhole(item).view());
    AddText(out, kTab);
    AddText(out, BareLabel(item));
    AddText(out, kTab);
    if (item == 1) {
      AddEscaped(out, settings.scoreDirectory.view());
    } else {
      AddText(out, ShortestWeightText(WeightOf(settings, item)).view());
    }
    AddText(out, line_end);
  }
}

Assignment ReadAssignment(std::string_view text) {
  Assignment a;
  a.code = kInvalidNumber;
  a.step = Step::kSelectionInput;
  std::size_t equals = text.find('=');
  std::string_view run;
  std::int32_t item = 0;
  if (equals == std::string_view::npos ||
      !OneRun(text.substr(0, equals), kWholeRunLimit, &run) ||
      !ParseWhole(run, &item) || item < 1 || item > kLastWeightItem) {
    return a;
  }
  a.item = item;
  std::string_view value = text.substr(equals + 1);
  if (item == 1) {
    a.directory = value;
    a.code = 0;
    return a;
  }
  a.step = Step::kWeightInput;
  Extended x;
  if (!OneRun(value, kRealRunLimit, &run) || !ParseReal(run, &x)) return a;
  a.step = Step::kWeightEncode;
  a.code = kNumberTooLarge;
  if (!TryEncode(x, &a.weight)) return a;
  a.code = 0;
  return a;
}

void Apply(const Assignment& assignment, ValueSettings* settings) {
  if (assignment.item == 1) {
    SetTypedDirectory(settings, assignment.directory);
  } else {
    SetWeight(settings, assignment.item, assignment.weight);
  }
}

int ShowSettings() {
  OpenStandardStreams();
  ValueSettings settings = DefaultSettings();
  platform::FileHandle file;
  if (platform::OpenForReading(kSettingsFileName, &file) == 0) {
    settings = ReadSettings(file);
    if (!platform::Close(&file)) {
      Fail(kReadFailure, Step::kSettingsLoadClose,
           SystemCause(kSettingsFileName));
    }
  } else {
    // Nothing is created: the defaults are what the menu would start from.
    SayProblem("showing the defaults: cannot open",
               SystemCause(kSettingsFileName));
  }
  ShowText text;
  FormatShow(settings, platform::kShellLineEnd, &text);
  if (!platform::WriteAll(platform::StandardOutput(), text.chars,
                          text.length)) {
    Fail(kWriteFailure, Step::kConsoleWrite, SystemCause());
  }
  return 0;
}

int SetSettings(int count, char* const* assignments) {
  OpenStandardStreams();
  if (count == 0) {
    Fail(kInvalidNumber, Step::kSelectionInput,
         Because("nothing follows --set"));
  }
  // Every assignment is checked before the file is touched: the first one
  // refused stops the run with nothing written.
  for (int i = 0; i < count; ++i) {
    Assignment a = ReadAssignment(assignments[i]);
    if (a.code != 0) Fail(a.code, a.step, Because(assignments[i]));
  }
  // The items are set onto the record the save reads under its lock, its
  // only load; onto the defaults when there is no file yet. A file whose
  // record cannot be read is refused: the other items would silently
  // become the defaults.
  SettingsChanges changes{DefaultSettings()};
  for (int i = 0; i < count; ++i) {
    Assignment a = ReadAssignment(assignments[i]);
    Apply(a, &changes.record);
    changes.set[static_cast<std::size_t>(a.item)] = true;
  }
  if (SaveSettings(changes, UnreadableRecord::kRefuse) == Saved::kCreated) {
    SayProblem(
        "made QZVALUE.DAT, which was missing, from the defaults and the "
        "values given",
        {});
  }
  return 0;
}

}  // namespace wealth
