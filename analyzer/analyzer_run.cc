#include "analyzer/analyzer_run.h"

#include <algorithm>

#include "analyzer/game_files.h"
#include "analyzer/ranked_lists.h"
#include "analyzer/score_table.h"
#include "analyzer/text_output.h"
#include "analyzer/valuation.h"
#include "shared/failure.h"
#include "shared/line_buffer.h"
#include "shared/number_text.h"
#include "shared/platform/file_system.h"
#include "shared/platform/signals.h"
#include "shared/stored_values.h"
#include "shared/value_settings.h"
#include "shared/version.h"

namespace wealth {
namespace {

// Everything the run holds from its start to its end, in one place: the
// open files, the records read, the index of holdings, the table and the
// lists. It lives in static storage (g_run): nothing is allocated, and the
// record tables cost nothing until they are filled. The game files are read
// through the colour list's buffer (LendBuffer), which stays empty until the
// player pass has ended.
struct AnalyzerRun {
  GameFiles files{};
  platform::FileHandle settings_file{};
  Holdings holdings{};
  ScoreTable table{};
  RankedLists lists{};
};

// constinit and all zero bits (a closed FileHandle included): nothing to
// construct at start and no room in the program's image; a page of it is
// taken when it is first used.
constinit AnalyzerRun g_run;

void Say(std::string_view line) { WriteLine(StandardOutputText(), line); }

// What has been printed reaches the console's file or pipe before a step
// that may block or take long, so that a run stuck there leaves its log
// complete up to that step.
void FlushConsole() { Flush(StandardOutputText()); }

// The subject's name, one space and its total in its field, and the line
// end, built straight in the console's buffer.
void SayEntry(const ScoreEntry& entry) {
  constexpr std::size_t kLongest = kNameLength + 1 +
                                   std::max(kTotalWidth, kLongestTotalText) +
                                   kLineEnd.size();
  TextOut* out = StandardOutputText();
  Line<kLongest> line{Room(out, kLineRoom<kLongest>)};
  AddBlock(&line, entry.name.chars, entry.name.length);
  AddText(&line, " ");
  AddBlock(&line, entry.total_field.chars, entry.total_field.length);
  EndLine(out, line.length);
}

void SayBanner() {
  TextOut* out = StandardOutputText();
  Write(out, "QZ Player Value Estimator ");
  WriteLine(out, kVersion);
  Say(kCreditLine);
  Say("");
  Say("Opening Data Files");
}

// Opens the five inputs in their order, every one attempted. Returns 0, or
// the DOS code of the first that could not be opened.
int OpenInputs(AnalyzerRun* run) {
  int code = OpenGameFiles(&run->files);
  int settings = OpenInput(kSettingsFileName, &run->settings_file);
  return code != 0 ? code : settings;
}

// The files no list may be: the five inputs, whatever link leads there,
// and then the colour list, for the plain one. Their identities are taken
// once.
struct ForbiddenFiles {
  std::array<platform::ForbiddenFile, 6> files{};
  std::size_t count = 0;
};

void Forbid(ForbiddenFiles* forbidden, const platform::FileIdentity& identity,
            int cause) {
  forbidden->files[forbidden->count++] = {identity, cause};
}

ForbiddenFiles InputsOf(const AnalyzerRun& run) {
  ForbiddenFiles forbidden;
  for (platform::FileHandle input :
       {run.files.data, run.files.ship, run.files.corp, run.files.bank,
        run.settings_file}) {
    // A list that cannot be told from the inputs is not made at all.
    platform::FileIdentity identity;
    if (!platform::IdentityOf(input, &identity)) {
      Fail(kAccessDenied, Step::kColourListCreate, SystemCause());
    }
    Forbid(&forbidden, identity, platform::kOneOfTheInputs);
  }
  return forbidden;
}

// Opens a list, changing nothing yet. A list is never one of `forbidden`,
// and never anything but a regular file: such a list is refused with code
// 5 at `create_step`, and left as it was.
void OpenList(const ForbiddenFiles& forbidden, std::string_view directory,
              std::string_view name, Step create_step,
              platform::PendingOutput* list) {
  // The directory is a plain prefix: "C:\LISTS" gives "C:\LISTSQZVALUE.CLR".
  ShortString<255> path = Join(directory, name);
  if (int code = platform::OpenOutput(path.view(), forbidden.files.data(),
                                      forbidden.count, list)) {
    Fail(code, create_step, SystemCause(path.view()));
  }
}

// The list made this run's, cut to nothing, and its stream.
void ClaimList(platform::PendingOutput* list, std::string_view directory,
               std::string_view name, Step create_step, Step write_step,
               TextOut* out) {
  ShortString<255> path = Join(directory, name);
  if (int code = platform::ClaimOutput(list)) {
    Fail(code, create_step, SystemCause(path.view()));
  }
  Attach(out, list->file, path.view(), write_step, false);
}

// Both lists are opened and checked before either is cut, so that a plain
// list that is the colour list (a link either way) is refused with both
// left as they were.
void CreateLists(const AnalyzerRun& run, std::string_view directory,
                 RankedLists* lists) {
  ForbiddenFiles forbidden = InputsOf(run);
  platform::PendingOutput colour, plain;
  OpenList(forbidden, directory, kColourListName, Step::kColourListCreate,
           &colour);
  Forbid(&forbidden, colour.identity, platform::kTheColourList);
  OpenList(forbidden, directory, kPlainListName, Step::kPlainListCreate,
           &plain);
  ClaimList(&colour, directory, kColourListName, Step::kColourListCreate,
            Step::kColourListWrite, &lists->colour);
  ClaimList(&plain, directory, kPlainListName, Step::kPlainListCreate,
            Step::kPlainListWrite, &lists->plain);
}

void PlayerPass(const Weights& weights, AnalyzerRun* run) {
  // The passes read nothing and wait for nothing: what they print goes out
  // with the closing step's lines, before the first step that may wait.
  Say("Computing Wealth For:");
  ScoreTable& table = run->table;
  Clear(&table);
  for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
    const PlayerRecord& player = PlayerAt(run->files, p);
    if (!IsValuedPlayer(player)) continue;
    const ShipRecord& ship = ShipAt(run->files, p);
    const SixByteReal& bank = BankAt(run->files, p);
    SixByteReal total =
        ValuePlayer(weights, run->holdings, p, player, ship, bank);
    AddEntry(&table, p, player.name.view(), total);
    SayEntry(EntryAt(table, table.count));
  }
  Say("");
  Say("Sorting Player Scores.  This May Take A While.");
  Sort(&table);
  Say("Writing Lists");
  WritePlayerSections(table, &run->lists);
}

void CorpPass(const Weights& weights, AnalyzerRun* run) {
  ScoreTable& table = run->table;
  Clear(&table);
  Say("Computing Wealth For:");
  for (int c = kFirstCorp; c <= kLastCorp; ++c) {
    const CorpRecord& corp = CorpAt(run->files, c);
    if (!CorpExists(corp)) continue;
    SixByteReal total = ValueCorp(weights, run->holdings, c);
    AddEntry(&table, c, corp.name.view(), total);
    SayEntry(EntryAt(table, table.count));
  }
  Say("");
  Say("Sorting Corporate Scores.  This May Take A While.");
  Sort(&table);
  Say("Writing Lists");
  WriteCorpSections(table, &run->lists);
}

void CloseAll(AnalyzerRun* run) {
  CloseText(&run->lists.colour, Step::kColourListClose);
  CloseText(&run->lists.plain, Step::kPlainListClose);
  if (!platform::Close(&run->settings_file)) {
    Fail(kReadFailure, Step::kValueFileClose, SystemCause(kSettingsFileName));
  }
  CloseGameFiles(&run->files);
}

}  // namespace

