// Text streams: the console and the list files. Every line ends with CR LF.
//
// A stream gathers bytes in a fixed buffer. A stream in line mode writes its
// buffer at every line end, so a terminal shows each line as it completes;
// otherwise the buffer is written when it fills, on Flush and on Close. A
// write that fails stops the program with code 101 at the stream's step.

#ifndef WEALTH_ANALYZER_TEXT_OUTPUT_H_
#define WEALTH_ANALYZER_TEXT_OUTPUT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "shared/failure_codes.h"
#include "shared/line_buffer.h"
#include "shared/platform/file_system.h"
#include "shared/stored_values.h"

namespace wealth {

// Large enough for a whole ranked list, so that each list reaches its file in
// one write at its close. The largest list is the colour list of 149 players
// and 50 corporations with 41-character names and 37-character totals (36
// digits and a sign, the widest below the exponent form): 199 entry lines of
// 10 + 3 + 52 + 10 + 37 + 2 = 114 bytes (two colour sequences of 10 bytes,
// the number, the name field with its own sequence, the total, CR LF) and
// 343 bytes of titles, headings and rules, 23,029 bytes in all. A larger
// text still arrives whole, in more writes.
inline constexpr std::size_t kTextBufferSize = std::size_t{24} * 1024;

struct TextOut {
  platform::FileHandle file;
  ShortString<255> name;  // the file's DOS name, for the failure report
  Step write_step{};      // set by Attach
  bool line_mode = false;
  std::size_t used = 0;       // gathered, not yet written
  std::uint64_t written = 0;  // written to the file since Attach
  std::array<char, kTextBufferSize> buffer;
};

// Prepares `out` to write to `file`, named `name` in failure reports
// (standard output has no name).
void Attach(TextOut* out, platform::FileHandle file, std::string_view name,
            Step write_step, bool line_mode);

void Write(TextOut* out, std::string_view bytes);
void Flush(TextOut* out);

// Room for `size` bytes (at most kTextBufferSize) at the end of the gathered
// text, the buffer written out first when it lacks it, so that a line can be
// built there in place (line_buffer.h); Advance(n) then takes its first n
// bytes in. Line mode writes at line ends, so a line built so ends with
// WriteLineEnd, or holds its line end and is taken in with EndLine.
// (Inline: every entry line takes them.)
inline char* Room(TextOut* out, std::size_t size) {
  if (out->buffer.size() - out->used < size) Flush(out);
  return out->buffer.data() + out->used;
}
inline void Advance(TextOut* out, std::size_t n) { out->used += n; }
// Takes in a line built at Room with its line end.
inline void EndLine(TextOut* out, std::size_t n) {
  Advance(out, n);
  if (out->line_mode) Flush(out);
}
inline void WriteLineEnd(TextOut* out) {
  std::memcpy(Room(out, kLineEnd.size()), kLineEnd.data(), kLineEnd.size());
  EndLine(out, kLineEnd.size());
}
// Writes `bytes` and a line end.
void WriteLine(TextOut* out, std::string_view bytes);

// The stream's buffer lent out as room to work in, while the stream has
// gathered nothing: the run reads the game's records through the colour
// list's before the list's first line, so that it needs no buffer of its
// own (one would cost some 20 page faults a run). The borrower must be done
// with it before anything is written to the stream. Lending a buffer that
// holds text would lose it: that stops the program (abort).
inline std::uint8_t* LendBuffer(TextOut* out) {
  if (out->used != 0) std::abort();
  return reinterpret_cast<std::uint8_t*>(out->buffer.data());
}

// Flushes, cuts the file to the bytes written since Attach when it is
// longer (another run wrote a longer text into it meanwhile), puts it on
// the disk and closes it; a failed cut, flush to the disk or close stops
// with code 101 at `close_step`. (Write errors stop at the stream's own
// step.) The cut never makes a file longer.
void CloseText(TextOut* out, Step close_step);

// The program's standard output, in line mode when it is a terminal. Its
// first use registers FlushStandardOutputQuietly with the failure report.
TextOut* StandardOutputText();

// Writes what standard output has gathered, ignoring errors; used on the way
// out by the failure report.
void FlushStandardOutputQuietly();

// The same as a signal's last words: safe in a signal handler, and writes
// only as much as standard output takes without waiting, so that a reader
// who reads nothing cannot keep the program from ending.
void SayGatheredLines();

}  // namespace wealth

#endif  // WEALTH_ANALYZER_TEXT_OUTPUT_H_
