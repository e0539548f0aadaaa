// The Win32 file layer: DOS names used as they are, the DOS error codes,
// positioned reads, binary writes and the replacement of a file whose name
// differs only in case.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>

#include "shared/failure_codes.h"
#include "shared/platform/file_system.h"
#include "test_support.h"

namespace wealth::platform {
namespace {

using testing_support::CurrentDirectory;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The names in `dir` as the file system spells them, sorted.
std::string Listing(const std::string& dir) {
  std::set<std::string> sorted;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    sorted.insert(entry.path().filename().string());
  }
  std::string names;
  for (const std::string& name : sorted) names += name + " ";
  return names;
}

// An output with nothing forbidden, opened and claimed.
int Create(std::string_view dos_name, FileHandle* file) {
  PendingOutput output;
  int code = OpenOutput(dos_name, nullptr, 0, &output);
  if (code == 0) code = ClaimOutput(&output);
  *file = output.file;
  return code;
}

TEST(Win32Files, NamesAreUsedAsTheyAreDriveLettersIncluded) {
  TempDir dir;
  std::string absolute =
      Backslashed(std::filesystem::absolute(dir.path()).string());
  ASSERT_EQ(absolute[1], ':') << absolute;
  CurrentDirectory here(dir.path());
  std::filesystem::create_directory("LISTS");
  struct Case {
    std::string name;
    std::string file;  // where it lands, relative to dir
  } cases[] = {
      {"QZVALUE.BW", "QZVALUE.BW"},
      {"LISTS\\QZVALUE.CLR", "LISTS/QZVALUE.CLR"},
      {".\\LISTS\\A.DAT", "LISTS/A.DAT"},
      {absolute + "\\LISTS\\B.DAT", "LISTS/B.DAT"},
      {absolute.substr(0, 2) + "LISTS\\C.DAT", "LISTS/C.DAT"},  // "C:LISTS\"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostPath mapped;
    HostNameOf(c.name, &mapped);
    EXPECT_EQ(std::string(mapped.c_str()), c.name);
    FileHandle file;
    ASSERT_EQ(Create(c.name, &file), 0);
    EXPECT_TRUE(WriteAll(file, "x\r\n", 3));
    EXPECT_TRUE(Close(&file));
    EXPECT_EQ(ReadFile(dir / c.file), "x\r\n");  // binary: no CR added
  }
}

TEST(Win32Files, ErrorsBecomeDosCodes) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  std::filesystem::create_directory("QZDATA.DAT");
  struct Case {
    const char* name;
    bool create;
    int code;
  } cases[] = {
      {"MISSING.DAT", false, kFileNotFound},
      {"NOWHERE\\QZVALUE.CLR", true, kPathNotFound},
      {"NOWHERE\\QZDATA.DAT", false, kPathNotFound},
      {"QZDATA.DAT", false, kAccessDenied},  // a directory
      {"QZDATA.DAT", true, kAccessDenied},
      {"BAD<NAME.DAT", true, kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.create ? " create" : " open"));
    FileHandle file;
    int code = c.create ? Create(c.name, &file) : OpenReadWrite(c.name, &file);
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(IsOpen(file));
  }
}

// A write-protected file counts as not openable, and cannot be replaced.
TEST(Win32Files, WriteProtectedFileIsAccessDenied) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  WriteFile(dir / "LOCKED.DAT", "x");
  ASSERT_TRUE(SetFileAttributesA("LOCKED.DAT", FILE_ATTRIBUTE_READONLY));
  HANDLE probe = CreateFileA("LOCKED.DAT", GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    // wine run by root: the attribute is a file mode root is not held to.
    CloseHandle(probe);
    SetFileAttributesA("LOCKED.DAT", FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this system does not enforce the read-only attribute";
  }
  FileHandle file;
  EXPECT_EQ(OpenReadWrite("LOCKED.DAT", &file), kAccessDenied);
  EXPECT_EQ(Create("LOCKED.DAT", &file), kAccessDenied);
  EXPECT_FALSE(IsOpen(file));
  SetFileAttributesA("LOCKED.DAT", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFile(dir / "LOCKED.DAT"), "x");
}

