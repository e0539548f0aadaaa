#include "shared/value_settings.h"

#include "shared/extended.h"
#include "shared/game_layout.h"
#include "shared/platform/signals.h"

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

void MarkSet(SettingsChanges* changes, int item) {
  changes->set[static_cast<std::size_t>(item)] = true;
  if (item == 1 &&
      changes->record.scoreDirectory.length > changes->directory_written) {
    changes->directory_written = changes->record.scoreDirectory.length;
  }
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

namespace {

FailureCause SettingsFileCause(int error, std::string_view reason = {}) {
  return FailureCause{kSettingsFileName, error, reason};
}

FailureCause ShortFileCause() {
  return SettingsFileCause(0, "the file ends before the 243-byte record");
}

}  // namespace

ValueSettings ReadSettings(platform::FileHandle file) {
  if (!platform::LockFile(file, platform::LockKind::kShared,
                          kSettingsLockWaitMs)) {
    Fail(kAccessDenied, Step::kSettingsRead,
         SettingsFileCause(platform::LastError()));
  }
  SettingsBytes bytes;
  bool whole = platform::ReadExactAt(file, 0, bytes.data(), bytes.size());
  int error = platform::LastError();
  platform::UnlockFile(file);
  if (!whole) {
    Fail(kReadFailure, Step::kSettingsRead,
         error != 0 ? SettingsFileCause(error) : ShortFileCause());
  }
  return DecodeSettings(bytes);
}

namespace {

// The items of `changes` set onto `record`. Of the directory, the
// characters this run wrote are set, so that the bytes beyond them stay
// those of `record`, as directories typed one after another into a loaded
// record leave them.
void ApplyChanges(const SettingsChanges& changes, ValueSettings* record) {
  if (changes.set[1]) {
    const ShortString<kDirectoryCapacity>& typed =
        changes.record.scoreDirectory;
    SetDirectory(record, std::string_view(typed.chars.data(),
                                          changes.directory_written));
    record->scoreDirectory.length = typed.length;
    record->stored_directory_length = typed.length;
  }
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    if (changes.set[static_cast<std::size_t>(item)]) {
      SetWeight(record, item, WeightOf(changes.record, item));
    }
  }
}

// What the settings file held at the save, so that a save that fails puts
// it back: its first bytes, as many as the record has, and its size. Only
// they are written over before the record is on the disk; the end of a
// longer file is cut only after that.
struct OldContents {
  SettingsBytes bytes{};
  std::size_t length = 0;  // bytes read from offset 0, up to the record's
  long long size = 0;      // the file's size
};

bool Remember(platform::FileHandle file, OldContents* old) {
  old->size = platform::FileSize(file);
  long long n = platform::ReadAt(file, 0, old->bytes.data(), old->bytes.size());
  if (old->size < 0 || n < 0) return false;
  old->length = static_cast<std::size_t>(n);
  return true;
}

// Puts the remembered bytes back after a failure, as far as the file system
// still lets it; the failure is reported whatever happens here.
void PutBack(platform::FileHandle file, const OldContents& old) {
  (void)platform::WriteAllAt(file, 0, old.bytes.data(), old.length);
  if (old.size < static_cast<long long>(kSettingsSize)) {
    (void)platform::SetSize(file, static_cast<std::uint64_t>(old.size));
  }
  (void)platform::FlushToDisk(file);
}

// Writes the record over the start of the file and puts it on the disk;
// only then is a longer file cut to the record and flushed again.
bool Overwrite(platform::FileHandle file, const SettingsBytes& bytes,
               long long size) {
  if (!platform::WriteAllAt(file, 0, bytes.data(), bytes.size()) ||
      !platform::FlushToDisk(file)) {
    return false;
  }
  return size <= static_cast<long long>(bytes.size()) ||
         (platform::SetSize(file, bytes.size()) && platform::FlushToDisk(file));
}

FailureCause SizeLimitCause() {
  return SettingsFileCause(0,
                           "the file-size limit is below the 243-byte record");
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

// Gives the save up, the file as it was.
[[noreturn]] void GiveUp(platform::RewriteFile* target, int code, Step step,
                         const FailureCause& cause) {
  (void)platform::Close(&target->file);
  Fail(code, step, cause);
}

// The record the save writes into the file as it is now.
SettingsBytes RecordToWrite(platform::RewriteFile* target,
                            const OldContents& old,
                            const SettingsChanges& changes,
                            UnreadableRecord unreadable) {
  if (target->readable && old.length == kSettingsSize) {
    ValueSettings record = DecodeSettings(old.bytes);
    ApplyChanges(changes, &record);
    return EncodeSettings(record);
  }
  if (unreadable == UnreadableRecord::kRefuse) {
    if (!target->readable) {
      GiveUp(target, kAccessDenied, Step::kSettingsCreate,
             SettingsFileCause(target->read_error));
    }
    GiveUp(target, kReadFailure, Step::kSettingsRead, ShortFileCause());
  }
  return EncodeSettings(changes.record);
}

// The close failed although the record is on the disk: the save is reported
// as failed, so the file goes back to what it was, unless another save has
// come in since (the lock went with the close).
void PutBackAfterClose(const platform::RewriteFile& target,
                       const OldContents& old, const SettingsBytes& bytes) {
  platform::FileHandle file;
  if (platform::ReopenForRewrite(target.path, &file) != 0) return;
  SettingsBytes now;
  if (platform::LockFile(file, platform::LockKind::kExclusive, 0) &&
      platform::ReadExactAt(file, 0, now.data(), now.size()) && now == bytes) {
    PutBack(file, old);
  }
  platform::UnlockFile(file);
  (void)platform::Close(&file);
}

// The rewrite of a file the save has locked: it is read again, the changes
// applied to what it holds, and the record written over its start; what it
// held there is remembered first, so that when the write, the cut, the
// flush to the disk or the close fails, the old bytes are written back and
// a save reported as failed leaves the file as it was (but for a longer
// file's end beyond the record, once cut). The lock keeps every other save
// out meanwhile, so no put-back ever undoes another's.
void RewriteLocked(platform::RewriteFile* target,
                   const SettingsChanges& changes,
                   UnreadableRecord unreadable) {
  OldContents old;
  if (target->readable && !Remember(target->file, &old)) {
    GiveUp(target, kWriteFailure, Step::kSettingsWrite,
           SettingsFileCause(platform::LastError()));
  }
  if (!target->readable) old.size = platform::FileSize(target->file);
  SettingsBytes bytes = RecordToWrite(target, old, changes, unreadable);
  if (!platform::FitsSizeLimit(bytes.size())) {
    GiveUp(target, kWriteFailure, Step::kSettingsWrite, SizeLimitCause());
  }
  if (!Overwrite(target->file, bytes, old.size)) {
    FailureCause cause = SettingsFileCause(platform::LastError());
    if (target->readable) PutBack(target->file, old);
    GiveUp(target, kWriteFailure, Step::kSettingsWrite, cause);
  }
  platform::UnlockFile(target->file);
  if (!platform::Close(&target->file)) {
    FailureCause cause = SettingsFileCause(platform::LastError());
    if (target->readable) PutBackAfterClose(*target, old, bytes);
    Fail(kWriteFailure, Step::kSettingsClose, cause);
  }
}

// An existing file is rewritten in place rather than replaced by a new one
// renamed over it: that keeps what makes it the operator's file (its owner,
// mode, hard links, the spelling of its name) and needs no write access to
// the directory. Once the save has the file to itself, the ending signals
// wait until it is over, so that the file is left as it was or saved.
void SaveInPlace(platform::RewriteFile* target, const SettingsChanges& changes,
                 UnreadableRecord unreadable) {
  if (int cause = RefusalOf(target->file)) {
    GiveUp(target, kAccessDenied, Step::kSettingsCreate,
           SettingsFileCause(cause));
  }
  // Waited for before the signals are held: an interrupt still ends a save
  // that waits.
  if (!platform::LockFile(target->file, platform::LockKind::kExclusive,
                          kSettingsLockWaitMs)) {
    GiveUp(target, kAccessDenied, Step::kSettingsCreate,
           SettingsFileCause(platform::LastError()));
  }
  platform::HoldEndingSignals();
  RewriteLocked(target, changes, unreadable);
  platform::ReleaseEndingSignals();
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
// has appeared meanwhile; then the temporary file goes and false is
// returned, for the save to join the file there. A save killed on the way
// leaves no settings file (the temporary one may stay behind); every
// failure removes the temporary file. The new name is on the disk before
// it returns.
bool PublishRecord(const platform::HostPath& path, const SettingsBytes& bytes) {
  platform::HostPath temporary;
  platform::FileHandle file;
  if (int code = platform::CreateTemporaryBeside(path, &temporary, &file)) {
    Fail(code, Step::kSettingsCreate, SettingsFileCause(platform::LastError()));
  }
  if (!platform::FitsSizeLimit(bytes.size())) {
    GiveUpNew(&file, temporary, kWriteFailure, Step::kSettingsWrite,
              SizeLimitCause());
  }
  if (!platform::WriteAllAt(file, 0, bytes.data(), bytes.size()) ||
      !platform::FlushToDisk(file)) {
    GiveUpNew(&file, temporary, kWriteFailure, Step::kSettingsWrite,
              SettingsFileCause(platform::LastError()));
  }
  if (!platform::Close(&file)) {
    GiveUpNew(&file, temporary, kWriteFailure, Step::kSettingsClose,
              SettingsFileCause(platform::LastError()));
  }
  bool leftover = false;
  if (int code = platform::PublishNew(temporary, path, &leftover)) {
    if (platform::LastError() == platform::kNameTaken) {
      (void)platform::RemoveFile(temporary);
      return false;
    }
    GiveUpNew(&file, temporary, code, Step::kSettingsCreate,
              SettingsFileCause(platform::LastError()));
  }
  if (leftover) {
    SayProblem(
        "saved, but cannot remove the temporary name",
        FailureCause{
            {temporary.c_str(), temporary.length}, platform::LastError(), {}});
  }
  // The file stays when this fails: a save that joined it may be in it.
  if (!platform::FlushDirectoryOf(path)) {
    Fail(kWriteFailure, Step::kSettingsWrite,
         SettingsFileCause(platform::LastError()));
  }
  return true;
}

// A first save, whole or not at all: the ending signals wait until it is
// over (there is nothing of another's to wait for).
bool SaveNew(const platform::HostPath& path, const SettingsBytes& bytes) {
  platform::HoldEndingSignals();
  bool published = PublishRecord(path, bytes);
  platform::ReleaseEndingSignals();
  return published;
}

// How often a first save that lost its name to another joins the file
// there; each time the name was taken, and the file gone again before it
// could be opened.
constexpr int kJoinAttempts = 8;

}  // namespace

Saved SaveSettings(const SettingsChanges& changes,
                   UnreadableRecord unreadable) {
  for (int attempt = 0;; ++attempt) {
    platform::RewriteFile target;
    if (int code = platform::OpenForRewrite(kSettingsFileName, &target)) {
      Fail(code, Step::kSettingsCreate,
           SettingsFileCause(platform::LastError()));
    }
    if (!target.missing) {
      SaveInPlace(&target, changes, unreadable);
      return Saved::kRewritten;
    }
    if (SaveNew(target.path, EncodeSettings(changes.record))) {
      return Saved::kCreated;
    }
    if (attempt == kJoinAttempts) {
      Fail(kAccessDenied, Step::kSettingsCreate,
           SettingsFileCause(platform::kNameTaken));
    }
  }
}

}  // namespace wealth
