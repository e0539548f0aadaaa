// The game's record files as the analyzer sees them, and the tests that
// decide who is valued. shared/game_layout.h gives the records' sizes,
// numbers and fields:
//
//   QZDATA.DAT    under three views chosen by number: players 2-150,
//                 deployments 1-1000, colonies 1551-1700 (colony k is
//                 record 1550 + k); the views overlap
//   SHIPFILE.DAT  ship p of player p
//   QZCORP.DAT    the name of corporation c (1-50)
//   GALABANK.DAT  the bank balance of player p
//
// Of a name only the first 41 characters are used.
//
// All the records the analyzer can ever use are read once, in a few large
// reads through one buffer, and kept decoded in fixed tables, from which
// the run and the valuation take them. (Records 1001 to 1550 of QZDATA.DAT
// are never used and never read.) A record that the files do not hold whole
// stops the run with code 100 at the step that takes it (CheckHeld), exactly
// where reading it from the file would have failed.

#ifndef WEALTH_ANALYZER_GAME_FILES_H_
#define WEALTH_ANALYZER_GAME_FILES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/failure.h"
#include "shared/game_layout.h"
#include "shared/platform/file_system.h"
#include "shared/stored_values.h"
#include "shared/value_settings.h"

namespace wealth {

inline constexpr std::size_t kNameLength = 41;
using Name = ShortString<kNameLength>;

// A field that is valued: its offset in the record and its weight item.
struct CountField {
  std::size_t offset;
  int item;
};

// The player fields that are valued, in the order in which they are added
// to the player's total (the alignment as its magnitude).
inline constexpr std::array<CountField, 9> kPlayerFields = {{
    {kPlayerShields, kShieldItem},
    {kPlayerFighters, kFighterItem},
    {kPlayerCargoHolds, kCargoHoldItem},
    {kPlayerOre, kOreItem},
    {kPlayerOrganics, kOrganicItem},
    {kPlayerEquipment, kEquipmentItem},
    {kPlayerColonists, kColonistItem},
    {kPlayerAlignment, kAlignmentItem},
    {kPlayerExperience, kExperienceItem},
}};

// The records' fields, decoded; each is the field of game_layout.h of the
// same name.
struct PlayerRecord {
  Name name;
  std::int16_t presence = 0;
  std::int16_t status = 0;
  std::array<std::int16_t, kPlayerFields.size()> fields{};  // in that order
  SixByteReal credits;
};

// The owners as their slots, OwnerSlot below; only a record with a valued
// owner is taken, its slots set.
struct DeploymentRecord {
  std::int16_t fighters = 0;
  std::int16_t mines = 0;
  std::int16_t mine_slot = 0;     // the owner of the mines
  std::int16_t fighter_slot = 0;  // the owner of the fighters and credits
  SixByteReal credits;            // counted for the fighters' owner
};

struct ColonyRecord {
  std::array<std::int16_t, kColonyColonistGroups> colonists{};
  std::int16_t ore = 0;
  std::int16_t organics = 0;
  std::int16_t equipment = 0;
  std::int16_t fighters = 0;
  std::int16_t level = 0;
  std::int16_t presence = 0;
  std::int16_t owner = 0;
  std::int16_t shields = 0;
  SixByteReal credits;
};

// The ship fields that are valued, in the order in which they are added to
// a player's total, after the player's own.
inline constexpr std::array<CountField, 13> kShipFields = {{
    {kShipCloaks, kCloakItem},
    {kShipGenesis, kGenesisItem},
    {kShipMines, kMineItem},
    {kShipsDestroyed, kShipsDestroyedItem},
    {kShipBeacons, kBeaconItem},
    {kShipPhotonTorps, kPhotonTorpItem},
    {kShipAtomicDets, kAtomicDetItem},
    {kShipCorbomite, kCorbomiteItem},
    {kShipEtherProbes, kEtherProbeItem},
    {kShipMineDisrupters, kMineDisruptItem},
    {kShipPsychicProbes, kPsychicProbeItem},
    {kShipPlanetScanners, kPlanetScanItem},
    {kShipQzDrives, kQzDriveItem},
}};

// The fields of kShipFields, in the same order.
struct ShipRecord {
  std::array<std::int16_t, kShipFields.size()> fields{};
};

struct CorpRecord {
  Name name;
};

// Owner codes: player p is p, corporation c is -(c + 10).
inline std::int16_t PlayerOwnerCode(int player) {
  return static_cast<std::int16_t>(player);
}
inline std::int16_t CorpOwnerCode(int corp) {
  return static_cast<std::int16_t>(-(corp + 10));
}

// Owner codes that can be valued, players 2 ... 150 and corporations
// 1 ... 50, each with a slot: the players first, then the corporations.
inline constexpr int kOwnerSlots =
    (kLastPlayer - kFirstPlayer + 1) + (kLastCorp - kFirstCorp + 1);

// The slot of an owner code, or -1 for a code that names nobody valued.
inline int OwnerSlot(std::int16_t owner) {
  if (owner >= kFirstPlayer && owner <= kLastPlayer) {
    return owner - kFirstPlayer;
  }
  int corp = -owner - 10;
  if (corp >= kFirstCorp && corp <= kLastCorp) {
    return (kLastPlayer - kFirstPlayer + 1) + corp - kFirstCorp;
  }
  return -1;
}

// A player is valued when its status is 1 and then its presence above 0.
bool IsValuedPlayer(const PlayerRecord& player);
// A corporation exists when its name is not empty.
bool CorpExists(const CorpRecord& corp);

// The four game files, open, with every record the analyzer uses, decoded.
struct GameFiles {
  platform::FileHandle data, ship, corp, bank;
  // Whole records held, counted from record 0. A QZDATA.DAT that ends
  // among the unused records 1001 ... 1550 counts as holding 1001.
  int data_records = 0, ship_records = 0, corp_records = 0, bank_records = 0;
  // What ended each file's records: a read error (platform::LastError()),
  // or 0 when the file simply ends there.
  int data_error = 0, ship_error = 0, corp_error = 0, bank_error = 0;
  std::array<PlayerRecord, kLastPlayer + 1> players;  // 2 ... 150 used
  // The deployment records that name a valued owner, in record order; the
  // others count for nobody and are not kept.
  std::array<DeploymentRecord, kDeploymentCount> deployments;
  int deployment_count = 0;
  std::array<ColonyRecord, kColonyCount + 1> colonies;  // 1 ...
  std::array<ShipRecord, kLastShipRecord + 1> ships;
  std::array<SixByteReal, kLastBankRecord + 1> banks;
  std::array<CorpRecord, kLastCorpRecord + 1> corps;
};

enum class GameFile { kData, kShip, kCorp, kBank };

// Decodes whole records of `file`, the first of them record number
// `first`, from `bytes` into the tables, and counts them as held. The
// loader feeds each file through here in order, each record once; tests
// feed whole images.
void TakeRecords(GameFiles* files, GameFile file, int first,
                 const std::uint8_t* bytes, std::size_t size);

// Opens one of the run's five inputs with read and write access, although
// the run only reads it: on a shared DOS or Windows network that open fails
// while the game holds its files, which keeps a run away from a game in
// play. One that cannot be opened is named on standard error with
// what was asked and the reason, e.g.
//   wealthrank: cannot open QZCORP.DAT for reading and writing: Permission
//   denied
// Returns 0 or the DOS code of the failed open.
int OpenInput(std::string_view name, platform::FileHandle* file);

// Opens the four files in their order, every one attempted (OpenInput).
// Returns 0, or the code of the first that could not be opened.
int OpenGameFiles(GameFiles* files);

// Reads every record the analyzer may use, in a few large reads per file
// through `buffer` (`size` bytes, each read taking as many whole records as
// fit in it). Every record is decoded into the tables before it returns:
// nothing refers to `buffer` afterwards, which is free again for whatever
// lent it (the run lends the colour list's).
void LoadGameRecords(GameFiles* files, std::uint8_t* buffer, std::size_t size);

// Whether the deployment records 1 ... 1000, or the colony records, are all
// held. The held ones always come first: a file ends, it has no gaps. The
// valuation's owner index (valuation.h) takes these records straight from
// the tables, and decides which of them count for whom.
bool HoldsAllDeployments(const GameFiles& files);
bool HoldsAllColonies(const GameFiles& files);

// Stops with code 100 at `step` unless the record is `held`, naming as the
// cause what ended `file`'s records: the read error `error`, or its end.
inline void CheckHeld(bool held, Step step, std::string_view file, int error) {
  if (!held) {
    Fail(kReadFailure, step,
         FailureCause{file, error, "the file ends before the record"});
  }
}

// The records of a player, a ship, a bank balance and a corporation, from
// the tables; each stops with code 100 at its own step when the record is
// not held whole (CheckHeld).
const PlayerRecord& PlayerAt(const GameFiles& files, int player);
const ShipRecord& ShipAt(const GameFiles& files, int player);
const SixByteReal& BankAt(const GameFiles& files, int player);
const CorpRecord& CorpAt(const GameFiles& files, int corp);

// Closes, in this order, GALABANK.DAT, QZCORP.DAT, SHIPFILE.DAT and
// QZDATA.DAT; a failed close stops with code 100.
void CloseGameFiles(GameFiles* files);

}  // namespace wealth

#endif  // WEALTH_ANALYZER_GAME_FILES_H_
