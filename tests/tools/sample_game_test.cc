/*
 * Checks generated sample games both in memory and through the command-line generator. The tests
 * read fields straight from the record bytes with small readers of their own, count the players
 * and corporations that would be valued, and look for the holdings or limits that a profile
 * promises. Seeds make the games repeatable, so a file written by the program can be compared byte
 * for byte with a game built in the test. The edge-heavy profile must contain awkward cases, while
 * the realistic one must stay within modest bounds.
 */
#include "tools/sample_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <set>
#include <sstream>
#include <string>

#include "shared/stored_values.h"
#include "test_support.h"

namespace wealth::sample {
namespace {

using testing_support::ChildResult;
using testing_support::ReadFile;
using testing_support::RunProgramIn;
using testing_support::TempDir;

// Independent little readers over the file bytes (not the analyzer's).
int Int16At(const std::vector<std::uint8_t>& file, std::size_t size, int record,
            int offset) {
  // Records are counted from 0 at the start of the file: with 126-byte records, offset 110 of
  // record 3 is byte 3 * 126 + 110 = 488.
  std::size_t at = static_cast<std::size_t>(record) * size +
                   static_cast<std::size_t>(offset);
  // The low byte comes first, and the cast restores the sign: bytes 0xFE 0xFF make 0xFFFE, which
  // becomes -2. Owner codes below zero depend on this.
  return static_cast<std::int16_t>(file[at] | file[at + 1] << 8);
}

double RealAt(const std::vector<std::uint8_t>& file, std::size_t size,
              int record, int offset) {
  SixByteReal value;
  for (int i = 0; i < 6; ++i) {
    value.bytes[i] = file[static_cast<std::size_t>(record) * size +
                          static_cast<std::size_t>(offset + i)];
  }
  return ToDouble(value);
}

int DataInt(const SampleGame& g, int record, int offset) {
  return Int16At(g.data, kDataRecordSize, record, offset);
}
int NameLength(const std::vector<std::uint8_t>& file, std::size_t size,
               int record) {
  // The first byte of a record is the length of its name and the characters follow it; 0 means no
  // name.
  return file[static_cast<std::size_t>(record) * size];
}

bool PlayerValued(const SampleGame& g, int p) {
  // A player counts when the status at offset 110 is 1 and the presence at 92 is above zero. The
  // tests below vary these two separately.
  return DataInt(g, p, 110) == 1 && DataInt(g, p, 92) > 0;
}

int CountValuedPlayers(const SampleGame& g) {
  int n = 0;
  // The bool adds 0 or 1 to the count.
  for (int p = kFirstPlayer; p <= kLastPlayer; ++p) n += PlayerValued(g, p);
  return n;
}

int CountNamedCorporations(const SampleGame& g) {
  int n = 0;
  // Starts at 1, so record 0 of the corporation file is not counted.
  for (int c = 1; c <= kCorporations; ++c)
    n += NameLength(g.corp, kCorpRecordSize, c) != 0;
  return n;
}

TEST(SampleGame, WritesFiveFilesAtFullSize) {
  TempDir dir;
  SampleGame game = MakeSampleGame({});
  std::string error;
  // The folder "game" does not exist yet, so writing the files has to create it too.
  ASSERT_TRUE(WriteSampleGame(game, dir / "game", &error)) << error;
  struct Expected {
    const char* name;
    const std::vector<std::uint8_t>* bytes;
    std::size_t size;
  };
  // Copied into a vector so that the table below can point at the settings in the same way as at
  // the other files.
  std::vector<std::uint8_t> settings(game.settings.begin(),
                                     game.settings.end());
  for (const Expected& e :
       {Expected{"QZDATA.DAT", &game.data, std::size_t{1701} * 126},
        Expected{"SHIPFILE.DAT", &game.ship, std::size_t{151} * 115},
        Expected{"QZCORP.DAT", &game.corp, std::size_t{51} * 110},
        Expected{"GALABANK.DAT", &game.bank, std::size_t{151} * 6},
        Expected{"QZVALUE.DAT", &settings, 243}}) {
    std::string on_disk = ReadFile(dir / ("game/" + std::string(e.name)));
    EXPECT_EQ(on_disk.size(), e.size) << e.name;
    EXPECT_EQ(on_disk, std::string(e.bytes->begin(), e.bytes->end())) << e.name;
  }
  // The settings hold the defaults and an empty list directory.
  EXPECT_EQ(game.settings[0], 0);
  ValueSettings settings_read = DecodeSettings(game.settings);
  EXPECT_EQ(ToDouble(WeightOf(settings_read, kShieldItem)), 175.0);
}

TEST(SampleGame, SameSeedSameBytesOtherSeedOtherBytes) {
  SampleGame a = MakeSampleGame({.seed = 42});
  SampleGame b = MakeSampleGame({.seed = 42});
  SampleGame c = MakeSampleGame({.seed = 43});
  EXPECT_TRUE(a.data == b.data && a.ship == b.ship && a.corp == b.corp &&
              a.bank == b.bank);
  // A whole-file comparison: one differing byte is enough to pass.
  EXPECT_NE(a.data, c.data);
  EXPECT_NE(a.corp, c.corp);
}

TEST(SampleGame, ChosenNumbersOfValuedPlayersAndNamedCorporations) {
  // Both ends are tried, together with their neighbours. 149 is the most players the generator
  // takes, as the command-line test has 150 refused.
  for (int players : {0, 1, 148, 149}) {
    for (int corps : {0, 1, 50}) {
      SampleGame g = MakeSampleGame(
          {.seed = 5, .valued_players = players, .named_corporations = corps});
      EXPECT_EQ(CountValuedPlayers(g), players) << players << " " << corps;
      EXPECT_EQ(CountNamedCorporations(g), corps) << players << " " << corps;
    }
  }
}

// Every game made with the seed's own numbers has each kind of player the
// analyzer must skip, long names, and holdings of every kind.
class SampleGameContent : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(SampleGameContent, HasEveryKindOfSubjectAndHolding) {
  SampleGame g = MakeSampleGame({.seed = GetParam()});
  bool no_presence = false, other_status = false, long_player_name = false;
  for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
    // The flags gather over the whole range, so one matching player anywhere is enough. These two
    // each break one half of PlayerValued and keep the other.
    no_presence |= DataInt(g, p, 110) == 1 && DataInt(g, p, 92) == 0;
    other_status |= DataInt(g, p, 110) != 1 && DataInt(g, p, 92) > 0;
    long_player_name |=
        PlayerValued(g, p) && NameLength(g.data, kDataRecordSize, p) > 41;
  }
  EXPECT_TRUE(no_presence);
  EXPECT_TRUE(other_status);
  EXPECT_TRUE(long_player_name);
  int named = CountNamedCorporations(g);
  EXPECT_GT(named, 0);
  // At least one corporation has to stay nameless, so that there is one to skip.
  EXPECT_LT(named, kCorporations);

