#include "analyzer/game_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "game_fixture.h"
#include "test_support.h"

namespace wealth {
namespace {

using testing_support::CurrentDirectory;
using testing_support::GameFixture;
using testing_support::RealBytes;
using testing_support::TempDir;

// The load decodes every record before it returns: the buffer it read
// through (the colour list's, in a run) may then be written over without
// changing a record the passes read afterwards.
TEST(GameFiles, LoadKeepsNothingOfItsBuffer) {
  GameFixture game;
  game.AddPlayer(3, "Vega");
  game.SetBank(3, 250);
  game.SetShip(3, 93, 7);  // mines on the ship
  game.SetCorpName(1, "Iron Guild");
  TempDir dir;
  game.WriteTo(dir.path());
  CurrentDirectory here(dir.path());
  static GameFiles files;  // too large for the stack
  ASSERT_EQ(OpenGameFiles(&files), 0);
  std::array<std::uint8_t, 4096> buffer;
  LoadGameRecords(&files, buffer.data(), buffer.size());
  buffer.fill(0xA5);
  EXPECT_EQ(PlayerAt(files, 3).name.view(), "Vega");
  EXPECT_EQ(ShipAt(files, 3).fields[2], 7);  // the third valued field
  std::string bank(reinterpret_cast<const char*>(BankAt(files, 3).bytes.data()),
                   6);
  EXPECT_EQ(bank, RealBytes(250));
  EXPECT_EQ(CorpAt(files, 1).name.view(), "Iron Guild");
  CloseGameFiles(&files);
}

}  // namespace
}  // namespace wealth
