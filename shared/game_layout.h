// The game's own files, which both programs must leave alone: the analyzer
// reads them, and the settings editor must never write onto one of them
// (through a link in place of the settings file, say). Their records, as
// the analyzer reads them and the sample games write them: each file a run
// of records of one size, record n at byte n x size.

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

}  // namespace wealth

#endif  // WEALTH_SHARED_GAME_LAYOUT_H_
