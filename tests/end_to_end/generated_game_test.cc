// wealthrank on whole generated games, against the tests' reference: the
// literal valuation (every deployment and colony record scanned again for
// every subject) in exact arithmetic, re-rounded to the six-byte format
// after every term, the totals' text from their exact digits, and the
// console and the lists written out from their layouts. The whole console,
// the exit status and both lists must match byte for byte, on every
// platform the tests run on: nothing here depends on the machine's
// floating point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "reference.h"
#include "test_support.h"
#include "tools/sample_game.h"

namespace wealth::sample {
namespace {

using testing_support::ChildResult;
using testing_support::ReadFile;
using testing_support::RunWealthrank;
using testing_support::TempDir;

// ---------------------------------------------------------------------------
// The run the reference expects.

// The console's fixed lines. The credit line is the program's own text.
constexpr const char* kBanner =
    "QZ Player Value Estimator v1.2c\r\n"
    "Ranks players and corporations by estimated wealth\r\n"
    "\r\n"
    "Opening Data Files\r\n";
constexpr const char* kEsc = "\x1b";
const std::string kRule(63, '=');

struct Subject {
  int number;
  std::string name;
};

struct Entry {
  int number;
  std::string name;
  reference::Number total;
};

std::string NameAt(const std::vector<std::uint8_t>& file, std::size_t size,
                   int record) {
  const std::uint8_t* p = file.data() + static_cast<std::size_t>(record) * size;
  std::size_t n = std::min<std::size_t>(p[0], 41);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

reference::GameBytes BytesOf(const SampleGame& g) {
  return {g.data.data(), g.ship.data(), g.bank.data(), g.settings.data()};
}

// Players 2 ... 150 with status 1 and presence above 0.
std::vector<Subject> Players(const SampleGame& g) {
  std::vector<Subject> players;
  for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
    const std::uint8_t* r = g.data.data() + p * kDataRecordSize;
    if (reference::Int16At(r + 110) == 1 && reference::Int16At(r + 92) > 0) {
      players.push_back({p, NameAt(g.data, kDataRecordSize, p)});
    }
  }
  return players;
}

// Corporations 1 ... 50 with a name.
std::vector<Subject> Corporations(const SampleGame& g) {
  std::vector<Subject> corporations;
  for (int c = 1; c <= kCorporations; ++c) {
    if (g.corp[static_cast<std::size_t>(c) * kCorpRecordSize] != 0) {
      corporations.push_back({c, NameAt(g.corp, kCorpRecordSize, c)});
    }
  }
  return corporations;
}

// Highest total first; equal totals keep their order of valuation.
std::vector<Entry> Ranked(std::vector<Entry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) {
                     return reference::Compare(a.total, b.total) > 0;
                   });
  return entries;
}

// What one run gives: its status, its console and both lists. After a
// failure the lists hold at most what had been written to them before it.
struct Expected {
  int status = 0;
  std::string failure;  // the report's location; empty after a normal end
  std::string console, colour, plain;
};

struct Pass {
  std::vector<Subject> subjects;
  std::optional<reference::SixBytes> (*total)(const reference::GameBytes&, int);
  const char* sorting;   // the console's line before the sort
  const char* heading;   // the lists' column heading
  const char* location;  // of the report when a total does not fit
};

// Values the pass's subjects, printing each; false (with the report printed)
// at the first total that does not fit.
bool Valued(const SampleGame& g, const Pass& pass, Expected* e,
            std::vector<Entry>* entries) {
  e->console += "Computing Wealth For:\r\n";
  for (const Subject& s : pass.subjects) {
    std::optional<reference::SixBytes> total = pass.total(BytesOf(g), s.number);
    if (!total) {
      e->status = 205;
      e->failure = pass.location;
      e->console += "Runtime error 205 at " + e->failure + ".\r\n";
      return false;
    }
    entries->push_back({s.number, s.name, reference::FromSixBytes(*total)});
    e->console += reference::SubjectLine(s.name, entries->back().total);
  }
  e->console += std::string("\r\n") + pass.sorting + "\r\nWriting Lists\r\n";
  return true;
}

void AddSections(const Pass& pass, const std::vector<Entry>& ranked,
                 Expected* e) {
  e->colour +=
      std::string(pass.heading) + "\r\n" + kEsc + "[0;35;40m" + kRule + "\r\n";
  e->plain += std::string(pass.heading) + "\r\n" + kRule + "\r\n";
  for (const Entry& entry : ranked) {
    e->colour += reference::ColourRow(entry.number, entry.name, entry.total);
    e->plain += reference::PlainRow(entry.number, entry.name, entry.total);
  }
}

