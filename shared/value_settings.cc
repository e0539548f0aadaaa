#include "shared/value_settings.h"

#include "shared/extended.h"
#include "shared/game_layout.h"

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
    Fail(kReadFailure, Step::kSettingsRead,
         {kSettingsFileName, platform::LastError(),
          "the file ends before the 243-byte record"});
  }
  return DecodeSettings(bytes);
}

namespace {

// What the settings file held before the save, so that a save that fails
// after its write can put it back. A settings file is a few hundred bytes;
// one larger than the copy can be put back only as far as the copy goes.
struct OldContents {
  std::array<char, 4096> bytes;
  std::size_t length = 0;  // bytes copied from offset 0
  bool whole = false;      // the copy is the whole file
};

bool Remember(platform::FileHandle file, OldContents* old) {
  long long size = platform::FileSize(file);
  long long n = platform::ReadAt(file, 0, old->bytes.data(), old->bytes.size());
  if (size < 0 || n < 0) return false;
  old->length = static_cast<std::size_t>(n);
  old->whole = size == n;
  return true;
}

// Puts the remembered contents back after a failure, as far as the file
// system still lets it; the failure is reported whatever happens here.
void PutBack(platform::FileHandle file, const OldContents& old) {
  (void)platform::WriteAllAt(file, 0, old.bytes.data(), old.length);
  if (old.whole) (void)platform::SetSize(file, old.length);
  (void)platform::FlushToDisk(file);
}

// Writes the record over the old contents, cuts the file to its size and
// puts it on the disk.
bool Overwrite(platform::FileHandle file, const SettingsBytes& bytes,
               const OldContents& old) {
  bool same_size = old.whole && old.length == bytes.size();
  return platform::WriteAllAt(file, 0, bytes.data(), bytes.size()) &&
         (same_size || platform::SetSize(file, bytes.size())) &&
         platform::FlushToDisk(file);
}

// Gives the save up, the file as it was.
[[noreturn]] void GiveUp(platform::RewriteFile* target, int code, Step step,
                         const FailureCause& cause) {
  (void)platform::Close(&target->file);
  Fail(code, step, cause);
}

// Why the save failed: the file layer's cause, or one of the save's own.
FailureCause Because(int error, std::string_view reason = {}) {
  return FailureCause{kSettingsFileName, error, reason};
}

FailureCause SizeLimitCause() {
  return Because(0, "the file-size limit is below the 243-byte record");
}

// Whether the settings file may be saved into: only a file of its own,
// never a FIFO or a device, and never one of the game's files reached
// through a link. 0, or the file layer's cause.
int RefusalOf(platform::FileHandle file) {
  platform::FileIdentity identity;
  if (!platform::IdentityOf(file, &identity)) return platform::LastError();
  std::array<platform::ForbiddenFile, std::size(kGameFileNames)> game{};
  std::size_t known = 0;
  for (std::string_view name : kGameFileNames) {
    if (platform::IdentityOfNamed(name, &game[known].identity)) {
      game[known++].cause = platform::kAGameFile;
    }
  }
  return platform::OutputRefusal(identity, game.data(), known);
}

// Gives a first save up: the temporary file goes.
[[noreturn]] void GiveUpNew(platform::FileHandle* file,
                            const platform::HostPath& temporary, int code,
                            Step step, const FailureCause& cause) {
  (void)platform::Close(file);
  (void)platform::RemoveFile(temporary);
  Fail(code, step, cause);
}

// A settings file that does not exist yet appears whole or not at all: the
// record is written and put on the disk under a temporary name beside it,
// which then becomes the settings file's name unless a file of that name
// has appeared meanwhile (code 5, nothing replaced). A save killed on the
// way leaves no settings file (the temporary one may stay behind); every
// failure removes the temporary file.
void SaveNew(const platform::HostPath& path, const SettingsBytes& bytes) {
  platform::HostPath temporary;
  platform::FileHandle file;
  if (int code = platform::CreateTemporaryBeside(path, &temporary, &file)) {
    Fail(code, Step::kSettingsCreate, Because(platform::LastError()));
  }
  if (!platform::FitsSizeLimit(bytes.size())) {
    GiveUpNew(&file, temporary, kWriteFailure, Step::kSettingsWrite,
              SizeLimitCause());
  }
  if (!platform::WriteAllAt(file, 0, bytes.data(), bytes.size()) ||
      !platform::FlushToDisk(file)) {
    GiveUpNew(&file, temporary, kWriteFailure, Step::kSettingsWrite,
              Because(platform::LastError()));
  }
  if (!platform::Close(&file)) {
    GiveUpNew(&file, temporary, kWriteFailure, Step::kSettingsClose,
              Because(platform::LastError()));
  }
  if (int code = platform::PublishNew(temporary, path)) {
    GiveUpNew(&file, temporary, code, Step::kSettingsCreate,
              Because(platform::LastError()));
  }
}

// An existing file is rewritten in place rather than replaced by a new one
// renamed over it: that keeps what makes it the operator's file (its owner,
// mode, hard links, the spelling of its name) and needs no write access to
// the directory. It is not cut before the write, and what it held is
// remembered first, so that when the write, the cut, the flush to the disk
// or the close fails, the old contents are written back and a save reported
// as failed leaves the file as it was. A file that may be written but not
// read has nothing to remember; it is saved all the same.
void SaveInPlace(platform::RewriteFile* target, const SettingsBytes& bytes) {
  if (int cause = RefusalOf(target->file)) {
    GiveUp(target, kAccessDenied, Step::kSettingsCreate, Because(cause));
  }
  OldContents old;
  if (target->readable && !Remember(target->file, &old)) {
    GiveUp(target, kWriteFailure, Step::kSettingsWrite,
           Because(platform::LastError()));
  }
  if (!platform::FitsSizeLimit(bytes.size())) {
    GiveUp(target, kWriteFailure, Step::kSettingsWrite, SizeLimitCause());
  }
  if (!Overwrite(target->file, bytes, old)) {
    FailureCause cause = Because(platform::LastError());
    if (target->readable) PutBack(target->file, old);
    GiveUp(target, kWriteFailure, Step::kSettingsWrite, cause);
  }
  if (!platform::Close(&target->file)) {
    FailureCause cause = Because(platform::LastError());
    // The new record is on the disk, but the save is reported as failed:
    // the file goes back to what it was.
    if (target->readable &&
        platform::ReopenForWrite(target->path, &target->file) == 0) {
      PutBack(target->file, old);
      (void)platform::Close(&target->file);
    }
    Fail(kWriteFailure, Step::kSettingsClose, cause);
  }
}

}  // namespace

void SaveSettings(const ValueSettings& settings) {
  SettingsBytes bytes = EncodeSettings(settings);
  platform::RewriteFile target;
  if (int code = platform::OpenForRewrite(kSettingsFileName, &target)) {
    Fail(code, Step::kSettingsCreate, Because(platform::LastError()));
  }
  if (target.missing) {
    SaveNew(target.path, bytes);
  } else {
    SaveInPlace(&target, bytes);
  }
}

}  // namespace wealth