TEST(Win32Files, ReadsAtAnyOffsetAndStopsAtTheEnd) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  WriteFile(dir / "REC.DAT", "0123456789");
  FileHandle file;
  ASSERT_EQ(OpenReadWrite("rec.dat", &file), 0);  // case does not matter
  char buffer[8] = {};
  EXPECT_TRUE(ReadExactAt(file, 6, buffer, 3));
  EXPECT_EQ(std::string(buffer, 3), "678");
  EXPECT_TRUE(ReadExactAt(file, 0, buffer, 2));  // back again
  EXPECT_EQ(std::string(buffer, 2), "01");
  EXPECT_EQ(ReadAt(file, 8, buffer, 8), 2);
  EXPECT_EQ(ReadAt(file, 10, buffer, 8), 0);
  EXPECT_EQ(ReadAt(file, std::uint64_t{1} << 33, buffer, 8), 0);
  EXPECT_FALSE(ReadExactAt(file, 8, buffer, 3));
  EXPECT_TRUE(Close(&file));
  EXPECT_TRUE(Close(&file));  // closing a closed handle is harmless
}

// Creating over a file named in another case would keep the old spelling;
// the file is replaced under the name as written, in place.
TEST(Win32Files, CreateReplacesACaseVariantUnderTheNameAsWritten) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  WriteFile(dir / "qzvalue.bw", "an old, longer list");
  WriteFile(dir / "Other.Dat", "kept");
  FileHandle file;
  ASSERT_EQ(Create("QZVALUE.BW", &file), 0);
  EXPECT_EQ(ReadFile(dir / "QZVALUE.BW"), "") << "cut when it is made";
  EXPECT_TRUE(WriteAll(file, "new", 3));
  EXPECT_TRUE(Close(&file));
  std::string names = Listing(dir.path());
  EXPECT_NE(names.find("QZVALUE.BW "), std::string::npos) << names;
  EXPECT_EQ(names.find("qzvalue.bw"), std::string::npos) << names;
  EXPECT_NE(names.find("Other.Dat "), std::string::npos) << names;
  EXPECT_EQ(ReadFile(dir / "QZVALUE.BW"), "new");
}

// A list is never one of the run's inputs, nor a pipe or a device: such a
// list is refused before anything of it is cut.
TEST(Win32Files, OutputThatIsAnInputOrNoDiskFileIsRefused) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  WriteFile(dir / "QZDATA.DAT", "game");
  FileHandle input;
  ASSERT_EQ(OpenReadWrite("QZDATA.DAT", &input), 0);
  ForbiddenFile forbidden[2];
  ASSERT_TRUE(IdentityOf(input, &forbidden[0].identity));
  ASSERT_TRUE(CreateHardLinkA("QZVALUE.CLR", "QZDATA.DAT", nullptr));
  PendingOutput file;
  EXPECT_EQ(OpenOutput("QZVALUE.CLR", forbidden, 1, &file), kAccessDenied);
  EXPECT_EQ(LastError(), kOneOfTheInputs);
  EXPECT_FALSE(IsOpen(file.file));
  EXPECT_EQ(ReadFile(dir / "QZDATA.DAT"), "game");
  FileIdentity named;
  ASSERT_TRUE(IdentityOfNamed("qzvalue.clr", &named));
  EXPECT_TRUE(SameFile(named, forbidden[0].identity));
  EXPECT_FALSE(IdentityOfNamed("QZVALUE.BW", &named));

  // The plain list may not be the colour list, hard-linked to it. (Other
  // names: wine removes a name of an open file only once it is closed.)
  // Both are checked before either is cut: the colour list keeps its text.
  WriteFile(dir / "COLOUR.CLR", "an earlier list");
  ASSERT_EQ(OpenOutput("COLOUR.CLR", nullptr, 0, &file), 0);
  forbidden[1] = {file.identity, kTheColourList};
  ASSERT_TRUE(CreateHardLinkA("PLAIN.BW", "COLOUR.CLR", nullptr));
  PendingOutput plain;
  EXPECT_EQ(OpenOutput("PLAIN.BW", forbidden, 2, &plain), kAccessDenied);
  EXPECT_EQ(LastError(), kTheColourList);
  EXPECT_TRUE(Close(&file.file));
  EXPECT_EQ(ReadFile(dir / "COLOUR.CLR"), "an earlier list");

  HANDLE pipe =
      CreateNamedPipeA("\\\\.\\pipe\\wealth-output-test", PIPE_ACCESS_INBOUND,
                       PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenOutput("\\\\.\\pipe\\wealth-output-test", forbidden, 1, &file),
            kAccessDenied);
  CloseHandle(pipe);
  EXPECT_EQ(OpenOutput("NUL", forbidden, 1, &file), kAccessDenied);
  EXPECT_EQ(LastError(), kNotARegularFile);
  EXPECT_TRUE(Close(&input));
}

