// Windows implementation of the file layer, through the Win32 API.
//
// DOS names are Windows names: they are used as they are, drive letters,
// backslashes and relative names included, and the file system ignores
// case by itself. The bytes of a name are taken in the OEM code page, the
// one the console types them in. Every file, standard output among them, is
// read and written in binary: CR LF is written as it is given.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "shared/failure_codes.h"
#include "shared/platform/file_system.h"

namespace wealth::platform {
namespace {

static_assert(ERROR_FILE_NOT_FOUND == kFileNotFound &&
                  ERROR_PATH_NOT_FOUND == kPathNotFound &&
                  ERROR_TOO_MANY_OPEN_FILES == kTooManyOpenFiles &&
                  ERROR_ACCESS_DENIED == kAccessDenied,
              "the DOS codes are the Windows error codes");

// A name in the form the wide API takes.
struct WideName {
  wchar_t chars[sizeof(HostPath::chars)];
};

// Anything written through the C library (the editor's no-terminal note on
// standard error) keeps its CR LF too.
const bool g_binary_standard_streams = [] {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

HANDLE AsHandle(FileHandle file) {
  return reinterpret_cast<HANDLE>(NativeOf(file));
}

int g_last_error = 0;

// Keeps why a call failed for LastError(); returns `error`.
int Note(int error) {
  g_last_error = error;
  return error;
}

// The same for a call that reports failure as false.
bool FailWithLastError() {
  Note(static_cast<int>(GetLastError()));
  return false;
}

// The one place where Windows errors become DOS codes. Those that are DOS
// codes already pass; the rest are a name that cannot be a path, or access.
int DosCode(DWORD error) {
  Note(static_cast<int>(error));
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
      return static_cast<int>(error);
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return kPathNotFound;
    default:  // sharing violations, write protection, a device not ready
      return kAccessDenied;
  }
}

bool Widen(const HostPath& path, WideName* out) {
  int n = MultiByteToWideChar(CP_OEMCP, 0, path.c_str(), -1, out->chars,
                              static_cast<int>(std::size(out->chars)));
  return n > 0 || FailWithLastError();
}

int CopyName(std::string_view dos_name, HostPath* out) {
  if (dos_name.find('\0') != std::string_view::npos) {
    Note(kNulInName);
    return kPathNotFound;
  }
  if (dos_name.size() + 1 > out->chars.size()) {
    Note(ERROR_FILENAME_EXCED_RANGE);
    return kPathNotFound;
  }
  std::memcpy(out->chars.data(), dos_name.data(), dos_name.size());
  out->length = dos_name.size();
  out->chars[out->length] = '\0';
  return 0;
}

// Where the last component of a name starts.
std::size_t LastComponent(const wchar_t* name) {
  std::size_t start = 0;
  for (std::size_t i = 0; name[i] != L'\0'; ++i) {
    if (name[i] == L'\\' || name[i] == L'/' || name[i] == L':') start = i + 1;
  }
  return start;
}

// The spelling the file system keeps for an existing file's last name
// component, into `spelling`. False when there is no such file.
bool ExistingSpelling(const WideName& name, WIN32_FIND_DATAW* spelling) {
  HANDLE search = FindFirstFileW(name.chars, spelling);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// Renames `from` to `to` where the two differ only in case. Some file
// systems (wine's view of a POSIX one among them) report success and keep
// the old spelling; there the file goes by way of a name of its own for a
// moment. Best effort: on failure the file keeps its old name.
void RenameCase(const WideName& from, const WideName& to, std::size_t last) {
  WIN32_FIND_DATAW now;
  if (MoveFileW(from.chars, to.chars) && ExistingSpelling(to, &now) &&
      std::wcscmp(now.cFileName, to.chars + last) == 0) {
    return;
  }
  WideName aside = to;
  std::size_t length = std::wcslen(aside.chars);
  if (length + 2 > std::size(aside.chars)) return;
  aside.chars[length] = L'~';
  aside.chars[length + 1] = L'\0';
  if (!MoveFileW(from.chars, aside.chars)) return;
  if (!MoveFileW(aside.chars, to.chars)) MoveFileW(aside.chars, from.chars);
}

// An existing file whose name differs from the one written only in case is
// the one being replaced. Creating over it would keep its old spelling, so
// it is renamed to the name as written first and then truncated: it keeps
// its attributes and its place among the files.
void RespellExisting(const WideName& name) {
  std::size_t last = LastComponent(name.chars);
  const wchar_t* written = name.chars + last;
  if (*written == L'\0' || std::wcspbrk(written, L"*?") != nullptr) return;
  WIN32_FIND_DATAW found;
  if (!ExistingSpelling(name, &found)) return;  // nothing to replace
  if (std::wcscmp(found.cFileName, written) == 0) return;
  WideName old_name = name;
  std::size_t room = std::size(old_name.chars) - last;
  if (std::wcslen(found.cFileName) + 1 > room) return;
  std::wcscpy(old_name.chars + last, found.cFileName);
  RenameCase(old_name, name, last);
}

int OpenHost(const WideName& name, DWORD access, DWORD disposition,
             FileHandle* out) {
  // The game may be running: others may read, write and rename meanwhile.
  HANDLE h = CreateFileW(name.chars, access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return DosCode(GetLastError());
  *out = FromNative(reinterpret_cast<std::intptr_t>(h));
  return 0;
}

// A file on a disk (not a pipe, a console or another device, nor a
// directory) is a regular file; the volume and the file index tell it from
// every other, hard links included. Only the file's identity is read.
bool IdentityOfHandle(HANDLE h, FileIdentity* out) {
  BY_HANDLE_FILE_INFORMATION info;
  bool disk = GetFileType(h) == FILE_TYPE_DISK;
  if (!disk) {
    *out = FileIdentity{};  // no file index to compare: nothing it is
    return true;
  }
  if (!GetFileInformationByHandle(h, &info)) return FailWithLastError();
  out->volume = info.dwVolumeSerialNumber;
  out->index = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  out->regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  return true;
}

// The position of a read or write at `offset`.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED where = {};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// How much of `left` bytes one ReadFile or WriteFile is given: at most
// 1 GiB, well inside a DWORD.
DWORD Piece(std::size_t left) {
  return left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
}

}  // namespace

void HostNameOf(std::string_view dos_name, HostPath* out) {
  CopyAsWritten(dos_name, out);
}

int OpenReadWrite(std::string_view dos_name, FileHandle* out) {
  HostPath path;
  WideName name;
  if (int code = CopyName(dos_name, &path)) return code;
  if (!Widen(path, &name)) return kPathNotFound;
  return OpenHost(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, out);
}

int OpenForReading(std::string_view dos_name, FileHandle* out) {
  HostPath path;
  WideName name;
  if (int code = CopyName(dos_name, &path)) return code;
  if (!Widen(path, &name)) return kPathNotFound;
  return OpenHost(name, GENERIC_READ, OPEN_EXISTING, out);
}

int OpenOutput(std::string_view dos_name, const ForbiddenFile* forbidden,
               std::size_t forbidden_count, PendingOutput* out) {
  *out = PendingOutput{};
  WideName name;
  if (int code = CopyName(dos_name, &out->path)) return code;
  if (!Widen(out->path, &name)) return kPathNotFound;
  // Opened as it is, without cutting it: a pipe or a device, or a file the
  // run must not write, is refused before anything of it is changed.
  if (int code = OpenHost(name, GENERIC_WRITE, OPEN_ALWAYS, &out->file)) {
    return code;
  }
  int cause = IdentityOf(out->file, &out->identity)
                  ? OutputRefusal(out->identity, forbidden, forbidden_count)
                  : LastError();
  if (cause != 0) {
    (void)Close(&out->file);
    Note(cause);
    return cause < 0 ? kAccessDenied : DosCode(static_cast<DWORD>(cause));
  }
  out->empty = FileSize(out->file) == 0;
  return 0;
}

int ClaimOutput(PendingOutput* output) {
  WideName name;
  if (!Widen(output->path, &name)) {
    (void)Close(&output->file);
    return kPathNotFound;
  }
  RespellExisting(name);
  if (!output->empty && !SetSize(output->file, 0)) {
    int code = DosCode(GetLastError());
    (void)Close(&output->file);
    return code;
  }
  return 0;
}

bool IdentityOf(FileHandle file, FileIdentity* out) {
  return IdentityOfHandle(AsHandle(file), out);
}

bool IdentityOfNamed(std::string_view dos_name, FileIdentity* out) {
  HostPath path;
  WideName name;
  if (CopyName(dos_name, &path) != 0 || !Widen(path, &name)) return false;
  // No access is asked for: only the file's identity is read.
  HANDLE h = CreateFileW(
      name.chars, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool known = IdentityOfHandle(h, out);
  CloseHandle(h);
  return known;
}

int OpenForRewrite(std::string_view dos_name, RewriteFile* out) {
  if (int code = CopyName(dos_name, &out->path)) return code;
  WideName name;
  if (!Widen(out->path, &name)) return kPathNotFound;
  out->missing = false;
  out->readable = true;
  out->read_error = 0;
  int code =
      OpenHost(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, &out->file);
  if (code == kAccessDenied) {
    int read_error = LastError();
    if (OpenHost(name, GENERIC_WRITE, OPEN_EXISTING, &out->file) == 0) {
      out->readable = false;  // written but not read: nothing to put back
      out->read_error = read_error;
      code = 0;
    } else {
      Note(read_error);
    }
  }
  if (code == kFileNotFound) {
    out->missing = true;
    code = 0;
  }
  return code;
}

int ReopenForRewrite(const HostPath& path, FileHandle* out) {
  WideName name;
  if (!Widen(path, &name)) return kPathNotFound;
  return OpenHost(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, out);
}

namespace {

// The whole file, from its first byte to the largest offset there is.
OVERLAPPED WholeFile() { return At(0); }

// Tries the lock once: 0 when it is taken (or the file system has none),
// ERROR_LOCK_VIOLATION while another holds one that excludes it, or the
// system's error.
DWORD TryLock(FileHandle file, LockKind kind) {
  OVERLAPPED whole = WholeFile();
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY |
                (kind == LockKind::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(AsHandle(file), flags, 0, MAXDWORD, MAXDWORD, &whole)) {
    return 0;
  }
  DWORD error = GetLastError();
  switch (error) {
    case ERROR_LOCK_VIOLATION:
    case ERROR_IO_PENDING:
      return ERROR_LOCK_VIOLATION;
    case ERROR_NOT_SUPPORTED:     // a file system without locks
    case ERROR_INVALID_FUNCTION:  // or a device that refuses them
      return 0;
    default:
      return error;
  }
}

}  // namespace

bool LockFile(FileHandle file, LockKind kind, int wait_ms) {
  DWORD error = TryLock(file, kind);
  // Polled, so that Ctrl-C is taken meanwhile; the tick count's wrap is
  // harmless in the difference.
  DWORD start = GetTickCount();
  while (error == ERROR_LOCK_VIOLATION &&
         GetTickCount() - start < static_cast<DWORD>(wait_ms)) {
    Sleep(10);
    error = TryLock(file, kind);
  }
  if (error == 0) return true;
  Note(error == ERROR_LOCK_VIOLATION ? kInUse : static_cast<int>(error));
  return false;
}

void UnlockFile(FileHandle file) {
  // Before the close: a lock left to the close is released only when the
  // system gets round to it.
  OVERLAPPED whole = WholeFile();
  (void)UnlockFileEx(AsHandle(file), 0, MAXDWORD, MAXDWORD, &whole);
}

namespace {

// The directory part of `path` ("." for a bare name), for the temporary
// file beside it.
void DirectoryOf(const WideName& path, WideName* out) {
  std::size_t last = LastComponent(path.chars);
  if (last == 0) {
    std::wcscpy(out->chars, L".");
    return;
  }
  std::wmemcpy(out->chars, path.chars, last);
  out->chars[last] = L'\0';
}

}  // namespace

int CreateTemporaryBeside(const HostPath& path, HostPath* temporary,
                          FileHandle* out) {
  WideName name, directory, unique;
  if (!Widen(path, &name)) return kPathNotFound;
  DirectoryOf(name, &directory);
  // "QZVnnnn.TMP": the system picks a name no file has and makes the file.
  if (GetTempFileNameW(directory.chars, L"QZV", 0, unique.chars) == 0) {
    return DosCode(GetLastError());
  }
  int n = WideCharToMultiByte(
      CP_OEMCP, 0, unique.chars, -1, temporary->chars.data(),
      static_cast<int>(temporary->chars.size()), nullptr, nullptr);
  temporary->length = n > 0 ? static_cast<std::size_t>(n - 1) : 0;
  if (int code = OpenHost(unique, GENERIC_WRITE, OPEN_EXISTING, out)) {
    DeleteFileW(unique.chars);
    return code;
  }
  return 0;
}

int PublishNew(const HostPath& temporary, const HostPath& path,
               bool* leftover) {
  *leftover = false;  // a move leaves no second name
  WideName from, to;
  if (!Widen(temporary, &from) || !Widen(path, &to)) return kPathNotFound;
  // Without MOVEFILE_REPLACE_EXISTING a file that has appeared meanwhile
  // stays, and the move fails; with MOVEFILE_WRITE_THROUGH the new name is
  // on the disk when it returns.
  if (MoveFileExW(from.chars, to.chars, MOVEFILE_WRITE_THROUGH)) return 0;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    Note(kNameTaken);
    return kAccessDenied;
  }
  return DosCode(error);
}

// The move that gave the name was written through to the disk already.
bool FlushDirectoryOf(const HostPath&) { return true; }

bool RemoveFile(const HostPath& path) {
  WideName name;
  return Widen(path, &name) &&
         (DeleteFileW(name.chars) != 0 || FailWithLastError());
}

// Windows sets no file-size limit on a process.
bool FitsSizeLimit(std::uint64_t) { return true; }

long long FileSize(FileHandle file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(file), &size)) {
    FailWithLastError();
    return -1;
  }
  return size.QuadPart;
}

long long ReadAt(FileHandle file, std::uint64_t offset, void* buffer,
                 std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED where = At(offset + done);
    DWORD got = 0;
    if (!ReadFile(AsHandle(file), bytes + done, Piece(size - done), &got,
                  &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      FailWithLastError();
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  if (done < size) Note(0);  // the file ends before: no error of its own
  return static_cast<long long>(done);
}

bool WriteAll(FileHandle file, const void* data, std::size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(AsHandle(file), bytes, Piece(size), &written, nullptr)) {
      return FailWithLastError();
    }
    if (written == 0) return FailWithLastError();
    bytes += written;
    size -= written;
  }
  return true;
}

bool WriteAllAt(FileHandle file, std::uint64_t offset, const void* data,
                std::size_t size) {
  auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED where = At(offset + done);
    DWORD written = 0;
    if (!WriteFile(AsHandle(file), bytes + done, Piece(size - done), &written,
                   &where) ||
        written == 0) {
      return FailWithLastError();
    }
    done += written;
  }
  return true;
}

