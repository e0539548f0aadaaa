/* The floor the analyzer is measured against: a static program that only
 * opens, reads and writes what the analyzer does, with no work in between.
 *
 *   read_write_calibration CONSOLE_BYTES LIST_A BYTES_A LIST_B BYTES_B
 *                          INPUT... -- READ...
 *
 * Opens every INPUT for reading and writing, then makes each READ in turn:
 * "I:OFFSET:LENGTH" reads LENGTH bytes of input I (counted from 0) at OFFSET
 * with pread, or with read at the file position when OFFSET is -1. Then it
 * creates LIST_A and LIST_B (cut to nothing when they exist), writes
 * their bytes in one write each and puts each on the disk (fdatasync),
 * as the analyzer does before it closes them, closes
 * every file and writes CONSOLE_BYTES to standard output in one write. What
 * it writes is whatever the buffer holds: only the amounts matter. Exit
 * status 0, or 1 when a step fails or an argument is malformed. */

#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMaxInputs = 16 };

static char buffer[1 << 18];

static int Amount(const char* text, size_t* size) {
  char* end;
  unsigned long long value = strtoull(text, &end, 10);
  *size = (size_t)value;
  return *text != '\0' && *end == '\0' && value <= sizeof(buffer);
}

static int Read(const int* fds, int count, const char* entry) {
  int input;
  long long offset;
  unsigned long long length;
  char tail;
  if (sscanf(entry, "%d:%lld:%llu%c", &input, &offset, &length, &tail) != 3 ||
      input < 0 || input >= count || length > sizeof(buffer)) {
    return 0;
  }
  ssize_t got = offset < 0 ? read(fds[input], buffer, length)
                           : pread(fds[input], buffer, length, offset);
  return got >= 0;
}

static int WriteList(const char* path, const char* bytes) {
  size_t size;
  if (!Amount(bytes, &size)) return 0;
  /* Cut to nothing as it is opened, as the analyzer cuts its lists when it
   * creates them. */
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  int ok = write(fd, buffer, size) == (ssize_t)size && fdatasync(fd) == 0;
  return close(fd) == 0 && ok;
}

int main(int argc, char** argv) {
  int fds[kMaxInputs];
  int inputs = 0;
  int arg = 6;
  for (; arg < argc && strcmp(argv[arg], "--") != 0; ++arg) {
    if (inputs == kMaxInputs) return 1;
    fds[inputs] = open(argv[arg], O_RDWR);
    if (fds[inputs++] < 0) return 1;
  }
  size_t console;
  if (argc < 6 || arg == argc || !Amount(argv[1], &console)) return 1;
  for (++arg; arg < argc; ++arg) {
    if (!Read(fds, inputs, argv[arg])) return 1;
  }
  if (!WriteList(argv[2], argv[3]) || !WriteList(argv[4], argv[5])) return 1;
  for (int i = 0; i < inputs; ++i) {
    if (close(fds[i]) != 0) return 1;
  }
  return write(1, buffer, console) == (ssize_t)console ? 0 : 1;
}
