#include "shared/command_line.h"

#include <array>
#include <cstddef>

#include "shared/failure.h"
#include "shared/line_buffer.h"
#include "shared/platform/file_system.h"
#include "shared/stored_values.h"

namespace wealth {
namespace {

// The longest --help of the programs.
using HelpText = LineBuffer<4096>;

void WriteOut(const char* bytes, std::size_t size) {
  if (!platform::WriteAll(platform::StandardOutput(), bytes, size)) {
    Fail(kWriteFailure, Step::kConsoleWrite, SystemCause());
  }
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

// "Usage: NAME [-h | --help | --version]", then "NAME --show [N ...]" and
// the like, one line for each form.
void AddUsage(const Program& program, HelpText* help) {
  AddText(help, "Usage: ");
  AddText(help, program.name);
  std::string_view separator = " [";
  for (const Option& option : program.options) {
    if (!option.operands.empty()) continue;
    for (std::string_view name : {option.alias, option.name}) {
      if (name.empty()) continue;
      AddText(help, separator);
      AddText(help, name);
      separator = " | ";
    }
  }
  if (separator != " [") AddText(help, "]");
  AddText(help, kLineEnd);
  for (const Option& option : program.options) {
    if (option.operands.empty()) continue;
    AddSpaces(help, 7);  // under the program's name
    AddText(help, program.name);
    AddText(help, " ");
    AddText(help, option.name);
    AddText(help, " ");
    AddText(help, option.operands);
    AddText(help, kLineEnd);
  }
}

// "  -h, --help     display this help and exit": the alias and the name,
// then the help's lines in a column after the longest name.
void AddOptions(const Program& program, HelpText* help) {
  std::size_t longest = 0;
  for (const Option& option : program.options) {
    if (option.name.size() > longest) longest = option.name.size();
  }
  std::size_t column = 6 + longest + 2;
  for (const Option& option : program.options) {
    AddSpaces(help, 2);
    if (option.alias.empty()) {
      AddSpaces(help, 4);
    } else {
      AddText(help, option.alias);
      AddText(help, ", ");
    }
    AddText(help, option.name);
    AddSpaces(help, column - 6 - option.name.size());
    std::string_view rest = option.help;
    for (bool first = true; !rest.empty(); first = false) {
      std::size_t end = rest.find(kLineEnd);
      end = end == std::string_view::npos ? rest.size() : end + kLineEnd.size();
      if (!first) AddSpaces(help, column);
      AddText(help, rest.substr(0, end));
      rest.remove_prefix(end);
    }
  }
}

int AnswerHelp(const Program& program) {
  HelpText help;
  AddUsage(program, &help);
  AddText(&help, program.about);
  AddOptions(program, &help);
  AddText(&help, program.notes);
  return Answer(help.view());
}

const Option* OptionNamed(const Program& program, std::string_view word) {
  for (const Option& option : program.options) {
    if (word == option.name || (!option.alias.empty() && word == option.alias))
      return &option;
  }
  return nullptr;
}

// The refusal names the word and where the options are listed.
[[noreturn]] void RefuseUnknown(const Program& program, std::string_view word) {
  ShortString<255> after =
      Join(Join(" (", program.name).view(), " --help lists the options)");
  QuotedReason reason = Quote({}, word, after.view());
  Fail(kInvalidNumber, Step::kUnknownOption,
       FailureCause{{}, 0, reason.view()});
}

}  // namespace

int RunProgram(const Program& program, int argc, char** argv) {
  SetProgramName(program.name);
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word == "--") break;
    const Option* option = OptionNamed(program, word);
    if (option == nullptr) {
      if (program.refuses_unknown_options && word.starts_with('-')) {
        RefuseUnknown(program, word);
      }
      continue;
    }
    switch (option->use) {
      case OptionUse::kHelp:
        return AnswerHelp(program);
      case OptionUse::kVersion:
        return Answer(program.version);
      case OptionUse::kForm:
        return option->form(argc - i - 1, argv + i + 1);
    }
  }
  return program.run();
}

}  // namespace wealth
