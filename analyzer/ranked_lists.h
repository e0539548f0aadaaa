// The ranked list files: "QZVALUE.CLR" with ANSI colour sequences for a
// terminal and "QZVALUE.BW" plain, same content. Each gets a player section
// after the player pass and a corporation section after the corporation
// pass; both stay open between the two and are closed by the run.

#ifndef WEALTH_ANALYZER_RANKED_LISTS_H_
#define WEALTH_ANALYZER_RANKED_LISTS_H_

#include <string_view>

#include "analyzer/score_table.h"
#include "analyzer/text_output.h"

namespace wealth {

inline constexpr std::string_view kColourListName = "QZVALUE.CLR";
inline constexpr std::string_view kPlainListName = "QZVALUE.BW";

struct RankedLists {
  TextOut colour;
  TextOut plain;
};

// Appends the player section to the colour list, then to the plain list.
void WritePlayerSections(const ScoreTable& table, RankedLists* lists);

// Appends the corporation section to the colour list, then to the plain
// list.
void WriteCorpSections(const ScoreTable& table, RankedLists* lists);

}  // namespace wealth

#endif  // WEALTH_ANALYZER_RANKED_LISTS_H_