  // An owner code is a player number when it falls in the player range. Corporations are stored as
  // -(number + 10): -11 gives 1 and -60 gives 50. Code 0 gives -10, which is out of range and so
  // means nobody.
  auto valued_owner = [&](int code) {
    if (code >= kFirstPlayer && code <= kLastPlayer)
      return PlayerValued(g, code);
    int c = -code - 10;
    return c >= 1 && c <= kCorporations &&
           NameLength(g.corp, kCorpRecordSize, c) != 0;
  };
  bool player_both = false, corp_mines = false, corp_fighters = false,
       fighters_only = false;
  for (int j = kFirstDeployment; j <= kLastDeployment; ++j) {
    // Mines and fighters in one record have separate owners: the mines' owner is at 106 with their
    // count at 108, the fighters' owner at 110 with their count at 104.
    int mine_owner = DataInt(g, j, 106), fighter_owner = DataInt(g, j, 110);
    bool mines = DataInt(g, j, 108) != 0, fighters = DataInt(g, j, 104) != 0;
    player_both |= mine_owner > 0 && mine_owner == fighter_owner &&
                   valued_owner(mine_owner) && mines && fighters;
    corp_mines |= mine_owner < 0 && valued_owner(mine_owner) && mines;
    corp_fighters |=
        fighter_owner < 0 && valued_owner(fighter_owner) && fighters;
    // Here the record holds mines whose owner is not valued while the fighters' owner is, so the
    // two halves must be judged apart.
    fighters_only |=
        valued_owner(fighter_owner) && !valued_owner(mine_owner) && mines;
  }
  EXPECT_TRUE(player_both);
  EXPECT_TRUE(corp_mines);
  EXPECT_TRUE(corp_fighters);
  EXPECT_TRUE(fighters_only);

