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

#include "shared/failure.h"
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
  return reinterpret_cast<HANDLE>(file.native);
}

// The one place where Windows errors become DOS codes. Those that are DOS
// codes already pass; the rest are a name that cannot be a path, or access.
int DosCode(DWORD error) {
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
  return n > 0;
}

int CopyName(std::string_view dos_name, HostPath* out) {
  if (dos_name.size() + 1 > out->chars.size() ||
      dos_name.find('\0') != std::string_view::npos) {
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
  out->native = reinterpret_cast<std::intptr_t>(h);
  return 0;
}

bool WriteAllAt(HANDLE h, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(done);
    where.OffsetHigh = static_cast<DWORD>(std::uint64_t{done} >> 32);
    std::size_t left = size - done;
    DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(h, bytes + done, want, &written, &where) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

bool CutTo(HANDLE h, std::size_t size) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

// What a file held before it is rewritten, so that a save that fails after
// its write can put it back (a settings file is a few hundred bytes; a
// larger one is put back as far as the copy goes).
struct OldContents {
  std::array<char, 4096> bytes;
  std::size_t length = 0;  // bytes copied from offset 0
  bool whole = false;      // the copy is the whole file
};

// False when the old contents cannot be read: the file is then not touched.
bool Remember(FileHandle file, OldContents* old) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(file), &size)) return false;
  long long n = ReadAt(file, 0, old->bytes.data(), old->bytes.size());
  if (n < 0) return false;
  old->length = static_cast<std::size_t>(n);
  old->whole = static_cast<unsigned long long>(size.QuadPart) == old->length;
  return true;
}

// Puts the remembered contents back after a failure, as far as the file
// system still lets it; the failure is reported whatever happens here.
void PutBack(HANDLE h, const OldContents& old) {
  (void)WriteAllAt(h, old.bytes.data(), old.length);
  if (old.whole) (void)CutTo(h, old.length);
  (void)FlushFileBuffers(h);
}

// Writes the new contents over the old ones, cuts the file to their size and
// puts it on the disk; on a failure the old contents are put back.
bool Overwrite(HANDLE h, const void* data, std::size_t size,
               const OldContents& old) {
  bool done = WriteAllAt(h, static_cast<const char*>(data), size) &&
              CutTo(h, size) && FlushFileBuffers(h);
  if (!done) PutBack(h, old);
  return done;
}

}  // namespace

int MapDosName(std::string_view dos_name, HostPath* out) {
  return CopyName(dos_name, out);
}

int OpenReadWrite(std::string_view dos_name, FileHandle* out) {
  HostPath path;
  WideName name;
  if (int code = CopyName(dos_name, &path)) return code;
  if (!Widen(path, &name)) return kPathNotFound;
  return OpenHost(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, out);
}

int CreateTruncate(std::string_view dos_name, FileHandle* out) {
  HostPath path;
  WideName name;
  if (int code = CopyName(dos_name, &path)) return code;
  if (!Widen(path, &name)) return kPathNotFound;
  RespellExisting(name);
  return OpenHost(name, GENERIC_WRITE, CREATE_ALWAYS, out);
}

// An existing file is rewritten in place, keeping its name as spelled and
// its attributes; what it held is remembered first and written back when
// the write, the cut, the flush or the close fails, so that a save reported
// as failed leaves the file as it was. One created here is deleted again.
ReplaceResult ReplaceContents(std::string_view dos_name, const void* data,
                              std::size_t size) {
  HostPath path;
  WideName name;
  if (int code = CopyName(dos_name, &path)) return {ReplaceStage::kOpen, code};
  if (!Widen(path, &name)) return {ReplaceStage::kOpen, kPathNotFound};
  FileHandle file;
  bool created = false;
  // Read access too, to remember the old contents.
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  int code = OpenHost(name, access, OPEN_EXISTING, &file);
  if (code == kFileNotFound) {
    code = OpenHost(name, access, CREATE_NEW, &file);
    created = code == 0;
  }
  if (code != 0) return {ReplaceStage::kOpen, code};
  OldContents old;
  if (!Remember(file, &old) || !Overwrite(AsHandle(file), data, size, old)) {
    (void)Close(&file);
    if (created) DeleteFileW(name.chars);
    return {ReplaceStage::kWrite, 0};
  }
  if (!Close(&file)) {
    if (created) {
      DeleteFileW(name.chars);
    } else if (OpenHost(name, GENERIC_WRITE, OPEN_EXISTING, &file) == 0) {
      PutBack(AsHandle(file), old);
      (void)Close(&file);
    }
    return {ReplaceStage::kClose, 0};
  }
  return {ReplaceStage::kDone, 0};
}

long long ReadAt(FileHandle file, std::uint64_t offset, void* buffer,
                 std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    std::uint64_t at = offset + done;
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    std::size_t left = size - done;
    DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(AsHandle(file), bytes + done, want, &got, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<long long>(done);
}

bool ReadExactAt(FileHandle file, std::uint64_t offset, void* buffer,
                 std::size_t size) {
  return ReadAt(file, offset, buffer, size) == static_cast<long long>(size);
}

bool WriteAll(FileHandle file, const void* data, std::size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(AsHandle(file), bytes, want, &written, nullptr)) {
      return false;
    }
    if (written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

bool Close(FileHandle* file) {
  if (!IsOpen(*file)) return true;
  HANDLE h = AsHandle(*file);
  file->native = -1;
  return CloseHandle(h) != 0;
}

// Windows hands out no handle twice: a file opened later can never become
// a standard handle that was missing, so there is nothing to do.
bool PrepareFiles() { return true; }

FileHandle StandardOutput() {
  (void)g_binary_standard_streams;
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  // A process started without standard output has none to write to; its
  // writes fail like those to a closed descriptor.
  if (h == nullptr) h = INVALID_HANDLE_VALUE;
  return FileHandle{reinterpret_cast<std::intptr_t>(h)};
}

bool IsTerminal(FileHandle file) {
  DWORD mode;
  return GetConsoleMode(AsHandle(file), &mode) != 0;
}

}  // namespace wealth::platform
