#include "analyzer/valuation.h"

#include <cstdlib>

namespace wealth {
namespace {

constexpr int kPlayerSlots = kLastPlayer - kFirstPlayer + 1;

// The index is a counting sort: the shares of slot s are first counted in
// starts[s + 1], and the running sums then make starts[s] the first place
// of slot s.
template <std::size_t N>
void PrefixSums(std::array<std::uint16_t, N>* starts) {
  for (std::size_t s = 1; s < N; ++s) (*starts)[s] += (*starts)[s - 1];
}

void IndexDeployments(const GameFiles& files, Holdings* h) {
  int held = files.data_records - 1 < kDeploymentCount ? files.data_records - 1
                                                       : kDeploymentCount;
  h->all_deployments = HoldsAllDeployments(files);
  h->deployment_start.fill(0);
  for (int j = 1; j <= held; ++j) {
    const DeploymentRecord& d = files.deployments[j];
    int mines = OwnerSlot(d.mine_owner);
    int fighters = OwnerSlot(d.fighter_owner);
    if (mines >= 0) ++h->deployment_start[mines + 1];
    if (fighters >= 0) ++h->deployment_start[fighters + 1];
  }
  PrefixSums(&h->deployment_start);
  std::array<std::uint16_t, kOwnerSlots + 1> next = h->deployment_start;
  for (int j = 1; j <= held; ++j) {
    int mines = OwnerSlot(files.deployments[j].mine_owner);
    int fighters = OwnerSlot(files.deployments[j].fighter_owner);
    // The mines of a record come before its fighters.
    if (mines >= 0) h->deployment_shares[next[mines]++] = 2 * j;
    if (fighters >= 0) h->deployment_shares[next[fighters]++] = 2 * j + 1;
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

// total += weight of `item` x count, or x amount.
void AddCount(const Weights& w, int item, std::int32_t count,
              RunningTotal* total, Step step) {
  AddCountTerm(total, w.of[item], count, step);
}

void AddAmount(const Weights& w, int item, SixByteReal amount,
               RunningTotal* total, Step step) {
  AddAmountTerm(total, w.of[item], amount, step);
}

void AddDeployment(const Weights& w, const DeploymentRecord& d, bool mines,
                   RunningTotal* total, Step step) {
  if (mines) {
    AddCount(w, kMineItem, d.mines, total, step);
  } else {
    AddCount(w, kFighterItem, d.fighters, total, step);
    AddAmount(w, kCreditItem, d.credits, total, step);
  }
}

void AddColony(const Weights& w, const ColonyRecord& c, RunningTotal* total,
               Step step) {
  // The derived counts are formed in 32 bits: three groups of 20000
  // colonists are 60000, beyond 16 bits.
  std::int32_t colonists =
      std::int32_t{c.colonists[0]} + c.colonists[1] + c.colonists[2];
  AddCount(w, kColonistItem, colonists, total, step);
  AddCount(w, kOreItem, c.ore, total, step);
  AddCount(w, kOrganicItem, c.organics, total, step);
  AddCount(w, kEquipmentItem, c.equipment, total, step);
  AddCount(w, kFighterItem, c.fighters, total, step);
  AddCount(w, kCitadelLevelItem, std::int32_t{c.level} - 1, total, step);
  AddCount(w, kShieldItem, 10 * std::int32_t{c.shields}, total, step);
  AddAmount(w, kCreditItem, c.credits, total, step);
}

// What the scans of every deployment and every colony record add for
// `owner`. A record the files do not hold stops the scan where it would be
// read, after the terms of the records before it.
void AddOwnerScans(const Weights& w, const Holdings& h, std::int16_t owner,
                   RunningTotal* total, Step step) {
  int slot = OwnerSlot(owner);
  for (int i = h.deployment_start[slot]; i < h.deployment_start[slot + 1];
       ++i) {
    int share = h.deployment_shares[i];
    AddDeployment(w, h.files->deployments[share / 2], share % 2 == 0, total,
                  step);
  }
  if (!h.all_deployments) {
    Fail(kReadFailure, Step::kDeploymentRead,
         ReadCause(kDataFileName, h.files->data_error));
  }
  for (int i = h.colony_start[slot]; i < h.colony_start[slot + 1]; ++i) {
    AddColony(w, h.files->colonies[h.colony_shares[i]], total, step);
  }
  if (!h.all_colonies) {
    Fail(kReadFailure, Step::kColonyRead,
         ReadCause(kDataFileName, h.files->data_error));
  }
}

}  // namespace

Weights DecodeWeights(const ValueSettings& settings) {
  Weights w;
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    SixByteReal stored = WeightOf(settings, item);
    w.of[item] = MakeWeightTerm(stored);
  }
  return w;
}

int OwnerSlot(std::int16_t owner) {
  if (owner >= kFirstPlayer && owner <= kLastPlayer) {
    return owner - kFirstPlayer;
  }
  int corp = -owner - 10;
  if (corp >= kFirstCorp && corp <= kLastCorp) {
    return kPlayerSlots + corp - kFirstCorp;
  }
  return -1;
}

void IndexHoldings(const GameFiles& files, Holdings* holdings) {
  holdings->files = &files;
  IndexDeployments(files, holdings);
  IndexColonies(files, holdings);
}

SixByteReal ValuePlayer(const Weights& weights, const Holdings& holdings,
                        int player, const PlayerRecord& record,
                        const ShipRecord& ship, SixByteReal bank) {
  constexpr Step kStep = Step::kPlayerTotal;
  RunningTotal total;
  AddAmount(weights, kCreditItem, record.credits, &total, kStep);
  AddCount(weights, kShieldItem, record.shields, &total, kStep);
  AddCount(weights, kFighterItem, record.fighters, &total, kStep);
  AddCount(weights, kCargoHoldItem, record.cargo_holds, &total, kStep);
  AddCount(weights, kOreItem, record.ore, &total, kStep);
  AddCount(weights, kOrganicItem, record.organics, &total, kStep);
  AddCount(weights, kEquipmentItem, record.equipment, &total, kStep);
  AddCount(weights, kColonistItem, record.colonists, &total, kStep);
  AddCount(weights, kAlignmentItem, std::abs(std::int32_t{record.alignment}),
           &total, kStep);
  AddCount(weights, kExperienceItem, record.experience, &total, kStep);
  for (std::size_t i = 0; i < kShipFields.size(); ++i) {
    AddCount(weights, kShipFields[i].item, ship.fields[i], &total, kStep);
  }
  AddAmount(weights, kCreditItem, bank, &total, kStep);
  AddOwnerScans(weights, holdings, PlayerOwnerCode(player), &total, kStep);
  return ToSixByte(total);
}

SixByteReal ValueCorp(const Weights& weights, const Holdings& holdings,
                      int corp) {
  RunningTotal total;
  AddOwnerScans(weights, holdings, CorpOwnerCode(corp), &total,
                Step::kCorpTotal);
  return ToSixByte(total);
}

}  // namespace wealth
