#include "analyzer/valuation.h"

#include <cstdlib>

namespace wealth {
namespace {

// The index is a counting sort: the shares of slot s are first counted in
// starts[s + 1], and the running sums then make starts[s] the first place
// of slot s.
template <std::size_t N>
void PrefixSums(std::array<std::uint16_t, N>* starts) {
  for (std::size_t s = 1; s < N; ++s) (*starts)[s] += (*starts)[s - 1];
}

void IndexDeployments(const GameFiles& files, Holdings* h) {
  h->all_deployments = HoldsAllDeployments(files);
  h->first_share.fill(Holdings::kNoShare);
  std::array<std::uint16_t, kOwnerSlots> last{};  // of each chain begun
  auto link = [h, &last](int slot, int share) {
    if (slot < 0) return;
    auto at = static_cast<std::uint16_t>(share);
    if (h->first_share[slot] == Holdings::kNoShare) {
      h->first_share[slot] = at;
    } else {
      h->next_share[last[slot]] = at;
    }
    last[slot] = at;
    h->next_share[at] = Holdings::kNoShare;
  };
  for (int i = 0; i < files.deployment_count; ++i) {
    const DeploymentRecord& d = files.deployments[i];
    // The mines of a record come before its fighters.
    link(OwnerSlot(d.mine_owner), 2 * i);
    link(OwnerSlot(d.fighter_owner), 2 * i + 1);
  }
}

// The slot a colony counts for: its owner's, when it is present; -1 when it
// counts for nobody.
int ColonySlot(const ColonyRecord& colony) {
  return colony.presence > 0 ? OwnerSlot(colony.owner) : -1;
}

void IndexColonies(const GameFiles& files, Holdings* h) {
  int held = files.data_records - 1 - kColonyBase;
  if (held < 0) held = 0;
  if (held > kColonyCount) held = kColonyCount;
  h->all_colonies = HoldsAllColonies(files);
  h->colony_start.fill(0);
  for (int k = 1; k <= held; ++k) {
    int slot = ColonySlot(files.colonies[k]);
    if (slot >= 0) ++h->colony_start[slot + 1];
  }
  PrefixSums(&h->colony_start);
  std::array<std::uint16_t, kOwnerSlots + 1> next = h->colony_start;
  for (int k = 1; k <= held; ++k) {
    int slot = ColonySlot(files.colonies[k]);
    if (slot >= 0)
      h->colony_shares[next[slot]++] = static_cast<std::uint8_t>(k);
  }
}

// The two ways to sum a subject's terms (running_total.h). Each takes the
// terms as weight item and count, or weight item and six-byte amount, and
// the point where a record the files do not hold would be read.
struct ExactPath {
  const Weights& w;
  ExactTotal total;

  void Count(int item, std::int32_t count) {
    AddExactCount(&total, w.of[item], count);
  }
  void Amount(int item, SixByteReal amount) {
    AddExactAmount(&total, w.of[item], amount);
  }
  // Every term before it was exact, so no sum before it was too large.
  void Missing(Step step) const {
    if (total.exact) Fail(kReadFailure, step);
  }
};

// It skips the terms the exact path has taken, and starts from their sum.
struct GeneralPath {
  const Weights& w;
  Step step;
  int skip;
  Extended total;

