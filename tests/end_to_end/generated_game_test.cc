// wealthrank on whole generated games, against the tests' reference: the
// literal valuation (every deployment and colony record scanned again for
// every subject) in exact arithmetic, re-rounded to the six-byte format
// after every term, and the totals' text from their exact digits. The
// console lines and the plain list must match byte for byte.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "reference.h"
#include "test_support.h"
#include "tools/sample_game.h"

namespace wealth::sample {
namespace {

using testing_support::ReadFile;
using testing_support::ShellCommand;
using testing_support::TempDir;

struct Entry {
  int number;
  std::string name;
  reference::Number value;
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

reference::Number Valued(const std::optional<reference::SixBytes>& total) {
  EXPECT_TRUE(total) << "the generated game overflows a total";
  return total ? reference::FromSixBytes(*total) : reference::Number{};
}

std::vector<Entry> Players(const SampleGame& g) {
  std::vector<Entry> entries;
  for (int p = 2; p <= 150; ++p) {
    const std::uint8_t* r = g.data.data() + p * kDataRecordSize;
    if (reference::Int16At(r + 110) != 1 || reference::Int16At(r + 92) <= 0) {
      continue;
    }
    entries.push_back({p, NameAt(g.data, kDataRecordSize, p),
                       Valued(reference::PlayerTotal(BytesOf(g), p))});
  }
  return entries;
}

std::vector<Entry> Corporations(const SampleGame& g) {
  std::vector<Entry> entries;
  for (int k = 1; k <= 50; ++k) {
    if (g.corp[static_cast<std::size_t>(k) * kCorpRecordSize] == 0) continue;
    entries.push_back({k, NameAt(g.corp, kCorpRecordSize, k),
                       Valued(reference::CorpTotal(BytesOf(g), k))});
  }
  return entries;
}

std::string Total(const reference::Number& v) {
  return reference::FixedText(v, 0);
}

std::string Field(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text
                             : text;
}

std::string PlainRows(std::vector<Entry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) {
                     return reference::Compare(a.value, b.value) > 0;
                   });
  std::string rows;
  for (const Entry& e : entries) {
    rows += Field(std::to_string(e.number), 3) + Field(e.name, 40) +
            Field(Total(e.value), 20) + "\r\n";
  }
  return rows;
}

std::string ExpectedPlainList(const SampleGame& g) {
  const std::string rule = std::string(63, '=') + "\r\n";
  return "Morvanthelisca  Value Analyzer  v1.2c\r\n\r\n"
         "Player #                        Player Name               Value\r\n" +
         rule + PlainRows(Players(g)) +
         "\r\nCorp #                            Corp Name               "
         "Value\r\n" +
         rule + PlainRows(Corporations(g));
}

// The console's subject lines, in pass order.
std::string ExpectedSubjectLines(const SampleGame& g) {
  std::string lines;
  for (const auto& pass : {Players(g), Corporations(g)}) {
    for (const Entry& e : pass)
      lines += e.name + " " + Field(Total(e.value), 20) + "\r\n";
  }
  return lines;
}

std::string ActualSubjectLines(const std::string& console) {
  std::string lines;
  const std::string start = "Computing Wealth For:\r\n";
  for (std::size_t at = console.find(start); at != std::string::npos;
       at = console.find(start, at)) {
    at += start.size();
    std::size_t end = console.find("\r\n\r\n", at - 2);
    lines += console.substr(at, end + 2 - at);
  }
  return lines;
}

struct GameCase {
  std::uint64_t seed;
  int players;
  int corporations;
};

class GeneratedGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(GeneratedGame, ConsoleAndPlainListMatchTheLiteralValuation) {
  TempDir dir;
  SampleGame game =
      MakeSampleGame({.seed = GetParam().seed,
                      .valued_players = GetParam().players,
                      .named_corporations = GetParam().corporations});
  std::string error;
  ASSERT_TRUE(WriteSampleGame(game, dir.path(), &error)) << error;

  std::string command = "cd '" + dir.path() + "' && " +
                        ShellCommand(WEALTHRANK) + " > console.txt";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << ReadFile(dir / "console.txt");

  EXPECT_EQ(ActualSubjectLines(ReadFile(dir / "console.txt")),
            ExpectedSubjectLines(game));
  EXPECT_EQ(ReadFile(dir / "QZVALUE.BW"), ExpectedPlainList(game));
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedGame,
                         ::testing::Values(GameCase{1, -1, -1},
                                           GameCase{2026, 149, 50},
                                           GameCase{77, 0, 3}),
                         [](const auto& info) {
                           const GameCase& c = info.param;
                           return "seed" + std::to_string(c.seed) + "_players" +
                                  (c.players < 0 ? std::string("Typical")
                                                 : std::to_string(c.players));
                         });

}  // namespace
}  // namespace wealth::sample
