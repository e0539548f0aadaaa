#include "analyzer/valuation.h"

#include <cstdlib>

namespace wealth {
namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr int kPlayerSlots = kLastPlayer - kFirstPlayer + 1;

int BitLength(UInt128 x) {
  auto high = static_cast<std::uint64_t>(x >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  auto low = static_cast<std::uint64_t>(x);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

constexpr std::uint64_t kTop40 = std::uint64_t{1} << 39;

// magnitude x 2^low rounded as the extended sum rounds it (64 bits, ties
// to even) and then as the six-byte encoding does: a leading bit below
// 2^-128 gives zero, then 40 bits are kept and the next bit alone rounds
// away from zero, and a result beyond the largest exponent byte is code
// 205.
RunningTotal RoundSum(UInt128 magnitude, int low, bool negative, Step step) {
  int length = BitLength(magnitude);
  if (length == 0) return {};
  if (length > 64) {
    int drop = length - 64;
    auto kept = static_cast<std::uint64_t>(magnitude >> drop);
    UInt128 rest = magnitude & ((static_cast<UInt128>(1) << drop) - 1);
    UInt128 half = static_cast<UInt128>(1) << (drop - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    low += drop;
    if (kept == 0) {  // carried out of 64 bits
      magnitude = static_cast<UInt128>(1) << 64;
      length = 65;
    } else {
      magnitude = kept;
      length = 64;
    }
  }
  int exponent_byte = low + length - 1 + 129;
  if (exponent_byte <= 0) return {};
  std::uint64_t significand;
  if (length > 40) {
    int drop = length - 40;
    significand = static_cast<std::uint64_t>(magnitude >> drop);
    if (((magnitude >> (drop - 1)) & 1) != 0 && ++significand == 2 * kTop40) {
      significand = kTop40;
      ++exponent_byte;
    }
  } else {
    significand = static_cast<std::uint64_t>(magnitude) << (40 - length);
  }
  if (exponent_byte > 255) Fail(kNumberTooLarge, step);
  return RunningTotal{significand, exponent_byte - 129 - 39, negative};
}

int BitLength64(std::uint64_t x) { return 64 - __builtin_clzll(x); }

// The common case of RoundSum: a non-zero sum of at most 64 bits, which
// the extended rounding leaves as it is.
inline RunningTotal RoundSum64(std::uint64_t magnitude, int low, bool negative,
                               Step step) {
  int length = BitLength64(magnitude);
  int exponent_byte = low + length - 1 + 129;
  if (exponent_byte <= 0) return {};
  std::uint64_t significand;
  if (length > 40) {
    int drop = length - 40;
    significand = magnitude >> drop;
    if (((magnitude >> (drop - 1)) & 1) != 0 && ++significand == 2 * kTop40) {
      significand = kTop40;
      ++exponent_byte;
    }
  } else {
    significand = magnitude << (40 - length);
  }
  if (exponent_byte > 255) Fail(kNumberTooLarge, step);
  return RunningTotal{significand, exponent_byte - 129 - 39, negative};
}

// total + magnitude x 2^low when both sides, stripped of their trailing
// zero bits and lined up, fit 63 bits: the exact sum then fits 64. Weights
// and counts are mostly short numbers, so this is the usual case.
inline bool TryAdd64(RunningTotal* total, std::uint64_t magnitude, int low,
                     bool negative, Step step) {
  int zeros = __builtin_ctzll(magnitude);
  magnitude >>= zeros;
  low += zeros;
  if (total->significand == 0) {
    *total = RoundSum64(magnitude, low, negative, step);
    return true;
  }
  int total_zeros = __builtin_ctzll(total->significand);
  std::uint64_t t = total->significand >> total_zeros;
  int total_low = total->low + total_zeros;
  int common = total_low < low ? total_low : low;
  int total_shift = total_low - common, term_shift = low - common;
  if (BitLength64(t) + total_shift > 63 ||
      BitLength64(magnitude) + term_shift > 63) {
    return false;
  }
  std::uint64_t a = t << total_shift, b = magnitude << term_shift;
  if (total->negative == negative) {
    *total = RoundSum64(a + b, common, negative, step);
  } else if (a != b) {
    *total = a > b ? RoundSum64(a - b, common, total->negative, step)
                   : RoundSum64(b - a, common, negative, step);
  } else {
    *total = RunningTotal{};
  }
  return true;
}

// total + magnitude x 2^low, the term exact, or false when the two lie too
// far apart for 128 bits. (TryAdd64 takes the usual terms first.)
[[gnu::noinline]] bool TryAdd(RunningTotal* total, UInt128 magnitude, int low,
                              bool negative, Step step) {
  if (total->significand == 0) {
    *total = RoundSum(magnitude, low, negative, step);
    return true;
  }
  int common = total->low < low ? total->low : low;
  int total_shift = total->low - common, term_shift = low - common;
  // The total has 40 bits and a term at most 64 once rounded.
  if (total_shift > 86 || term_shift > 63) return false;
  UInt128 a = static_cast<UInt128>(total->significand) << total_shift;
  UInt128 b = magnitude << term_shift;
  if (total->negative == negative) {
    *total = RoundSum(a + b, common, negative, step);
  } else if (a >= b) {
    *total = RoundSum(a - b, common, total->negative, step);
  } else {
    *total = RoundSum(b - a, common, negative, step);
  }
  return true;
}

// The general way, through the extended arithmetic, for terms of any size.
[[gnu::noinline]] void AddExtended(RunningTotal* total, const Extended& product,
                                   Step step) {
  SixByteReal sum = Encode(Add(Decode(ToSixByte(*total)), product), step);
  *total = FromSixByte(sum);
}

std::uint32_t Magnitude(std::int32_t count) {
  return count < 0 ? 0u - static_cast<std::uint32_t>(count)
                   : static_cast<std::uint32_t>(count);
}

// The count terms that do not fit 64 bits, kept out of line so that the
// usual path stays short.
[[gnu::noinline]] void AddCountTermSlowly(RunningTotal* total,
                                          const WeightTerm& weight,
                                          std::int32_t count, Step step) {
  std::uint32_t n = Magnitude(count);
  bool negative = weight.value.negative != (count < 0);
  if (n < (1u << 24)) {
    std::uint64_t product = weight.value.significand * n;
    if (TryAdd64(total, product, weight.value.low, negative, step) ||
        TryAdd(total, product, weight.value.low, negative, step)) {
      return;
    }
  }
  AddExtended(total, Multiply(weight.decoded, ExtendedFromInt(count)), step);
}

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

void IndexColonies(const GameFiles& files, Holdings* h) {
  int held = files.data_records - 1 - kColonyBase;
  if (held < 0) held = 0;
  if (held > kColonyCount) held = kColonyCount;
  h->all_colonies = HoldsAllColonies(files);
  h->colony_start.fill(0);
  for (int k = 1; k <= held; ++k) {
    const ColonyRecord& c = files.colonies[k];
    int slot = OwnerSlot(c.owner);
    if (slot >= 0 && c.presence > 0) ++h->colony_start[slot + 1];
  }
  PrefixSums(&h->colony_start);
  std::array<std::uint16_t, kOwnerSlots + 1> next = h->colony_start;
  for (int k = 1; k <= held; ++k) {
    int slot = OwnerSlot(files.colonies[k].owner);
    if (slot >= 0 && files.colonies[k].presence > 0) {
      h->colony_shares[next[slot]++] = static_cast<std::uint8_t>(k);
    }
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
  if (!h.all_deployments) Fail(kReadFailure, Step::kDeploymentRead);
  for (int i = h.colony_start[slot]; i < h.colony_start[slot + 1]; ++i) {
    AddColony(w, h.files->colonies[h.colony_shares[i]], total, step);
  }
  if (!h.all_colonies) Fail(kReadFailure, Step::kColonyRead);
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

RunningTotal FromSixByte(SixByteReal value) {
  if (IsZero(value)) return {};
  const auto& b = value.bytes;
  std::uint64_t fraction = std::uint64_t{b[1]} | std::uint64_t{b[2]} << 8 |
                           std::uint64_t{b[3]} << 16 |
                           std::uint64_t{b[4]} << 24 |
                           std::uint64_t{b[5] & 0x7Fu} << 32;
  return RunningTotal{kTop40 | fraction, b[0] - 129 - 39, (b[5] & 0x80) != 0};
}

SixByteReal ToSixByte(const RunningTotal& total) {
  SixByteReal r;
  if (total.significand == 0) return r;
  std::uint64_t fraction = total.significand - kTop40;
  r.bytes[0] = static_cast<std::uint8_t>(total.low + 39 + 129);
  for (int i = 0; i < 4; ++i) {
    r.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  }
  r.bytes[5] = static_cast<std::uint8_t>((fraction >> 32) & 0x7F) |
               (total.negative ? 0x80 : 0x00);
  return r;
}

WeightTerm MakeWeightTerm(SixByteReal weight) {
  WeightTerm w{FromSixByte(weight), Decode(weight), 0, 0};
  if (w.value.significand != 0) {
    int zeros = __builtin_ctzll(w.value.significand);
    w.short_significand = w.value.significand >> zeros;
    w.short_low = w.value.low + zeros;
  }
  return w;
}

void AddCountTerm(RunningTotal* total, const WeightTerm& weight,
                  std::int32_t count, Step step) {
  // A zero term leaves the total as it is: adding zero is exact, and the
  // total, decoded exactly, encodes back to itself.
  if (weight.short_significand == 0 || count == 0) return;
  std::uint32_t n = Magnitude(count);
  if (n >= (1u << 23)) {
    AddCountTermSlowly(total, weight, count, step);
    return;
  }
  // The product is exact in 64 bits; without its trailing zeros it is
  // usually short enough to line up with the total in 63 bits.
  int zeros = __builtin_ctz(n);
  std::uint64_t product = weight.short_significand * (n >> zeros);
  int low = weight.short_low + zeros;
  bool negative = weight.value.negative != (count < 0);
  std::uint64_t t = total->significand;
  if (t == 0) {
    *total = RoundSum64(product, low, negative, step);
    return;
  }
  std::uint64_t a, b;
  int common;
  int shift = total->low - low;
  if (shift >= 0) {
    if (shift > 23 || (product >> 63) != 0) {
      AddCountTermSlowly(total, weight, count, step);
      return;
    }
    a = t << shift;
    b = product;
    common = low;
  } else {
    shift = -shift;
    if (shift > 63 || (product >> (63 - shift)) != 0) {
      AddCountTermSlowly(total, weight, count, step);
      return;
    }
    a = t;
    b = product << shift;
    common = total->low;
  }
  if (total->negative == negative) {
    *total = RoundSum64(a + b, common, negative, step);
  } else if (a > b) {
    *total = RoundSum64(a - b, common, total->negative, step);
  } else if (b > a) {
    *total = RoundSum64(b - a, common, negative, step);
  } else {
    *total = RunningTotal{};
  }
}

void AddAmountTerm(RunningTotal* total, const WeightTerm& weight,
                   SixByteReal amount, Step step) {
  if (weight.value.significand == 0 || IsZero(amount)) return;
  RunningTotal x = FromSixByte(amount);
  bool negative = weight.value.negative != x.negative;
  // A short weight (a credit weight of 1, say) makes a product of at most
  // 64 bits: exact, as the extended product then is.
  if (weight.short_significand >> 24 == 0 &&
      TryAdd64(total, weight.short_significand * x.significand,
               weight.short_low + x.low, negative, step)) {
    return;
  }
  // The extended product: 80 exact bits rounded to 64, ties to even.
  UInt128 product =
      static_cast<UInt128>(weight.value.significand) * x.significand;
  int low = weight.value.low + x.low;
  int length = BitLength(product);
  if (length > 64) {
    int drop = length - 64;
    auto kept = static_cast<std::uint64_t>(product >> drop);
    UInt128 rest = product & ((static_cast<UInt128>(1) << drop) - 1);
    UInt128 half = static_cast<UInt128>(1) << (drop - 1);
    product = kept;
    if (rest > half || (rest == half && (kept & 1) != 0))
      ++product;  // may be 2^64
    low += drop;
  }
  if (product >> 64 == 0 && TryAdd64(total, static_cast<std::uint64_t>(product),
                                     low, negative, step)) {
    return;
  }
  if (TryAdd(total, product, low, negative, step)) return;
  AddExtended(total, Multiply(weight.decoded, Decode(amount)), step);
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

SixByteReal ValuePlayer(const Weights& w, const Holdings& holdings, int player,
                        const PlayerRecord& p, const ShipRecord& ship,
                        SixByteReal bank) {
  constexpr Step kStep = Step::kPlayerTotal;
  RunningTotal total;
  AddAmount(w, kCreditItem, p.credits, &total, kStep);
  AddCount(w, kShieldItem, p.shields, &total, kStep);
  AddCount(w, kFighterItem, p.fighters, &total, kStep);
  AddCount(w, kCargoHoldItem, p.cargo_holds, &total, kStep);
  AddCount(w, kOreItem, p.ore, &total, kStep);
  AddCount(w, kOrganicItem, p.organics, &total, kStep);
  AddCount(w, kEquipmentItem, p.equipment, &total, kStep);
  AddCount(w, kColonistItem, p.colonists, &total, kStep);
  AddCount(w, kAlignmentItem, std::abs(std::int32_t{p.alignment}), &total,
           kStep);
  AddCount(w, kExperienceItem, p.experience, &total, kStep);
  for (std::size_t i = 0; i < kShipFields.size(); ++i) {
    AddCount(w, kShipFields[i].item, ship.fields[i], &total, kStep);
  }
  AddAmount(w, kCreditItem, bank, &total, kStep);
  AddOwnerScans(w, holdings, PlayerOwnerCode(player), &total, kStep);
  return ToSixByte(total);
}

SixByteReal ValueCorp(const Weights& w, const Holdings& holdings, int corp) {
  RunningTotal total;
  AddOwnerScans(w, holdings, CorpOwnerCode(corp), &total, Step::kCorpTotal);
  return ToSixByte(total);
}

}  // namespace wealth
