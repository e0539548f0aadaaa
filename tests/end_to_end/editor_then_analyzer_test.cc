// wealthedit on a pseudo-terminal, then wealthrank on the settings it
// saved.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "game_fixture.h"
#include "shared/value_settings.h"
#include "terminal_run.h"
#include "test_support.h"
#include "tools/sample_game.h"

namespace wealth {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The lists wealthrank writes with the settings wealthedit saved are those
// it writes with the same settings made directly, and differ from those of
// the defaults: it read the weights and the directory that were typed.
TEST(EditorThenAnalyzer, AnalyzerUsesWhatTheEditorSaved) {
  sample::GameOptions options;
  options.seed = 4;
  sample::SampleGame game = sample::MakeSampleGame(options);
  TempDir edited, direct, defaults;
  for (const TempDir* dir : {&edited, &direct, &defaults}) {
    std::string error;
    ASSERT_TRUE(sample::WriteSampleGame(game, dir->path(), &error)) << error;
    ASSERT_EQ(mkdir((*dir / "LISTS").c_str(), 0755), 0);
  }

  TerminalRun run(edited.path());
  const char* edits[][2] = {
      {"1\r", "LISTS\r"}, {"2\r", "2.5\r"}, {"9\r", "-0.5\r"}};
  for (const auto& edit : edits) {
    ASSERT_TRUE(run.WaitFor("Enter Selection: "));
    run.Type(edit[0]);
    ASSERT_TRUE(run.WaitFor("Enter New Value: "));
    run.Type(edit[1]);
  }
  ASSERT_TRUE(run.WaitFor("Enter Selection: "));
  run.Type("0\r");
  ASSERT_EQ(run.Wait(), 0);

  ValueSettings settings = DecodeSettings(game.settings);
  Assign(&settings.scoreDirectory, "LISTS\\");
  WriteFile(defaults / "QZVALUE.DAT", SettingsBytesOf(settings));
  SetWeight(&settings, kCreditItem, SixByteReal{{0x82, 0, 0, 0, 0, 0x20}});
  SetWeight(&settings, kAlignmentItem, SixByteReal{{0x80, 0, 0, 0, 0, 0x80}});
  WriteFile(direct / "QZVALUE.DAT", SettingsBytesOf(settings));
  ASSERT_EQ(ReadFile(edited / "QZVALUE.DAT"), ReadFile(direct / "QZVALUE.DAT"));

  for (const TempDir* dir : {&edited, &direct, &defaults}) {
    ASSERT_EQ(testing_support::RunWealthrank(dir->path()).status, 0);
  }
  for (const char* list : {"LISTS/QZVALUE.BW", "LISTS/QZVALUE.CLR"}) {
    std::string from_editor = ReadFile(edited / list);
    EXPECT_FALSE(from_editor.empty()) << list;
    EXPECT_EQ(from_editor, ReadFile(direct / list)) << list;
    EXPECT_NE(from_editor, ReadFile(defaults / list)) << list;
  }
}

}  // namespace
}  // namespace wealth
