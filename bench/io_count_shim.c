/* A preloaded library that counts the read and seek calls a program makes on
 * the game's input files, for the benchmark.
 *
 *   LD_PRELOAD=libio_count_shim.so WEALTH_IO_COUNT_FILE=counts.txt program
 *
 * A descriptor is watched from the open that names one of the five input
 * files (its last path component, ignoring case) until it is closed; dup'ed
 * descriptors are watched too. Calls on watched descriptors are counted as
 *   reads  read, pread, readv, preadv (all variants), sendfile, splice,
 *          copy_file_range
 *   seeks  lseek
 *   maps   mmap
 * Writes are counted on every descriptor, split into standard output and the
 * rest, to show how the output is gathered. The counts are written to the
 * file named by WEALTH_IO_COUNT_FILE when the program ends, through exit or
 * _exit, as one line:
 *   reads R seeks S maps M bytes B opens O stdout_writes W other_writes X
 */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

/* Size of the table of watched descriptors. Calls on descriptors from 4096 upwards still go
   through to the real function, but they are treated as unwatched. */
#define MAX_FD 4096

/* The search in IsInputName takes its length from this array, so a name added here is matched
   without any other change. */
static const char* const kInputNames[] = {
    "QZDATA.DAT", "SHIPFILE.DAT", "QZCORP.DAT", "GALABANK.DAT", "QZVALUE.DAT"};

/* Indexed by descriptor number, 1 while that number refers to an input file. It starts as all
   zeros, so descriptors inherited from the parent process are unwatched. */
static unsigned char watched[MAX_FD];
/* Totals over the whole process and all input files together; nothing is kept per file or per
   descriptor. */
static long long reads, seeks, maps, bytes_read, opens, stdout_writes,
    other_writes;
/* Set by the first Report, so that a second way out of the program does not write the counts
   again. */
static int reported;

/* RTLD_NEXT searches the libraries loaded after this one. Calling the function by its plain name
   instead would lead back into the wrapper here and recurse without end. */
static void* Real(const char* name) { return dlsym(RTLD_NEXT, name); }

/* Sets the function pointer `fn` to the next definition of `name`; memcpy,
 * because ISO C has no cast from an object pointer to a function pointer. */
#define LOOKUP(fn, name)                \
  do {                                  \
    void* found_ = Real(name);          \
    memcpy(&(fn), &found_, sizeof(fn)); \
  } while (0)

static int IsInputName(const char* path) {
  if (path == NULL) return 0;
  const char* slash = strrchr(path, '/');
  /* Without a slash the whole path is the last component. For example, "game/qzdata.dat" gives
     "qzdata.dat", which matches, while "game/" gives an empty name, which matches nothing. */
  const char* base = slash != NULL ? slash + 1 : path;
  for (size_t i = 0; i < sizeof(kInputNames) / sizeof(kInputNames[0]); ++i) {
    if (strcasecmp(base, kInputNames[i]) == 0) return 1;
  }
  return 0;
}

/* The range test comes first because callers pass descriptors unchecked: an anonymous mapping
   usually comes with -1, which must not index the table. */
static int Watched(int fd) { return fd >= 0 && fd < MAX_FD && watched[fd]; }

static void SetWatched(int fd, int on) {
  if (fd >= 0 && fd < MAX_FD) watched[fd] = (unsigned char)on;
}

/* Does the bookkeeping after an open and hands the descriptor back unchanged, so that the wrappers
   can return its result directly. A failed open, with a negative descriptor, changes nothing. */
static int Opened(int fd, const char* path) {
  /* Descriptor numbers are reused, so a mark left from an earlier file is removed before the new
     path is judged. */
  SetWatched(fd, 0);
  if (fd >= 0 && IsInputName(path)) {
    SetWatched(fd, 1);
    ++opens;
  }
  return fd;
}

/* Takes the result of the finished call. Calls at end of file and failed calls count as reads but
   add no bytes: results of 512, 0 and -1 make three reads and 512 bytes. */
