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

// An open file. `native` is a POSIX descriptor (or a Windows HANDLE value).
struct FileHandle {
  std::intptr_t native = -1;
};

inline bool IsOpen(FileHandle file) { return file.native != -1; }

// A host path, built from a DOS name without allocation.
struct HostPath {
  std::array<char, 1024> chars{};
  std::size_t length = 0;
  const char* c_str() const { return chars.data(); }
};

// Maps a DOS name onto the host file system as described above. The last
// component is matched case-insensitively too when a file of that name
// exists. Returns 0, or kPathNotFound when a directory on the way is missing
// or the result does not fit.
int MapDosName(std::string_view dos_name, HostPath* out);

// Opens an existing file for reading and writing. Returns 0 or a DOS code.
int OpenReadWrite(std::string_view dos_name, FileHandle* out);

// Creates or truncates a file for writing. Returns 0 or a DOS code.
int CreateTruncate(std::string_view dos_name, FileHandle* out);

// Where ReplaceContents stopped.
enum class ReplaceStage : std::uint8_t { kDone, kOpen, kWrite, kClose };
struct ReplaceResult {
  ReplaceStage stage;
  int code;  // the DOS code of a failed open, else 0
};

// Makes the file hold exactly `size` bytes of `data`, on the disk (flushed
// to stable storage) when it returns kDone. An existing file is rewritten in
// place, keeping its owner, mode, links and name; a missing one is created
// under the name as written. When the open or the write fails the file is
// left as it was (a file created here is removed again).
ReplaceResult ReplaceContents(std::string_view dos_name, const void* data,
                              std::size_t size);

// Reads up to `size` bytes at `offset`; returns the number read (less only at
// the end of the file), or -1 on an error.
long long ReadAt(FileHandle file, std::uint64_t offset, void* buffer,
                 std::size_t size);

// Reads exactly `size` bytes at `offset`. False when the file is shorter or
// the read fails.
bool ReadExactAt(FileHandle file, std::uint64_t offset, void* buffer,
                 std::size_t size);

// Writes all of `size` bytes at the current position. False on failure.
bool WriteAll(FileHandle file, const void* data, std::size_t size);

// Closes the file and marks the handle closed. False on failure.
bool Close(FileHandle* file);

// To be called first, before anything is opened: makes sure that standard
// input, output and error are open descriptors (a closed one is taken by
// the null device, opened so that a read of input and a write of output or
// error fail as on the closed descriptor), so that no file opened later can
// become one of them. False when that cannot be done.
bool PrepareFiles();

// Standard output, and whether it is a terminal.
FileHandle StandardOutput();
bool IsTerminal(FileHandle file);

}  // namespace wealth::platform

#endif  // WEALTH_SHARED_PLATFORM_FILE_SYSTEM_H_
