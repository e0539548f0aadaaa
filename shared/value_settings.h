// The settings record "QZVALUE.DAT": the list directory and 26 weights,
// 243 bytes at offset 0.
//
//   offset 0    81 bytes  scoreDirectory, short string of capacity 80
//   offset 81   156 bytes weights of items 2 ... 27, six bytes each
//   offset 237  6 bytes   trailing block, kept as read, never interpreted
//
// Items are numbered as in the editor's menu: 1 is the directory, 2 ... 27
// the weights.

#ifndef WEALTH_SHARED_VALUE_SETTINGS_H_
#define WEALTH_SHARED_VALUE_SETTINGS_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "shared/failure.h"
#include "shared/platform/file_system.h"
#include "shared/stored_values.h"

namespace wealth {

inline constexpr std::string_view kSettingsFileName = "QZVALUE.DAT";
inline constexpr std::size_t kSettingsSize = 243;
inline constexpr int kFirstWeightItem = 2;
inline constexpr int kLastWeightItem = 27;
inline constexpr int kWeightCount = kLastWeightItem - kFirstWeightItem + 1;

// Weight item numbers by what they value.
enum WeightItem : int {
  kCreditItem = 2,
  kShieldItem = 3,
  kFighterItem = 4,
  kCargoHoldItem = 5,
  kOreItem = 6,
  kOrganicItem = 7,
  kEquipmentItem = 8,
  kAlignmentItem = 9,
  kExperienceItem = 10,
  kColonistItem = 11,
  kCitadelLevelItem = 12,
  kCloakItem = 13,
  kHoloScanItem = 14,
  kDensityScanItem = 15,
  kGenesisItem = 16,
  kMineItem = 17,
  kShipsDestroyedItem = 18,
  kBeaconItem = 19,
  kPhotonTorpItem = 20,
  kAtomicDetItem = 21,
  kCorbomiteItem = 22,
  kEtherProbeItem = 23,
  kMineDisruptItem = 24,
  kPsychicProbeItem = 25,
  kPlanetScanItem = 26,
  kQzDriveItem = 27,
};

using SettingsBytes = std::array<std::uint8_t, kSettingsSize>;

inline constexpr std::size_t kDirectoryCapacity = 80;

struct ValueSettings {
  ShortString<kDirectoryCapacity> scoreDirectory;
  std::array<SixByteReal, kWeightCount> weights{};  // items 2 ... 27
  std::array<std::uint8_t, 6> trailing{};
  // The directory's length byte as read. One above 80 is used as 80 but
  // written back as it was, so that a record saved unchanged keeps every
  // byte; SetDirectory drops it.
  std::uint8_t stored_directory_length = 0;
};

// A fresh record: empty directory, the default weights, zero trailing block.
ValueSettings DefaultSettings();

// The weight of item 2 ... 27.
SixByteReal WeightOf(const ValueSettings& settings, int item);
void SetWeight(ValueSettings* settings, int item, SixByteReal value);

// Item 1: the directory, cut to 80 characters.
void SetDirectory(ValueSettings* settings, std::string_view directory);

// The menu label of item 1 ... 27, e.g. "Credit Value   : ".
std::string_view LabelOf(int item);

ValueSettings DecodeSettings(const SettingsBytes& bytes);
SettingsBytes EncodeSettings(const ValueSettings& settings);

// Reads the record at offset 0 of an open file; a file shorter than 243
// bytes stops with code 100. Bytes after the record are ignored.
ValueSettings ReadSettings(platform::FileHandle file);

// Makes "QZVALUE.DAT" in the current directory hold exactly the 243-byte
// record, on the disk before it returns; every failure stops with the
// failure report and leaves the file as it was (or absent, when it was).
// A settings file that is not a regular file, that is one of the game's
// files (through a link), or that is a link to a missing file, is refused
// with code 5 at the create step, untouched.
void SaveSettings(const ValueSettings& settings);

}  // namespace wealth

#endif  // WEALTH_SHARED_VALUE_SETTINGS_H_
