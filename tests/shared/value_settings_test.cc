#include "shared/value_settings.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "test_support.h"

namespace wealth {
namespace {

using testing_support::CurrentDirectory;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string Hex(const std::uint8_t* p) {
  char s[24];
  std::snprintf(s, sizeof s, "%02X %02X %02X %02X %02X %02X", p[0], p[1], p[2],
                p[3], p[4], p[5]);
  return s;
}

std::string BytesOf(const ValueSettings& s) {
  SettingsBytes b = EncodeSettings(s);
  return std::string(b.begin(), b.end());
}

TEST(ValueSettings, DefaultRecordBytes) {
  SettingsBytes b = EncodeSettings(DefaultSettings());
  EXPECT_EQ(b[0], 0) << "empty directory";
  EXPECT_EQ(Hex(&b[81]), "81 00 00 00 00 00");   // item 2: 1
  EXPECT_EQ(Hex(&b[87]), "88 00 00 00 00 2F");   // item 3: 175
  EXPECT_EQ(Hex(&b[123]), "7F 00 00 00 00 00");  // item 9: 0.25
  EXPECT_EQ(Hex(&b[141]), "91 00 00 00 50 43");  // item 12: 100000
  EXPECT_EQ(Hex(&b[237]), "00 00 00 00 00 00");  // trailing block

  const double expected[] = {1,     175,  175,   500,    10,    20,    60,
                             0.25,  3,    100,   100000, 25000, 25000, 2000,
                             25000, 1000, 5000,  100,    40000, 15000, 1000,
                             3000,  6000, 10000, 30000,  50000};
  ValueSettings d = DefaultSettings();
  for (int item = 2; item <= 27; ++item) {
    EXPECT_EQ(ToDouble(WeightOf(d, item)), expected[item - 2])
        << "item " << item;
  }
}

TEST(ValueSettings, Labels) {
  EXPECT_EQ(LabelOf(1), "Score Directory: ");
  EXPECT_EQ(LabelOf(2), "Credit Value   : ");
  EXPECT_EQ(LabelOf(21), "Atomic Det Val : ");
  EXPECT_EQ(LabelOf(22), "Corbomite Val: ");
  EXPECT_EQ(LabelOf(25), "Psycic Probe : ");
  EXPECT_EQ(LabelOf(27), "QZDrive Val  : ");
  for (int item = 1; item <= 21; ++item) EXPECT_EQ(LabelOf(item).size(), 17u);
  for (int item = 22; item <= 27; ++item) EXPECT_EQ(LabelOf(item).size(), 15u);
}

TEST(ValueSettings, RecordRoundTripsEveryByte) {
  // Directory bytes beyond the length, odd weights and the trailing block
  // all come back as they were.
  SettingsBytes raw;
  for (std::size_t i = 0; i < raw.size(); ++i)
    raw[i] = static_cast<std::uint8_t>(i * 37 + 11);
  raw[0] = 9;
  EXPECT_EQ(EncodeSettings(DecodeSettings(raw)), raw);

  ValueSettings s = DecodeSettings(raw);
  EXPECT_EQ(s.scoreDirectory.length, 9);
  EXPECT_EQ(Hex(&raw[81 + 6 * 5]), Hex(WeightOf(s, 7).bytes.data()));
  EXPECT_EQ(Hex(&raw[237]), Hex(s.trailing.data()));
}

// A length byte above 80 is used as 80, but a record saved unchanged keeps
// it; a directory set anew gets its own length.
TEST(ValueSettings, LengthByteAbove80IsKeptUntilTheDirectoryIsSet) {
  for (std::uint8_t stored : {80, 81, 200, 255}) {
    SettingsBytes raw = EncodeSettings(DefaultSettings());
    raw[0] = stored;
    for (std::size_t i = 1; i <= 80; ++i) raw[i] = 'D';
    ValueSettings s = DecodeSettings(raw);
    EXPECT_EQ(s.scoreDirectory.length, 80) << int{stored};
    EXPECT_EQ(EncodeSettings(s), raw) << int{stored};
    SetDirectory(&s, std::string(80, 'E'));
    EXPECT_EQ(EncodeSettings(s)[0], 80) << int{stored};
    SetDirectory(&s, "C:\\LISTS\\");
    EXPECT_EQ(EncodeSettings(s)[0], 9) << int{stored};
  }
}

TEST(ValueSettings, ZeroExponentWeightReadsAsZero) {
  SettingsBytes raw = EncodeSettings(DefaultSettings());
  raw[81 + 6 * 3] = 0;  // item 5, its other five bytes left non-zero
  raw[81 + 6 * 3 + 5] = 0x7F;
  EXPECT_EQ(ToDouble(WeightOf(DecodeSettings(raw), 5)), 0.0);
}

TEST(ValueSettings, ReadsFirst243BytesAndFailsOnShortFile) {
  TempDir dir;
  ValueSettings s = DefaultSettings();
  Assign(&s.scoreDirectory, "C:\\LISTS\\");
  s.trailing = {1, 2, 3, 4, 5, 6};
  WriteFile(dir / "long.dat", BytesOf(s) + "extra bytes are ignored");
  WriteFile(dir / "short.dat", BytesOf(s).substr(0, 242));

  platform::FileHandle file;
  ASSERT_EQ(platform::OpenReadWrite(dir / "long.dat", &file), 0);
  EXPECT_EQ(BytesOf(ReadSettings(file)), BytesOf(s));
  platform::Close(&file);

  ASSERT_EQ(platform::OpenReadWrite(dir / "short.dat", &file), 0);
  auto child = RunInChild([&] { ReadSettings(file); });
  EXPECT_EQ(child.status, 100);
  EXPECT_EQ(child.output, "Runtime error 100 at 0001:0010.\r\n");
  platform::Close(&file);
}

// Every change saved onto a settings file with nothing set: the whole
// record, as a first save writes it.
SettingsChanges Everything(const ValueSettings& record) {
  SettingsChanges changes{record};
  for (int item = 1; item <= kLastWeightItem; ++item) MarkSet(&changes, item);
  return changes;
}

TEST(ValueSettings, SaveWritesExactly243BytesInCurrentDirectory) {
  TempDir dir;
  ValueSettings s = DefaultSettings();
  s.trailing = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02};
  Saved saved;
  {
    CurrentDirectory here(dir.path());
    saved = SaveSettings(Everything(s), UnreadableRecord::kRefuse);
  }
  EXPECT_EQ(saved, Saved::kCreated);
  EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), BytesOf(s));
}