  std::set<int> counted_levels;
  bool idle_colony = false, corp_colony = false;
  for (int k = kFirstColonyRecord; k <= kLastColonyRecord; ++k) {
    int owner = DataInt(g, k, 116), presence = DataInt(g, k, 112);
    // Colonies of unvalued owners say nothing about what gets counted, so they are left out before
    // the flags are set.
    if (!valued_owner(owner)) continue;
    // Levels are collected just from colonies with a presence; an idle colony at level 2 would not
    // satisfy the check for level 2.
    if (presence > 0) counted_levels.insert(DataInt(g, k, 110));
    idle_colony |= presence == 0;
    corp_colony |= presence > 0 && owner < 0;
  }
  EXPECT_TRUE(counted_levels.count(0) && counted_levels.count(1) &&
              counted_levels.count(2));
  EXPECT_TRUE(idle_colony);
  EXPECT_TRUE(corp_colony);
}

// Whoever owns what, no total can leave the six-byte range: even the sum of
// every credit and balance in the game, plus every int16 field at the largest
// weight, stays below it.
TEST_P(SampleGameContent, NoTotalCanLeaveTheRange) {
  for (int players : {-1, 149}) {
    // All 50 corporations are named in both rounds, and the second has the full 149 players as
    // well.
    SampleGame g = MakeSampleGame({.seed = GetParam(),
                                   .valued_players = players,
                                   .named_corporations = 50});
    double credits = 0, huge = 0;
    for (int r = 1; r <= kLastColonyRecord; ++r) {
      if (r > kLastDeployment && r < kFirstColonyRecord)
        continue;  // never read
      // Absolute values keep a debt from cancelling a fortune, so the sum bounds whatever share of
      // the records one owner could hold.
      double c = std::fabs(RealAt(g.data, kDataRecordSize, r, 120));
      credits += c;
      huge += c >= 1e36;
    }
    for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
      credits += std::fabs(RealAt(g.bank, kBankRecordSize, p, 0));
    }
    // Comes to about 6.3e14, tiny beside the one credit field of 1e36 or more that is expected
    // below; the credits decide whether the limit holds.
    double counts = 1200.0 * 16 * 327670.0 *
                    100000.0;  // terms x fields x 10*32767 x weight
    EXPECT_LT(credits + counts, 1.7e38);
    // One player's credits are so large that its total prints in the
    // exponent form.
    EXPECT_EQ(huge, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleGameContent,
                         ::testing::Values(1, 2, 3, 1000, 987654321));

// What a run of make_sample_game left.
struct Streams {
  int status;
  std::string out, err;
};

// make_sample_game run with the words of `arguments` (split at spaces: no
// word here holds one).
Streams RunGenerator(const std::string& arguments) {
  std::vector<std::string> words;
  std::istringstream split(arguments);
  // Splitting at whitespace drops empty words, so an empty string starts the program with no
  // arguments at all.
  for (std::string word; split >> word;) words.push_back(word);
  TempDir scratch;
  std::string err = scratch / "err";
  // The child's result carries standard output alone, so standard error is sent to a scratch file
  // and read back before `scratch` is removed.
  ChildResult run = RunProgramIn(".", MAKE_SAMPLE_GAME_PATH, words, [&] {
    testing_support::RedirectStream(STDERR_FILENO, err);
  });
  return Streams{run.status, run.output, ReadFile(err)};
}

TEST(MakeSampleGame, CommandLine) {
  TempDir dir;
  // The slash joins the directory to the whole string, and the split then yields the path ending
  // in "g", the seed 9 and the options.
  ASSERT_EQ(RunGenerator(dir / "g 9 --players 3 --corps 0").status, 0);
  std::string data = ReadFile(dir / "g/QZDATA.DAT");
  SampleGame expected =
      MakeSampleGame({.seed = 9, .valued_players = 3, .named_corporations = 0});
  EXPECT_EQ(data, std::string(expected.data.begin(), expected.data.end()));

  for (const char* bad : {"", "--players 3", "d --players 150", "d --corps -1",
                          "d x", "d 1 2", "d --frobnicate"}) {
    // Entries that begin with "d" get the temporary directory in front, so a run that wrongly
    // succeeded would write there. The first two go as they are, because they test a missing
    // directory.
    EXPECT_EQ(RunGenerator(bad[0] == 'd' ? dir / bad : bad).status, 2) << bad;
  }
}

// The usage asked for (--help, -h) goes to standard output with status 0
// and writes nothing; arguments the generator cannot take get the same
// usage on standard error and status 2.
TEST(MakeSampleGame, UsageOnStandardOutputOnlyWhenAskedFor) {
  TempDir dir;
  Streams help = RunGenerator("--help");
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(help.out.rfind("usage: make_sample_game DIR", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  // The second entry names no directory, which would be an error without --help; the request for
  // help comes first.
  for (const char* ask : {"-h", "--players 3 --help"}) {
    Streams other = RunGenerator(ask);
    EXPECT_EQ(other.status, 0) << ask;
    EXPECT_EQ(other.out, help.out) << ask;
    EXPECT_EQ(other.err, "") << ask;
  }
  std::string game = dir / "g";
  Streams shown = RunGenerator(game + " --help");
  EXPECT_EQ(shown.status, 0);
  // The directory given was usable, so a missing data file shows that --help stopped the run
  // before anything was written.
  EXPECT_FALSE(testing_support::FileExists(game + "/QZDATA.DAT"));

  Streams wrong = RunGenerator(game + " --frobnicate");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, help.out);
}

// The realistic profile: a game some weeks old, for a first look.
class RealisticGame : public ::testing::TestWithParam<std::uint64_t> {};

bool Plain(const std::vector<std::uint8_t>& file, std::size_t size,
           int record) {
  int length = NameLength(file, size, record);
  // 41 is the same limit above which the edge-heavy test calls a player's name long.
  if (length == 0 || length > 41) return false;
  for (int i = 1; i <= length; ++i) {
    std::uint8_t c = file[static_cast<std::size_t>(record) * size +
                          static_cast<std::size_t>(i)];
    // Accepts printable ASCII alone, from space (32) to tilde (126).
    if (c < 32 || c > 126) return false;
  }
  return true;
}

TEST_P(RealisticGame, LooksLikeAGameSomeWeeksOld) {
  const GameOptions options{.seed = GetParam(), .profile = Profile::kRealistic};
  SampleGame g = MakeSampleGame(options);
  int players = CountValuedPlayers(g), corps = CountNamedCorporations(g);
  EXPECT_GE(players, 20);
  EXPECT_LE(players, 60);
  EXPECT_GE(corps, 3);
  EXPECT_LE(corps, 8);

  // Same coding as in the edge-heavy test: positive numbers for players, -11 and below for
  // corporations.
  auto valued_owner = [&](int code) {
    if (code >= kFirstPlayer && code <= kLastPlayer)
      return PlayerValued(g, code);
    int c = -code - 10;
    return c >= 1 && c <= kCorporations &&
           NameLength(g.corp, kCorpRecordSize, c) != 0;
  };
  int negatives = 0, skipped = 0;
  for (int p = kFirstPlayer; p <= kLastPlayer; ++p) {
    if (!PlayerValued(g, p)) {
      // Counts records that carry a name but are not valued; nameless ones are empty slots and
      // prove nothing.
      skipped += NameLength(g.data, kDataRecordSize, p) != 0;
      continue;
    }
    EXPECT_TRUE(Plain(g.data, kDataRecordSize, p)) << "player " << p;
    double credits = RealAt(g.data, kDataRecordSize, p, 120);
    double balance = RealAt(g.bank, kBankRecordSize, p, 0);
    EXPECT_GE(credits, 0) << p;
    EXPECT_LT(credits, 1e8) << p;
    // The bank balance may be negative, unlike the credits above, so its size is checked without
    // the sign.
    EXPECT_LT(std::fabs(balance), 1e8) << p;
    negatives += balance < 0;
    // Shields, fighters, holds, cargo, colonists, experience.
    for (int offset : {90, 94, 96, 98, 100, 102, 108, 118}) {
      int count = DataInt(g, p, offset);
      EXPECT_GE(count, 0) << p << "@" << offset;
      EXPECT_LE(count, 10000) << p << "@" << offset;
    }
  }
  // Integer division: 20 players allow 3 negative balances, 59 allow 6 and 60 allow 7.
  EXPECT_LE(negatives, players / 10 + 1);
  EXPECT_GT(skipped, 0) << "some players have left the game";
  for (int c = 1; c <= kCorporations; ++c) {
    if (NameLength(g.corp, kCorpRecordSize, c) != 0) {
      EXPECT_TRUE(Plain(g.corp, kCorpRecordSize, c)) << "corporation " << c;
    }
  }

  // Deployments and colonies belong to the game's own players and
  // corporations (or nobody), in modest numbers.
  int deployed = 0, colonies = 0;
  for (int j = kFirstDeployment; j <= kLastDeployment; ++j) {
    // Offset 110 means different things by record: status for a player, fighter owner for a
    // deployment, level for a colony. Without this skip a player's status would be read as an
    // owner code.
    if (j >= kFirstPlayer && j <= kLastPlayer) continue;  // player records
    for (int owner : {DataInt(g, j, 106), DataInt(g, j, 110)}) {
      EXPECT_TRUE(owner == 0 || valued_owner(owner)) << j;
    }
    EXPECT_LE(DataInt(g, j, 108), 500) << j;   // mines
    EXPECT_LE(DataInt(g, j, 104), 5000) << j;  // fighters
    // Counts records by the owner of their mines; one with fighters alone does not add to it.
    deployed += DataInt(g, j, 106) != 0;
  }
  for (int k = kFirstColonyRecord; k <= kLastColonyRecord; ++k) {
    int owner = DataInt(g, k, 116), level = DataInt(g, k, 110);
    EXPECT_TRUE(owner == 0 || valued_owner(owner)) << k;
    EXPECT_TRUE(level >= 0 && level <= 7) << k;
    // An owned colony without presence is allowed but does not help to reach the minimum below.
    colonies += owner != 0 && DataInt(g, k, 112) > 0;
  }
  EXPECT_GT(deployed, 50);
  EXPECT_GT(colonies, 30);

  // Chosen numbers and determinism hold as in the edge-heavy profile.
  EXPECT_EQ(MakeSampleGame(options).data, g.data);
  // Ten players lie below the 20 this profile must otherwise have, and no corporations below its
  // 3, so explicit numbers have to override the profile's own.
  SampleGame chosen = MakeSampleGame({.seed = GetParam(),
                                      .valued_players = 10,
                                      .named_corporations = 0,
                                      .profile = Profile::kRealistic});
  EXPECT_EQ(CountValuedPlayers(chosen), 10);
  EXPECT_EQ(CountNamedCorporations(chosen), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RealisticGame,
                         ::testing::Values(1, 2, 3, 1000, 987654321));

TEST(MakeSampleGame, ProfileOption) {
  TempDir dir;
  ASSERT_EQ(RunGenerator(dir / "g 4 --profile realistic").status, 0);
  SampleGame expected =
      MakeSampleGame({.seed = 4, .profile = Profile::kRealistic});
  EXPECT_EQ(ReadFile(dir / "g/QZDATA.DAT"),
            std::string(expected.data.begin(), expected.data.end()));
  ASSERT_EQ(RunGenerator(dir / "e 4 --profile edge").status, 0);
  // No profile is named here, so the match also shows that "edge" is the default.
  SampleGame edge = MakeSampleGame({.seed = 4});
  EXPECT_EQ(ReadFile(dir / "e/QZDATA.DAT"),
            std::string(edge.data.begin(), edge.data.end()));
  // One leaves out the option's value and the other differs in a capital letter, so profile names
  // are matched by exact case.
  for (const char* bad : {"d --profile", "d --profile Realistic"}) {
    EXPECT_EQ(RunGenerator(dir / bad).status, 2) << bad;
  }
}

}  // namespace
}  // namespace wealth::sample
