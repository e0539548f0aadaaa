// Hand-built games for the tests of wealthrank (its own, the end-to-end and
// the Windows ones), written byte by byte at the offsets of
// shared/game_layout.h, without the analyzer's own record code (the tests'
// reference reads them with offsets of its own): written out as directories
// to run the real wealthrank binary in (a way to do so is here too), or taken
// straight into the record tables by the valuation's tests.

#ifndef WEALTH_TESTS_GAME_FIXTURE_H_
#define WEALTH_TESTS_GAME_FIXTURE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "test_support.h"

namespace wealth::testing_support {

// The six bytes of a value that the six-byte format holds exactly (the
// fixture refuses any other).
std::string RealBytes(double value);

// A full-size game: every record zero, the settings at their defaults with
// an empty list directory.
struct GameFixture {
  GameFixture();

  std::string data;      // QZDATA.DAT, records 0 ... 1700 of 126 bytes
  std::string ship;      // SHIPFILE.DAT, 0 ... 150 of 115
  std::string corp;      // QZCORP.DAT, 0 ... 50 of 110
  std::string bank;      // GALABANK.DAT, 0 ... 150 of 6
  std::string settings;  // QZVALUE.DAT, 243 bytes

  void SetData(int record, std::size_t offset, std::int16_t value);
  void SetDataReal(int record, std::size_t offset, double value);
  void SetShip(int player, std::size_t offset, std::int16_t value);
  void SetBank(int player, double value);
  void SetCorpName(int number, std::string_view name);
  void SetWeight(int item, double value);
  void SetDirectory(std::string_view directory);

  // Player p with a name, status 1 and presence 1: valued.
  void AddPlayer(int p, std::string_view name);
  // A length byte and the characters at offset 0 of QZDATA.DAT record n.
  void SetDataName(int record, std::string_view name);

  // Writes the five files into `dir`, under their upper-case names or, with
  // `lower_case`, under lower-case ones.
  void WriteTo(const std::string& dir, bool lower_case = false) const;
};

// The wealthrank binary under test.
const char* WealthrankPath();

// Runs wealthrank with `dir` as the current directory: its exit status and
// console. On POSIX `setup`, when given, runs in the child just before the
// program starts (a limit, a signal's disposition, a stream closed).
#ifdef _WIN32
ChildResult RunWealthrank(const std::string& dir);
#else
ChildResult RunWealthrank(const std::string& dir,
                          const std::function<void()>& setup = {});
#endif

// Each text followed by CR LF.
std::string Lines(std::initializer_list<std::string_view> lines);

// The four lines every run starts with.
std::string BannerLines();

}  // namespace wealth::testing_support

#endif  // WEALTH_TESTS_GAME_FIXTURE_H_