// The settings save's file: rewritten in place (the old spelling kept), or
// found missing; a first save is a temporary file beside it that takes the
// name only while no file has it. A missing directory or a directory in the
// file's place cannot be opened.
TEST(Win32Files, RewriteOpensInPlaceOrPublishesANewFile) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  WriteFile(dir / "qzvalue.dat", "a longer old record");
  RewriteFile target;
  ASSERT_EQ(OpenForRewrite("QZVALUE.DAT", &target), 0);
  EXPECT_FALSE(target.missing);
  EXPECT_TRUE(target.readable);
  FileIdentity identity;
  ASSERT_TRUE(IdentityOf(target.file, &identity));
  EXPECT_TRUE(identity.regular);
  EXPECT_EQ(FileSize(target.file), 19);
  EXPECT_TRUE(WriteAllAt(target.file, 0, "new", 3));
  EXPECT_TRUE(SetSize(target.file, 3));
  EXPECT_TRUE(FlushToDisk(target.file));
  EXPECT_TRUE(Close(&target.file));
  EXPECT_EQ(Listing(dir.path()), "qzvalue.dat ");
  EXPECT_EQ(ReadFile(dir / "qzvalue.dat"), "new");

  ASSERT_EQ(OpenForRewrite("NEW.DAT", &target), 0);
  EXPECT_TRUE(target.missing);
  EXPECT_FALSE(IsOpen(target.file));
  for (bool appeared : {false, true}) {
    HostPath temporary;
    FileHandle file;
    ASSERT_EQ(CreateTemporaryBeside(target.path, &temporary, &file), 0);
    EXPECT_TRUE(WriteAll(file, "record", 6));
    EXPECT_TRUE(Close(&file));
    bool leftover = true;
    if (appeared) {
      WriteFile(dir / "NEW.DAT", "another's");
      EXPECT_EQ(PublishNew(temporary, target.path, &leftover), kAccessDenied);
      EXPECT_EQ(LastError(), kNameTaken);
      EXPECT_TRUE(RemoveFile(temporary));
      EXPECT_EQ(ReadFile(dir / "NEW.DAT"), "another's");
    } else {
      EXPECT_EQ(PublishNew(temporary, target.path, &leftover), 0);
      EXPECT_FALSE(leftover);
      EXPECT_EQ(ReadFile(dir / "NEW.DAT"), "record");
    }
    EXPECT_EQ(Listing(dir.path()), "NEW.DAT qzvalue.dat ");
  }

  EXPECT_EQ(OpenForRewrite("NOWHERE\\QZVALUE.DAT", &target), kPathNotFound);
  std::filesystem::create_directory("QZDIR.DAT");
  EXPECT_EQ(OpenForRewrite("QZDIR.DAT", &target), kAccessDenied);
  EXPECT_EQ(Listing(dir.path()), "NEW.DAT QZDIR.DAT qzvalue.dat ");
}

// The locks are those of each open handle: an exclusive one keeps out every
// other handle's, in this process too, until it is released; readers share.
TEST(Win32Files, LocksKeepHandlesApart) {
  TempDir dir;
  std::string path = dir / "QZVALUE.DAT";
  WriteFile(path, std::string(243, 'r'));
  FileHandle a, b;
  ASSERT_EQ(OpenReadWrite(path, &a), 0);
  ASSERT_EQ(OpenReadWrite(path, &b), 0);
  ASSERT_TRUE(LockFile(a, LockKind::kExclusive, 0));
  EXPECT_FALSE(LockFile(b, LockKind::kShared, 50));
  EXPECT_EQ(LastError(), kInUse);
  UnlockFile(a);
  EXPECT_TRUE(LockFile(b, LockKind::kShared, 0));
  EXPECT_TRUE(LockFile(a, LockKind::kShared, 0)) << "readers share";
  UnlockFile(a);
  UnlockFile(b);
  EXPECT_TRUE(LockFile(b, LockKind::kExclusive, 0));
  UnlockFile(b);
  EXPECT_TRUE(Close(&a));
  EXPECT_TRUE(Close(&b));
}

}  // namespace
}  // namespace wealth::platform
