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
static_assert(kLongestWeightLine <= kLongestShowLine);
static_assert(kLongestShowLine + kWeightCount * kLongestWeightLine <=
              kLongestShow);

// The refusals' words name the menu's limits.
static_assert(kRealRunLimit == 64 && kDirectoryCapacity == 80);
constexpr std::string_view kNotAnAssignment = "not N=VALUE with N from 1 to 27";
constexpr std::string_view kNotANumber = "the weight is not a number";
constexpr std::string_view kTooLongANumber =
    "the weight is longer than the 64 characters the menu reads";
constexpr std::string_view kBeyondTheMenusNumbers =
    "the weight is too large for the numbers the menu reads";
constexpr std::string_view kTooLargeForSixBytes =
    "the weight is too large for the six-byte format";
constexpr std::string_view kDirectoryTooLong =
    "the directory is longer than 79 characters and its backslash";
constexpr std::string_view kControlInDirectory =
    "the directory holds a control byte";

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

bool IsControl(char c) {
  auto code = static_cast<unsigned char>(c);
  return code < 32 || code == 127;
}

// The one run of characters above code 32 in `text`, blanks around it
// allowed, as the menu would take it from a typed line; false when there is
// none or when anything follows it.
bool OneRun(std::string_view text, std::string_view* run) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  for (std::size_t i = end; i < text.size(); ++i) {
    if (!IsBlank(text[i])) return false;
  }
  *run = text.substr(start, end - start);
  return !run->empty();
}

// Why a directory cannot be stored as given, or nothing: the menu would
// cut what does not fit with the backslash it appends, and no menu line can
// hold a control byte.
std::string_view DirectoryRefusal(std::string_view directory) {
  for (char c : directory) {
    if (IsControl(c)) return kControlInDirectory;
  }
  bool ends_in_backslash = !directory.empty() && directory.back() == '\\';
  std::size_t stored = directory.size() + (ends_in_backslash ? 0 : 1);
  if (!directory.empty() && stored > kDirectoryCapacity) {
    return kDirectoryTooLong;
  }
  return {};
}

// The weight as the menu reads it from a typed line, but refused rather
// than cut or taken in part.
void ReadWeight(std::string_view value, Assignment* a) {
  a->step = Step::kSetNumberRefused;
  std::string_view run;
  Extended x;
  RealText read =
      OneRun(value, &run) ? ReadRealText(run, &x) : RealText::kNotANumber;
  switch (read) {
    case RealText::kNotANumber:
      a->why = kNotANumber;
      return;
    case RealText::kTooLong:
      a->why = kTooLongANumber;
      return;
    case RealText::kBeyondRange:
      a->why = kBeyondTheMenusNumbers;
      return;
    case RealText::kNumber:
      break;
  }
  if (!TryEncode(x, &a->weight)) {
    a->step = Step::kSetWeightTooLarge;
    a->code = kNumberTooLarge;
    a->why = kTooLargeForSixBytes;
    return;
  }
  a->code = 0;
  a->why = {};
}

FailureCause RefusalCause(std::string_view reason) {
  return FailureCause{{}, 0, reason};
}

void WriteShown(const ShowText& text) {
  if (!platform::WriteAll(platform::StandardOutput(), text.chars,
                          text.length)) {
    Fail(kWriteFailure, Step::kConsoleWrite, SystemCause());
  }
}

}  // namespace

void AddShowLine(const ValueSettings& settings, int item,
                 std::string_view line_end, ShowText* out) {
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

int ItemNamed(std::string_view text) {
  std::string_view run;
  std::int32_t item = 0;
  if (!OneRun(text, &run) || run.size() > kWholeRunLimit ||
      !ParseWhole(run, &item) || item < 1 || item > kLastWeightItem) {
    return 0;
  }
  return item;
}

Assignment ReadAssignment(std::string_view text) {
  Assignment a;
  a.code = kInvalidNumber;
  a.step = Step::kSetAssignmentRefused;
  a.why = kNotAnAssignment;
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return a;
  a.item = ItemNamed(text.substr(0, equals));
  if (a.item == 0) return a;
  std::string_view value = text.substr(equals + 1);
  if (a.item != 1) {
    ReadWeight(value, &a);
    return a;
  }
  a.step = Step::kSetDirectoryRefused;
  a.why = DirectoryRefusal(value);
  if (a.why.empty()) {
    a.directory = value;
    a.code = 0;
  }
  return a;
}

void Apply(const Assignment& assignment, ValueSettings* settings) {
  if (assignment.item != 1) {
    SetWeight(settings, assignment.item, assignment.weight);
  } else if (assignment.directory.empty()) {
    // The empty directory, as a fresh record has: what --show prints for
    // it sets it again.
    SetDirectory(settings, {});
  } else {
    SetTypedDirectory(settings, assignment.directory);
  }
}

int ShowSettings(int count, char* const* items) {
  PrepareStandardStreams();  // before the settings file is opened
  // Every item is checked before the file is opened: the first one refused
  // stops the run with nothing printed.
  for (int i = 0; i < count; ++i) {
    if (ItemNamed(items[i]) == 0) {
      QuotedReason reason = Quote("not an item from 1 to 27", items[i]);
      Fail(kInvalidNumber, Step::kShowItemRefused, RefusalCause(reason.view()));
    }
  }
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
  // All 27 lines go out in one write; a longer list of items in as few as
  // the buffer allows.
  ShowText text;
  int lines = count == 0 ? kLastWeightItem : count;
  for (int i = 0; i < lines; ++i) {
    if (kLongestShow - text.length < kLongestShowLine) {
      WriteShown(text);
      text.length = 0;
    }
    int item = count == 0 ? i + 1 : ItemNamed(items[i]);
    AddShowLine(settings, item, platform::kShellLineEnd, &text);
  }
  WriteShown(text);
  return 0;
}

int SetSettings(int count, char* const* assignments) {
  PrepareStandardStreams();  // before the settings file is opened
  if (count == 0) {
    Fail(kInvalidNumber, Step::kSetAssignmentRefused,
         RefusalCause("no N=VALUE follows --set"));
  }
  // Every assignment is checked before the file is touched: the first one
  // refused stops the run with nothing written.
  for (int i = 0; i < count; ++i) {
    Assignment a = ReadAssignment(assignments[i]);
    if (a.code != 0) {
      QuotedReason reason = Quote(a.why, assignments[i]);
      Fail(a.code, a.step, RefusalCause(reason.view()));
    }
  }
  // The items are set onto the record the save reads under its lock, its
  // only load; onto the defaults when there is no file yet. A file whose
  // record cannot be read is refused: the other items would silently
  // become the defaults.
  SettingsChanges changes{DefaultSettings()};
  for (int i = 0; i < count; ++i) {
    Assignment a = ReadAssignment(assignments[i]);
    Apply(a, &changes.record);
    MarkSet(&changes, a.item);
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
