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
#include <ctime>
#include <span>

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

// Keeps errno as why the call failed, for a call that reports failure as
// false; returns false.
bool FailWithErrno() {
  Note(errno);
  return false;
}

int Fd(FileHandle file) { return static_cast<int>(NativeOf(file)); }

// Makes the system call `call` again for as long as a signal interrupts it.
template <typename SystemCall>
auto Retried(SystemCall call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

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

// How every component of a name is looked up on the host.
enum class ComponentLookup {
  kExact,     // every component as written, nothing looked up
  kMatch,     // every component matched ignoring case where it exists
  kAsWritten  // the last kept as written (the name a file is created
              // under); the directories on the way are matched
};

// The name without its drive prefix ("C:"), which stands for the root when
// a separator follows it and for the current directory otherwise; whether
// the rest starts at the root.
std::string_view WithoutDrive(std::string_view name, bool* absolute) {
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') ||
       (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  *absolute = !name.empty() && (name[0] == '\\' || name[0] == '/');
  return name;
}

// Takes the first component off `rest` (up to a separator, which goes too);
// whether it is the last one (only separators, or nothing, follow).
std::string_view TakeComponent(std::string_view* rest, bool* last) {
  std::size_t cut = rest->find_first_of("\\/");
  // Not substr: its check for a start beyond the end would bring the
  // exception machinery (and its pool, made at start-up) into wealthrank.
  std::string_view part(rest->data(),
                        cut == std::string_view::npos ? rest->size() : cut);
  rest->remove_prefix(cut == std::string_view::npos ? rest->size() : cut + 1);
  *last = rest->find_first_not_of("\\/") == std::string_view::npos;
  return part;
}

// Appends one component to the path: as written where that exists (or for
// kExact, and for the last component of kAsWritten), otherwise the entry
// that matches it ignoring case. A directory on the way that is missing is
// path not found; a missing last component stays as written, for the open
// to say so. Returns 0 or a DOS code.
int AddComponent(HostPath* out, std::string_view part, bool last,
                 ComponentLookup mode) {
  std::size_t dir_length = out->length;
  if (!ExtendPath(out, part)) return kPathNotFound;
  bool as_written = mode == ComponentLookup::kExact ||
                    (last && mode == ComponentLookup::kAsWritten) ||
                    part == "." || part == ".." || Exists(out->c_str());
  if (!as_written) {
    out->length = dir_length;
    out->chars[dir_length] = '\0';
    if (!ExtendPathWithMatch(out, dir_length, part)) {
      if (!last) {
        Note(ENOENT);  // a directory on the way is missing
        return kPathNotFound;
      }
      if (!ExtendPath(out, part)) return kPathNotFound;
    }
  }
  return last || ExtendPath(out, "/") ? 0 : kPathNotFound;
}

// Builds the host path for a DOS name. Returns 0 or a DOS code.
int MapName(std::string_view dos_name, ComponentLookup mode, HostPath* out) {
  out->length = 0;
  out->chars[0] = '\0';
  // A NUL would end the host path early, so that the name reached a file
  // other than the one written (a list directory "QZDATA.DAT" NUL would
  // make the list QZDATA.DAT). No DOS name holds one.
  if (dos_name.find('\0') != std::string_view::npos) {
    Note(kNulInName);
    return kPathNotFound;
  }
  bool absolute = false;
  std::string_view rest = WithoutDrive(dos_name, &absolute);
  if (absolute && !ExtendPath(out, "/")) return kPathNotFound;
  while (!rest.empty()) {
    bool last = false;
    std::string_view part = TakeComponent(&rest, &last);
    if (part.empty()) continue;
    if (int code = AddComponent(out, part, last, mode)) return code;
  }
  if (out->length == 0 && !ExtendPath(out, ".")) return kPathNotFound;
  return 0;
}

// The existing entry, if any, whose name differs from the last component of
// `path` only in case (the path itself being missing), into `*variant`;
// false when there is none.
bool FindCaseVariant(const HostPath& path, HostPath* variant) {
  const char* slash = std::strrchr(path.c_str(), '/');
  std::size_t dir_length =
      slash == nullptr ? 0 : static_cast<std::size_t>(slash - path.c_str()) + 1;
  *variant = path;
  variant->length = dir_length;
  variant->chars[dir_length] = '\0';
  std::string_view last(path.c_str() + dir_length, path.length - dir_length);
  return ExtendPathWithMatch(variant, dir_length, last) &&
         std::strcmp(variant->c_str(), path.c_str()) != 0;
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
  int fd = Retried([&] { return open(path.c_str(), flags | O_CLOEXEC, 0666); });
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
  if ((*code = MapName(dos_name, ComponentLookup::kExact, mapped)) != 0) {
    return 0;
  }
  int error = OpenHostError(*mapped, flags, out);
  if (error != ENOENT) return error;
  if ((*code = MapName(dos_name, ComponentLookup::kMatch, mapped)) != 0) {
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

FileIdentity IdentityFrom(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                      static_cast<std::uint64_t>(st.st_ino),
                      S_ISREG(st.st_mode)};
}

// From now on reads and writes wait again, as they do on any file.
bool Blocking(FileHandle file) {
  // O_NONBLOCK is the only status flag this layer opens with, so clearing
  // them all clears it (the access mode is not a status flag).
  return fcntl(Fd(file), F_SETFL, 0) == 0 || FailWithErrno();
}

// Closes `file`, which is not to be used for `cause` (a system error or one
// of this layer's own); returns the DOS code for it.
int Refuse(FileHandle* file, int cause, const HostPath& path) {
  (void)Close(file);
  Note(cause);
  return cause < 0 ? kAccessDenied : DosCode(cause, path);
}
// Opens an output without cutting it. An existing entry whose name differs
// only in case takes the place of the name as written. A regular file is
// the one being replaced: it gets the name as written when it is claimed,
// so that it keeps its place and permissions and there is never a moment
// without it. Anything else (a directory, a link) stays where it is and is
// opened as the exact name would be, so that a directory "qzvalue.clr"
// fails the create as "QZVALUE.CLR" would. Returns 0 or a DOS code.
int OpenOutputEntry(std::string_view dos_name, PendingOutput* entry) {
  if (int code = MapName(dos_name, ComponentLookup::kExact, &entry->path)) {
    return code;
  }
  int error = OpenHostError(entry->path, kOutputFlags, &entry->file);
  if (error == ENOENT) {
    if (int code =
            MapName(dos_name, ComponentLookup::kAsWritten, &entry->path)) {
      return code;
    }
    HostPath variant;
    const HostPath* name = &entry->path;
    if (FindCaseVariant(entry->path, &variant)) {
      name = &variant;
      const char* own = std::strrchr(variant.c_str(), '/');
      own = own == nullptr ? variant.c_str() : own + 1;
      if (IsRegularEntry(variant.c_str()) &&
          std::strlen(own) < entry->respelled_from.size()) {
        std::strcpy(entry->respelled_from.data(), own);
      }
    }
    error = OpenHostError(*name, kOutputFlags | O_CREAT, &entry->file);
  }
  // A FIFO that nobody reads, or a socket: no device to write to, and in
  // any case not a regular file.
  if (error == ENXIO) error = Note(kNotARegularFile);
  if (error < 0) return kAccessDenied;
  return error == 0 ? 0 : DosCode(error, entry->path);
}

}  // namespace

void HostNameOf(std::string_view dos_name, HostPath* out) {
  int saved = g_last_error;  // a message about the last failure is made
  if (MapName(dos_name, ComponentLookup::kMatch, out) != 0 &&
      MapName(dos_name, ComponentLookup::kExact, out) != 0) {
    CopyAsWritten(dos_name, out);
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

int OpenOutput(std::string_view dos_name, const ForbiddenFile* forbidden,
               std::size_t forbidden_count, PendingOutput* out) {
  *out = PendingOutput{};
  if (int code = OpenOutputEntry(dos_name, out)) return code;
  struct stat st;
  if (!Describe(out->file, &st)) return Refuse(&out->file, errno, out->path);
  out->identity = IdentityFrom(st);
  out->empty = st.st_size == 0;
  if (int cause = OutputRefusal(out->identity, forbidden, forbidden_count)) {
    return Refuse(&out->file, cause, out->path);
  }
  return 0;
}

int ClaimOutput(PendingOutput* output) {
  if (output->respelled_from[0] != '\0') {
    // The entry opened is in the directory of the name as written.
    HostPath from = output->path;
    char* slash = std::strrchr(from.chars.data(), '/');
    from.length = slash == nullptr
                      ? 0
                      : static_cast<std::size_t>(slash + 1 - from.chars.data());
    from.chars[from.length] = '\0';
    if (!ExtendPath(&from, output->respelled_from.data())) {
      return Refuse(&output->file, ENAMETOOLONG, output->path);
    }
    if (rename(from.c_str(), output->path.c_str()) != 0) {
      return Refuse(&output->file, errno, output->path);
    }
  }
  // O_NONBLOCK stays: it changes nothing for a regular file, whose writes
  // wait for the disk as they always do.
  if (!output->empty && !SetSize(output->file, 0)) {
    return Refuse(&output->file, g_last_error, output->path);
  }
  return 0;
}

bool IdentityOf(FileHandle file, FileIdentity* out) {
  struct stat st;
  if (!Describe(file, &st)) return FailWithErrno();
  *out = IdentityFrom(st);
  return true;
}

bool IdentityOfNamed(std::string_view dos_name, FileIdentity* out) {
  HostPath path;
  struct stat st;
  if (MapName(dos_name, ComponentLookup::kExact, &path) != 0) return false;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT ||
        MapName(dos_name, ComponentLookup::kMatch, &path) != 0 ||
        stat(path.c_str(), &st) != 0) {
      return false;
    }
  }
  *out = IdentityFrom(st);
  return true;
}

namespace {

// What a name that an open found missing is when looked at again.
enum class MissingName { kMissing, kDanglingLink, kAppeared };

MissingName LookAgain(const HostPath& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return MissingName::kMissing;
  // A link to nothing, which a save must neither follow nor replace; any
  // other entry has just been given the name (by another first save).
  return S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0
             ? MissingName::kDanglingLink
             : MissingName::kAppeared;
}

int OpenForRewriteOnce(std::string_view dos_name, RewriteFile* out,
                       MissingName* missing) {
  out->missing = false;
  out->readable = true;
  out->read_error = 0;
  *missing = MissingName::kMissing;
  int code = 0;
  int error = OpenExactFirst(dos_name, O_RDWR | O_NONBLOCK, &out->path,
                             &out->file, &code);
  if (code != 0) return code;
  if (error == EACCES) {
    // A file that may be written but not read: there will be nothing to
    // put back if the save fails.
    out->read_error = EACCES;
    error = OpenHostError(out->path, kOutputFlags, &out->file);
    out->readable = false;
  }
  if (error == ENOENT) {
    *missing = LookAgain(out->path);
    out->missing = *missing == MissingName::kMissing;
    if (*missing == MissingName::kDanglingLink) Note(kDanglingLink);
    return *missing == MissingName::kDanglingLink ? kAccessDenied : 0;
  }
  if (error != 0) return DosCode(error, out->path);
  if (!Blocking(out->file)) return Refuse(&out->file, g_last_error, out->path);
  return 0;
}

}  // namespace

int OpenForRewrite(std::string_view dos_name, RewriteFile* out) {
  // A name that appears between the open and the look at it is opened
  // again, as it is now; a name that keeps coming and going is missing.
  MissingName missing = MissingName::kMissing;
  int code = 0;
  for (int tries = 0; tries < 8; ++tries) {
    code = OpenForRewriteOnce(dos_name, out, &missing);
    if (missing != MissingName::kAppeared) return code;
  }
  out->missing = true;
  return 0;
}

int ReopenForRewrite(const HostPath& path, FileHandle* out) {
  return OpenHost(path, O_RDWR, out);
}

namespace {

// Tries the lock once. 0 when it is taken (or cannot be had on this file
// system at all), EAGAIN while another holds one that excludes it, or the
// system's error.
int TryLock(FileHandle file, short type) {
  // An open file description's lock (l_pid 0): not dropped when another
  // descriptor of the same file is closed, as a process's lock would be.
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  int result = Retried([&] { return fcntl(Fd(file), F_OFD_SETLK, &lock); });
  if (result == 0) return 0;
  switch (errno) {
    case EAGAIN:
    case EACCES:
      return EAGAIN;
    case ENOLCK:      // a file system without locks (some network ones)
    case EOPNOTSUPP:  // or one that refuses them
    case EINVAL:      // or a system without this kind
      return 0;
    default:
      return errno;
  }
}

long long MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool LockFile(FileHandle file, LockKind kind, int wait_ms) {
  short type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
  int error = TryLock(file, type);
  if (error == 0) return true;
  // Held by another: polled, so that an ending signal is taken at once
  // (a waiting F_OFD_SETLKW would be restarted or need an alarm).
  long long deadline = MonotonicMs() + wait_ms;
  constexpr timespec kPause = {0, 10000000};  // 10 ms
  while (error == EAGAIN && MonotonicMs() < deadline) {
    nanosleep(&kPause, nullptr);
    error = TryLock(file, type);
  }
  if (error == 0) return true;
  Note(error == EAGAIN ? kInUse : error);
  return false;
}

void UnlockFile(FileHandle file) {
  struct flock lock = {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  (void)Retried([&] { return fcntl(Fd(file), F_OFD_SETLK, &lock); });
}

int CreateTemporaryBeside(const HostPath& path, HostPath* temporary,
                          FileHandle* out) {
  // "<name>.saving.<six letters>": made new (O_EXCL), so that a name left
  // by an earlier save that was killed is passed over, never reused.
  static unsigned attempt = 0;
  for (int tries = 0; tries < 100; ++tries) {
    std::uint64_t mix = static_cast<std::uint64_t>(getpid()) * 2654435761u +
                        static_cast<std::uint64_t>(time(nullptr)) * 40503u +
                        std::uint64_t{++attempt} * 97u;
    char suffix[7];
    for (char& c : std::span(suffix, 6)) {
      c = static_cast<char>('a' + mix % 26);
      mix /= 26;
    }
    suffix[6] = '\0';
    *temporary = path;
    if (!ExtendPath(temporary, ".saving.") || !ExtendPath(temporary, suffix)) {
      Note(ENAMETOOLONG);
      return kPathNotFound;
    }
    // A new regular file: nothing to wait for, nothing to refuse.
    int error = OpenHostError(*temporary, O_WRONLY | O_CREAT | O_EXCL, out);
    if (error == EEXIST) continue;
    return error == 0 ? 0 : DosCode(error, *temporary);
  }
  return DosCode(Note(EEXIST), *temporary);
}

namespace {

// The directory of `path` ("." for a bare name), NUL-terminated.
void DirectoryPart(const HostPath& path, HostPath* out) {
  *out = path;
  char* slash = std::strrchr(out->chars.data(), '/');
  if (slash == nullptr) {
    std::strcpy(out->chars.data(), ".");
  } else if (slash == out->chars.data()) {
    slash[1] = '\0';  // the root
  } else {
    *slash = '\0';
  }
  out->length = std::strlen(out->chars.data());
}

}  // namespace

int PublishNew(const HostPath& temporary, const HostPath& path,
               bool* leftover) {
  *leftover = false;
  // One call that never replaces a file and leaves no second name.
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(),
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system or a kernel without it: a hard link, which fails as
    // well when the name has been taken.
    if (link(temporary.c_str(), path.c_str()) == 0) {
      // The file has its name; the temporary one only leads there too.
      *leftover = unlink(temporary.c_str()) != 0;
      if (*leftover) Note(errno);
      return 0;
    }
    error = errno;
  }
  if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
    // No hard links here (a FAT file system, many network shares): a
    // rename, which would replace a file of the name, once it is free.
    error = Exists(path.c_str())                           ? EEXIST
            : rename(temporary.c_str(), path.c_str()) == 0 ? 0
                                                           : errno;
    if (error == 0) return 0;
  }
  if (error == EEXIST) {
    Note(kNameTaken);
    return kAccessDenied;
  }
  Note(error);
  return DosCode(error, path);
}

bool FlushDirectoryOf(const HostPath& path) {
  HostPath directory;
  DirectoryPart(path, &directory);
  FileHandle dir;
  if (OpenHostError(directory, O_RDONLY | O_DIRECTORY, &dir) != 0) {
    return false;
  }
  bool flushed = FlushToDisk(dir);
  int error = g_last_error;
  (void)Close(&dir);
  Note(error);
  return flushed;
}

bool RemoveFile(const HostPath& path) {
  return unlink(path.c_str()) == 0 || FailWithErrno();
}

bool FitsSizeLimit(std::uint64_t size) {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return true;
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= size;
}

long long FileSize(FileHandle file) {
  struct stat st;
  if (!Describe(file, &st)) {
    Note(errno);
    return -1;
  }
  return static_cast<long long>(st.st_size);
}

long long ReadAt(FileHandle file, std::uint64_t offset, void* buffer,
                 std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = Retried([&] {
      return pread(Fd(file), bytes + done, size - done,
                   static_cast<off_t>(offset + done));
    });
    if (n < 0) {
      Note(errno);
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done < size) Note(0);  // the file ends before: no error of its own
  return static_cast<long long>(done);
}

bool WriteAll(FileHandle file, const void* data, std::size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = Retried([&] { return write(Fd(file), bytes, size); });
    if (n < 0) return FailWithErrno();
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAllAt(FileHandle file, std::uint64_t offset, const void* data,
                std::size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = Retried([&] {
      return pwrite(Fd(file), bytes, size, static_cast<off_t>(offset));
    });
    if (n < 0) return FailWithErrno();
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
  return Retried([&] {
           return ftruncate(Fd(file), static_cast<off_t>(size));
         }) == 0 ||
         FailWithErrno();
}

bool FlushToDisk(FileHandle file) {
  return Retried([&] { return fsync(Fd(file)); }) == 0 || FailWithErrno();
}

bool FlushDataToDisk(FileHandle file) {
  return Retried([&] { return fdatasync(Fd(file)); }) == 0 || FailWithErrno();
}

bool Close(FileHandle* file) {
  if (!IsOpen(*file)) return true;
  int fd = Fd(*file);
  *file = FileHandle{};
  // On Linux the descriptor is gone even when close reports EINTR.
  return close(fd) == 0 || errno == EINTR || FailWithErrno();
}

bool PrepareFiles() {
  // A descriptor left closed by whoever started the program is taken by
  // the null device, opened the other way round, so that every use of it
  // still fails as it would have (EBADF) and no file opened later can
  // become standard input, output or error. One poll finds the closed ones.
  pollfd streams[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  if (Retried([&] { return poll(streams, 3, 0); }) < 0) return FailWithErrno();
  for (int fd = 0; fd < 3; ++fd) {
    if ((streams[fd].revents & POLLNVAL) == 0) continue;
    int flags = fd == 0 ? O_WRONLY : O_RDONLY;
    int null = Retried([&] { return open("/dev/null", flags); });
    if (null < 0) null = open("/", O_RDONLY);  // no /dev: a directory serves
    if (null < 0) return FailWithErrno();
    if (null != fd) {  // the lower ones are open, so this is not expected
      if (dup2(null, fd) != fd) return FailWithErrno();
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
