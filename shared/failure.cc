#include "shared/failure.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/platform/file_system.h"

namespace wealth {
namespace {

// The locations of the failing steps. Segment 0001 is the shared code,
// 0002 the analyzer's run, 0003 the game records, 0004 the valuation,
// 0005 the list writers and 0006 the settings editor. A value, once
// released, never changes: operators look it up in the manual pages.
constexpr StepLocation kLocations[] = {
    {Step::kSettingsRead, 0x0001, 0x0010,
     "reading the 243-byte record of QZVALUE.DAT",
     "cannot read the settings record of"},
    {Step::kSettingsLoadClose, 0x0001, 0x0018,
     "closing QZVALUE.DAT after the editor has read it", "cannot close"},
    {Step::kSettingsCreate, 0x0001, 0x0020,
     "creating QZVALUE.DAT to save the settings",
     "cannot save the settings into"},
    {Step::kSettingsWrite, 0x0001, 0x0030,
     "writing the settings record and putting it on the disk",
     "cannot write the settings record into"},
    {Step::kSettingsClose, 0x0001, 0x0040, "closing QZVALUE.DAT after the save",
     "cannot finish the save of"},
    {Step::kConsoleWrite, 0x0001, 0x0050, "writing to standard output",
     "cannot write to standard output"},
    {Step::kStandardStreams, 0x0001, 0x0060,
     "opening the null device for a closed standard stream",
     "cannot open the null device for a closed standard stream"},
    {Step::kColourListCreate, 0x0002, 0x0010,
     "creating the colour list QZVALUE.CLR", "cannot create the colour list"},
    {Step::kPlainListCreate, 0x0002, 0x0020,
     "creating the plain list QZVALUE.BW", "cannot create the plain list"},
    {Step::kColourListClose, 0x0002, 0x0030, "closing the colour list",
     "cannot close the colour list"},
    {Step::kPlainListClose, 0x0002, 0x0040, "closing the plain list",
     "cannot close the plain list"},
    {Step::kValueFileClose, 0x0002, 0x0050, "closing QZVALUE.DAT",
     "cannot close"},
    {Step::kBankFileClose, 0x0002, 0x0060, "closing GALABANK.DAT",
     "cannot close"},
    {Step::kCorpFileClose, 0x0002, 0x0070, "closing QZCORP.DAT",
     "cannot close"},
    {Step::kShipFileClose, 0x0002, 0x0080, "closing SHIPFILE.DAT",
     "cannot close"},
    {Step::kDataFileClose, 0x0002, 0x0090, "closing QZDATA.DAT",
     "cannot close"},
    {Step::kPlayerRead, 0x0003, 0x0010, "reading a player record of QZDATA.DAT",
     "cannot read a player record of"},
    {Step::kCorpRead, 0x0003, 0x0020,
     "reading a corporation record of QZCORP.DAT",
     "cannot read a corporation record of"},
    {Step::kShipRead, 0x0003, 0x0030, "reading a ship record of SHIPFILE.DAT",
     "cannot read a ship record of"},
    {Step::kBankRead, 0x0003, 0x0040, "reading a bank balance of GALABANK.DAT",
     "cannot read a bank balance of"},
    {Step::kDeploymentRead, 0x0003, 0x0050,
     "reading the deployment records (QZDATA.DAT 1-1000)",
     "cannot read the deployment records (1-1000) of"},
    {Step::kColonyRead, 0x0003, 0x0060,
     "reading the colony records (QZDATA.DAT 1551-1700)",
     "cannot read the colony records (1551-1700) of"},
    {Step::kPlayerTotal, 0x0004, 0x0010,
     "a player's total is too large for the six-byte format",
     "a player's total is too large for the six-byte format"},
    {Step::kCorpTotal, 0x0004, 0x0020,
     "a corporation's total is too large for the six-byte format",
     "a corporation's total is too large for the six-byte format"},
    {Step::kColourListWrite, 0x0005, 0x0010, "writing the colour list",
     "cannot write the colour list"},
    {Step::kPlainListWrite, 0x0005, 0x0020, "writing the plain list",
     "cannot write the plain list"},
    // The editor's command line: --set and --show refuse what they cannot
    // take as given, the line on standard error says why, and nothing is
    // written. 0006:0010 to 0006:0030 were once the menu's typos; the menu
    // now answers those with the bell.
    {Step::kSetAssignmentRefused, 0x0006, 0x0010,
     "an assignment of --set is not N=VALUE with N from 1 to 27", "--set"},
    {Step::kSetNumberRefused, 0x0006, 0x0020,
     "the weight of an assignment of --set is not a number the menu reads",
     "--set"},
    {Step::kSetWeightTooLarge, 0x0006, 0x0030,
     "the weight of an assignment of --set is too large for the six-byte "
     "format",
     "--set"},
    {Step::kSetDirectoryRefused, 0x0006, 0x0040,
     "the directory of an assignment of --set does not fit with its "
     "backslash, or holds a control byte",
     "--set"},
    {Step::kShowItemRefused, 0x0006, 0x0050,
     "an item of --show is not a whole number from 1 to 27", "--show"},
    {Step::kUnknownOption, 0x0006, 0x0060,
     "an argument that begins with - is no option of wealthedit",
     "unknown option"},
};

// The array takes its length from its rows, so a step added before kCount without a row stops the
// build here.
static_assert(std::size(kLocations) == static_cast<std::size_t>(Step::kCount),
              "every step has a location");

// Row i must hold the step whose value is i. The enumerators count up from 0, so kConsoleWrite,
// the sixth, has the value 5 and must stand in row 5.
constexpr bool LocationsInStepOrder() {
  for (std::size_t i = 0; i < std::size(kLocations); ++i) {
    if (kLocations[i].step != static_cast<Step>(i)) return false;
  }
  return true;
}
// The count alone would let two swapped rows pass, and LocationOf, which indexes without
// searching, would then report the wrong step's location.
static_assert(LocationsInStepOrder(), "the table is indexed by step");

void (*g_flush)() = nullptr;
void (*g_restore)() = nullptr;
// Only a view is kept: the characters given to SetProgramName must outlive every later problem
// line.
std::string_view g_program = "wealth";

// A line on standard error, built without allocation. Everything added is
// shown safely (EscapeForShow): a name or a message cannot move the cursor,
// retitle the window or forge a second line.
struct ProblemLine {
  // Left uninitialised; only the first `length` characters hold text.
  std::array<char, 2048> chars;
  std::size_t length = 0;

