// The game's own files, which both programs must leave alone: the analyzer
// reads them, and the settings editor must never write onto one of them
// (through a link in place of the settings file, say). Their records, as
// the analyzer reads them and the sample games and the tests' games write
// them: each file a run of records of one size without a header, record n
// at byte n x size. doc/game-files.md gives every field with its size, its
// type and what reads it.
//
// The offsets are counted from the start of a record. Counts are int16
// little-endian, credits and balances six-byte reals (stored_values.h),
// names short strings: a length byte, then the characters.

#ifndef WEALTH_SHARED_GAME_LAYOUT_H_
#define WEALTH_SHARED_GAME_LAYOUT_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace wealth {

inline constexpr std::string_view kDataFileName = "QZDATA.DAT";
inline constexpr std::string_view kShipFileName = "SHIPFILE.DAT";
inline constexpr std::string_view kCorpFileName = "QZCORP.DAT";
inline constexpr std::string_view kBankFileName = "GALABANK.DAT";

inline constexpr std::array<std::string_view, 4> kGameFileNames = {
    kDataFileName, kShipFileName, kCorpFileName, kBankFileName};

inline constexpr std::size_t kDataRecordSize = 126;
inline constexpr std::size_t kShipRecordSize = 115;
inline constexpr std::size_t kCorpRecordSize = 110;
inline constexpr std::size_t kBankRecordSize = 6;

// QZDATA.DAT holds players 2 ... 150 (record p), deployments 1 ... 1000
// (record j) and colonies 1 ... 150 (record 1550 + k); SHIPFILE.DAT and
// GALABANK.DAT player p's ship and bank balance (record p), QZCORP.DAT
// corporation c (record c).
inline constexpr int kFirstPlayer = 2;
inline constexpr int kLastPlayer = 150;
inline constexpr int kFirstCorp = 1;
inline constexpr int kLastCorp = 50;
inline constexpr int kDeploymentCount = 1000;
inline constexpr int kColonyCount = 150;
inline constexpr int kColonyBase = 1550;

// The highest record number used in each file.
inline constexpr int kLastDataRecord = kColonyBase + kColonyCount;  // 1700
inline constexpr int kLastShipRecord = kLastPlayer;
inline constexpr int kLastBankRecord = kLastPlayer;
inline constexpr int kLastCorpRecord = kLastCorp;

// QZDATA.DAT read as a player's record. The player is valued when the
// status is 1 and then the presence above 0; the alignment counts as its
// magnitude.
inline constexpr std::size_t kPlayerName = 0;
inline constexpr std::size_t kPlayerShields = 90;
inline constexpr std::size_t kPlayerPresence = 92;
inline constexpr std::size_t kPlayerFighters = 94;
inline constexpr std::size_t kPlayerCargoHolds = 96;
inline constexpr std::size_t kPlayerOre = 98;
inline constexpr std::size_t kPlayerOrganics = 100;
inline constexpr std::size_t kPlayerEquipment = 102;
inline constexpr std::size_t kPlayerColonists = 108;
inline constexpr std::size_t kPlayerStatus = 110;
inline constexpr std::size_t kPlayerAlignment = 116;
inline constexpr std::size_t kPlayerExperience = 118;
inline constexpr std::size_t kPlayerCredits = 120;

// QZDATA.DAT read as a deployment: mines for one owner, fighters and
// credits for another (or the same).
inline constexpr std::size_t kDeploymentFighters = 104;
inline constexpr std::size_t kDeploymentMineOwner = 106;
inline constexpr std::size_t kDeploymentMines = 108;
inline constexpr std::size_t kDeploymentFighterOwner = 110;
inline constexpr std::size_t kDeploymentCredits = 120;

// QZDATA.DAT read as a colony. The colonists are three int16 groups, at
// 86, 88 and 90; the colony counts only while its presence is above 0.
inline constexpr std::size_t kColonyColonists = 86;
inline constexpr std::size_t kColonyColonistGroups = 3;
inline constexpr std::size_t kColonyOre = 92;
inline constexpr std::size_t kColonyOrganics = 94;
inline constexpr std::size_t kColonyEquipment = 96;
inline constexpr std::size_t kColonyFighters = 108;
inline constexpr std::size_t kColonyLevel = 110;
inline constexpr std::size_t kColonyPresence = 112;
inline constexpr std::size_t kColonyOwner = 116;
inline constexpr std::size_t kColonyShields = 118;
inline constexpr std::size_t kColonyCredits = 120;

// SHIPFILE.DAT: the int16 words at the odd offsets 85 ... 111, each a
// count of one kind of equipment, but for the word at 89, which nothing
// reads.
inline constexpr std::size_t kShipFirstWord = 85;
inline constexpr std::size_t kShipLastWord = 111;
inline constexpr std::size_t kShipQzDrives = 85;
inline constexpr std::size_t kShipCloaks = 87;
inline constexpr std::size_t kShipGenesis = 91;
inline constexpr std::size_t kShipMines = 93;
inline constexpr std::size_t kShipsDestroyed = 95;
inline constexpr std::size_t kShipBeacons = 97;
inline constexpr std::size_t kShipPhotonTorps = 99;
inline constexpr std::size_t kShipAtomicDets = 101;
inline constexpr std::size_t kShipCorbomite = 103;
inline constexpr std::size_t kShipEtherProbes = 105;
inline constexpr std::size_t kShipMineDisrupters = 107;
inline constexpr std::size_t kShipPsychicProbes = 109;
inline constexpr std::size_t kShipPlanetScanners = 111;

// QZCORP.DAT: the corporation's name; an empty one means that there is no
// such corporation. GALABANK.DAT: the player's bank balance.
inline constexpr std::size_t kCorpName = 0;
inline constexpr std::size_t kBankBalance = 0;

}  // namespace wealth

#endif  // WEALTH_SHARED_GAME_LAYOUT_H_