// The save rewrites the operator's file in place: its mode, its links and
// the spelling of its name stay.
TEST(ValueSettings, SaveKeepsTheFilesIdentity) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  ValueSettings s = DefaultSettings();
  WriteFile("qzvalue.dat", BytesOf(s) + std::string(57, 'x'));
  ASSERT_EQ(chmod("qzvalue.dat", 0640), 0);
  ASSERT_EQ(link("qzvalue.dat", "SETTINGS.BAK"), 0);
  struct stat before;
  ASSERT_EQ(stat("qzvalue.dat", &before), 0);
  EXPECT_EQ(SaveSettings(SettingsChanges{s}, UnreadableRecord::kRefuse),
            Saved::kRewritten);
  struct stat after;
  ASSERT_EQ(stat("qzvalue.dat", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode & 0777, 0640u);
  EXPECT_FALSE(FileExists("QZVALUE.DAT"));
  EXPECT_EQ(ReadFile("SETTINGS.BAK"), BytesOf(s));
}

// A settings file that is one of the game's files, reached through a link
// of either kind (and whatever the case of either name), is never written:
// the save is refused with 5 at its create step.
TEST(ValueSettings, SaveNeverWritesOntoAGameFile) {
  for (const char* game_file : {"QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT",
                                "GALABANK.DAT", "qzdata.dat"}) {
    for (bool hard : {false, true}) {
      for (const char* settings_name : {"QZVALUE.DAT", "qzvalue.dat"}) {
        SCOPED_TRACE(std::string(settings_name) + (hard ? " hard" : " soft") +
                     " link to " + game_file);
        TempDir dir;
        CurrentDirectory here(dir.path());
        const std::string game(500, 'g');
        WriteFile(game_file, game);
        ASSERT_EQ(hard ? link(game_file, settings_name)
                       : symlink(game_file, settings_name),
                  0);
        auto child = RunInChild([] {
          SaveSettings(Everything(DefaultSettings()),
                       UnreadableRecord::kWriteWhole);
        });
        EXPECT_EQ(child.status, 5);
        EXPECT_EQ(child.output, "Runtime error 005 at 0001:0020.\r\n");
        EXPECT_EQ(ReadFile(game_file), game);
      }
    }
  }
}

// A settings file that may be written but not read has nothing to put back
// if the save fails, and is saved all the same. Root reads any file, so as
// root the save is made by a child that has become an ordinary user.
TEST(ValueSettings, WriteOnlyFileIsSaved) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // the child looks it up
  WriteFile(dir / "QZVALUE.DAT", std::string(300, 'o'));
  ASSERT_EQ(chmod((dir / "QZVALUE.DAT").c_str(), 0200), 0);
  constexpr uid_t kUser = 65534;
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir / "QZVALUE.DAT").c_str(), kUser, kUser), 0);
  }
  constexpr int kCannotDropRoot = 99;
  ValueSettings s = DefaultSettings();
  auto child = RunInChild([&] {
    if (geteuid() == 0 && (setgid(kUser) != 0 || setuid(kUser) != 0)) {
      _exit(kCannotDropRoot);
    }
    CurrentDirectory here(dir.path());
    SaveSettings(SettingsChanges{s}, UnreadableRecord::kWriteWhole);
  });
  if (child.status == kCannotDropRoot) {
    GTEST_SKIP() << "running as root without the right to become another user";
  }
  EXPECT_EQ(child.status, 0) << child.output;
  ASSERT_EQ(chmod((dir / "QZVALUE.DAT").c_str(), 0600), 0);
  EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), BytesOf(s));
}

