#include "analyzer/analyzer_run.h"

#include "analyzer/game_files.h"
#include "analyzer/ranked_lists.h"
#include "analyzer/score_table.h"
#include "analyzer/valuation.h"
#include "shared/failure.h"
#include "shared/platform/file_system.h"
#include "shared/platform/interrupt.h"
#include "shared/stored_values.h"
#include "shared/text_output.h"
#include "shared/value_settings.h"

namespace wealth {
namespace {

constexpr std::size_t kTotalWidth = 20;

// The run's state lives in static storage: nothing is allocated, and the
// record buffers cost nothing until they are filled.
GameFiles g_files;
platform::FileHandle g_settings_file;
Holdings g_holdings;
ScoreTable g_table;
RankedLists g_lists;

void Say(std::string_view line) { WriteLine(StandardOutputText(), line); }

// The subject's name, one space and its total.
void SayEntry(const ScoreEntry& entry) {
  LineText line;
  AppendBlock(&line, entry.name.chars, entry.name.length);
  Append(&line, " ");
  NumberText total = FormatTotal(entry.value);
  if (total.length < kTotalWidth)
    AppendSpaces(&line, kTotalWidth - total.length);
  AppendBlock(&line, total.chars, total.length);
  WriteLine(StandardOutputText(), line.view());
}

void SayBanner() {
  TextOut* out = StandardOutputText();
  Write(out, "QZ Player Value Estimator ");
  WriteLine(out, kVersion);
  Say(kCreditLine);
  Say("");
  Say("Opening Data Files");
}

// Opens the five inputs in their order, every one attempted.
bool OpenInputs() {
  bool game = OpenGameFiles(&g_files);
  bool settings =
      platform::OpenReadWrite(kSettingsFileName, &g_settings_file) == 0;
  return game && settings;
}

void CreateList(std::string_view directory, std::string_view name,
                Step create_step, Step write_step, TextOut* out) {
  // The directory is a plain prefix: "C:\LISTS" gives "C:\LISTSQZVALUE.CLR".
  ShortString<255> path = Join(directory, name);
  platform::FileHandle file;
  if (int code = platform::CreateTruncate(path.view(), &file)) {
    Fail(code, create_step);
  }
  Attach(out, file, write_step, false);
}

void PlayerPass(const Weights& weights) {
  Say("Computing Wealth For:");
  Clear(&g_table);
  for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
    PlayerRecord player = ReadPlayer(g_files, p);
    if (!PassesPlayerTest(player)) continue;
    ShipRecord ship = ReadShip(g_files, p);
    SixByteReal bank = ReadBank(g_files, p);
    SixByteReal total = ValuePlayer(weights, g_holdings, p, player, ship, bank);
    AddEntry(&g_table, p, player.name.view(), total);
    SayEntry(EntryAt(g_table, g_table.count));
  }
  Say("");
  Say("Sorting Player Scores.  This May Take A While.");
  Sort(&g_table);
  Say("Writing Lists");
  WritePlayerSections(g_table, &g_lists);
}

void CorpPass(const Weights& weights) {
  Clear(&g_table);
  Say("Computing Wealth For:");
  for (int c = kFirstCorp; c <= kLastCorp; ++c) {
    CorpRecord corp = ReadCorp(g_files, c);
    if (!PassesCorpTest(corp)) continue;
    SixByteReal total = ValueCorp(weights, g_holdings, c);
    AddEntry(&g_table, c, corp.name.view(), total);
    SayEntry(EntryAt(g_table, g_table.count));
  }
  Say("");
  Say("Sorting Corporate Scores.  This May Take A While.");
  Sort(&g_table);
  Say("Writing Lists");
  WriteCorpSections(g_table, &g_lists);
}

void CloseAll() {
  CloseText(&g_lists.colour, Step::kColourListClose);
  CloseText(&g_lists.plain, Step::kPlainListClose);
  if (!platform::Close(&g_settings_file)) {
    Fail(kReadFailure, Step::kValueFileClose);
  }
  CloseGameFiles(&g_files);
}

}  // namespace

int RunAnalyzer() {
  platform::EndOnInterrupt(&FlushStandardOutputQuietly);
  SayBanner();
  if (!OpenInputs()) {
    // Whatever did open is released when the process ends.
    Say("\aError: Data Files Not Found!");
    Say("Closing Data Files");
    Flush(StandardOutputText());
    return 0;
  }
  ValueSettings settings = ReadSettings(g_settings_file);
  CreateList(settings.scoreDirectory.view(), kColourListName,
             Step::kColourListCreate, Step::kColourListWrite, &g_lists.colour);
  CreateList(settings.scoreDirectory.view(), kPlainListName,
             Step::kPlainListCreate, Step::kPlainListWrite, &g_lists.plain);
  LoadGameRecords(&g_files);
  IndexHoldings(g_files, &g_holdings);
  Weights weights = DecodeWeights(settings);

  PlayerPass(weights);
  CorpPass(weights);

  Say("Closing Data Files");
  CloseAll();
  Flush(StandardOutputText());
  return 0;
}

}  // namespace wealth
