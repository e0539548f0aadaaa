// POSIX implementation of the file layer.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared/failure.h"
#include "shared/platform/file_system.h"

namespace wealth::platform {
namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, const char* b) {
  std::size_t n = std::strlen(b);
  if (n != a.size()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool Append(HostPath* path, std::string_view text) {
  if (path->length + text.size() + 1 > path->chars.size()) return false;
  std::memcpy(path->chars.data() + path->length, text.data(), text.size());
  path->length += text.size();
  path->chars[path->length] = '\0';
  return true;
}

bool Exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

// Looks in `directory` (the first `dir_length` bytes of `path`, or the
// current directory when 0) for an entry named `name` ignoring case, and
// appends its real spelling. Among several matches the one that sorts first
// byte-wise wins, so the choice does not depend on directory order.
bool AppendMatch(HostPath* path, std::size_t dir_length, std::string_view name) {
  char directory[sizeof(path->chars)];
  if (dir_length == 0) {
    std::strcpy(directory, ".");
  } else {
    std::memcpy(directory, path->chars.data(), dir_length);
    directory[dir_length] = '\0';
  }
  DIR* dir = opendir(directory);
  if (dir == nullptr) return false;
  char best[256] = {};
  bool found = false;
  while (struct dirent* entry = readdir(dir)) {
    if (!SameIgnoringCase(name, entry->d_name)) continue;
    if (!found || std::strcmp(entry->d_name, best) < 0) {
      std::strncpy(best, entry->d_name, sizeof(best) - 1);
      found = true;
    }
  }
  closedir(dir);
  return found && Append(path, best);
}

// How the last component of a name is treated.
enum class LastPart {
  kMatch,     // matched ignoring case, like a directory
  kAsWritten  // kept as written (the name a file is created under)
};

// Builds the host path; `*variant` (when given) receives the existing entry
// whose name differs from the last component only in case.
int MapName(std::string_view dos_name, LastPart last_part, HostPath* out,
            HostPath* variant) {
  out->length = 0;
  out->chars[0] = '\0';
  if (variant != nullptr) variant->length = 0;

  std::string_view rest = dos_name;
  bool absolute = false;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
  }
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) absolute = true;
  if (absolute && !Append(out, "/")) return kPathNotFound;

  while (!rest.empty()) {
    std::size_t cut = rest.find_first_of("\\/");
    std::string_view part = rest.substr(0, cut);
    bool is_last = cut == std::string_view::npos;
    rest = is_last ? std::string_view() : rest.substr(cut + 1);
    if (part.empty()) continue;

    std::size_t dir_length = out->length;
    if (!Append(out, part)) return kPathNotFound;
    bool last = is_last || rest.find_first_not_of("\\/") == std::string_view::npos;
    bool special = part == "." || part == "..";
    if (!special && !Exists(out->c_str())) {
      out->length = dir_length;
      out->chars[dir_length] = '\0';
      if (last && last_part == LastPart::kAsWritten) {
        if (variant != nullptr) {
          *variant = *out;
          if (!AppendMatch(variant, dir_length, part)) variant->length = 0;
        }
        if (!Append(out, part)) return kPathNotFound;
      } else if (!AppendMatch(out, dir_length, part)) {
        if (!last) return kPathNotFound;
        if (!Append(out, part)) return kPathNotFound;  // missing file: open says so
      }
    }
    if (!last && !Append(out, "/")) return kPathNotFound;
  }
  if (out->length == 0 && !Append(out, ".")) return kPathNotFound;
  return 0;
}

bool ParentExists(const HostPath& path) {
  char parent[sizeof(path.chars)];
  std::memcpy(parent, path.chars.data(), path.length + 1);
  char* slash = std::strrchr(parent, '/');
  if (slash == nullptr) return true;
  if (slash == parent) return true;  // the root
  *slash = '\0';
  struct stat st;
  return stat(parent, &st) == 0 && S_ISDIR(st.st_mode);
}

// The one place where the host's errors become DOS codes.
int DosCode(int error, const HostPath& path) {
  switch (error) {
    case ENOENT:
      return ParentExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and the rest
      return kAccessDenied;
  }
}

int OpenHost(const HostPath& path, int flags, FileHandle* out) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosCode(errno, path);
  out->native = fd;
  return 0;
}

}  // namespace

int MapDosName(std::string_view dos_name, HostPath* out) {
  return MapName(dos_name, LastPart::kMatch, out, nullptr);
}

int OpenReadWrite(std::string_view dos_name, FileHandle* out) {
  HostPath path;
  if (int code = MapName(dos_name, LastPart::kMatch, &path, nullptr)) return code;
  return OpenHost(path, O_RDWR, out);
}

int CreateTruncate(std::string_view dos_name, FileHandle* out) {
  HostPath path, variant;
  if (int code = MapName(dos_name, LastPart::kAsWritten, &path, &variant)) {
    return code;
  }
  // An existing file whose name differs only in case is the one being
  // replaced: give it the name as written, so that it keeps its place and
  // permissions and there is never a moment without it.
  if (variant.length != 0 && std::strcmp(variant.c_str(), path.c_str()) != 0) {
    if (rename(variant.c_str(), path.c_str()) != 0) {
      return DosCode(errno, path);
    }
  }
  return OpenHost(path, O_WRONLY | O_CREAT | O_TRUNC, out);
}

long long ReadAt(FileHandle file, std::uint64_t offset, void* buffer,
                 std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = pread(static_cast<int>(file.native), bytes + done, size - done,
                      static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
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
    ssize_t n = write(static_cast<int>(file.native), bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Close(FileHandle* file) {
  if (!IsOpen(*file)) return true;
  int fd = static_cast<int>(file->native);
  file->native = -1;
  // On Linux the descriptor is gone even when close reports EINTR.
  return close(fd) == 0 || errno == EINTR;
}

FileHandle StandardOutput() { return FileHandle{STDOUT_FILENO}; }

bool IsTerminal(FileHandle file) {
  return isatty(static_cast<int>(file.native)) == 1;
}

}  // namespace wealth::platform