  void Count(int item, std::int32_t count) {
    if (skip > 0) {
      --skip;
    } else {
      AddGeneralTerm(&total, w.of[item], ExtendedFromInt(count), step);
    }
  }
  void Amount(int item, SixByteReal amount) {
    if (skip > 0) {
      --skip;
    } else {
      AddGeneralTerm(&total, w.of[item], Decode(amount), step);
    }
  }
  static void Missing(Step step) { Fail(kReadFailure, step); }
};

template <typename Path>
void AddDeployment(const DeploymentRecord& d, bool mines, Path* path) {
  if (mines) {
    path->Count(kMineItem, d.mines);
  } else {
    path->Count(kFighterItem, d.fighters);
    path->Amount(kCreditItem, d.credits);
  }
}

template <typename Path>
void AddColony(const ColonyRecord& c, Path* path) {
  // The derived counts are formed in 32 bits: three groups of 20000
  // colonists are 60000, beyond 16 bits.
  path->Count(kColonistItem,
              std::int32_t{c.colonists[0]} + c.colonists[1] + c.colonists[2]);
  path->Count(kOreItem, c.ore);
  path->Count(kOrganicItem, c.organics);
  path->Count(kEquipmentItem, c.equipment);
  path->Count(kFighterItem, c.fighters);
  path->Count(kCitadelLevelItem, std::int32_t{c.level} - 1);
  path->Count(kShieldItem, 10 * std::int32_t{c.shields});
  path->Amount(kCreditItem, c.credits);
}

// What the scans of every deployment and every colony record add for
// `owner`. A record the files do not hold stops the scan where it would be
// read, after the terms of the records before it.
template <typename Path>
void AddOwnerScans(const Holdings& h, std::int16_t owner, Path* path) {
  int slot = OwnerSlot(owner);
  for (int share = h.first_share[slot]; share != Holdings::kNoShare;
       share = h.next_share[share]) {
    AddDeployment(h.files->deployments[share / 2], share % 2 == 0, path);
  }
  if (!h.all_deployments) path->Missing(Step::kDeploymentRead);
  for (int i = h.colony_start[slot]; i < h.colony_start[slot + 1]; ++i) {
    AddColony(h.files->colonies[h.colony_shares[i]], path);
  }
  if (!h.all_colonies) path->Missing(Step::kColonyRead);
}

template <typename Path>
void AddPlayerTerms(const Holdings& holdings, int player,
                    const PlayerRecord& record, const ShipRecord& ship,
                    SixByteReal bank, Path* path) {
  path->Amount(kCreditItem, record.credits);
  path->Count(kShieldItem, record.shields);
  path->Count(kFighterItem, record.fighters);
  path->Count(kCargoHoldItem, record.cargo_holds);
  path->Count(kOreItem, record.ore);
  path->Count(kOrganicItem, record.organics);
  path->Count(kEquipmentItem, record.equipment);
  path->Count(kColonistItem, record.colonists);
  path->Count(kAlignmentItem, std::abs(std::int32_t{record.alignment}));
  path->Count(kExperienceItem, record.experience);
  for (std::size_t i = 0; i < kShipFields.size(); ++i) {
    path->Count(kShipFields[i].item, ship.fields[i]);
  }
  path->Amount(kCreditItem, bank);
  AddOwnerScans(holdings, PlayerOwnerCode(player), path);
}

// The terms that `add_terms` gives a path, on the exact path: true when it
// held for all of them.
template <typename AddTerms>
bool SumExactly(const Weights& weights, AddTerms add_terms, ExactTotal* total) {
  if (!weights.unit.usable) return false;
  ExactPath exact{weights, {}};
  add_terms(&exact);
  *total = exact.total;
  return total->exact;
}

template <typename AddTerms>
bool ValueExactly(const Weights& weights, AddTerms add_terms,
                  SixByteReal* total) {
  ExactTotal exact;
  if (!SumExactly(weights, add_terms, &exact)) return false;
  *total = EncodeExact(exact, weights.unit);
  return true;
}

// The same terms on the exact path, and from the term where it does not
// hold, on the general path.
template <typename AddTerms>
SixByteReal Value(const Weights& weights, Step step, AddTerms add_terms) {
  ExactTotal exact;
  bool held = SumExactly(weights, add_terms, &exact);
  SixByteReal total = EncodeExact(exact, weights.unit);
  if (held) return total;
  GeneralPath general{weights, step, exact.terms, Decode(total)};
  add_terms(&general);
  return Encode(general.total, step);
}

auto PlayerTerms(const Holdings& holdings, int player,
                 const PlayerRecord& record, const ShipRecord& ship,
                 SixByteReal bank) {
  return [&, player, bank](auto* path) {
    AddPlayerTerms(holdings, player, record, ship, bank, path);
  };
}

auto CorpTerms(const Holdings& holdings, int corp) {
  return [&holdings, corp](auto* path) {
    AddOwnerScans(holdings, CorpOwnerCode(corp), path);
  };
}

}  // namespace

Weights DecodeWeights(const ValueSettings& settings) {
  // Items 14 and 15 are never used.
  auto used = [](int item) {
    return item != kHoloScanItem && item != kDensityScanItem;
  };
  int lowest = 0;
  bool any = false;
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    SixByteReal weight = WeightOf(settings, item);
    if (!used(item) || IsZero(weight)) continue;
    int exponent = LowestExponent(weight);
    lowest = any && lowest < exponent ? lowest : exponent;
    any = true;
  }
  Weights w;
  w.unit = MakeExactUnit(lowest);
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    w.of[item] = MakeWeightTerm(WeightOf(settings, item), w.unit);
  }
  return w;
}

void IndexHoldings(const GameFiles& files, Holdings* holdings) {
  holdings->files = &files;
  IndexDeployments(files, holdings);
  IndexColonies(files, holdings);
}

SixByteReal ValuePlayer(const Weights& weights, const Holdings& holdings,
                        int player, const PlayerRecord& record,
                        const ShipRecord& ship, SixByteReal bank) {
  return Value(weights, Step::kPlayerTotal,
               PlayerTerms(holdings, player, record, ship, bank));
}

SixByteReal ValueCorp(const Weights& weights, const Holdings& holdings,
                      int corp) {
  return Value(weights, Step::kCorpTotal, CorpTerms(holdings, corp));
}

bool ValuePlayerExactly(const Weights& weights, const Holdings& holdings,
                        int player, const PlayerRecord& record,
                        const ShipRecord& ship, SixByteReal bank,
                        SixByteReal* total) {
  return ValueExactly(weights,
                      PlayerTerms(holdings, player, record, ship, bank), total);
}

bool ValueCorpExactly(const Weights& weights, const Holdings& holdings,
                      int corp, SixByteReal* total) {
  return ValueExactly(weights, CorpTerms(holdings, corp), total);
}

}  // namespace wealth
