#include "analyzer/text_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "shared/failure.h"
#include "test_support.h"

namespace wealth {
namespace {

using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::TempDir;

// A text stream onto a fresh file.
struct FileText {
  TempDir dir;
  std::string path = dir / "OUT.TXT";
  TextOut out;

  explicit FileText(bool line_mode) {
    platform::PendingOutput file;
    EXPECT_EQ(platform::OpenOutput(path, nullptr, 0, &file), 0);
    EXPECT_EQ(platform::ClaimOutput(&file), 0);
    Attach(&out, file.file, path, Step::kPlainListWrite, line_mode);
  }
  std::string Contents() { return ReadFile(path); }
};

TEST(TextOutput, LineModeWritesEachLineAsItEnds) {
  FileText line(true), gathered(false);
  for (FileText* t : {&line, &gathered}) {
    Write(&t->out, "Computing Wealth For:");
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
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i) + "\r\n";
  Write(&t.out, big);
  CloseText(&t.out, Step::kPlainListClose);
  EXPECT_EQ(t.Contents(), big);
}

TEST(TextOutput, WriteFailureStopsWithCode101AtTheStreamsStep) {
  auto child = RunInChild([] {
    TextOut out;
    platform::FileHandle full =
        platform::FromNative(open("/dev/full", O_WRONLY));
    Attach(&out, full, "/dev/full", Step::kColourListWrite, false);
    WriteLine(&out, "Morvanthelisca");
    Flush(&out);
  });
  EXPECT_EQ(child.status, 101);
  EXPECT_EQ(child.output, "Runtime error 101 at 0005:0010.\r\n");
}

// Another run writing the same list meanwhile (a nightly job overlapping a
// manual run) leaves a longer text in the file; the close cuts it to this
// run's own.
TEST(TextOutput, CloseCutsTheFileToTheTextWritten) {
  FileText t(false);
  WriteLine(&t.out, "short");
  testing_support::WriteFile(t.path, "a much longer list of another run\r\n");
  CloseText(&t.out, Step::kPlainListClose);
  EXPECT_EQ(t.Contents(), "short\r\n");
}

// Two runs writing the same list: the other one cut the file and wrote its
// shorter list after this run's text reached the file. The close leaves the
// other run's list whole; it never grows the file again, which would pad the
// list with zero bytes.
TEST(TextOutput, CloseNeverMakesTheFileLonger) {
  FileText t(false);
  Write(&t.out, std::string(9869, 'a'));
  Flush(&t.out);
  const std::string other(3383, 'b');
  testing_support::WriteFile(t.path, other);  // cut, then written
  CloseText(&t.out, Step::kPlainListClose);
  EXPECT_EQ(t.Contents(), other);
}

// A signal's last words write what the console has gathered, as far as it
// goes without waiting: a pipe nobody reads never keeps the program from
// ending.
TEST(TextOutput, GatheredLinesAreSaidWithoutWaiting) {
  for (bool full : {false, true}) {
    auto child = RunInChild([full] {
      alarm(5);  // a wait for ever ends the child by SIGALRM
      int fds[2];
      if (full) {
        if (pipe(fds) != 0) _exit(10);
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
        while (write(fds[1], "#", 1) == 1) {
        }
        fcntl(fds[1], F_SETFL, 0);
        dup2(fds[1], STDOUT_FILENO);
      }
      TextOut* out = StandardOutputText();  // a pipe: gathered
      WriteLine(out, "Computing Wealth For:");
      SayGatheredLines();
      _exit(0);
    });
    EXPECT_EQ(child.status, 0) << (full ? "full pipe" : "pipe with room");
    EXPECT_EQ(child.output, full ? "" : "Computing Wealth For:\r\n");
  }
}

// The console stream registers its flush with the failure report: what it
// has gathered stands in front of the report.
TEST(FailureReport, FollowsGatheredOutputAndSetsExitStatus) {
  auto child = RunInChild([] {
    TextOut* out = StandardOutputText();  // a pipe: gathered, not line mode
    WriteLine(out, "Opening Data Files");
    Write(out, "partial");
    Fail(kNumberTooLarge, Step::kPlayerTotal);
  });
  EXPECT_EQ(child.status, 205);
  EXPECT_EQ(child.output,
            "Opening Data Files\r\npartialRuntime error 205 at 0004:0010.\r\n");
}

// A buffer is lent only while it holds no text: lent later, the gathered
// text would be written over.
TEST(TextOutput, LendsItsBufferOnlyWhileEmpty) {
  FileText empty(false);
  EXPECT_EQ(LendBuffer(&empty.out),
            reinterpret_cast<std::uint8_t*>(empty.out.buffer.data()));
  Write(&empty.out, "Player #");
  EXPECT_EXIT(LendBuffer(&empty.out), testing_support::EndedByAbort, "");
}

}  // namespace
}  // namespace wealth
