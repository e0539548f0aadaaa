// The tables operators look things up in must not drift apart: the failure
// locations in the code and in the manual pages (their DIAGNOSTICS, the one
// full table), every location the other documents name, and the exit
// statuses in the README and the pages.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shared/failure.h"
#include "test_support.h"

namespace wealth {
namespace {

using Locations = std::map<std::string, std::string>;  // "0001:0010" -> step

std::string Source(const std::string& name) {
  return testing_support::ReadFile(WEALTH_SOURCE_DIR "/" + name);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Locations CodeLocations() {
  Locations table;
  for (int i = 0; i < static_cast<int>(Step::kCount); ++i) {
    const StepLocation& where = LocationOf(static_cast<Step>(i));
    char location[16];
    std::snprintf(location, sizeof location, "%04X:%04X", where.segment,
                  where.offset);
    table[location] = std::string(where.what);
  }
  return table;
}

// Every text that looks like a location ("0002:0010") anywhere in a file.
std::set<std::string> NamedLocations(const std::string& name) {
  static const std::regex location(R"(\b[0-9A-F]{4}:[0-9A-F]{4}\b)");
  std::string text = Source(name);
  std::set<std::string> named;
  for (std::sregex_iterator it(text.begin(), text.end(), location), end;
       it != end; ++it) {
    named.insert(it->str());
  }
  return named;
}

// The lines of one section of a manual page, .SH to the next .SH.
std::vector<std::string> ManSection(const std::string& page,
                                    const std::string& title) {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : Lines(Source("doc/" + page))) {
    if (line.rfind(".SH ", 0) == 0) {
      inside = line == ".SH " + title;
      continue;
    }
    if (inside) section.push_back(line);
  }
  EXPECT_FALSE(section.empty()) << page << " has no section " << title;
  return section;
}

// DIAGNOSTICS entries: ".TP", ".B 0001:0010", then the step on one line.
Locations ManLocations(const std::string& page) {
  static const std::regex tag(R"(^\.B ([0-9A-F]{4}:[0-9A-F]{4})$)");
  std::vector<std::string> lines = ManSection(page, "DIAGNOSTICS");
  Locations table;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::smatch m;
    if (std::regex_match(lines[i], m, tag)) {
      EXPECT_TRUE(table.emplace(m[1], lines[i + 1]).second)
          << page << " twice: " << m[1];
    }
  }
  return table;
}

// "2, 3, 4, 5" -> {2, 3, 4, 5}
std::set<int> Codes(const std::string& list) {
  std::set<int> codes;
  static const std::regex number("[0-9]+");
  for (std::sregex_iterator it(list.begin(), list.end(), number), end;
       it != end; ++it) {
    codes.insert(std::stoi(it->str()));
  }
  return codes;
}

// README rows: | 2, 3, 4, 5 | a file could not be created ... |
std::set<int> ReadmeStatuses() {
  static const std::regex row(R"(^\| ([0-9][0-9, ]*) \| .* \|$)");
  std::set<int> codes;
  for (const std::string& line : Lines(Source("README.md"))) {
    std::smatch m;
    if (std::regex_match(line, m, row)) codes.merge(Codes(m[1]));
  }
  return codes;
}

// EXIT STATUS entries: ".TP", ".B 2, 3, 4, 5".
std::set<int> ManStatuses(const std::string& page) {
  static const std::regex tag(R"(^\.B ([0-9][0-9, ]*)$)");
  std::set<int> codes;
  for (const std::string& line : ManSection(page, "EXIT STATUS")) {
    std::smatch m;
    if (std::regex_match(line, m, tag)) codes.merge(Codes(m[1]));
  }
  return codes;
}

const char* const kPages[] = {"wealthrank.1", "wealthedit.1"};

// The READMEs and the developers' guide name a few locations (an example,
// the steps of one outcome), the record layouts those of the reads, the
// pages some outside their tables: each must be a step of the code.
TEST(Documentation, EveryLocationNamedIsAStep) {
  Locations code = CodeLocations();
  for (const char* name :
       {"README.md", "doc/windows-readme.txt.in", "doc/developers.md",
        "doc/game-files.md", "doc/wealthrank.1", "doc/wealthedit.1"}) {
    std::set<std::string> named = NamedLocations(name);
    for (const std::string& location : named) {
      EXPECT_TRUE(code.count(location)) << name << ": " << location;
    }
  }
  EXPECT_FALSE(NamedLocations("README.md").empty())
      << "the README shows no failure report";
}

TEST(Documentation, ManualPagesTogetherListEveryFailureLocationAsTheCode) {
  Locations code = CodeLocations();
  std::set<std::string> documented, steps;
  for (const auto& entry : code) steps.insert(entry.first);
  for (const char* page : kPages) {
    for (const auto& [location, step] : ManLocations(page)) {
      auto it = code.find(location);
      if (it == code.end()) {
        ADD_FAILURE() << page << ": " << location << " is no step";
        continue;
      }
      EXPECT_EQ(step, it->second) << page << ": " << location;
      documented.insert(location);
    }
  }
  EXPECT_EQ(documented, steps);
}

TEST(Documentation, ExitStatusesAgree) {
  std::set<int> readme = ReadmeStatuses();
  std::set<int> failure_codes = {0,
                                 kFileNotFound,
                                 kPathNotFound,
                                 kTooManyOpenFiles,
                                 kAccessDenied,
                                 kReadFailure,
                                 kWriteFailure,
                                 kInvalidNumber,
                                 kNumberTooLarge,
                                 kInterruptStatus};
  for (int code : failure_codes) {
    EXPECT_TRUE(readme.count(code)) << "README lacks status " << code;
  }
  std::set<int> pages;
  for (const char* page : kPages) {
    std::set<int> statuses = ManStatuses(page);
    for (int code : statuses) {
      EXPECT_TRUE(readme.count(code))
          << page << ": " << code << " is not in the README";
    }
    pages.merge(statuses);
  }
  EXPECT_EQ(pages, readme);
}

// The licence has one text: LICENSE at the root (the .zip's LICENSE.txt),
// and the same words in the Debian package's machine-readable copyright
// file, whose License paragraph holds them indented by one space with " ."
// for an empty line.
TEST(Documentation, CopyrightFileCarriesTheLicence) {
  std::vector<std::string> licence = Lines(Source("LICENSE"));
  std::string holder;
  std::vector<std::string> terms;
  for (const std::string& line : licence) {
    if (line.rfind("Copyright ", 0) == 0) {
      holder = line.substr(10);
    } else if (!holder.empty() && (!terms.empty() || !line.empty())) {
      terms.push_back(line);
    }
  }
  ASSERT_FALSE(terms.empty()) << "LICENSE has no copyright line";
  ASSERT_EQ(licence.front(), "MIT License");

  std::vector<std::string> copyright = Lines(Source("doc/copyright"));
  std::vector<std::string> body;
  bool inside = false;
  for (const std::string& line : copyright) {
    if (line.rfind("Copyright: ", 0) == 0) {
      EXPECT_EQ(line.substr(11), holder);
    }
    if (line.rfind("License: ", 0) == 0) {
      EXPECT_EQ(line, "License: Expat");  // Debian's name for the MIT licence
      inside = true;
    } else if (inside && !line.empty() && line[0] == ' ') {
      body.push_back(line == " ." ? "" : line.substr(1));
    } else {
      inside = false;
    }
  }
  EXPECT_EQ(body, terms);
}

}  // namespace
}  // namespace wealth
