#include "analyzer/text_output.h"

#include <cstring>

#include "shared/failure.h"

namespace wealth {
namespace {

constinit TextOut g_standard_output{};
bool g_standard_output_ready = false;

// The buffer is taken before it is written, so that the last words on the
// way out (FlushStandardOutputQuietly after a failure report,
// SayGatheredLines after a signal) never write the same lines a second
// time.
void WriteBuffer(TextOut* out) {
  if (out->used == 0) return;
  std::size_t n = out->used;
  out->used = 0;
  if (!platform::WriteAll(out->file, out->buffer.data(), n)) {
    Fail(kWriteFailure, out->write_step, SystemCause(out->name.view()));
  }
  out->written += n;
}

}  // namespace

void Attach(TextOut* out, platform::FileHandle file, std::string_view name,
            Step write_step, bool line_mode) {
  out->file = file;
  Assign(&out->name, name);
  out->write_step = write_step;
  out->line_mode = line_mode;
  out->used = 0;
  out->written = 0;
}

void Write(TextOut* out, std::string_view bytes) {
  while (!bytes.empty()) {
    if (out->used == out->buffer.size()) WriteBuffer(out);
    std::size_t room = out->buffer.size() - out->used;
    std::size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(out->buffer.data() + out->used, bytes.data(), n);
    out->used += n;
    bytes.remove_prefix(n);
  }
}

void WriteLine(TextOut* out, std::string_view bytes) {
  Write(out, bytes);
  WriteLineEnd(out);
}

void Flush(TextOut* out) { WriteBuffer(out); }

void CloseText(TextOut* out, Step close_step) {
  WriteBuffer(out);
  // The file was cut to nothing when it was made; only another run writing
  // into it meanwhile can have left it longer than this text. A cut only
  // ever shortens: a file that the other run has cut already is never made
  // longer again (it would end in zero bytes).
  long long size = platform::FileSize(out->file);
  bool cut = size >= 0 && (size <= static_cast<long long>(out->written) ||
                           platform::SetSize(out->file, out->written));
  // On the disk before the close, so that a run that ended well has left
  // the whole list there, not a list of the right length and no text (the
  // state a crash may otherwise leave a new file in).
  if (!cut || !platform::FlushDataToDisk(out->file) ||
      !platform::Close(&out->file)) {
    Fail(kWriteFailure, close_step, SystemCause(out->name.view()));
  }
}

TextOut* StandardOutputText() {
  if (!g_standard_output_ready) {
    platform::FileHandle out = platform::StandardOutput();
    Attach(&g_standard_output, out, {}, Step::kConsoleWrite,
           platform::IsTerminal(out));
    g_standard_output_ready = true;
    SetFailureFlush(&FlushStandardOutputQuietly);
  }
  return &g_standard_output;
}

namespace {

// What standard output has gathered, taken off it so that it is never
// written twice; 0 when there is nothing.
std::size_t TakeGathered() {
  if (!g_standard_output_ready) return 0;
  std::size_t n = g_standard_output.used;
  g_standard_output.used = 0;
  return n;
}

}  // namespace

void FlushStandardOutputQuietly() {
  if (std::size_t n = TakeGathered()) {
    (void)platform::WriteAll(g_standard_output.file,
                             g_standard_output.buffer.data(), n);
  }
}

void SayGatheredLines() {
  if (std::size_t n = TakeGathered()) {
    (void)platform::WriteWithoutWaiting(g_standard_output.file,
                                        g_standard_output.buffer.data(), n);
  }
}

}  // namespace wealth
