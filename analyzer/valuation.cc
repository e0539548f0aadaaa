#include "analyzer/valuation.h"

#include <cstdlib>

namespace wealth {
namespace {

constexpr int kPlayerSlots = kLastPlayer - kFirstPlayer + 1;

Extended Count(std::int32_t count) { return ExtendedFromInt(count); }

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
    h->deployments[j] = ReadDeployment(files, j);
    int mines = OwnerSlot(h->deployments[j].mine_owner);
    int fighters = OwnerSlot(h->deployments[j].fighter_owner);
    if (mines >= 0) ++h->deployment_start[mines + 1];
    if (fighters >= 0) ++h->deployment_start[fighters + 1];
  }
  PrefixSums(&h->deployment_start);
  std::array<std::uint16_t, kOwnerSlots + 1> next = h->deployment_start;
  for (int j = 1; j <= held; ++j) {
    int mines = OwnerSlot(h->deployments[j].mine_owner);
    int fighters = OwnerSlot(h->deployments[j].fighter_owner);
    // The mines of a record come before its fighters.
    if (mines >= 0) h->deployment_shares[next[mines]++] = 2 * j;
    if (fighters >= 0) h->deployment_shares[next[fighters]++] = 2 * j + 1;
  }
}

void IndexColonies(const GameFiles& files, Holdings* h) {
  int held = files.data_records - 1 - kColonyBase;
  if (held < 0) held = 0;
  if (held > kColonyCount) held = kColonyCount;
  h->all_colonies = HoldsAllColonies(files);
  h->colony_start.fill(0);
  for (int k = 1; k <= held; ++k) {
    h->colonies[k] = ReadColony(files, k);
    int slot = OwnerSlot(h->colonies[k].owner);
    if (slot >= 0 && h->colonies[k].presence > 0) ++h->colony_start[slot + 1];
  }
  PrefixSums(&h->colony_start);
  std::array<std::uint16_t, kOwnerSlots + 1> next = h->colony_start;
  for (int k = 1; k <= held; ++k) {
    int slot = OwnerSlot(h->colonies[k].owner);
    if (slot >= 0 && h->colonies[k].presence > 0) {
      h->colony_shares[next[slot]++] = static_cast<std::uint8_t>(k);
    }
  }
}

void AddDeployment(const Weights& w, const DeploymentRecord& d, bool mines,
                   SixByteReal* total, Step step) {
  if (mines) {
    AddTerm(total, w.of[kMineItem], Count(d.mines), step);
  } else {
    AddTerm(total, w.of[kFighterItem], Count(d.fighters), step);
    AddTerm(total, w.of[kCreditItem], Decode(d.credits), step);
  }
}

void AddColony(const Weights& w, const ColonyRecord& c, SixByteReal* total,
               Step step) {
  // The derived counts are formed in 32 bits: three groups of 20000
  // colonists are 60000, beyond 16 bits.
  std::int32_t colonists = std::int32_t{c.colonists[0]} + c.colonists[1] +
                           c.colonists[2];
  AddTerm(total, w.of[kColonistItem], Count(colonists), step);
  AddTerm(total, w.of[kOreItem], Count(c.ore), step);
  AddTerm(total, w.of[kOrganicItem], Count(c.organics), step);
  AddTerm(total, w.of[kEquipmentItem], Count(c.equipment), step);
  AddTerm(total, w.of[kFighterItem], Count(c.fighters), step);
  AddTerm(total, w.of[kCitadelLevelItem], Count(std::int32_t{c.level} - 1),
          step);
  AddTerm(total, w.of[kShieldItem], Count(10 * std::int32_t{c.shields}), step);
  AddTerm(total, w.of[kCreditItem], Decode(c.credits), step);
}

// What the scans of every deployment and every colony record add for
// `owner`. A record the files do not hold stops the scan where it would be
// read, after the terms of the records before it.
void AddOwnerScans(const Weights& w, const Holdings& h, std::int16_t owner,
                   SixByteReal* total, Step step) {
  int slot = OwnerSlot(owner);
  for (int i = h.deployment_start[slot]; i < h.deployment_start[slot + 1];
       ++i) {
    int share = h.deployment_shares[i];
    AddDeployment(w, h.deployments[share / 2], share % 2 == 0, total, step);
  }
  if (!h.all_deployments) Fail(kReadFailure, Step::kDeploymentRead);
  for (int i = h.colony_start[slot]; i < h.colony_start[slot + 1]; ++i) {
    AddColony(w, h.colonies[h.colony_shares[i]], total, step);
  }
  if (!h.all_colonies) Fail(kReadFailure, Step::kColonyRead);
}

}  // namespace

Weights DecodeWeights(const ValueSettings& settings) {
  Weights w;
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    w.of[item] = Decode(WeightOf(settings, item));
  }
  return w;
}

void AddTerm(SixByteReal* total, const Extended& weight, const Extended& count,
             Step step) {
  *total = Encode(Add(Decode(*total), Multiply(weight, count)), step);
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
  IndexDeployments(files, holdings);
  IndexColonies(files, holdings);
}

SixByteReal ValuePlayer(const Weights& w, const Holdings& holdings, int player,
                        const PlayerRecord& p, const ShipRecord& ship,
                        SixByteReal bank) {
  constexpr Step kStep = Step::kPlayerTotal;
  SixByteReal total;
  AddTerm(&total, w.of[kCreditItem], Decode(p.credits), kStep);
  AddTerm(&total, w.of[kShieldItem], Count(p.shields), kStep);
  AddTerm(&total, w.of[kFighterItem], Count(p.fighters), kStep);
  AddTerm(&total, w.of[kCargoHoldItem], Count(p.cargo_holds), kStep);
  AddTerm(&total, w.of[kOreItem], Count(p.ore), kStep);
  AddTerm(&total, w.of[kOrganicItem], Count(p.organics), kStep);
  AddTerm(&total, w.of[kEquipmentItem], Count(p.equipment), kStep);
  AddTerm(&total, w.of[kColonistItem], Count(p.colonists), kStep);
  AddTerm(&total, w.of[kAlignmentItem], Count(std::abs(std::int32_t{p.alignment})),
          kStep);
  AddTerm(&total, w.of[kExperienceItem], Count(p.experience), kStep);
  for (std::size_t i = 0; i < kShipFields.size(); ++i) {
    AddTerm(&total, w.of[kShipFields[i].item], Count(ship.fields[i]), kStep);
  }
  AddTerm(&total, w.of[kCreditItem], Decode(bank), kStep);
  AddOwnerScans(w, holdings, PlayerOwnerCode(player), &total, kStep);
  return total;
}

SixByteReal ValueCorp(const Weights& w, const Holdings& holdings, int corp) {
  SixByteReal total;
  AddOwnerScans(w, holdings, CorpOwnerCode(corp), &total, Step::kCorpTotal);
  return total;
}

}  // namespace wealth
