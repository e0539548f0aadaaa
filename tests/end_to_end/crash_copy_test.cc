// What the disk holds the moment a program has ended with status 0: the
// state a power cut then would leave. A game lives on a file system of its
// own in an image file (ext4, and xfs where its tools are installed),
// mounted through a loop device; right after the program ends the image is
// copied, and the copy mounted, which replays its journal as a restart
// would. A first save's settings file and a first run's lists must be
// there, whole. Needs root, loop devices and mkfs; skips elsewhere.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "shared/value_settings.h"
#include "test_support.h"
#include "tools/sample_game.h"

namespace wealth {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A file system in an image, mounted at `at` while the object lives.
class Mounted {
 public:
  Mounted(const std::string& image, const std::string& at,
          const std::string& options)
      : at_(at) {
    std::filesystem::create_directories(at);
    mounted_ = Shell("mount -o loop" + options + " " + Quoted(image) + " " +
                     Quoted(at));
  }
  ~Mounted() {
    if (mounted_) Shell("umount " + Quoted(at_));
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;

  bool ok() const { return mounted_; }

 private:
  std::string at_;
  bool mounted_ = false;
};

struct FileSystemKind {
  const char* name;
  const char* tool;          // that makes one
  const char* options;       // its options: made in a 320 MB image, as
                             // xfs needs 300
  const char* copy_options;  // to mount a copy beside the original
};

void PrintTo(const FileSystemKind& kind, std::ostream* out) {
  *out << kind.name;
}

class CrashCopy : public ::testing::TestWithParam<FileSystemKind> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount an image";
    if (testing_support::UnderEmulator()) {
      GTEST_SKIP() << "the disk's behaviour is the host kernel's";
    }
    const FileSystemKind& kind = GetParam();
    if (!Shell(std::string("command -v ") + kind.tool)) {
      GTEST_SKIP() << "no " << kind.tool;
    }
    if (!Shell("losetup -f")) GTEST_SKIP() << "no free loop device";
    image_ = scratch_ / "disk.img";
    ASSERT_TRUE(Shell("truncate -s 320M " + Quoted(image_)));
    ASSERT_TRUE(Shell(std::string(kind.tool) + " " + kind.options + " " +
                      Quoted(image_)));
    mounted_ = std::make_unique<Mounted>(image_, scratch_ / "disk", "");
    if (!mounted_->ok()) GTEST_SKIP() << "cannot mount a loop image here";
    game_ = scratch_ / "disk/game";
    sample::GameOptions options;
    options.seed = 5;
    options.valued_players = 6;
    options.named_corporations = 3;
    std::string error;
    ASSERT_TRUE(
        sample::WriteSampleGame(sample::MakeSampleGame(options), game_, &error))
        << error;
  }

  // Everything so far on the disk, so that only the run's own writes are
  // left to chance.
  void Settle() { ASSERT_TRUE(Shell("sync -f " + Quoted(game_))); }

  // The disk's contents now, mounted: the game directory of the copy.
  std::string CrashCopyOfGame(std::unique_ptr<Mounted>* copy) {
    std::string copied = scratch_ / "copy.img";
    EXPECT_TRUE(
        Shell("cp --sparse=always " + Quoted(image_) + " " + Quoted(copied)));
    *copy = std::make_unique<Mounted>(copied, scratch_ / "copy",
                                      GetParam().copy_options);
    EXPECT_TRUE((*copy)->ok()) << "cannot mount the copy";
    return scratch_ / "copy/game";
  }

  TempDir scratch_;
  std::string image_, game_;
  std::unique_ptr<Mounted> mounted_;
};

TEST_P(CrashCopy, FirstSaveIsOnTheDiskWhenItEnds) {
  std::filesystem::remove(game_ + "/QZVALUE.DAT");
  Settle();
  auto run = testing_support::RunProgramIn(game_, WEALTHEDIT_PATH,
                                           {"--set", "2=5"}, [] { setsid(); });
  ASSERT_EQ(run.status, 0) << run.output;
  std::unique_ptr<Mounted> copy;
  std::string saved = CrashCopyOfGame(&copy);
  EXPECT_EQ(ReadFile(saved + "/QZVALUE.DAT"), ReadFile(game_ + "/QZVALUE.DAT"));
  EXPECT_EQ(ReadFile(game_ + "/QZVALUE.DAT").size(), kSettingsSize);
}

TEST_P(CrashCopy, FirstRunsListsAreOnTheDiskWhenItEnds) {
  Settle();
  auto run = testing_support::RunProgramIn(game_, WEALTHRANK_PATH);
  ASSERT_EQ(run.status, 0) << run.output;
  std::unique_ptr<Mounted> copy;
  std::string saved = CrashCopyOfGame(&copy);
  for (const char* list : {"QZVALUE.CLR", "QZVALUE.BW"}) {
    SCOPED_TRACE(list);
    std::string written = ReadFile(game_ + "/" + list);
    EXPECT_GT(written.size(), 0u);
    EXPECT_EQ(ReadFile(saved + "/" + list), written);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , CrashCopy,
    ::testing::Values(FileSystemKind{"ext4", "mkfs.ext4", "-q -F", ""},
                      FileSystemKind{"xfs", "mkfs.xfs", "-q -f", ",nouuid"}),
    [](const ::testing::TestParamInfo<FileSystemKind>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace wealth