static void CountRead(int fd, long long got) {
  if (!Watched(fd)) return;
  ++reads;
  if (got > 0) bytes_read += got;
}

/* Goes by the descriptor number alone, so output through a duplicate of standard output under
   another number falls into the other writes. */
static void CountWrite(int fd) {
  if (fd == 1) {
    ++stdout_writes;
  } else {
    ++other_writes;
  }
}

static void Report(void) {
  /* The flag is set before the environment is looked at, so without a target file the first call
     still settles the matter and the counts are dropped. */
  if (reported) return;
  reported = 1;
  const char* target = getenv("WEALTH_IO_COUNT_FILE");
  if (target == NULL) return;
  char line[256];
  /* The buffer holds the longest line: seven counts of at most 19 digits are 133 characters, and
     the labels, spaces and line end add 63, which makes 196. So n is the true length of the text. */
  int n = snprintf(line, sizeof(line),
                   "reads %lld seeks %lld maps %lld bytes %lld opens %lld "
                   "stdout_writes %lld other_writes %lld\n",
                   reads, seeks, maps, bytes_read, opens, stdout_writes,
                   other_writes);
  /* The real functions are used here because the plain names would run the wrappers of this
     library and count the report's own calls. */
  int (*real_open)(const char*, int, ...);
  LOOKUP(real_open, "open");
  ssize_t (*real_write)(int, const void*, size_t);
  LOOKUP(real_write, "write");
  int (*real_close)(int);
  LOOKUP(real_close, "close");
  /* An existing file is emptied first, so it holds the counts of the last process that reported,
     not a sum over several. */
  int fd = real_open(target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (real_write(fd, line, (size_t)n) != n) { /* nothing more to do */
  }
  real_close(fd);
}

/* Covers a return from main and a call of exit, both of which run destructors. */
__attribute__((destructor)) static void ReportAtExit(void) { Report(); }

/* ---- opening and closing ------------------------------------------------ */

static mode_t ModeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

/* A variable argument list cannot be passed on to another variadic function, so the mode is taken
   out and forwarded as an ordinary argument. The name serves twice, as the function defined and,
   as a string, as the symbol looked up, so each wrapper forwards to its own namesake. */
#define DEFINE_OPEN(name)                         \
  int name(const char* path, int flags, ...) {    \
    va_list args;                                 \
    va_start(args, flags);                        \
    mode_t mode = ModeOf(flags, args);            \
    va_end(args);                                 \
    int (*real)(const char*, int, ...);           \
    LOOKUP(real, #name);                          \
    return Opened(real(path, flags, mode), path); \
  }
/* A program built for large files may call the 64 variants instead; a file opened through an entry
   point that is not wrapped would stay unwatched, and its reads would be missing. */
DEFINE_OPEN(open)
DEFINE_OPEN(open64)

#define DEFINE_OPENAT(name)                             \
  int name(int dir, const char* path, int flags, ...) { \
    va_list args;                                       \
    va_start(args, flags);                              \
    mode_t mode = ModeOf(flags, args);                  \
    va_end(args);                                       \
    int (*real)(int, const char*, int, ...);            \
    LOOKUP(real, #name);                                \
    return Opened(real(dir, path, flags, mode), path);  \
  }
DEFINE_OPENAT(openat)
DEFINE_OPENAT(openat64)

/* The fortified entry points of open and openat. */
#define DEFINE_OPEN_2(name)                 \
  int name(const char* path, int flags) {   \
    int (*real)(const char*, int);          \
    LOOKUP(real, #name);                    \
    return Opened(real(path, flags), path); \
  }
DEFINE_OPEN_2(__open_2)
DEFINE_OPEN_2(__open64_2)

#define DEFINE_OPENAT_2(name)                      \
  int name(int dir, const char* path, int flags) { \
    int (*real)(int, const char*, int);            \
    LOOKUP(real, #name);                           \
    return Opened(real(dir, path, flags), path);   \
  }
DEFINE_OPENAT_2(__openat_2)
DEFINE_OPENAT_2(__openat64_2)

int close(int fd) {
  int (*real)(int);
  LOOKUP(real, "close");
  /* Cleared before the real close: once the number is free, another thread may receive it for an
     input file, and clearing afterwards would erase that new mark. */
  SetWatched(fd, 0);
  return real(fd);
}

int dup(int fd) {
  int (*real)(int);
  LOOKUP(real, "dup");
  int copy = real(fd);
  /* Copies the state either way, so a duplicate of an unwatched descriptor also loses a mark left
     on its number. */
  if (copy >= 0) SetWatched(copy, Watched(fd));
  return copy;
}

int dup2(int fd, int to) {
  int (*real)(int, int);
  LOOKUP(real, "dup2");
  int copy = real(fd, to);
  /* The target number now refers to the file of fd, whatever it was before, so its mark is
     overwritten. With both numbers equal dup2 changes nothing, and neither does this. On failure
     the target keeps its mark. */
  if (copy >= 0 && copy != fd) SetWatched(copy, Watched(fd));
  return copy;
}

int dup3(int fd, int to, int flags) {
  int (*real)(int, int, int);
  LOOKUP(real, "dup3");
  int copy = real(fd, to, flags);
  /* Needs no test for equal numbers, because dup3 fails when they are equal. */
  if (copy >= 0) SetWatched(copy, Watched(fd));
  return copy;
}

/* ---- reads ----------------------------------------------------------------
 */

ssize_t read(int fd, void* buffer, size_t size) {
  ssize_t (*real)(int, void*, size_t);
  LOOKUP(real, "read");
  ssize_t got = real(fd, buffer, size);
  CountRead(fd, got);
  return got;
}

/* The fortified form of read, which programs built with buffer checks may call instead. The extra
   size is passed on, so the check itself stays with the real function. */
ssize_t __read_chk(int fd, void* buffer, size_t size, size_t buffer_size) {
  ssize_t (*real)(int, void*, size_t, size_t);
  LOOKUP(real, "__read_chk");
  ssize_t got = real(fd, buffer, size, buffer_size);
  CountRead(fd, got);
  return got;
}

#define DEFINE_PREAD(name)                                        \
  ssize_t name(int fd, void* buffer, size_t size, off_t offset) { \
    ssize_t (*real)(int, void*, size_t, off_t);                   \
    LOOKUP(real, #name);                                          \
    ssize_t got = real(fd, buffer, size, offset);                 \
    CountRead(fd, got);                                           \
    return got;                                                   \
  }
DEFINE_PREAD(pread)
DEFINE_PREAD(pread64)

#define DEFINE_PREAD_CHK(name)                                  \
  ssize_t name(int fd, void* buffer, size_t size, off_t offset, \
               size_t bsize) {                                  \
    ssize_t (*real)(int, void*, size_t, off_t, size_t);         \
    LOOKUP(real, #name);                                        \
    ssize_t got = real(fd, buffer, size, offset, bsize);        \
    CountRead(fd, got);                                         \
    return got;                                                 \
  }
DEFINE_PREAD_CHK(__pread_chk)
DEFINE_PREAD_CHK(__pread64_chk)

ssize_t readv(int fd, const struct iovec* iov, int count) {
  ssize_t (*real)(int, const struct iovec*, int);
  LOOKUP(real, "readv");
  ssize_t got = real(fd, iov, count);
  /* One call is one read however many buffers it fills; the bytes are their sum. */
  CountRead(fd, got);
  return got;
}

#define DEFINE_PREADV(name)                                                \
  ssize_t name(int fd, const struct iovec* iov, int count, off_t offset) { \
    ssize_t (*real)(int, const struct iovec*, int, off_t);                 \
    LOOKUP(real, #name);                                                   \
    ssize_t got = real(fd, iov, count, offset);                            \
    CountRead(fd, got);                                                    \
    return got;                                                            \
  }
DEFINE_PREADV(preadv)
DEFINE_PREADV(preadv64)

#define DEFINE_PREADV2(name)                                             \
  ssize_t name(int fd, const struct iovec* iov, int count, off_t offset, \
               int f) {                                                  \
    ssize_t (*real)(int, const struct iovec*, int, off_t, int);          \
    LOOKUP(real, #name);                                                 \
    ssize_t got = real(fd, iov, count, offset, f);                       \
    CountRead(fd, got);                                                  \
    return got;                                                          \
  }
DEFINE_PREADV2(preadv2)
DEFINE_PREADV2(preadv64v2)

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
  ssize_t (*real)(int, int, off_t*, size_t);
  LOOKUP(real, "sendfile");
  ssize_t got = real(out, in, offset, count);
  /* The source is the second argument here, unlike in the two functions below. Only the reading
     side is counted; the output side does not enter the write counts. */
  CountRead(in, got);
  return got;
}

ssize_t copy_file_range(int in, off_t* in_offset, int out, off_t* out_offset,
                        size_t count, unsigned flags) {
  ssize_t (*real)(int, off_t*, int, off_t*, size_t, unsigned);
  LOOKUP(real, "copy_file_range");
  ssize_t got = real(in, in_offset, out, out_offset, count, flags);
  CountRead(in, got);
  return got;
}

ssize_t splice(int in, off_t* in_offset, int out, off_t* out_offset,
               size_t count, unsigned flags) {
  ssize_t (*real)(int, off_t*, int, off_t*, size_t, unsigned);
  LOOKUP(real, "splice");
  ssize_t got = real(in, in_offset, out, out_offset, count, flags);
  CountRead(in, got);
  return got;
}

/* ---- seeks and maps -------------------------------------------------------
 */

#define DEFINE_LSEEK(name)                       \
  off_t name(int fd, off_t offset, int whence) { \
    off_t (*real)(int, off_t, int);              \
    LOOKUP(real, #name);                         \
    if (Watched(fd)) ++seeks;                    \
    return real(fd, offset, whence);             \
  }
/* Counted before the real call, so a seek that fails, or that only asks for the position, counts
   as well. */
DEFINE_LSEEK(lseek)
DEFINE_LSEEK(lseek64)

#define DEFINE_MMAP(name)                                                     \
  void* name(void* address, size_t length, int protection, int flags, int fd, \
             off_t offset) {                                                  \
    void* (*real)(void*, size_t, int, int, int, off_t);                       \
    LOOKUP(real, #name);                                                      \
    if (Watched(fd)) ++maps;                                                  \
    return real(address, length, protection, flags, fd, offset);              \
  }
DEFINE_MMAP(mmap)
DEFINE_MMAP(mmap64)

/* ---- writes and the end ----------------------------------------------------
 */

ssize_t write(int fd, const void* data, size_t size) {
  ssize_t (*real)(int, const void*, size_t);
  LOOKUP(real, "write");
  /* Counts calls, not bytes: output continued after a partial write counts once more, and a failed
     write counts too. */
  CountWrite(fd);
  return real(fd, data, size);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  ssize_t (*real)(int, const struct iovec*, int);
  LOOKUP(real, "writev");
  /* A gathered write counts once, whatever the number of buffers, which is how gathering shows up
     in the figures. */
  CountWrite(fd);
  return real(fd, iov, count);
}

void _exit(int status) {
  void (*real)(int);
  LOOKUP(real, "_exit");
  /* Must come before the real call, which ends the process without running destructors, so
     ReportAtExit would not get its turn. */
  Report();
  real(status);
  /* The function is declared never to return, but a call through an ordinary pointer carries no
     such promise; abort keeps it for the compiler. */
  abort(); /* not reached */
}

/* A separate symbol from _exit, so it needs its own wrapper; should one lead to the other, the
   flag in Report keeps the counts from being written twice. */
void _Exit(int status) {
  void (*real)(int);
  LOOKUP(real, "_Exit");
  Report();
  real(status);
  abort(); /* not reached */
}
