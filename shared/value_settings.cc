#include "shared/value_settings.h"

#include "shared/extended.h"

namespace wealth {
namespace {

constexpr std::size_t kWeightsOffset = 81;
constexpr std::size_t kTrailingOffset = 237;

struct ItemDefinition {
  std::string_view label;
  std::int32_t default_whole;  // the default weight, or 0 for item 1
  bool quarter;                // the default is 1/4 (alignment)
};

// Items 1 ... 27 in menu order. Every default is exact in the six-byte
// format.
constexpr ItemDefinition kItems[] = {
    {"Score Directory: ", 0, false},     {"Credit Value   : ", 1, false},
    {"Shield Value   : ", 175, false},   {"Fighter Value  : ", 175, false},
    {"Cargo Hold Val : ", 500, false},   {"Ore Value      : ", 10, false},
    {"Organic Value  : ", 20, false},    {"Equipment Value: ", 60, false},
    {"Alignment Value: ", 0, true},      {"Experience Val : ", 3, false},
    {"Colonist Value : ", 100, false},   {"Citadel/Lvl Val: ", 100000, false},
    {"Cloak Dev Value: ", 25000, false}, {"HoloScan Value : ", 25000, false},
    {"DensityScan Val: ", 2000, false},  {"Genesis Value  : ", 25000, false},
    {"Mine Value     : ", 1000, false},  {"Ships Destroyed: ", 5000, false},
    {"Beacon Value   : ", 100, false},   {"Photon Torp Val: ", 40000, false},
    {"Atomic Det Val : ", 15000, false}, {"Corbomite Val: ", 1000, false},
    {"Ether Probe  : ", 3000, false},    {"Mine Disrupt : ", 6000, false},
    {"Psycic Probe : ", 10000, false},   {"Planet Scan  : ", 30000, false},
    {"QZDrive Val  : ", 50000, false},
};
static_assert(std::size(kItems) == 27);

std::size_t WeightIndex(int item) {
  return static_cast<std::size_t>(item - kFirstWeightItem);
}

}  // namespace

ValueSettings DefaultSettings() {
  ValueSettings s;
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    const ItemDefinition& d = kItems[item - 1];
    Extended value = d.quarter ? Extended{std::uint64_t{1} << 63, -2, false}
                               : ExtendedFromInt(d.default_whole);
    TryEncode(value, &s.weights[WeightIndex(item)]);
  }
  return s;
}

SixByteReal WeightOf(const ValueSettings& settings, int item) {
  return settings.weights[WeightIndex(item)];
}

void SetWeight(ValueSettings* settings, int item, SixByteReal value) {
  settings->weights[WeightIndex(item)] = value;
}

void SetDirectory(ValueSettings* settings, std::string_view directory) {
  // Assign keeps the stored bytes beyond the new length as they were read.
  Assign(&settings->scoreDirectory, directory);
  settings->stored_directory_length = settings->scoreDirectory.length;
}

std::string_view LabelOf(int item) { return kItems[item - 1].label; }

ValueSettings DecodeSettings(const SettingsBytes& bytes) {
  ValueSettings s;
  std::uint8_t length =
      bytes[0] <= kDirectoryCapacity ? bytes[0] : kDirectoryCapacity;
  Assign(&s.scoreDirectory,
         std::string_view(reinterpret_cast<const char*>(bytes.data()) + 1,
                          kDirectoryCapacity));
  s.scoreDirectory.length = length;
  s.stored_directory_length = bytes[0];
  for (std::size_t i = 0; i < s.weights.size(); ++i) {
    for (std::size_t j = 0; j < 6; ++j) {
      s.weights[i].bytes[j] = bytes[kWeightsOffset + 6 * i + j];
    }
  }
  for (std::size_t j = 0; j < 6; ++j)
    s.trailing[j] = bytes[kTrailingOffset + j];
  return s;
}

SettingsBytes EncodeSettings(const ValueSettings& settings) {
  SettingsBytes bytes{};
  // A length byte above 80 that was read stays, while the directory is
  // still the one it was cut to.
  bool keep_stored = settings.stored_directory_length > kDirectoryCapacity &&
                     settings.scoreDirectory.length == kDirectoryCapacity;
  bytes[0] = keep_stored ? settings.stored_directory_length
                         : settings.scoreDirectory.length;
  for (std::size_t i = 0; i < kDirectoryCapacity; ++i) {
    bytes[1 + i] = static_cast<std::uint8_t>(settings.scoreDirectory.chars[i]);
  }
  for (std::size_t i = 0; i < settings.weights.size(); ++i) {
    for (std::size_t j = 0; j < 6; ++j) {
      bytes[kWeightsOffset + 6 * i + j] = settings.weights[i].bytes[j];
    }
  }
  for (std::size_t j = 0; j < 6; ++j)
    bytes[kTrailingOffset + j] = settings.trailing[j];
  return bytes;
}

ValueSettings ReadSettings(platform::FileHandle file) {
  SettingsBytes bytes;
  if (!platform::ReadExactAt(file, 0, bytes.data(), bytes.size())) {
    Fail(kReadFailure, Step::kSettingsRead);
  }
  return DecodeSettings(bytes);
}

void SaveSettings(const ValueSettings& settings) {
  SettingsBytes bytes = EncodeSettings(settings);
  platform::ReplaceResult result =
      platform::ReplaceContents(kSettingsFileName, bytes.data(), bytes.size());
  switch (result.stage) {
    case platform::ReplaceStage::kDone:
      return;
    case platform::ReplaceStage::kOpen:
      Fail(result.code, Step::kSettingsCreate);
    case platform::ReplaceStage::kWrite:
      Fail(kWriteFailure, Step::kSettingsWrite);
    case platform::ReplaceStage::kClose:
      Fail(kWriteFailure, Step::kSettingsClose);
  }
}

}  // namespace wealth
