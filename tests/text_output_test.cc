/*
 * Checks when buffered text reaches its destination: at a line end, at a flush, at a close, or
 * when a signal ends the run. Ordinary cases write to a fresh file and compare its bytes between
 * steps. Cases that end the process run in a forked child, whose status and piped output are then
 * compared.
 */
#include "shared/text_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "shared/platform/interrupt.h"
#include "test_support.h"

namespace wealth {
namespace {

using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::TempDir;

// A text stream onto a fresh file.
struct FileText {
  // Declared first because `path` is built from it; it also goes last, taking the file with it.
  TempDir dir;
  std::string path = dir / "OUT.TXT";
  TextOut out;

  explicit FileText(bool line_mode) {
    platform::FileHandle file;
    EXPECT_EQ(platform::CreateTruncate(path, &file), 0);
    Attach(&out, file, Step::kPlainListWrite, line_mode);
  }
  std::string Contents() { return ReadFile(path); }
};

TEST(TextOutput, LineModeWritesEachLineAsItEnds) {
  FileText line(true), gathered(false);
  for (FileText* t : {&line, &gathered}) {
    Write(&t->out, "Computing Wealth For:");
    // Neither mode writes a line before it ends; after that the gathered stream still holds it
    // until the close.
    EXPECT_EQ(t->Contents(), "");
    WriteLineEnd(&t->out);
  }
  EXPECT_EQ(line.Contents(), "Computing Wealth For:\r\n");
  EXPECT_EQ(gathered.Contents(), "");
  CloseText(&gathered.out, Step::kPlainListClose);
  EXPECT_EQ(gathered.Contents(), "Computing Wealth For:\r\n");
}

TEST(TextOutput, TextLongerThanTheBufferArrivesWhole) {
  FileText t(false);
  std::string big;
  // Adds up to 53,890 bytes: 10 lines of 8, 90 of 9, 900 of 10 and 4000 of 11.
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i) + "\r\n";
  Write(&t.out, big);
  CloseText(&t.out, Step::kPlainListClose);
  EXPECT_EQ(t.Contents(), big);
}

TEST(TextOutput, WriteFailureStopsWithCode101AtTheStreamsStep) {
  auto child = RunInChild([] {
    TextOut out;
    // /dev/full opens normally but refuses each write for lack of space, so the error comes with
    // the first real write.
    platform::FileHandle full{open("/dev/full", O_WRONLY)};
    Attach(&out, full, Step::kColourListWrite, false);
    WriteLine(&out, "Morvanthelisca");
    Flush(&out);
  });
  EXPECT_EQ(child.status, 101);
  EXPECT_EQ(child.output, "Runtime error 101 at 0005:0010.\r\n");
}

// A signal that ends the run writes the console's gathered lines first; one
// that arrives while they are being written waits for the write.
TEST(TextOutput, EndingSignalsWriteTheGatheredLinesFirst) {
  struct Case {
    int signal_number;
    // Interrupt has an exit code of its own, 255; the others give 128 plus the signal, 143 for
    // SIGTERM and 129 for SIGHUP.
    int status;
  } cases[] = {{SIGINT, 255}, {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}};
  for (const Case& c : cases) {
    for (bool during_write : {false, true}) {
      auto child = RunInChild([&] {
        platform::EndOnInterrupt(&FlushStandardOutputQuietly);
        TextOut* out = StandardOutputText();  // a pipe: gathered
        WriteLine(out, "Computing Wealth For:");
        if (during_write) {
          // The signal is raised before "held" is written, yet that word must appear in the
          // output, which shows the signal took effect no earlier than the release.
          platform::InterruptHold hold = platform::HoldInterrupts();
          raise(c.signal_number);
          Write(out, "held");
          platform::ReleaseInterrupts(hold);
        } else {
          raise(c.signal_number);
        }
        WriteLine(out, "not reached");
        Flush(out);
      });
      EXPECT_EQ(child.status, c.status) << c.signal_number;
      EXPECT_EQ(child.output, during_write ? "Computing Wealth For:\r\nheld"
                                           : "Computing Wealth For:\r\n")
          << c.signal_number;
    }
  }
}

}  // namespace
}  // namespace wealth
