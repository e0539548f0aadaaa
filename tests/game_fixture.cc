/*
 * Builds a complete game in memory as zero-filled strings, one for each file, patches fields in
 * place, then writes the strings to a directory in which the real program can be run. The
 * constructor fixes the string sizes first, and the setters then overwrite bytes at a place worked
 * out from record number, record size and offset. Values meant for six bytes pass through the
 * reference's exact conversion, so one that would need rounding throws instead of reaching a file
 * slightly changed.
 */
#include "game_fixture.h"

#ifdef _WIN32
#include "windows/run_program.h"
#endif

#include <stdexcept>

#include "reference.h"
#include "shared/game_layout.h"
#include "shared/value_settings.h"
#include "test_support.h"

namespace wealth::testing_support {
namespace {

// The byte `offset` of record `record` in a file of `size`-byte records.
std::size_t At(int record, std::size_t size, std::size_t offset = 0) {
  // Records count from 0, so record 2 of the 126-byte file starts at byte 252.
  return static_cast<std::size_t>(record) * size + offset;
}

// The default weights of items 2 ... 27.
constexpr double kDefaultWeights[] = {
    1,     175,    175,   500,   10,   20,    60,    0.25, 3,
    100,   100000, 25000, 25000, 2000, 25000, 1000,  5000, 100,
    40000, 15000,  1000,  3000,  6000, 10000, 30000, 50000};

void Put16(std::string* file, std::size_t at, std::int16_t value) {
  // Unsigned bits make the low byte and the shift well defined for negative values: -11 is 0xFFF5,
  // stored as F5 FF.
  auto bits = static_cast<std::uint16_t>(value);
  (*file)[at] = static_cast<char>(bits & 0xFF);
  (*file)[at + 1] = static_cast<char>(bits >> 8);
}

void PutBytes(std::string* file, std::size_t at, const std::string& bytes) {
  // Swaps equal lengths, so the file keeps its size as long as the bytes fit before its end.
  file->replace(at, bytes.size(), bytes);
}

std::string Lower(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace

std::string RealBytes(double value) {
  // 0.25 passes, while 0.1 throws because its double needs more than the 40 significant bits that
  // six bytes hold.
  std::optional<reference::SixBytes> bytes = reference::ExactSixBytes(value);
  if (!bytes) throw std::invalid_argument("not exact in six bytes");
  return std::string(bytes->begin(), bytes->end());
}

// The records 0 ... n of a file.
std::string Records(int n, std::size_t size) {
  // Record 0 takes space too: n = 150 with six-byte records gives 906 bytes.
  return std::string(At(n + 1, size), '\0');
}

GameFixture::GameFixture()
    : data(Records(kLastDataRecord, kDataRecordSize)),
      ship(Records(kLastShipRecord, kShipRecordSize)),
      corp(Records(kLastCorpRecord, kCorpRecordSize)),
      bank(Records(kLastBankRecord, kBankRecordSize)),
      settings(kSettingsSize, '\0') {
  // Needs the settings string at full size already, since SetWeight overwrites bytes and does not
  // append.
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    SetWeight(item, kDefaultWeights[item - kFirstWeightItem]);
  }
}

void GameFixture::SetData(int record, std::size_t offset, std::int16_t value) {
  Put16(&data, At(record, kDataRecordSize, offset), value);
}

void GameFixture::SetDataReal(int record, std::size_t offset, double value) {
  PutBytes(&data, At(record, kDataRecordSize, offset), RealBytes(value));
}

void GameFixture::SetShip(int player, std::size_t offset, std::int16_t value) {
  Put16(&ship, At(player, kShipRecordSize, offset), value);
}

void GameFixture::SetBank(int player, double value) {
  PutBytes(&bank, At(player, kBankRecordSize, kBankBalance), RealBytes(value));
}

void GameFixture::SetCorpName(int number, std::string_view name) {
  std::size_t at = At(number, kCorpRecordSize, kCorpName);
  // The length byte bounds the name; characters of an earlier, longer name stay in the record
  // behind it.
  corp[at] = static_cast<char>(name.size());
  corp.replace(at + 1, name.size(), name);
}

void GameFixture::SetWeight(int item, double value) {
  // Weights lie six bytes apart from byte 81, so item 27 starts at 231.
  PutBytes(&settings, At(item - 2, 6, 81), RealBytes(value));
}

void GameFixture::SetDirectory(std::string_view directory) {
  // The text must end before the weights at byte 81, which leaves room for 80 characters.
  settings[0] = static_cast<char>(directory.size());
  settings.replace(1, directory.size(), directory);
}

void GameFixture::SetDataName(int record, std::string_view name) {
  std::size_t at = At(record, kDataRecordSize, kPlayerName);
  data[at] = static_cast<char>(name.size());
  data.replace(at + 1, name.size(), name);
}

void GameFixture::AddPlayer(int p, std::string_view name) {
  SetDataName(p, name);
  SetData(p, kPlayerStatus, 1);
  SetData(p, kPlayerPresence, 1);
}

void GameFixture::WriteTo(const std::string& dir, bool lower_case) const {
  auto name = [&](std::string_view upper) {
    std::string file(upper);
    return dir + "/" + (lower_case ? Lower(file) : file);
  };
  WriteFile(name(kDataFileName), data);
  WriteFile(name(kShipFileName), ship);
  WriteFile(name(kCorpFileName), corp);
  WriteFile(name(kBankFileName), bank);
  WriteFile(name(kSettingsFileName), settings);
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

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  // An empty text still gives its CR LF, which is how the banner gets its blank line.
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