int RunAnalyzer() {
  AnalyzerRun& run = g_run;
  PrepareStandardStreams();  // no game file may become standard output
  // A signal ends the run at once, after what the console has gathered.
  platform::EndOnSignals([](bool) { SayGatheredLines(); });
  SayBanner();
  FlushConsole();
  if (int code = OpenInputs(&run)) {
    // Whatever did open is released when the process ends. The console
    // says no more than ever; the status is the first failed open's code,
    // as for a failed open anywhere else, so that a script sees a run that
    // found no data as one that failed.
    Say("\aError: Data Files Not Found!");
    Say("Closing Data Files");
    Flush(StandardOutputText());
    return code;
  }
  ValueSettings settings = ReadSettings(run.settings_file);
  CreateLists(run, settings.scoreDirectory.view(), &run.lists);
  // The colour list holds no text until the player pass has ended, and the
  // records are all decoded when the load returns: its buffer serves as the
  // read buffer meanwhile.
  LoadGameRecords(&run.files, LendBuffer(&run.lists.colour), kTextBufferSize);
  IndexHoldings(run.files, &run.holdings);
  Weights weights = DecodeWeights(settings);

  PlayerPass(weights, &run);
  CorpPass(weights, &run);

  Say("Closing Data Files");
  FlushConsole();  // the lists are written as they close
  CloseAll(&run);
  Flush(StandardOutputText());
  return 0;
}

}  // namespace wealth
