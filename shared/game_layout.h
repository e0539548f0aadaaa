// The game's own files, which both programs must leave alone: the analyzer
// reads them, and the settings editor must never write onto one of them
// (through a link in place of the settings file, say).

#ifndef WEALTH_SHARED_GAME_LAYOUT_H_
#define WEALTH_SHARED_GAME_LAYOUT_H_

#include <array>
#include <string_view>

namespace wealth {

inline constexpr std::string_view kDataFileName = "QZDATA.DAT";
inline constexpr std::string_view kShipFileName = "SHIPFILE.DAT";
inline constexpr std::string_view kCorpFileName = "QZCORP.DAT";
inline constexpr std::string_view kBankFileName = "GALABANK.DAT";

inline constexpr std::array<std::string_view, 4> kGameFileNames = {
    kDataFileName, kShipFileName, kCorpFileName, kBankFileName};

}  // namespace wealth

#endif  // WEALTH_SHARED_GAME_LAYOUT_H_
