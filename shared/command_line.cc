#include "shared/command_line.h"

#include <array>
#include <cstddef>

#include "shared/failure.h"
#include "shared/platform/file_system.h"

namespace wealth {
namespace {

void WriteOut(const char* bytes, std::size_t size) {
  if (!platform::WriteAll(platform::StandardOutput(), bytes, size)) {
    Fail(kWriteFailure, Step::kConsoleWrite, SystemCause());
  }
}

enum class Request { kRun, kHelp, kVersion };

Request RequestOf(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return Request::kHelp;
    if (arg == "--version") return Request::kVersion;
  }
  return Request::kRun;
}

int Answer(std::string_view text) {
  // The texts are written with CR LF, as everything the programs say; they
  // go to shells, which take the system's own line end.
  if constexpr (platform::kShellLineEnd == "\r\n") {
    WriteOut(text.data(), text.size());
    return 0;
  }
  // The text without the CR of each CR LF, gathered so that it goes out in
  // as few writes as the buffer allows (one for the texts of both
  // programs).
  std::array<char, 2048> buffer;
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    }
    if (used == buffer.size()) {
      WriteOut(buffer.data(), used);
      used = 0;
    }
    buffer[used++] = text[i];
  }
  WriteOut(buffer.data(), used);
  return 0;
}

}  // namespace

int RunProgram(const Program& program, int argc, char** argv) {
  SetProgramName(program.name);
  switch (RequestOf(argc, argv)) {
    case Request::kHelp:
      return Answer(program.help);
    case Request::kVersion:
      return Answer(program.version);
    case Request::kRun:
      break;
  }
  return program.run();
}

}  // namespace wealth
