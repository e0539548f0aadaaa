/* The calibration point of the benchmark: a program that only opens, reads
 * and writes what the analyzer does, with no work in between.
 *
 *   read_write_calibration CONSOLE_BYTES LIST_A BYTES_A LIST_B BYTES_B INPUT...
 *
 * Opens every INPUT for reading and writing and reads it whole, writes
 * CONSOLE_BYTES to standard output in one write, then creates LIST_A and
 * LIST_B and writes their bytes in one write each. Exit status 0, or 1 when a
 * step fails. */

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char buffer[1 << 18];

static int ReadWhole(const char* path) {
  int fd = open(path, O_RDWR);
  if (fd < 0) return 0;
  ssize_t got;
  while ((got = read(fd, buffer, sizeof(buffer))) > 0) {
  }
  close(fd);
  return got == 0;
}

static int WriteBytes(int fd, size_t size) {
  if (size > sizeof(buffer)) return 0;
  return write(fd, buffer, size) == (ssize_t)size;
}

static int WriteList(const char* path, size_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  int ok = WriteBytes(fd, size);
  return close(fd) == 0 && ok;
}

int main(int argc, char** argv) {
  if (argc < 6) return 1;
  for (int i = 6; i < argc; ++i) {
    if (!ReadWhole(argv[i])) return 1;
  }
  memset(buffer, 'x', sizeof(buffer));
  if (!WriteBytes(1, (size_t)strtoul(argv[1], NULL, 10))) return 1;
  if (!WriteList(argv[2], (size_t)strtoul(argv[3], NULL, 10))) return 1;
  if (!WriteList(argv[4], (size_t)strtoul(argv[5], NULL, 10))) return 1;
  return 0;
}
