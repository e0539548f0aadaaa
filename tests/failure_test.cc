/*
 * Checks the wording of failure reports, that no two steps share a location, and, in a forked
 * child, that a failure keeps earlier output ahead of its report.
 */
#include "shared/failure.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shared/text_output.h"
#include "test_support.h"

namespace wealth {
namespace {

std::string Report(int code, Step step) {
  char text[40];
  // The call fills the buffer before the string copies it, and the returned length bounds the
  // copy; these reports take 33 of the 40 characters.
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
  // A step added before kCount is covered without changing this test.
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
    // The unfinished line must still come out, with the report directly after it.
    Fail(kNumberTooLarge, Step::kPlayerTotal);
  });
  EXPECT_EQ(child.status, 205);
  EXPECT_EQ(child.output,
            "Opening Data Files\r\npartialRuntime error 205 at 0004:0010.\r\n");
}
#endif

}  // namespace
}  // namespace wealth
