// Wealth valuation: one six-byte total per player and per corporation, the
// sum of count x weight over everything the subject holds, rounded to the
// six-byte format after every term, so that their order is part of the
// result:
//
//   player p      credits, then the fields of kPlayerFields and of
//                 kShipFields in their order, the bank balance, then the
//                 owner scans with owner code p
//   corporation c the owner scans with owner code -(c + 10)
//   owner scans   deployments 1 ... 1000: the mines if the mine owner
//                 matches, then the fighters and the credits if the fighter
//                 owner matches; then colonies 1 ... 150 that belong to the
//                 owner and are present: colonists (three groups summed),
//                 ore, organics, equipment, fighters, level - 1, 10 x
//                 shields, credits
//
// The terms are summed as running_total.h says; a sum too large for six
// bytes stops with code 205. The deployment and colony records are indexed
// once by owner, in record order, so that a subject walks only its own
// holdings instead of 1150 records; a missing record stops the valuation
// with code 100 after the terms of the records before it, as the scan would.

#ifndef WEALTH_ANALYZER_VALUATION_H_
#define WEALTH_ANALYZER_VALUATION_H_

#include <array>
#include <cstdint>

#include "analyzer/game_files.h"
#include "analyzer/running_total.h"
#include "shared/stored_values.h"
#include "shared/value_settings.h"

namespace wealth {

// The weights of a run of count terms (a player's own record and ship, a
// colony), in units of the exact path, and the most that the terms can add,
// or at least 2^40.
template <std::size_t N>
struct CountWeights {
  std::array<std::int64_t, N> units{};
  std::uint64_t bound = 0;
};
inline constexpr std::size_t kOwnCountTerms =
    kPlayerFields.size() + kShipFields.size();
inline constexpr std::size_t kColonyCountTerms = 7;

// The weights of items 2 ... 27 by item number, the unit of the exact path
// (the lowest exponent among the weights that are used) and the weights of
// the runs of count terms. Made once for the whole run.
struct Weights {
  ExactUnit unit;
  std::array<WeightTerm, kLastWeightItem + 1> by_item{};
  CountWeights<kOwnCountTerms> own;
  CountWeights<kColonyCountTerms> colony;
};

Weights DecodeWeights(const ValueSettings& settings);

// An owner index: each owner's shares of the records, in record order, a
// chain through next[] from next[kHead + slot] (OwnerSlot) to kEnd.
template <std::size_t Shares>
struct OwnerIndex {
  static constexpr std::uint16_t kEnd = 0xFFFF;
  static constexpr std::size_t kHead = Shares;
  std::array<std::uint16_t, Shares + kOwnerSlots> next{};
  std::array<std::uint16_t, kOwnerSlots> last{};  // while they are made
};

// The deployment and colony records with each owner's shares of them.
struct Holdings {
  const GameFiles* files = nullptr;  // the records indexed
  bool all_deployments = false;      // records 1 ... 1000 all held
  bool all_colonies = false;         // records 1551 ... 1700 all held
  // Share 2 i is the mines of files->deployments[i], 2 i + 1 its fighters
  // and credits; share k is colony k, when it is present.
  OwnerIndex<std::size_t{2} * kDeploymentCount> deployments;
  OwnerIndex<kColonyCount + 1> colonies;
};

// Builds the index from the records the game files hold; `files` must
// outlive it.
void IndexHoldings(const GameFiles& files, Holdings* holdings);

// The total of player `player`, and of corporation `corp`. *exact, when
// given, tells whether the exact path held for every term.
SixByteReal ValuePlayer(const Weights& weights, const Holdings& holdings,
                        int player, const PlayerRecord& record,
                        const ShipRecord& ship, const SixByteReal& bank,
                        bool* exact = nullptr);
SixByteReal ValueCorp(const Weights& weights, const Holdings& holdings,
                      int corp, bool* exact = nullptr);

}  // namespace wealth

#endif  // WEALTH_ANALYZER_VALUATION_H_