Expected ExpectedRun(const SampleGame& g) {
  const Pass passes[] = {
      {Players(g), &reference::PlayerTotal,
       "Sorting Player Scores.  This May Take A While.",
       "Player #                        Player Name               Value",
       "0004:0010"},
      {Corporations(g), &reference::CorpTotal,
       "Sorting Corporate Scores.  This May Take A While.",
       "Corp #                            Corp Name               Value",
       "0004:0020"}};
  Expected e;
  e.console = kBanner;
  for (const Pass& pass : passes) {
    std::vector<Entry> entries;
    if (!Valued(g, pass, &e, &entries)) return e;
    // The player sections have the title; the corporation sections start
    // with an empty line instead.
    if (&pass == passes) {
      e.colour = std::string(kEsc) + "[0;32;40mMorvanthelisca  " + kEsc +
                 "[1;36;40mValue Analyzer  v1.2c\r\n\r\n";
      e.plain = "Morvanthelisca  Value Analyzer  v1.2c\r\n\r\n";
    } else {
      e.colour += "\r\n";
      e.plain += "\r\n";
    }
    AddSections(pass, Ranked(entries), &e);
  }
  e.console += "Closing Data Files\r\n";
  return e;
}

// ---------------------------------------------------------------------------
// Games whose totals leave the six-byte range (its top is about 1.7e38).

void PutSixBytes(std::uint8_t* at, const reference::SixBytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), at);
}

void PutInt16(std::uint8_t* at, int value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Credits weighed 128: the edge-heavy game's richest player, with 2e36 to
// 9e36 credits somewhere in the pass, passes the top; nobody else comes near.
void CreditsWeighed128(SampleGame* g) {
  PutSixBytes(&g->settings[81], *reference::ExactSixBytes(128));
}

// A corporation in the middle of the pass owns the first two colonies, each
// with 1.5 x 2^126 credits: the second pushes its total past the top. No
// player owns anything of them.
void CorporationHoard(SampleGame* g) {
  std::vector<Subject> corporations = Corporations(*g);
  int corp = corporations[corporations.size() / 2].number;
  for (int record : {kFirstColonyRecord, kFirstColonyRecord + 1}) {
    std::uint8_t* r = g->data.data() + record * kDataRecordSize;
    PutInt16(r + 116, -(corp + 10));  // owner
    PutInt16(r + 112, 1);             // presence
    PutSixBytes(r + 120, reference::SixBytesOf(255, std::uint64_t{3} << 38));
  }
}

struct GameCase {
  const char* name;
  GameOptions options;
  void (*change)(SampleGame*);  // after generation; none: as generated
  const char* failure;          // where the run is meant to stop; "": none
};

class GeneratedGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(GeneratedGame, ConsoleStatusAndListsMatchTheReference) {
  const GameCase& c = GetParam();
  SampleGame game = MakeSampleGame(c.options);
  if (c.change != nullptr) c.change(&game);
  Expected expected = ExpectedRun(game);
  ASSERT_EQ(expected.failure, c.failure) << "the game is not the case named";

  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleGame(game, dir.path(), &error)) << error;
  // Lists of an earlier run, to be replaced.
  testing_support::WriteFile(dir / "QZVALUE.CLR", "earlier colour list\r\n");
  testing_support::WriteFile(dir / "QZVALUE.BW", "earlier plain list\r\n");

  ChildResult run = RunWealthrank(dir.path());

  EXPECT_EQ(run.status, expected.status);
  EXPECT_EQ(run.output, expected.console);
  std::string colour = ReadFile(dir / "QZVALUE.CLR");
  std::string plain = ReadFile(dir / "QZVALUE.BW");
  if (expected.status == 0) {
    EXPECT_EQ(colour, expected.colour);
    EXPECT_EQ(plain, expected.plain);
  } else {
    // Created before the passes; what was written may be lost with the
    // buffers, but nothing else may be in them.
    EXPECT_TRUE(expected.colour.starts_with(colour)) << colour;
    EXPECT_TRUE(expected.plain.starts_with(plain)) << plain;
  }
}

constexpr Profile kEdge = Profile::kEdgeHeavy;
constexpr Profile kRealistic = Profile::kRealistic;

INSTANTIATE_TEST_SUITE_P(
    Seeds, GeneratedGame,
    ::testing::Values(
        GameCase{"edge1", {.seed = 1, .profile = kEdge}, nullptr, ""},
        GameCase{"edge2", {.seed = 2, .profile = kEdge}, nullptr, ""},
        GameCase{"edge3", {.seed = 3, .profile = kEdge}, nullptr, ""},
        GameCase{"edge2026_everyone",
                 {.seed = 2026,
                  .valued_players = 149,
                  .named_corporations = 50,
                  .profile = kEdge},
                 nullptr,
                 ""},
        GameCase{"edge77_noPlayers",
                 {.seed = 77,
                  .valued_players = 0,
                  .named_corporations = 3,
                  .profile = kEdge},
                 nullptr,
                 ""},
        GameCase{"realistic1", {.seed = 1, .profile = kRealistic}, nullptr, ""},
        GameCase{"realistic5", {.seed = 5, .profile = kRealistic}, nullptr, ""},
        GameCase{"playerTooRich",
                 {.seed = 1, .profile = kEdge},
                 &CreditsWeighed128,
                 "0004:0010"},
        GameCase{"corporationTooRich",
                 {.seed = 2, .profile = kEdge},
                 &CorporationHoard,
                 "0004:0020"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wealth::sample
