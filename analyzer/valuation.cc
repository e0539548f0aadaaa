#include "analyzer/valuation.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "shared/failure.h"

namespace wealth {
namespace {

template <std::size_t N>
void StartIndex(OwnerIndex<N>* c) {
  for (int slot = 0; slot < kOwnerSlots; ++slot) {
    c->last[slot] = static_cast<std::uint16_t>(c->kHead + slot);
  }
}

// Puts `share` at the end of the chain of owner `slot`; a slot of -1 (no
// owner that is valued) takes nothing.
template <std::size_t N>
void Append(OwnerIndex<N>* c, int slot, int share) {
  if (slot < 0) return;
  c->next[c->last[slot]] = static_cast<std::uint16_t>(share);
  c->last[slot] = static_cast<std::uint16_t>(share);
}

template <std::size_t N>
void EndIndex(OwnerIndex<N>* c) {
  for (std::uint16_t last : c->last) c->next[last] = c->kEnd;
}

void IndexDeployments(const GameFiles& files, Holdings* h) {
  h->all_deployments = HoldsAllDeployments(files);
  StartIndex(&h->deployments);
  for (int i = 0; i < files.deployment_count; ++i) {
    const DeploymentRecord& d = files.deployments[i];
    // The mines of a record come before its fighters.
    Append(&h->deployments, d.mine_slot, 2 * i);
    Append(&h->deployments, d.fighter_slot, 2 * i + 1);
  }
  EndIndex(&h->deployments);
}

void IndexColonies(const GameFiles& files, Holdings* h) {
  int held = std::clamp(files.data_records - 1 - kColonyBase, 0, kColonyCount);
  h->all_colonies = HoldsAllColonies(files);
  StartIndex(&h->colonies);
  for (int k = 1; k <= held; ++k) {
    const ColonyRecord& c = files.colonies[k];
    if (c.presence > 0) Append(&h->colonies, OwnerSlot(c.owner), k);
  }
  EndIndex(&h->colonies);
}

// The items of the runs of count terms, in order, and the largest
// magnitude of each count.
template <std::size_t N>
struct CountTerms {
  std::array<int, N> items;
  std::array<std::int32_t, N> largest;
};
constexpr std::int32_t kLargest16 = 32768;
constexpr CountTerms<kOwnCountTerms> kOwnCounts = [] {
  CountTerms<kOwnCountTerms> own{};
  for (std::size_t i = 0; i < kOwnCountTerms; ++i) {
    own.items[i] = i < kPlayerFields.size()
                       ? kPlayerFields[i].item
                       : kShipFields[i - kPlayerFields.size()].item;
  }
  own.largest.fill(kLargest16);
  return own;
}();

// A colony's counts, in the order of their items below. The derived counts
// are formed in 32 bits: three groups of 20000 colonists are 60000, beyond
// 16 bits.
constexpr std::array<std::int32_t, kColonyCountTerms> ColonyCounts(
    const ColonyRecord& c) {
  return {std::int32_t{c.colonists[0]} + c.colonists[1] + c.colonists[2],
          c.ore,
          c.organics,
          c.equipment,
          c.fighters,
          std::int32_t{c.level} - 1,
          10 * std::int32_t{c.shields}};
}
constexpr CountTerms<kColonyCountTerms> kColonyCounts = [] {
  CountTerms<kColonyCountTerms> colony{
      {kColonistItem, kOreItem, kOrganicItem, kEquipmentItem, kFighterItem,
       kCitadelLevelItem, kShieldItem},
      {}};
  // Each count is largest in magnitude where every field of the record is
  // at one end of its range.
  auto uniform = [](std::int16_t v) {
    return ColonyRecord{{v, v, v}, v, v, v, v, v, v, v, v, {}};
  };
  auto low = ColonyCounts(uniform(-32768)), high = ColonyCounts(uniform(32767));
  for (std::size_t i = 0; i < kColonyCountTerms; ++i) {
    colony.largest[i] = std::max(-low[i], high[i]);
  }
  return colony;
}();

template <std::size_t N>
CountWeights<N> CountWeightsOf(const Weights& w, const CountTerms<N>& terms) {
  CountWeights<N> c;
  for (std::size_t i = 0; i < N; ++i) {
    c.units[i] = w.by_item[terms.items[i]].units;
    c.bound += static_cast<std::uint64_t>(std::abs(c.units[i])) *
               static_cast<std::uint64_t>(terms.largest[i]);
    c.bound = std::min(c.bound, kExactSumLimit);
  }
  return c;
}

// The sum of units[i] x count_of(i), written out in full.
template <typename CountOf, std::size_t... I>
std::int64_t Dot(const std::array<std::int64_t, sizeof...(I)>& units,
                 CountOf count_of, std::index_sequence<I...>) {
  return ((units[I] * count_of(I)) + ...);
}

// A subject's terms, summed (running_total.h): each is a weight item and a
// count, or a weight item and a six-byte amount.
struct TermSum {
  const Weights* const w;
  const Step step;
  RunningTotal total;

