#include "shared/command_line.h"

#include "shared/failure.h"
#include "shared/platform/file_system.h"

namespace wealth {

Request RequestOf(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help") return Request::kHelp;
    if (arg == "--version") return Request::kVersion;
  }
  return Request::kRun;
}

int Answer(std::string_view text) {
  if (!platform::WriteAll(platform::StandardOutput(), text.data(),
                          text.size())) {
    Fail(kWriteFailure, Step::kConsoleWrite);
  }
  return 0;
}

}  // namespace wealth
