/*
 * Builds the game's five data files as byte strings in memory, so that a test can set just the
 * fields it needs and leave the rest zero. The setters turn a record number and offset into a
 * position and overwrite bytes there, which keeps each image in its on-disk layout. Tests either
 * hand the images straight to the code they check or have them written to a directory, which must
 * happen before the program is run there.
 */
#include "game_fixture.h"

#ifdef _WIN32
#include "windows/run_program.h"
#endif

#include <stdexcept>

#include "reference.h"
#include "test_support.h"

namespace wealth::testing_support {
namespace {

constexpr std::size_t kDataSize = 126, kShipSize = 115, kCorpSize = 110,
                      kBankSize = 6;

// The byte `offset` of record `record` in a file of `size`-byte records.
std::size_t At(int record, std::size_t size, int offset = 0) {
  return static_cast<std::size_t>(record) * size +
         static_cast<std::size_t>(offset);
}

// The default weights of items 2 ... 27.
constexpr double kDefaultWeights[] = {
    1,     175,    175,   500,   10,   20,    60,    0.25, 3,
    100,   100000, 25000, 25000, 2000, 25000, 1000,  5000, 100,
    40000, 15000,  1000,  3000,  6000, 10000, 30000, 50000};

// Stores the low byte first, whatever the host's byte order: -11 is 0xFFF5 and becomes F5 FF.
void Put16(std::string* file, std::size_t at, std::int16_t value) {
  auto bits = static_cast<std::uint16_t>(value);
  (*file)[at] = static_cast<char>(bits & 0xFF);
  (*file)[at + 1] = static_cast<char>(bits >> 8);
}

// Replaces as many bytes as it inserts, so the records after `at` keep their places.
void PutBytes(std::string* file, std::size_t at, const std::string& bytes) {
  file->replace(at, bytes.size(), bytes);
}

std::string Lower(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace

// Throws instead of rounding, so that a test never works with a value other than the one it names:
// 0.25 passes, 0.1 needs more bits than the format has.
std::string RealBytes(double value) {
  std::optional<reference::SixBytes> bytes = reference::ExactSixBytes(value);
  if (!bytes) throw std::invalid_argument("not exact in six bytes");
  return std::string(bytes->begin(), bytes->end());
}

// Record 0 has its place in the four record files, so numbers index directly: 1701 data records
// reach number 1700.
GameFixture::GameFixture()
    : data(1701 * kDataSize, '\0'),
      ship(151 * kShipSize, '\0'),
      corp(51 * kCorpSize, '\0'),
      bank(151 * kBankSize, '\0'),
      settings(243, '\0') {
  for (int item = 2; item <= 27; ++item) {
    SetWeight(item, kDefaultWeights[item - 2]);
  }
}

void GameFixture::SetData(int record, int offset, std::int16_t value) {
  Put16(&data, At(record, kDataSize, offset), value);
}

void GameFixture::SetDataReal(int record, int offset, double value) {
  PutBytes(&data, At(record, kDataSize, offset), RealBytes(value));
}

void GameFixture::SetShip(int player, int offset, std::int16_t value) {
  Put16(&ship, At(player, kShipSize, offset), value);
}

void GameFixture::SetBank(int player, double value) {
  PutBytes(&bank, At(player, kBankSize), RealBytes(value));
}

// A length byte, then the characters. Nothing cuts the name, so it must fit its field; a shorter
// second name leaves the first one's tail behind its length.
void GameFixture::SetCorpName(int number, std::string_view name) {
  std::size_t at = At(number, kCorpSize);
  corp[at] = static_cast<char>(name.size());
  corp.replace(at + 1, name.size(), name);
}

// Item 9 lands at 7 * 6 + 81 = 123; item 27 ends at 236, just before the trailing block.
void GameFixture::SetWeight(int item, double value) {
  PutBytes(&settings, At(item - 2, 6, 81), RealBytes(value));
}

void GameFixture::SetDirectory(std::string_view directory) {
  settings[0] = static_cast<char>(directory.size());
  settings.replace(1, directory.size(), directory);
}

void GameFixture::SetDataName(int record, std::string_view name) {
  std::size_t at = At(record, kDataSize);
  data[at] = static_cast<char>(name.size());
  data.replace(at + 1, name.size(), name);
}

void GameFixture::AddPlayer(int p, std::string_view name) {
  SetDataName(p, name);
  SetData(p, 110, 1);  // status
  SetData(p, 92, 1);   // presence
}

void GameFixture::WriteTo(const std::string& dir, bool lower_case) const {
  auto name = [&](const char* upper) {
    return dir + "/" + (lower_case ? Lower(upper) : std::string(upper));
  };
  WriteFile(name("QZDATA.DAT"), data);
  WriteFile(name("SHIPFILE.DAT"), ship);
  WriteFile(name("QZCORP.DAT"), corp);
  WriteFile(name("GALABANK.DAT"), bank);
  WriteFile(name("QZVALUE.DAT"), settings);
}

const char* WealthrankPath() { return WEALTHRANK_PATH; }

#ifdef _WIN32
ChildResult RunWealthrank(const std::string& dir) {
  return RunProgramIn(dir, WealthrankPath());
}
#else
ChildResult RunWealthrank(const std::string& dir,
                          const std::function<void()>& setup) {
  return RunProgramIn(dir, WealthrankPath(), {}, setup);
}
#endif

// The last line gets its CR LF too, and an empty entry gives a blank line.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string BannerLines() {
  return Lines({"QZ Player Value Estimator v1.2c",
                "Ranks players and corporations by estimated wealth", "",
                "Opening Data Files"});
}

}  // namespace wealth::testing_support
