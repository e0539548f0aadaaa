// A settings file that is a link to one of the game's files (planted by
// someone who may write the game's directory) is read, but no save ever
// writes onto the game file, from the menu or from --set: it is refused
// with 5 at the create step, and the game file keeps its bytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "terminal_run.h"
#include "test_support.h"

namespace wealth {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

enum class Form { kMenu, kSet };

class SaveThroughALink : public ::testing::TestWithParam<Form> {};

TEST_P(SaveThroughALink, OntoAGameFileIsRefused) {
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    TempDir game, elsewhere;
    std::string data(std::size_t{126} * 1701, 'd');
    WriteFile(game / "QZDATA.DAT", data);
    ASSERT_EQ(hard ? link((game / "QZDATA.DAT").c_str(),
                          (game / "QZVALUE.DAT").c_str())
                   : symlink("QZDATA.DAT", (game / "QZVALUE.DAT").c_str()),
              0);
    std::string report;
    if (GetParam() == Form::kMenu) {
      std::string stdout_file = elsewhere / "stdout";
      TerminalRun run(game.path(), stdout_file);
      ASSERT_TRUE(run.WaitFor("Enter Selection: "));
      run.Type("0\r");
      EXPECT_EQ(run.Wait(), 5);
      EXPECT_TRUE(run.ModesRestored());
      report = ReadFile(stdout_file);
    } else {
      testing_support::ChildResult run = testing_support::RunProgramIn(
          game.path(), WEALTHEDIT_PATH, {"--set", "2=5"}, [] {
            setsid();  // no terminal
            testing_support::RedirectStream(STDERR_FILENO, "/dev/null");
          });
      EXPECT_EQ(run.status, 5);
      report = run.output;
    }
    EXPECT_EQ(report, "Runtime error 005 at 0001:0020.\r\n");
    EXPECT_EQ(ReadFile(game / "QZDATA.DAT"), data);
  }
}

INSTANTIATE_TEST_SUITE_P(, SaveThroughALink,
                         ::testing::Values(Form::kMenu, Form::kSet),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           return info.param == Form::kMenu ? "Menu" : "Set";
                         });

}  // namespace
}  // namespace wealth
