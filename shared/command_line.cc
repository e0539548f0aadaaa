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

enum class Request { kRun, kHelp, kVersion, kShow, kSet };

// The first option that decides, and for --set where it stands.
Request RequestOf(int argc, char** argv, const ScriptForms& forms, int* at) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return Request::kHelp;
    if (arg == "--version") return Request::kVersion;
    if (forms.show != nullptr && arg == "--show") return Request::kShow;
    if (forms.set != nullptr && arg == "--set") {
      *at = i;
      return Request::kSet;
    }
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

int RunProgram(const Program& program, int argc, char** argv,
               const ScriptForms& forms) {
  SetProgramName(program.name);
  int at = 0;
  switch (RequestOf(argc, argv, forms, &at)) {
    case Request::kHelp:
      return Answer(program.help);
    case Request::kVersion:
      return Answer(program.version);
    case Request::kShow:
      return forms.show();
    case Request::kSet:
      return forms.set(argc - at - 1, argv + at + 1);
    case Request::kRun:
      break;
  }
  return program.run();
}

}  // namespace wealth