  void Add(std::string_view text) {
    length += EscapeForShow(text, platform::kTextIsUtf8, chars.data() + length,
                            chars.size() - kEnd.size() - length);
  }
  void End() {
    std::memcpy(chars.data() + length, kEnd.data(), kEnd.size());
    length += kEnd.size();
  }
  static constexpr std::string_view kEnd = platform::kShellLineEnd;
};

// The length of the valid UTF-8 sequence that starts `text`, or 0 (no
// overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t Utf8SequenceAt(std::string_view text) {
  auto byte = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  unsigned lead = byte(0);
  std::size_t length = lead < 0x80   ? 1
                       : lead < 0xC2 ? 0
                       : lead < 0xE0 ? 2
                       : lead < 0xF0 ? 3
                       : lead < 0xF5 ? 4
                                     : 0;
  // The second byte's range depends on the lead; the others are 80-BF.
  unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  for (std::size_t i = 1; i < length; ++i) {
    unsigned b = byte(i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// The file layer's own causes, which the system has no words for.
std::string_view OwnReason(int error) {
  switch (error) {
    case platform::kNotARegularFile:
      return "it is not a regular file";
    case platform::kOneOfTheInputs:
      return "it is one of the files the run reads";
    case platform::kNulInName:
      return "a name no file can have";
    case platform::kAGameFile:
      return "it is one of the game's files";
    case platform::kTheColourList:
      return "it is the colour list";
    case platform::kDanglingLink:
      return "it is a symbolic link to a missing file";
    case platform::kInUse:
      return "it is in use by another program";
    case platform::kNameTaken:
      return "a file of that name appeared meanwhile";
    default:
      return "";
  }
}

void AddCause(ProblemLine* line, const FailureCause& cause) {
  if (!cause.file.empty()) {
    line->Add(" ");
    platform::HostPath host;
    // `host` owns the characters of the translated name; Add copies them before it goes out of
    // scope.
    platform::HostNameOf(cause.file, &host);
    line->Add(std::string_view(host.c_str(), host.length));
  }
  // Declared outside the branch because `reason` may point into it until the last Add below.
  std::array<char, 256> system;
  std::string_view reason = cause.reason;
  // The sign of `error` chooses the source: positive is a system error number, negative one of the
  // file layer's own causes. The caller's `reason` counts only when `error` is 0.
  if (cause.error > 0) {
    reason = std::string_view(
        system.data(),
        platform::DescribeError(cause.error, system.data(), system.size()));
  } else if (cause.error < 0) {
    reason = OwnReason(cause.error);
  }
  // Without a reason the colon is left out too, so the line ends after the problem or the file
  // name.
  if (!reason.empty()) {
    line->Add(": ");
    line->Add(reason);
  }
}

}  // namespace

std::size_t EscapeForShow(std::string_view text, bool utf8, char* out,
                          std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t n = 0;
  while (!text.empty()) {
    auto c = static_cast<unsigned char>(text[0]);
    std::size_t keep = c < 32 || c == 127 ? 0 : utf8 ? Utf8SequenceAt(text) : 1;
    if (keep == 0) {
      if (n + 4 > size) break;
      out[n++] = '\\';
      out[n++] = 'x';
      out[n++] = kHex[c >> 4];
      out[n++] = kHex[c & 15];
      keep = 1;
    } else {
      if (n + keep > size) break;
      std::memcpy(out + n, text.data(), keep);
      n += keep;
    }
    text.remove_prefix(keep);
  }
  return n;
}

QuotedReason Quote(std::string_view why, std::string_view text,
                   std::string_view after) {
  QuotedReason quoted;
  auto add = [&](std::string_view piece) {
    std::size_t room = quoted.chars.size() - quoted.length;
    std::size_t n = piece.size() < room ? piece.size() : room;
    if (n == 0) return;  // an empty view may hold no pointer at all
    std::memcpy(quoted.chars.data() + quoted.length, piece.data(), n);
    quoted.length += n;
  };
  if (!why.empty()) {
    add(why);
    add(": ");
  }
  add("'");
  if (text.size() > kLongestQuoted) {
    add(text.substr(0, kLongestQuoted));
    add("...");
  } else {
    add(text);
  }
  add("'");
  add(after);
  return quoted;
}

// `step` must be a real step: kCount would index one past the last row.
const StepLocation& LocationOf(Step step) {
  return kLocations[static_cast<std::size_t>(step)];
}

std::size_t FormatFailureReport(int code, Step step, char* out) {
  const StepLocation& where = LocationOf(step);
  // The line takes 33 characters, 34 bytes with the terminating null, so it fits the 40 given. The
  // remainder keeps the code to three digits: code 100 at kSettingsRead gives "Runtime error 100
  // at 0001:0010."
  int n = std::snprintf(out, 40, "Runtime error %03u at %04X:%04X.\r\n",
                        static_cast<unsigned>(code) % 1000u, where.segment,
                        where.offset);
  return static_cast<std::size_t>(n);
}

void SetFailureFlush(void (*flush)()) { g_flush = flush; }

void SetFailureRestore(void (*restore)()) { g_restore = restore; }

void SetProgramName(std::string_view name) { g_program = name; }

// Call this before any other file operation can replace the noted error. The result holds a view
// of `file`, not a copy.
FailureCause SystemCause(std::string_view file) {
  return FailureCause{file, platform::LastError(), {}};
}

void SayProblem(std::string_view problem, const FailureCause& cause) {
  ProblemLine line;
  line.Add(g_program);
  line.Add(": ");
  line.Add(problem);
  AddCause(&line, cause);
  line.End();
  (void)platform::WriteAll(platform::StandardError(), line.chars.data(),
                           line.length);
}

[[noreturn]] void Fail(int code, Step step, const FailureCause& cause) {
  // The flush must not call Fail itself: the pointer stays set, so it would be entered again. The
  // error number in `cause` was stored before this call, so the writes here do not change the
  // reason shown.
  if (g_flush != nullptr) g_flush();
  char report[40];
  std::size_t n = FormatFailureReport(code, step, report);
  // The report is the last thing this process says on standard output; if
  // it is gone there is nobody left to tell, and the exit status still
  // carries it.
  (void)platform::WriteAll(platform::StandardOutput(), report, n);
  if (g_restore != nullptr) g_restore();
  SayProblem(LocationOf(step).problem, cause);
  std::exit(code);
}

void PrepareStandardStreams() {
  if (!platform::PrepareFiles()) {
    Fail(kTooManyOpenFiles, Step::kStandardStreams, SystemCause());
  }
}

}  // namespace wealth
