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

// How long a program waits for another that holds the settings file (a
// save of the editor, a read) before it gives up with code 5.
inline constexpr int kSettingsLockWaitMs = 10000;

// Reads the record at offset 0 of an open file, under a shared lock that
// keeps out a save under way (the record is never half of one save and half
// of another); a file shorter than 243 bytes stops with code 100, one that
// stays locked by a save past the wait with code 5, both at the read's
// step. Bytes after the record are ignored.
ValueSettings ReadSettings(platform::FileHandle file);

// What a run saves: the record as it has it (the menu's, or the defaults
// with the values of --set) and the items it set, even to the value they
// had. The save applies those items onto the record as the file holds it
// then, so that what another program saved meanwhile into the other items
// is kept; with nobody else in between that is this record.
struct SettingsChanges {
  ValueSettings record;
  std::array<bool, kLastWeightItem + 1> set{};  // by item number, 1 ... 27
  // The most characters that any directory set in this run wrote: as in
  // the record the menu edits, these come from this run and the bytes
  // after them, which no value carries, from the file.
  std::uint8_t directory_written = 0;
};

// Marks `item` as given a value in `changes->record`, just after it was.
void MarkSet(SettingsChanges* changes, int item);

// What the save does with a settings file whose record it cannot read: one
// that may be written but not read, or one shorter than the record.
enum class UnreadableRecord {
  kWriteWhole,  // writes `record` whole (the menu, which shows the values)
  kRefuse,      // refuses: 5 at the create step for a file it may not read,
                // 100 at the read step for a short one (--set, whose other
                // items would silently become the defaults)
};

// How a save that succeeded found the file.
enum class Saved { kRewritten, kCreated };

// Makes "QZVALUE.DAT" in the current directory hold the 243-byte record
// with the changes, on the disk before it returns. Saves run one at a time:
// a save waits for another's (and for a read under way) up to the lock wait,
// and fails with code 5 at the create step, the file as it was, when the
// file stays in use. A missing file is made whole under a temporary name and
// then given its own (a save that finds the name taken meanwhile joins the
// file there, with its changes). Every failure stops with the failure
// report; one before the record is on the disk leaves the file as it was
// (or absent), one after a file's end beyond the record was cut keeps the
// record without that end. A settings file that is not a regular file,
// that is one of the game's files (through a link), or that is a link to a
// missing file, is refused with code 5 at the create step, untouched. The
// ending signals are held off once the save has the file, so that it
// completes.
Saved SaveSettings(const SettingsChanges& changes, UnreadableRecord unreadable);

}  // namespace wealth

#endif  // WEALTH_SHARED_VALUE_SETTINGS_H_