  void Count(int item, std::int32_t count) {
    if (!AddCount(&total, w->by_item[item], count, w->unit)) {
      Fail(kNumberTooLarge, step);
    }
  }
  void Amount(int item, SixByteReal amount) {
    if (!AddAmount(&total, w->by_item[item], amount, w->unit)) {
      Fail(kNumberTooLarge, step);
    }
  }
  // The count terms of `terms`, count_of(i) the count of term i, in order:
  // at once on the exact path when all of them together cannot reach its
  // limit.
  template <std::size_t N, typename CountOf>
  void Counts(const CountTerms<N>& terms, const CountWeights<N>& weights,
              CountOf count_of) {
    if (WithinExactLimit(total, weights.bound)) {
      total.units += static_cast<std::uint64_t>(
          Dot(weights.units, count_of, std::make_index_sequence<N>()));
      return;
    }
    for (std::size_t i = 0; i < N; ++i) Count(terms.items[i], count_of(i));
  }
};

void AddDeployment(const DeploymentRecord& d, bool mines, TermSum* sum) {
  if (mines) {
    sum->Count(kMineItem, d.mines);
  } else {
    sum->Count(kFighterItem, d.fighters);
    sum->Amount(kCreditItem, d.credits);
  }
}

void AddColony(const ColonyRecord& c, TermSum* sum) {
  const std::array<std::int32_t, kColonyCountTerms> counts = ColonyCounts(c);
  sum->Counts(kColonyCounts, sum->w->colony,
              [&counts](std::size_t i) { return counts[i]; });
  sum->Amount(kCreditItem, c.credits);
}

// What the scans of every deployment and every colony record add for
// `owner`. A record the files do not hold stops the scan where it would be
// read, after the terms of the records before it.
void AddOwnerScans(const Holdings& h, std::int16_t owner, TermSum* to) {
  // Kept in a copy of its own, which no record's bytes can alias, so that
  // it can stay in registers.
  TermSum sum = *to;
  int slot = OwnerSlot(owner);
  const auto& d = h.deployments;
  for (int share = d.next[d.kHead + slot]; share != d.kEnd;
       share = d.next[share]) {
    AddDeployment(h.files->deployments[share / 2], share % 2 == 0, &sum);
  }
  CheckHeld(h.all_deployments, Step::kDeploymentRead, kDataFileName,
            h.files->data_error);
  const auto& c = h.colonies;
  for (int k = c.next[c.kHead + slot]; k != c.kEnd; k = c.next[k]) {
    AddColony(h.files->colonies[k], &sum);
  }
  CheckHeld(h.all_colonies, Step::kColonyRead, kDataFileName,
            h.files->data_error);
  to->total = sum.total;
}

void AddPlayerTerms(const Holdings& holdings, int player,
                    const PlayerRecord& record, const ShipRecord& ship,
                    const SixByteReal& bank, TermSum* sum) {
  sum->Amount(kCreditItem, record.credits);
  // The record's fields, the alignment as its magnitude, then the ship's.
  sum->Counts(kOwnCounts, sum->w->own, [&](std::size_t i) -> std::int32_t {
    if (i >= kPlayerFields.size()) {
      return ship.fields[i - kPlayerFields.size()];
    }
    std::int32_t count = record.fields[i];
    return kPlayerFields[i].item == kAlignmentItem ? std::abs(count) : count;
  });
  sum->Amount(kCreditItem, bank);
  AddOwnerScans(holdings, PlayerOwnerCode(player), sum);
}

TermSum StartSum(const Weights& weights, Step step) {
  return TermSum{&weights, step, {0, weights.unit.usable, {}}};
}

SixByteReal TotalOf(const TermSum& sum, bool* exact) {
  if (exact != nullptr) *exact = sum.total.exact;
  return TotalOf(sum.total, sum.w->unit);
}

}  // namespace

Weights DecodeWeights(const ValueSettings& settings) {
  // Items 14 and 15 are never used. Without any weight the unit is not
  // usable, and every term is zero.
  int lowest = std::numeric_limits<int>::max();
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    SixByteReal weight = WeightOf(settings, item);
    if (item == kHoloScanItem || item == kDensityScanItem || IsZero(weight)) {
      continue;
    }
    lowest = std::min(lowest, LowestExponent(weight));
  }
  Weights w;
  w.unit = MakeExactUnit(lowest);
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    w.by_item[item] = MakeWeightTerm(WeightOf(settings, item), w.unit);
  }
  w.own = CountWeightsOf(w, kOwnCounts);
  w.colony = CountWeightsOf(w, kColonyCounts);
  return w;
}

void IndexHoldings(const GameFiles& files, Holdings* holdings) {
  holdings->files = &files;
  IndexDeployments(files, holdings);
  IndexColonies(files, holdings);
}

SixByteReal ValuePlayer(const Weights& weights, const Holdings& holdings,
                        int player, const PlayerRecord& record,
                        const ShipRecord& ship, const SixByteReal& bank,
                        bool* exact) {
  TermSum sum = StartSum(weights, Step::kPlayerTotal);
  AddPlayerTerms(holdings, player, record, ship, bank, &sum);
  return TotalOf(sum, exact);
}

SixByteReal ValueCorp(const Weights& weights, const Holdings& holdings,
                      int corp, bool* exact) {
  TermSum sum = StartSum(weights, Step::kCorpTotal);
  AddOwnerScans(holdings, CorpOwnerCode(corp), &sum);
  return TotalOf(sum, exact);
}

}  // namespace wealth
