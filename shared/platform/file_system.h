// The platform layer for files: DOS names on the host file system, opening,
// creating, positioned reads, writes and closing.
//
// Both programs speak DOS: upper-case 8.3 names, backslash separators and
// drive prefixes. The mapping onto a POSIX file system is:
//  - backslashes become '/';
//  - a drive prefix such as "C:" stands for the root of the file system, so
//    "C:\LISTS\" is "/LISTS/"; a bare "C:" with no backslash after it is the
//    current directory;
//  - '/' separates components too, as it does for DOS itself;
//  - a name is opened with its exact spelling first; only when that is
//    missing is every component matched case-insensitively, so
//    "QZDATA.DAT" finds "qzdata.dat";
//  - a file that is created and has no case-insensitive match gets the name
//    as written (the programs write upper-case names); a regular file that
//    matches is replaced by it, anything else that matches (a directory)
//    stands for the name;
//  - a name holding a NUL byte reaches no file (path not found), since the
//    host would read it as a shorter name.
// Errors of open and create are mapped in one place onto the DOS codes of
// the failure report: 2 file not found, 3 path not found, 4 too many open
// files, 5 access denied. These functions report nothing themselves; their
// callers decide what a failure means. Interrupted system calls are
// retried.

#ifndef WEALTH_SHARED_PLATFORM_FILE_SYSTEM_H_
#define WEALTH_SHARED_PLATFORM_FILE_SYSTEM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wealth::platform {

// The line end of the texts meant for shells and logs (--help, --version,
// the lines on standard error): LF on POSIX systems, CR LF on Windows.
// Names and the system's messages are UTF-8 on POSIX systems, so a byte
// that is not part of valid UTF-8 is shown as an escape there; on Windows
// they are in the console's code page, where every byte is a character.
#ifdef _WIN32
inline constexpr std::string_view kShellLineEnd = "\r\n";
inline constexpr bool kTextIsUtf8 = false;
#else
inline constexpr std::string_view kShellLineEnd = "\n";
inline constexpr bool kTextIsUtf8 = true;
#endif

// Why the last call of this layer that failed did, for the line on standard
// error: the system's error number (errno, or a Windows error code), 0 when
// the system reported none (a file shorter than asked for), or one of the
// layer's own causes below.
int LastError();
inline constexpr int kNotARegularFile = -1;  // a FIFO, a device, a directory
inline constexpr int kOneOfTheInputs = -2;   // an output that is an input
inline constexpr int kNulInName = -3;        // a name no file can have
inline constexpr int kAGameFile = -4;        // a settings file that is one
inline constexpr int kTheColourList = -5;    // a plain list that is it
inline constexpr int kDanglingLink = -6;     // a link to a missing file
inline constexpr int kInUse = -7;            // locked by another program
inline constexpr int kNameTaken = -8;        // a new name appeared meanwhile

// The system's text for an error number of LastError() (above 0), in
// `out`; returns its length.
std::size_t DescribeError(int error, char* out, std::size_t size);

// An open file, or none. It keeps the system's handle (a POSIX descriptor,
// a Windows HANDLE value) plus one, so that all zero bits are no file: what
// holds handles (the analyzer's run state, its tables and buffers) starts
// zero like other static storage, outside the program's image, and its pages
// are taken only as they are used.
struct FileHandle {
  std::uintptr_t native_plus_one = 0;
};

inline FileHandle FromNative(std::intptr_t native) {
  return FileHandle{static_cast<std::uintptr_t>(native) + 1};
}
inline std::intptr_t NativeOf(FileHandle file) {
  return static_cast<std::intptr_t>(file.native_plus_one - 1);
}
inline bool IsOpen(FileHandle file) { return file.native_plus_one != 0; }

// A host path, built from a DOS name without allocation.
struct HostPath {
  std::array<char, 1024> chars{};
  std::size_t length = 0;
  const char* c_str() const { return chars.data(); }
};

// The host's name for a DOS name, as the functions below open it: every
// component found ignoring case where it exists, the rest as written. For
// messages (which show its control bytes safely); a name that cannot be
// mapped at all (one holding a NUL, one too long) is returned as written.
void HostNameOf(std::string_view dos_name, HostPath* out);

