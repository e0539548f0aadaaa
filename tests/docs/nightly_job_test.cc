// The nightly job of the README and of the manual page, run as printed (the
// game's and the log's directories moved into the test's own): a run that
// fails, also one that found no data, is reported with its status and the
// lines of standard error; a run that succeeds says nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace wealth {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string Source(const std::string& name) {
  return ReadFile(WEALTH_SOURCE_DIR "/" + name);
}

// The README's script: the lines indented by four spaces from "#!/bin/sh"
// to the first line that is not.
std::string ReadmeScript() {
  std::istringstream in(Source("README.md"));
  std::string script;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "    #!/bin/sh") inside = true;
    if (!inside) continue;
    if (line.rfind("    ", 0) != 0) break;
    script += line.substr(4) + "\n";
  }
  return script;
}

// The manual page's: from "#!/bin/sh" to ".EE", with its escaped hyphens.
std::string ManualScript() {
  std::istringstream in(Source("doc/wealthrank.1"));
  std::string script;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "#!/bin/sh") inside = true;
    if (!inside) continue;
    if (line == ".EE") break;
    script += std::regex_replace(line, std::regex(R"(\\-)"), "-") + "\n";
  }
  return script;
}

// A game of zero-filled files at full size: nobody to value, the default
// list directory; `directory` as the stored list directory.
void WriteGame(const std::string& dir, const std::string& directory = "") {
  WriteFile(dir + "/QZDATA.DAT", std::string(std::size_t{1701} * 126, '\0'));
  WriteFile(dir + "/SHIPFILE.DAT", std::string(std::size_t{151} * 115, '\0'));
  WriteFile(dir + "/QZCORP.DAT", std::string(std::size_t{51} * 110, '\0'));
  WriteFile(dir + "/GALABANK.DAT", std::string(std::size_t{151} * 6, '\0'));
  std::string settings(243, '\0');
  settings[0] = static_cast<char>(directory.size());
  settings.replace(1, directory.size(), directory);
  WriteFile(dir + "/QZVALUE.DAT", settings);
}

// Each occurrence of `from` in `text` replaced by `to`; at least one.
std::string Moved(std::string text, const std::string& from,
                  const std::string& to) {
  EXPECT_NE(text.find(from), std::string::npos) << from << " in\n" << text;
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;
       at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(NightlyJob, ReportsEveryFailureWithItsReasons) {
  if (testing_support::UnderEmulator()) {
    GTEST_SKIP() << "the script starts wealthrank without the emulator";
  }
  struct Case {
    const char* what;
    void (*game)(const std::string& dir);
    int status;
    std::string mail;  // the job's standard error
  } cases[] = {
      {"a complete game", [](const std::string& d) { WriteGame(d); }, 0, ""},
      {"a missing input",
       [](const std::string& d) {
         WriteGame(d);
         std::filesystem::remove(d + "/QZCORP.DAT");
       },
       2,
       "wealthrank failed with status 2\n"
       "wealthrank: cannot open QZCORP.DAT for reading and writing: No such "
       "file or directory\n"},
      {"a missing list directory",
       [](const std::string& d) { WriteGame(d, "LISTS\\"); }, 3,
       "wealthrank failed with status 3\n"
       "wealthrank: cannot create the colour list LISTS/QZVALUE.CLR: No such "
       "file or directory\n"},
  };
  const std::string path =
      std::filesystem::path(WEALTHRANK_PATH).parent_path().string() + ":" +
      std::getenv("PATH");
  for (const auto& [source, script] :
       {std::pair{"README.md", ReadmeScript()},
        std::pair{"doc/wealthrank.1", ManualScript()}}) {
    ASSERT_FALSE(script.empty()) << source << " shows no nightly job";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(source) + ", " + c.what);
      TempDir game, logs;
      c.game(game.path());
      std::string job = Moved(Moved(script, "/srv/game", game.path()),
                              "/var/log", logs.path());
      WriteFile(logs / "job", job);
      std::string mail = logs / "mail";
      auto run = testing_support::RunProgramIn(
          logs.path(), "/bin/sh", {logs / "job"}, [&] {
            testing_support::RedirectStream(STDERR_FILENO, mail);
            setenv("PATH", path.c_str(), 1);
          });
      EXPECT_EQ(run.status, c.status);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(ReadFile(mail), c.mail);
    }
  }
}

}  // namespace
}  // namespace wealth