// Every failed save reports and leaves QZVALUE.DAT as it was: the same bytes,
// or no file when there was none.
TEST(ValueSettings, FailedSaveLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    void (*prepare)();       // in the directory, before the save
    rlim_t file_size_limit;  // RLIM_INFINITY: none
    const char* report;
  } cases[] = {
      {"a size limit below the record, file present",
       [] { WriteFile("QZVALUE.DAT", std::string(243, 'o') + "tail"); }, 100,
       "Runtime error 101 at 0001:0030.\r\n"},
      {"a size limit below the record, no file", [] {}, 100,
       "Runtime error 101 at 0001:0030.\r\n"},
      {"a link to a device (the always-full one): no file to save into",
       [] { (void)symlink("/dev/full", "QZVALUE.DAT"); }, RLIM_INFINITY,
       "Runtime error 005 at 0001:0020.\r\n"},
      {"a FIFO in the file's place", [] { mkfifo("QZVALUE.DAT", 0644); },
       RLIM_INFINITY, "Runtime error 005 at 0001:0020.\r\n"},
      {"a directory in the file's place", [] { mkdir("QZVALUE.DAT", 0755); },
       RLIM_INFINITY, "Runtime error 005 at 0001:0020.\r\n"},
      {"a lower-case directory in the file's place",
       [] { mkdir("qzvalue.dat", 0755); }, RLIM_INFINITY,
       "Runtime error 005 at 0001:0020.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    {
      CurrentDirectory here(dir.path());
      c.prepare();
    }
    auto listing = [&] {
      std::string names;
      for (const char* n : {"QZVALUE.DAT", "qzvalue.dat"}) {
        struct stat st;
        if (lstat((dir / n).c_str(), &st) == 0) {
          names += std::string(n) + (S_ISDIR(st.st_mode) ? "/" : "") + " ";
        }
      }
      return names;
    };
    // Only a regular file is read (the device reads without end).
    auto bytes = [&] {
      struct stat st;
      bool regular =
          lstat((dir / "QZVALUE.DAT").c_str(), &st) == 0 && S_ISREG(st.st_mode);
      return regular ? ReadFile(dir / "QZVALUE.DAT") : std::string();
    };
    std::string names_before = listing();
    std::string bytes_before = bytes();
    auto child = RunInChild([&] {
      CurrentDirectory here(dir.path());
      signal(SIGXFSZ, SIG_DFL);  // the save must not need it ignored
      rlimit limit{c.file_size_limit, c.file_size_limit};
      if (c.file_size_limit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
      SaveSettings(Everything(DefaultSettings()),
                   UnreadableRecord::kWriteWhole);
    });
    EXPECT_EQ(child.status, std::atoi(c.report + 14));
    EXPECT_EQ(child.output, c.report);
    EXPECT_EQ(listing(), names_before);
    EXPECT_EQ(bytes(), bytes_before);
  }
}

// A full disk cannot stop the save of an existing record, whose blocks are
// rewritten in place; a new file that finds no room is removed again. Needs
// a small file system of its own (root, and mount allowed).
TEST(ValueSettings, SaveOnAFullDisk) {
  TempDir dir;
  if (mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{dir.path()};
  ASSERT_EQ(mkdir((dir / "present").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "missing").c_str(), 0755), 0);
  ValueSettings old = DefaultSettings();
  old.weights = {};
  WriteFile(dir / "present/QZVALUE.DAT", BytesOf(old) + "tail");
  // Fill the file system to the last byte.
  {
    FILE* filler = std::fopen((dir / "FILLER").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    while (std::fwrite("f", 1, 1, filler) == 1) {
    }
    std::fclose(filler);
  }
  ValueSettings s = DefaultSettings();
  auto saved = RunInChild([&] {
    CurrentDirectory here(dir / "present");
    SaveSettings(Everything(s), UnreadableRecord::kRefuse);
  });
  EXPECT_EQ(saved.status, 0) << saved.output;
  EXPECT_EQ(ReadFile(dir / "present/QZVALUE.DAT"), BytesOf(s));

  auto failed = RunInChild([&] {
    CurrentDirectory here(dir / "missing");
    SaveSettings(Everything(s), UnreadableRecord::kRefuse);
  });
  EXPECT_EQ(failed.status, 101);
  EXPECT_EQ(failed.output, "Runtime error 101 at 0001:0030.\r\n");
  EXPECT_FALSE(FileExists(dir / "missing/QZVALUE.DAT"));
}

}  // namespace
}  // namespace wealth