// The name as written, as far as it fits.
inline void CopyAsWritten(std::string_view dos_name, HostPath* out) {
  out->length = 0;
  for (char c : dos_name) {
    if (out->length + 1 == out->chars.size()) break;
    out->chars[out->length++] = c;
  }
  out->chars[out->length] = '\0';
}

// Opens an existing file for reading and writing. Returns 0 or a DOS code.
int OpenReadWrite(std::string_view dos_name, FileHandle* out);

// Opens an existing file for reading only (a write-protected one too),
// found as OpenReadWrite finds it. The open never waits (a FIFO). Returns 0
// or a DOS code.
int OpenForReading(std::string_view dos_name, FileHandle* out);

// What tells one file from another, whatever names or links lead to it,
// and whether it is a regular file (not a directory, a FIFO or a device).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool regular = false;
};

// The identity of an open file. False on failure.
bool IdentityOf(FileHandle file, FileIdentity* out);

// The identity of the file that `dos_name` names, found as OpenReadWrite
// would find it. False when there is none.
bool IdentityOfNamed(std::string_view dos_name, FileIdentity* out);

// A file that an output must never be, and the cause given when it is (one
// of this layer's own causes above).
struct ForbiddenFile {
  FileIdentity identity;
  int cause = kOneOfTheInputs;
};

inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.index == b.index;
}

// Whether a file may be written as an output: 0, or why not: kNotARegularFile,
// or the cause of the forbidden file it is. Both platforms, and the settings
// save, decide here.
inline int OutputRefusal(const FileIdentity& file,
                         const ForbiddenFile* forbidden,
                         std::size_t forbidden_count) {
  if (!file.regular) return kNotARegularFile;
  for (std::size_t i = 0; i < forbidden_count; ++i) {
    if (SameFile(file, forbidden[i].identity)) return forbidden[i].cause;
  }
  return 0;
}

// An output opened and checked, not yet changed (OpenOutput), to be claimed
// (ClaimOutput) once every output of the run has been checked.
struct PendingOutput {
  FileHandle file;
  FileIdentity identity;
  HostPath path;       // the name as written, directories as found
  bool empty = false;  // the file holds nothing to cut
  // The file's own name where it differs from the last part of `path` only
  // in case (POSIX): it is renamed to the name as written when claimed.
  std::array<char, 256> respelled_from{};
};

// Opens or creates a file for writing text into, for the run's outputs,
// changing nothing of a file that exists. The open never waits (a FIFO),
// and the file must be a regular file that is none of `forbidden` (the
// same file reached through a symbolic or hard link, a case variant or
// another directory): anything else is refused with kAccessDenied, closed
// and left as it was. `out->identity` is the file's, so that the run can
// forbid it to the outputs opened after it. Returns 0 or a DOS code.
int OpenOutput(std::string_view dos_name, const ForbiddenFile* forbidden,
               std::size_t forbidden_count, PendingOutput* out);

// Makes a checked output the run's: an existing name that differs only in
// case is renamed to the one written, and the file is cut to nothing, so
// that whatever happens to the run afterwards it never holds the earlier
// text. On failure the file is closed. Returns 0 or a DOS code.
int ClaimOutput(PendingOutput* output);

// A file opened to be rewritten in place (the settings save).
struct RewriteFile {
  FileHandle file;
  HostPath path;          // as opened, to open it again
  bool missing = false;   // there is no such file: nothing was opened, and
                          // `path` is the name to make it under
  bool readable = false;  // opened for reading too (not a write-only file)
  int read_error = 0;     // when not readable: why (as LastError() says)
};

// Opens an existing file for reading and writing, or for writing alone when
// reading it is not allowed. A missing file is not made here (see
// `missing`); a symbolic link to a missing file is refused (kAccessDenied,
// kDanglingLink). The open never waits. Returns 0 or a DOS code.
int OpenForRewrite(std::string_view dos_name, RewriteFile* out);

// Opens the file at `path` (from OpenForRewrite) again for reading and
// writing.
int ReopenForRewrite(const HostPath& path, FileHandle* out);

// The two kinds of lock on a whole file: any number of shared ones (the
// readers), or one exclusive one (a writer). They keep the programs of this
// system apart, which all take them; they are tied to the open file, not
// to the process, so that closing another descriptor of the same file
// keeps them, and the file's close releases them.
enum class LockKind { kShared, kExclusive };

