#include "shared/platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "shared/failure_codes.h"
#include "test_support.h"

namespace wealth::platform {
namespace {

using testing_support::CurrentDirectory;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// An output with nothing forbidden, opened and claimed.
int Create(std::string_view dos_name, FileHandle* file) {
  PendingOutput output;
  int code = OpenOutput(dos_name, nullptr, 0, &output);
  if (code == 0) code = ClaimOutput(&output);
  *file = output.file;
  return code;
}

std::string Mapped(std::string_view dos_name) {
  HostPath path;
  HostNameOf(dos_name, &path);
  return std::string(path.c_str(), path.length);
}

// "C:" followed by the absolute host path written with backslashes.
std::string DosAbsolute(const std::string& host) {
  std::string dos = "C:" + host;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

TEST(DosNames, MapsOntoHostFileSystem) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  mkdir("lists", 0755);
  mkdir("lists/Night", 0755);
  WriteFile("qzdata.dat", "");
  WriteFile("QZCORP.DAT", "");

  struct Case {
    std::string dos;
    std::string host;
  } cases[] = {
      {"QZDATA.DAT", "qzdata.dat"},      // found ignoring case
      {"QZCORP.DAT", "QZCORP.DAT"},      // exact spelling first
      {"SHIPFILE.DAT", "SHIPFILE.DAT"},  // missing: kept as written
      {"LISTS\\QZVALUE.CLR", "lists/QZVALUE.CLR"},
      {"lists\\night\\QZVALUE.BW", "lists/Night/QZVALUE.BW"},
      {"LISTS\\", "lists"},
      {"C:LISTS\\X", "lists/X"},  // a drive without a backslash: relative
      {".\\LISTS\\X", "./lists/X"},
      {DosAbsolute(dir.path()) + "\\LISTS\\QZVALUE.CLR",
       dir.path() + "/lists/QZVALUE.CLR"},
      {"C:\\", "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mapped(c.dos), c.host) << c.dos;
  }

  // Where a directory on the way is missing, the rest stays as written.
  EXPECT_EQ(Mapped("NOWHERE\\QZVALUE.CLR"), "NOWHERE/QZVALUE.CLR");
  FileHandle file;
  EXPECT_EQ(OpenReadWrite("NOWHERE\\QZVALUE.CLR", &file), kPathNotFound);
  EXPECT_EQ(OpenReadWrite(std::string(2000, 'A'), &file), kPathNotFound)
      << "too long for the host path";
  EXPECT_EQ(Mapped(std::string("A\0B", 3)), std::string("A\0B", 3))
      << "as written, for the message to show";
}

TEST(DosNames, OpenErrorsBecomeDosCodes) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  mkdir("QZDATA.DAT", 0755);  // a directory cannot be opened as a file
  FileHandle file;
  EXPECT_EQ(OpenReadWrite("GALABANK.DAT", &file), kFileNotFound);
  EXPECT_EQ(OpenReadWrite("NOWHERE\\GALABANK.DAT", &file), kPathNotFound);
  EXPECT_EQ(OpenReadWrite("QZDATA.DAT", &file), kAccessDenied);
  EXPECT_EQ(Create("NOWHERE\\QZVALUE.CLR", &file), kPathNotFound);
  EXPECT_FALSE(IsOpen(file));

  WriteFile("SHIPFILE.DAT", "x");
  auto child = testing_support::RunInChild([] {
    rlimit limit{32, 32};
    setrlimit(RLIMIT_NOFILE, &limit);
    while (dup(STDERR_FILENO) >= 0) {
    }  // every descriptor taken
    FileHandle f;
    _exit(OpenReadWrite("SHIPFILE.DAT",
                        &f));  // no destructors without descriptors
  });
  EXPECT_EQ(child.status, kTooManyOpenFiles);
}

// A write-protected file cannot be opened for reading and writing. Root
// opens it anyway, so as root the open is made by a child that has given up
// root for an ordinary user.
TEST(DosNames, WriteProtectedFileIsAccessDenied) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // the child looks it up
  WriteFile("QZCORP.DAT", "x");
  ASSERT_EQ(chmod("QZCORP.DAT", 0444), 0);
  constexpr uid_t kUser = 65534;
  // The user owns the file, so that only its protection stands in the way.
  if (geteuid() == 0) {
    ASSERT_EQ(chown("QZCORP.DAT", kUser, kUser), 0);
  }
  constexpr int kCannotDropRoot = 99;
  auto child = testing_support::RunInChild([] {
    if (geteuid() == 0 && (setgid(kUser) != 0 || setuid(kUser) != 0)) {
      _exit(kCannotDropRoot);
    }
    FileHandle f;
    _exit(OpenReadWrite("QZCORP.DAT", &f));
  });
  if (child.status == kCannotDropRoot) {
    GTEST_SKIP() << "running as root without the right to become another user";
  }
  EXPECT_EQ(child.status, kAccessDenied);
}

// A 32-bit build without a 64-bit time_t cannot stat entries dated after
// 2038 (EOVERFLOW), and would take such a directory for a missing one. The
// date is set by the host's touch, which is not limited by this build's time_t.
TEST(DosNames, DirectoryDatedAfter2038) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  mkdir("LATER", 0755);
  ASSERT_EQ(std::system("touch -d @2208988800 LATER"), 0);  // 2040-01-01
  FileHandle file;
  EXPECT_EQ(OpenReadWrite("LATER\\GALABANK.DAT", &file), kFileNotFound);
}

