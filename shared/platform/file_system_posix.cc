// POSIX implementation of the file layer.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "shared/failure_codes.h"
#include "shared/platform/file_system.h"

namespace wealth::platform {
namespace {

int g_last_error = 0;

// Keeps why a call failed for LastError(); returns `error`.
int Note(int error) {
  g_last_error = error;
  return error;
}

// The same for a call that reports failure as false.
bool Failed() {
  Note(errno);
  return false;
}

int Fd(FileHandle file) { return static_cast<int>(NativeOf(file)); }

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

// Adds `text` to the end of the path, keeping it NUL-terminated; false,
// the path unchanged, when it would not fit.
bool ExtendPath(HostPath* path, std::string_view text) {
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

// Whether the path names a regular file itself (not a link to one).
bool IsRegularEntry(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Looks in `directory` (the first `dir_length` bytes of `path`, or the
// current directory when 0) for an entry named `name` ignoring case, and
// appends its real spelling. Among several matches the one that sorts first
// byte-wise wins, so the choice does not depend on directory order.
bool ExtendPathWithMatch(HostPath* path, std::size_t dir_length,
                         std::string_view name) {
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
  return found && ExtendPath(path, best);
}

// How the components of a name are treated.
enum class LastPart {
  kExact,     // every component as written, nothing looked up
  kMatch,     // matched ignoring case, like a directory
  kAsWritten  // kept as written (the name a file is created under); the
              // directories on the way are matched
};

// Builds the host path; `*variant` (when given) receives the existing entry
// whose name differs from the last component only in case.
int MapName(std::string_view dos_name, LastPart last_part, HostPath* out,
            HostPath* variant) {
  out->length = 0;
  out->chars[0] = '\0';
  if (variant != nullptr) variant->length = 0;
  // A NUL would end the host path early, so that the name reached a file
  // other than the one written (a list directory "QZDATA.DAT" NUL would
  // make the list QZDATA.DAT). No DOS name holds one.
  if (dos_name.find('\0') != std::string_view::npos) {
    Note(kNulInName);
    return kPathNotFound;
  }

  std::string_view rest = dos_name;
  bool absolute = false;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') ||
       (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
  }
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) absolute = true;
  if (absolute && !ExtendPath(out, "/")) return kPathNotFound;

  while (!rest.empty()) {
    // The component and what follows its separator; taken apart by hand,
    // as substr would bring the exception machinery into a program that
    // has no exceptions to throw.
    std::size_t cut = rest.find_first_of("\\/");
    bool is_last = cut == std::string_view::npos;
    std::string_view part(rest.data(), is_last ? rest.size() : cut);
    rest = is_last
               ? std::string_view()
               : std::string_view(rest.data() + cut + 1, rest.size() - cut - 1);
    if (part.empty()) continue;

    std::size_t dir_length = out->length;
    if (!ExtendPath(out, part)) return kPathNotFound;
    bool last =
        is_last || rest.find_first_not_of("\\/") == std::string_view::npos;
    bool special = part == "." || part == "..";
    if (last_part != LastPart::kExact && !special && !Exists(out->c_str())) {
      out->length = dir_length;
      out->chars[dir_length] = '\0';
      if (last && last_part == LastPart::kAsWritten) {
        if (variant != nullptr) {
          *variant = *out;
          if (!ExtendPathWithMatch(variant, dir_length, part))
            variant->length = 0;
        }
        if (!ExtendPath(out, part)) return kPathNotFound;
      } else if (!ExtendPathWithMatch(out, dir_length, part)) {
        if (!last) {
          Note(ENOENT);  // a directory on the way is missing
          return kPathNotFound;
        }
        if (!ExtendPath(out, part))
          return kPathNotFound;  // missing file: open says so
      }
    }
    if (!last && !ExtendPath(out, "/")) return kPathNotFound;
  }
  if (out->length == 0 && !ExtendPath(out, ".")) return kPathNotFound;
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

// Opens the host path, retrying when a signal interrupts. Returns 0 or the
// host's error.
int OpenHostError(const HostPath& path, int flags, FileHandle* out) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Note(errno);
  *out = FromNative(fd);
  return 0;
}

int OpenHost(const HostPath& path, int flags, FileHandle* out) {
  int error = OpenHostError(path, flags, out);
  return error == 0 ? 0 : DosCode(error, path);
}

// Opens the name as written first: in a game's directory it nearly always
// exists with that spelling, and one open costs less than looking up every
// component. Only a name that is missing is searched for ignoring case (and
// `*mapped` is then the name found). Returns the host's error, or 0; a name
// that cannot be mapped at all sets `*code` instead.
int OpenExactFirst(std::string_view dos_name, int flags, HostPath* mapped,
                   FileHandle* out, int* code) {
  if ((*code = MapName(dos_name, LastPart::kExact, mapped, nullptr)) != 0) {
    return 0;
  }
  int error = OpenHostError(*mapped, flags, out);
  if (error != ENOENT) return error;
  if ((*code = MapName(dos_name, LastPart::kMatch, mapped, nullptr)) != 0) {
    return 0;
  }
  return OpenHostError(*mapped, flags, out);
}

// The open flags of every output: an open that never waits (a FIFO with no
// reader fails at once, one with a reader is refused once open) and cuts
// nothing.
constexpr int kOutputFlags = O_WRONLY | O_NONBLOCK;

bool Describe(FileHandle file, struct stat* st) {
  return fstat(Fd(file), st) == 0;
}

bool SameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsAnyOf(const struct stat& st, const FileHandle* files,
             std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    struct stat other;
    if (Describe(files[i], &other) && SameIdentity(st, other)) return true;
  }
  return false;
}

// From now on reads and writes wait again, as they do on any file.
bool Blocking(FileHandle file) {
  // O_NONBLOCK is the only status flag this layer opens with, so clearing
  // them all clears it (the access mode is not a status flag).
  return fcntl(Fd(file), F_SETFL, 0) == 0 || Failed();
}

// Closes `file`, which is not to be used for `cause` (a system error or one
// of this layer's own); returns the DOS code for it.
int Refuse(FileHandle* file, int cause, const HostPath& path) {
  (void)Close(file);
  Note(cause);
  return cause < 0 ? kAccessDenied : DosCode(cause, path);
}
// Where an output is opened: its name as written, or an existing entry
// whose name differs from it only in case.
struct OutputEntry {
  HostPath path;         // the name as written, directories as found
  HostPath variant;      // the entry opened in its place, when there is one
  bool respell = false;  // the entry is a regular file, renamed once accepted
};

// Opens an output without cutting it. An existing entry whose name differs
// only in case takes the place of the name as written. A regular file is
// the one being replaced: it gets the name as written, so that it keeps
// its place and permissions and there is never a moment without it.
// Anything else (a directory, a link) stays where it is and is opened as
// the exact name would be, so that a directory "qzvalue.clr" fails the
// create as "QZVALUE.CLR" would. Returns 0 or a DOS code.
int OpenOutputEntry(std::string_view dos_name, OutputEntry* entry,
                    FileHandle* out) {
  if (int code = MapName(dos_name, LastPart::kExact, &entry->path, nullptr)) {
    return code;
  }
  int error = OpenHostError(entry->path, kOutputFlags, out);
  if (error == ENOENT) {
    if (int code = MapName(dos_name, LastPart::kAsWritten, &entry->path,
                           &entry->variant)) {
      return code;
    }
    const HostPath* name = &entry->path;
    if (entry->variant.length != 0 &&
        std::strcmp(entry->variant.c_str(), entry->path.c_str()) != 0) {
      entry->respell = IsRegularEntry(entry->variant.c_str());
      name = &entry->variant;
    }
    error = OpenHostError(*name, kOutputFlags | O_CREAT, out);
  }
  return error == 0 ? 0 : DosCode(error, entry->path);
}

}  // namespace

void HostNameOf(std::string_view dos_name, HostPath* out) {
  int saved = g_last_error;  // a message about the last failure is made
  if (MapName(dos_name, LastPart::kMatch, out, nullptr) != 0 &&
      MapName(dos_name, LastPart::kExact, out, nullptr) != 0) {
    out->length = 0;
    for (char c : dos_name) {
      if (out->length + 1 == out->chars.size()) break;
      out->chars[out->length++] = static_cast<unsigned char>(c) < 32 ? '?' : c;
    }
    out->chars[out->length] = '\0';
  }
  g_last_error = saved;
}

int OpenReadWrite(std::string_view dos_name, FileHandle* out) {
  HostPath path;
  int code = 0;
  int error = OpenExactFirst(dos_name, O_RDWR, &path, out, &code);
  if (code != 0) return code;
  return error == 0 ? 0 : DosCode(error, path);
}

int OpenForReading(std::string_view dos_name, FileHandle* out) {
  HostPath path;
  int code = 0;
  int error =
      OpenExactFirst(dos_name, O_RDONLY | O_NONBLOCK, &path, out, &code);
  if (code != 0) return code;
  return error == 0 ? 0 : DosCode(error, path);
}

int CreateOutput(std::string_view dos_name, const FileHandle* inputs,
                 std::size_t input_count, FileHandle* out) {
  OutputEntry entry;
  if (int code = OpenOutputEntry(dos_name, &entry, out)) return code;
  const HostPath& path = entry.path;
  struct stat st;
  if (!Describe(*out, &st)) return Refuse(out, errno, path);
  if (!S_ISREG(st.st_mode)) return Refuse(out, kNotARegularFile, path);
  if (IsAnyOf(st, inputs, input_count)) {
    return Refuse(out, kOneOfTheInputs, path);
  }
  if (entry.respell && rename(entry.variant.c_str(), path.c_str()) != 0) {
    return Refuse(out, errno, path);
  }
  if (!Blocking(*out)) return Refuse(out, g_last_error, path);
  return 0;
}

int OpenForRewrite(std::string_view dos_name, RewriteFile* out) {
  out->created = false;
  out->readable = true;
  int code = 0;
  int error = OpenExactFirst(dos_name, O_RDWR | O_NONBLOCK, &out->path,
                             &out->file, &code);
  if (code != 0) return code;
  if (error == EACCES) {
    // A file that may be written but not read: there will be nothing to
    // put back if the save fails.
    error = OpenHostError(out->path, kOutputFlags, &out->file);
    out->readable = false;
  }
  if (error == ENOENT) {
    error = OpenHostError(out->path, O_RDWR | O_NONBLOCK | O_CREAT | O_EXCL,
                          &out->file);
    out->created = error == 0;
  }
  if (error != 0) return DosCode(error, out->path);
  if (!Blocking(out->file)) return Refuse(&out->file, g_last_error, out->path);
  return 0;
}

int ReopenForWrite(const HostPath& path, FileHandle* out) {
  return OpenHost(path, O_WRONLY, out);
}

bool RemoveFile(const HostPath& path) {
  return unlink(path.c_str()) == 0 || Failed();
}

bool IsRegularFile(FileHandle file) {
  struct stat st;
  return Describe(file, &st) && S_ISREG(st.st_mode);
}

bool IsFileNamed(FileHandle file, std::string_view dos_name) {
  HostPath path;
  struct stat named, st;
  if (MapName(dos_name, LastPart::kExact, &path, nullptr) != 0) return false;
  if (stat(path.c_str(), &named) != 0) {
    if (errno != ENOENT ||
        MapName(dos_name, LastPart::kMatch, &path, nullptr) != 0 ||
        stat(path.c_str(), &named) != 0) {
      return false;
    }
  }
  return Describe(file, &st) && SameIdentity(st, named);
}

bool FitsSizeLimit(std::uint64_t size) {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return true;
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= size;
}

long long FileSize(FileHandle file) {
  struct stat st;
  return Describe(file, &st) ? static_cast<long long>(st.st_size) : -1;
}

long long ReadAt(FileHandle file, std::uint64_t offset, void* buffer,
                 std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = pread(Fd(file), bytes + done, size - done,
                      static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Note(errno);
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

bool ReadExactAt(FileHandle file, std::uint64_t offset, void* buffer,
                 std::size_t size) {
  long long n = ReadAt(file, offset, buffer, size);
  if (n >= 0 && n < static_cast<long long>(size)) Note(0);  // it ends before
  return n == static_cast<long long>(size);
}

bool WriteAll(FileHandle file, const void* data, std::size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(Fd(file), bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed();
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAllAt(FileHandle file, std::uint64_t offset, const void* data,
                std::size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = pwrite(Fd(file), bytes, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed();
    }
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t WriteWithoutWaiting(FileHandle file, const void* data,
                                std::size_t size) {
  // A pipe that polls writable has room for PIPE_BUF bytes at least, and a
  // write of that many does not wait; a regular file always takes them.
  int fd = Fd(file);
  auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    pollfd p = {fd, POLLOUT, 0};
    if (poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) break;
    std::size_t left = size - done;
    ssize_t n = write(fd, bytes + done, left < PIPE_BUF ? left : PIPE_BUF);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool SetSize(FileHandle file, std::uint64_t size) {
  int result;
  do {
    result = ftruncate(Fd(file), static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result == 0 || Failed();
}

bool EndAtPosition(FileHandle file) {
  off_t here = lseek(Fd(file), 0, SEEK_CUR);
  if (here < 0) return Failed();
  return SetSize(file, static_cast<std::uint64_t>(here));
}

bool FlushToDisk(FileHandle file) {
  int result;
  do {
    result = fsync(Fd(file));
  } while (result != 0 && errno == EINTR);
  return result == 0 || Failed();
}

bool Close(FileHandle* file) {
  if (!IsOpen(*file)) return true;
  int fd = Fd(*file);
  *file = FileHandle{};
  // On Linux the descriptor is gone even when close reports EINTR.
  return close(fd) == 0 || errno == EINTR || Failed();
}

bool PrepareFiles() {
  // A descriptor left closed by whoever started the program is taken by
  // the null device, opened the other way round, so that every use of it
  // still fails as it would have (EBADF) and no file opened later can
  // become standard input, output or error. One poll finds the closed ones.
  pollfd streams[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  int polled;
  do {
    polled = poll(streams, 3, 0);
  } while (polled < 0 && errno == EINTR);
  if (polled < 0) return Failed();
  for (int fd = 0; fd < 3; ++fd) {
    if ((streams[fd].revents & POLLNVAL) == 0) continue;
    int flags = fd == 0 ? O_WRONLY : O_RDONLY;
    int null;
    do {
      null = open("/dev/null", flags);
    } while (null < 0 && errno == EINTR);
    if (null < 0) null = open("/", O_RDONLY);  // no /dev: a directory serves
    if (null < 0) return Failed();
    if (null != fd) {  // the lower ones are open, so this is not expected
      if (dup2(null, fd) != fd) return Failed();
      close(null);
    }
  }
  return true;
}

int LastError() { return g_last_error; }

std::size_t DescribeError(int error, char* out, std::size_t size) {
  // The program is one thread and sets no locale: the C library's own text.
  const char* text = std::strerror(error);
  std::size_t n = 0;
  for (; n < size && text[n] != '\0'; ++n) out[n] = text[n];
  return n;
}

FileHandle StandardOutput() { return FromNative(STDOUT_FILENO); }

FileHandle StandardError() { return FromNative(STDERR_FILENO); }

bool IsTerminal(FileHandle file) { return isatty(Fd(file)) == 1; }

}  // namespace wealth::platform