// A write to a pipe cannot be asked not to wait; the control handler's last
// words are cut short by a second event instead (signals_win32.cc).
std::size_t WriteWithoutWaiting(FileHandle file, const void* data,
                                std::size_t size) {
  return WriteAll(file, data, size) ? size : 0;
}

bool SetSize(FileHandle file, std::uint64_t size) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  HANDLE h = AsHandle(file);
  LARGE_INTEGER here = {};
  LARGE_INTEGER zero = {};
  // The position is kept: the cut may come after what was written.
  return (SetFilePointerEx(h, zero, &here, FILE_CURRENT) &&
          SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h) &&
          SetFilePointerEx(h, here, nullptr, FILE_BEGIN)) ||
         FailWithLastError();
}

bool FlushToDisk(FileHandle file) {
  return FlushFileBuffers(AsHandle(file)) != 0 || FailWithLastError();
}

bool FlushDataToDisk(FileHandle file) { return FlushToDisk(file); }

bool Close(FileHandle* file) {
  if (!IsOpen(*file)) return true;
  HANDLE h = AsHandle(*file);
  *file = FileHandle{};
  return CloseHandle(h) != 0 || FailWithLastError();
}

// Windows hands out no handle twice: a file opened later can never become
// a standard handle that was missing, so there is nothing to do.
bool PrepareFiles() { return true; }

int LastError() { return g_last_error; }

// The system's message, in the console's code page, without its final line
// end.
std::size_t DescribeError(int error, char* out, std::size_t size) {
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, out, static_cast<DWORD>(size), nullptr);
  while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r' ||
                   out[n - 1] == ' ' || out[n - 1] == '.')) {
    --n;
  }
  if (n == 0) {
    int written = std::snprintf(out, size, "error %d", error);
    return written > 0 ? static_cast<std::size_t>(written) : 0;
  }
  return n;
}

FileHandle StandardError() {
  (void)g_binary_standard_streams;
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  if (h == nullptr) h = INVALID_HANDLE_VALUE;
  return FromNative(reinterpret_cast<std::intptr_t>(h));
}

FileHandle StandardOutput() {
  (void)g_binary_standard_streams;
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  // A process started without standard output has none to write to; its
  // writes fail like those to a closed descriptor.
  if (h == nullptr) h = INVALID_HANDLE_VALUE;
  return FromNative(reinterpret_cast<std::intptr_t>(h));
}

bool IsTerminal(FileHandle file) {
  DWORD mode;
  return GetConsoleMode(AsHandle(file), &mode) != 0;
}

}  // namespace wealth::platform