TEST(DosNames, CreateReplacesFileThatDiffersInCase) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  mkdir("Lists", 0755);
  WriteFile("Lists/qzvalue.clr", "old list");
  FileHandle file;
  ASSERT_EQ(Create("LISTS\\QZVALUE.CLR", &file), 0);
  EXPECT_FALSE(FileExists("Lists/qzvalue.clr"));
  EXPECT_EQ(ReadFile("Lists/QZVALUE.CLR"), "") << "cut when it is made";
  ASSERT_TRUE(WriteAll(file, "new", 3));
  ASSERT_TRUE(Close(&file));
  EXPECT_EQ(ReadFile("Lists/QZVALUE.CLR"), "new");

  // A directory of that name is no file to replace: it stays, and the
  // create fails as it would for a directory named exactly so.
  mkdir("Lists/qzvalue.bw", 0755);
  EXPECT_EQ(Create("LISTS\\QZVALUE.BW", &file), kAccessDenied);
  struct stat st;
  EXPECT_EQ(lstat("Lists/qzvalue.bw", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(FileExists("Lists/QZVALUE.BW"));
}

// A first save: the settings file is found missing (not made), a new file
// beside it takes its name only while no file has it, and a link to a
// missing file is neither followed nor replaced.
TEST(DosNames, FirstSaveTakesTheNameOnlyWhileItIsFree) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  RewriteFile target;
  ASSERT_EQ(OpenForRewrite("QZVALUE.DAT", &target), 0);
  ASSERT_TRUE(target.missing);
  EXPECT_FALSE(IsOpen(target.file));
  EXPECT_FALSE(FileExists("QZVALUE.DAT"));
  for (bool appeared : {true, false}) {
    SCOPED_TRACE(appeared ? "a file appeared meanwhile" : "the name is free");
    HostPath temporary;
    FileHandle file;
    ASSERT_EQ(CreateTemporaryBeside(target.path, &temporary, &file), 0);
    EXPECT_NE(std::string(temporary.c_str()).find("QZVALUE.DAT.saving."),
              std::string::npos)
        << temporary.c_str();
    ASSERT_TRUE(WriteAll(file, "record", 6));
    ASSERT_TRUE(Close(&file));
    bool leftover = true;
    if (appeared) {
      WriteFile("QZVALUE.DAT", "another's");
      EXPECT_EQ(PublishNew(temporary, target.path, &leftover), kAccessDenied);
      EXPECT_EQ(LastError(), kNameTaken);
      EXPECT_EQ(ReadFile("QZVALUE.DAT"), "another's");
      EXPECT_TRUE(RemoveFile(temporary));
      ASSERT_EQ(unlink("QZVALUE.DAT"), 0);
    } else {
      EXPECT_EQ(PublishNew(temporary, target.path, &leftover), 0);
      EXPECT_FALSE(leftover);
      EXPECT_EQ(ReadFile("QZVALUE.DAT"), "record");
      EXPECT_FALSE(FileExists(temporary.c_str()));
      EXPECT_TRUE(FlushDirectoryOf(target.path));
    }
  }
  ASSERT_EQ(unlink("QZVALUE.DAT"), 0);
  ASSERT_EQ(symlink("GONE.DAT", "QZVALUE.DAT"), 0);
  EXPECT_EQ(OpenForRewrite("QZVALUE.DAT", &target), kAccessDenied);
  EXPECT_EQ(LastError(), kDanglingLink);
  EXPECT_FALSE(FileExists("GONE.DAT"));
}