// Locks the whole open file, waiting while another program holds a lock
// that excludes it, up to `wait_ms` milliseconds (polled, so that a signal
// still ends the program meanwhile). True once locked, and also where the
// file system has no locks (there is nothing to wait for there); false
// when the lock was held all that time (LastError() is kInUse) or the
// system refused it (its error). A shared lock needs a file opened for
// reading, an exclusive one a file opened for writing.
bool LockFile(FileHandle file, LockKind kind, int wait_ms);

// Releases a lock of LockFile; what cannot be released goes with the close.
void UnlockFile(FileHandle file);

// Creates a new, empty file for writing under a name of its own in the
// directory of `path`, which says that it holds a save under way. Returns 0
// or a DOS code.
int CreateTemporaryBeside(const HostPath& path, HostPath* temporary,
                          FileHandle* out);

// Gives the closed file at `temporary` the name `path`, never replacing a
// file that has appeared there meanwhile: that is kAccessDenied with
// LastError() kNameTaken, the temporary file left in place. One call does
// it where the system has one; otherwise a hard link, and where the file
// system has no hard links a rename once the name is seen to be free (there
// alone a file appearing in between is replaced). `*leftover` tells whether
// the temporary name could not be removed after the link (the file then
// has both names). Returns 0 or a DOS code.
int PublishNew(const HostPath& temporary, const HostPath& path, bool* leftover);

// Puts the directory entries of the directory holding `path` on the disk
// (a name made, changed or removed there is kept by a crash only then).
// False on failure.
bool FlushDirectoryOf(const HostPath& path);

// Removes the file at `path`. False on failure.
bool RemoveFile(const HostPath& path);

// Whether the process may make a file `size` bytes long (its file-size
// limit), so that a rewrite that cannot end is never begun.
bool FitsSizeLimit(std::uint64_t size);

// The file's size in bytes, or -1 on an error.
long long FileSize(FileHandle file);

// Reads up to `size` bytes at `offset`; returns the number read (less only at
// the end of the file, LastError() then 0), or -1 on an error.
long long ReadAt(FileHandle file, std::uint64_t offset, void* buffer,
                 std::size_t size);

// Reads exactly `size` bytes at `offset`. False when the file is shorter or
// the read fails.
inline bool ReadExactAt(FileHandle file, std::uint64_t offset, void* buffer,
                        std::size_t size) {
  return ReadAt(file, offset, buffer, size) == static_cast<long long>(size);
}

// Writes all of `size` bytes at the current position. False on failure.
bool WriteAll(FileHandle file, const void* data, std::size_t size);

// Writes all of `size` bytes at `offset`. False on failure.
bool WriteAllAt(FileHandle file, std::uint64_t offset, const void* data,
                std::size_t size);

// Writes as much of `size` bytes at the current position as the file takes
// without waiting (a pipe nobody reads, a stopped terminal), ignoring errors;
// returns the number written. Safe in a signal handler.
std::size_t WriteWithoutWaiting(FileHandle file, const void* data,
                                std::size_t size);

// Makes the file `size` bytes long, cutting what lies beyond. False on
// failure.
bool SetSize(FileHandle file, std::uint64_t size);

// Puts what has been written to the file on the disk, with everything the
// system keeps about it. False on failure.
bool FlushToDisk(FileHandle file);

// Puts the file's bytes and its size on the disk (not its times), as a
// finished output needs. False on failure.
bool FlushDataToDisk(FileHandle file);

// Closes the file and marks the handle closed. False on failure.
bool Close(FileHandle* file);

// To be called first, before anything is opened: makes sure that standard
// input, output and error are open descriptors (a closed one is taken by
// the null device, opened so that a read of input and a write of output or
// error fail as on the closed descriptor), so that no file opened later can
// become one of them. False when that cannot be done.
bool PrepareFiles();

// Standard output and standard error, and whether a file is a terminal.
FileHandle StandardOutput();
FileHandle StandardError();
bool IsTerminal(FileHandle file);

}  // namespace wealth::platform

#endif  // WEALTH_SHARED_PLATFORM_FILE_SYSTEM_H_
