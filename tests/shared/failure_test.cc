#include "shared/failure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "shared/platform/file_system.h"
#include "shared/text_output.h"
#include "test_support.h"

namespace wealth {
namespace {

std::string Report(int code, Step step) {
  char text[40];
  return std::string(text, FormatFailureReport(code, step, text));
}

TEST(FailureReport, Format) {
  EXPECT_EQ(Report(100, Step::kSettingsRead),
            "Runtime error 100 at 0001:0010.\r\n");
  EXPECT_EQ(Report(2, Step::kColourListCreate),
            "Runtime error 002 at 0002:0010.\r\n");
  EXPECT_EQ(Report(205, Step::kWeightEncode),
            "Runtime error 205 at 0006:0030.\r\n");
}

TEST(FailureReport, EveryStepHasItsOwnLocation) {
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < static_cast<int>(Step::kCount); ++i) {
    const StepLocation& where = LocationOf(static_cast<Step>(i));
    EXPECT_TRUE(seen.insert({where.segment, where.offset}).second)
        << where.what << " shares its location";
  }
}

#ifndef _WIN32  // needs fork
TEST(FailureReport, FollowsGatheredOutputAndSetsExitStatus) {
  auto child = testing_support::RunInChild([] {
    TextOut* out = StandardOutputText();  // a pipe: gathered, not line mode
    WriteLine(out, "Opening Data Files");
    Write(out, "partial");
    Fail(kNumberTooLarge, Step::kPlayerTotal);
  });
  EXPECT_EQ(child.status, 205);
  EXPECT_EQ(child.output,
            "Opening Data Files\r\npartialRuntime error 205 at 0004:0010.\r\n");
}

// The line on standard error after the report: the program, the step in
// words, the file as the host names it, and the reason: the system's for
// an error number, the file layer's own, or the caller's text.
TEST(FailureReport, SaysWhatWentWrongOnStandardError) {
  struct Case {
    int code;
    Step step;
    FailureCause cause;
    const char* line;
  } cases[] = {
      {3,
       Step::kColourListCreate,
       {"NOWHERE\\QZVALUE.CLR", ENOENT, ""},
       "wealthrank: cannot create the colour list NOWHERE/QZVALUE.CLR: No "
       "such file or directory\n"},
      {5,
       Step::kPlainListCreate,
       {"QZVALUE.BW", platform::kOneOfTheInputs, ""},
       "wealthrank: cannot create the plain list QZVALUE.BW: it is one of "
       "the files the run reads\n"},
      {5,
       Step::kColourListCreate,
       {"QZVALUE.CLR", platform::kNotARegularFile, ""},
       "wealthrank: cannot create the colour list QZVALUE.CLR: it is not a "
       "regular file\n"},
      {3,
       Step::kColourListCreate,
       {std::string_view("QZDATA.DAT\0QZVALUE.CLR", 22), platform::kNulInName,
        ""},
       "wealthrank: cannot create the colour list QZDATA.DAT?QZVALUE.CLR: a "
       "name no file can have\n"},
      {100,
       Step::kPlayerRead,
       {"QZDATA.DAT", 0, "the file ends before the record"},
       "wealthrank: cannot read a player record of QZDATA.DAT: the file ends "
       "before the record\n"},
      {101,
       Step::kConsoleWrite,
       {"", EPIPE, ""},
       "wealthrank: cannot write to standard output: Broken pipe\n"},
      {205,
       Step::kPlayerTotal,
       {},
       "wealthrank: a player's total is too large for the six-byte "
       "format\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto child = testing_support::RunInChild([&c] {
      dup2(STDOUT_FILENO, STDERR_FILENO);
      SetProgramName("wealthrank");
      Fail(c.code, c.step, c.cause);
    });
    EXPECT_EQ(child.status, c.code);
    EXPECT_EQ(child.output, Report(c.code, c.step) + c.line);
  }
}
#endif

}  // namespace
}  // namespace wealth