// A NUL would end the host's name early: "QZDATA.DAT" NUL "QZVALUE.CLR" must
// not reach QZDATA.DAT, whichever way it is opened.
TEST(DosNames, NameWithNulReachesNoFile) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  WriteFile("QZDATA.DAT", "game");
  const std::string names[] = {
      std::string("QZDATA.DAT\0QZVALUE.CLR", 22),
      std::string("QZDATA.DAT\0", 11),
      std::string("qzdata.dat\0\\QZVALUE.BW", 22),
  };
  for (const std::string& name : names) {
    FileHandle file;
    RewriteFile rewrite;
    EXPECT_EQ(Create(name, &file), kPathNotFound);
    EXPECT_EQ(OpenReadWrite(name, &file), kPathNotFound);
    EXPECT_EQ(OpenForRewrite(name, &rewrite), kPathNotFound);
    EXPECT_FALSE(IsOpen(file));
    EXPECT_EQ(ReadFile("QZDATA.DAT"), "game");
  }
}

// A closed standard stream is taken by a descriptor on which every use
// still fails; files opened afterwards get descriptors above 2.
TEST(StandardStreams, ClosedOnesCanBecomeNoFile) {
  TempDir dir;
  WriteFile(dir / "QZDATA.DAT", "game");
  std::string path = dir / "QZDATA.DAT";
  auto child = testing_support::RunInChild([&] {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    if (!PrepareFiles()) _exit(10);
    FileHandle file;
    if (OpenReadWrite(path, &file) != 0) _exit(11);
    if (NativeOf(file) <= 2) _exit(12);
    char c;
    if (write(STDOUT_FILENO, "x", 1) != -1 || errno != EBADF) _exit(13);
    if (write(STDERR_FILENO, "x", 1) != -1 || errno != EBADF) _exit(14);
    if (read(STDIN_FILENO, &c, 1) != -1 || errno != EBADF) _exit(15);
    _exit(0);
  });
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(ReadFile(path), "game");
}

// The locks keep the programs apart, each open file on its own: a lock of
// one open file excludes those of another, in this process too, and stays
// when another descriptor of the same file is closed; it goes with its
// unlock or its file's close. A lock held elsewhere is waited for.
TEST(Files, LocksKeepOpenFilesApart) {
  TempDir dir;
  std::string path = dir / "QZVALUE.DAT";
  WriteFile(path, std::string(243, 'r'));
  FileHandle a, b, c;
  ASSERT_EQ(OpenReadWrite(path, &a), 0);
  ASSERT_EQ(OpenReadWrite(path, &b), 0);
  ASSERT_EQ(OpenReadWrite(path, &c), 0);
  ASSERT_TRUE(LockFile(a, LockKind::kExclusive, 0));
  EXPECT_FALSE(LockFile(b, LockKind::kShared, 50));
  EXPECT_EQ(LastError(), kInUse);
  EXPECT_TRUE(Close(&c));
  EXPECT_FALSE(LockFile(b, LockKind::kShared, 0)) << "a close dropped it";
  UnlockFile(a);
  EXPECT_TRUE(LockFile(b, LockKind::kShared, 0));
  EXPECT_TRUE(LockFile(a, LockKind::kShared, 0)) << "readers share";
  ASSERT_EQ(OpenReadWrite(path, &c), 0);
  EXPECT_FALSE(LockFile(c, LockKind::kExclusive, 0));
  EXPECT_TRUE(Close(&a));
  EXPECT_TRUE(Close(&b));
  EXPECT_TRUE(LockFile(c, LockKind::kExclusive, 0)) << "closes release";
  EXPECT_TRUE(Close(&c));

  // Another process holds it a moment: the wait ends when it lets go.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    FileHandle held;
    if (OpenReadWrite(path, &held) != 0 ||
        !LockFile(held, LockKind::kExclusive, 0)) {
      _exit(1);
    }
    (void)!write(ready[1], "l", 1);
    usleep(200 * 1000);
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the holder did not lock";
  close(ready[0]);
  ASSERT_EQ(OpenReadWrite(path, &a), 0);
  EXPECT_FALSE(LockFile(a, LockKind::kShared, 0));
  EXPECT_TRUE(LockFile(a, LockKind::kShared, 10000));
  EXPECT_TRUE(Close(&a));
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_EQ(status, 0);
}

TEST(Files, PositionedReads) {
  TempDir dir;
  WriteFile(dir / "DATA", "0123456789");
  FileHandle file;
  ASSERT_EQ(OpenReadWrite(dir / "DATA", &file), 0);
  char buffer[8] = {};
  EXPECT_TRUE(ReadExactAt(file, 6, buffer, 4));
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_FALSE(ReadExactAt(file, 7, buffer, 4)) << "short at the end";
  EXPECT_EQ(ReadAt(file, 7, buffer, 8), 3);
  EXPECT_EQ(ReadAt(file, 20, buffer, 8), 0);
  EXPECT_TRUE(Close(&file));
  EXPECT_FALSE(IsOpen(file));
  EXPECT_TRUE(Close(&file)) << "closing a closed handle does nothing";
}

}  // namespace
}  // namespace wealth::platform
