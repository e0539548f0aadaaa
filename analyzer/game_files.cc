/*
 * Opens the four record files, reads them in large blocks, decodes the needed records into fixed
 * tables and hands them out by record number. LoadGameRecords asks LoadRecords for a range; each
 * block goes to TakeRecords, which picks that file's decoders. The held counts in GameFiles are
 * the shared state: TakeRecords sets them, and the accessors compare against them before they
 * touch a table. So the files must be opened, then loaded, before a record is asked for.
 */
#include "analyzer/game_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "shared/failure.h"

namespace wealth {
namespace {

SixByteReal RealAt(const std::uint8_t* record, std::size_t offset) {
  SixByteReal value;
  std::memcpy(value.bytes.data(), record + offset, value.bytes.size());
  return value;
}

// A short string, of which the first 41 characters count. The length byte
// may claim more characters than the record holds after it; the cut to 41
// keeps the name inside the record either way.
Name NameAt(const std::uint8_t* record, std::size_t offset) {
  Name name;
  std::uint8_t length = record[offset];
  name.length = length < kNameLength ? length : kNameLength;
  // All 41 bytes are copied whatever the length, so characters past `length` are leftovers of the
  // record and must not be used.
  std::memcpy(name.chars.data(), record + offset + 1, kNameLength);
  return name;
}

std::int16_t Int16At(const std::uint8_t* record, std::size_t offset) {
  // Low byte first, whatever the host's byte order: the bytes F5 FF give 0xFFF5, which is -11 as a
  // signed value, the owner code of corporation 1.
  auto bits =
      static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
  return static_cast<std::int16_t>(bits);
}

// The decoders write the fields straight into the tables.
void DecodePlayer(const std::uint8_t* record, PlayerRecord* p) {
  p->name = NameAt(record, kPlayerName);
  p->presence = Int16At(record, kPlayerPresence);
  p->status = Int16At(record, kPlayerStatus);
  for (std::size_t i = 0; i < kPlayerFields.size(); ++i) {
    p->fields[i] = Int16At(record, kPlayerFields[i].offset);
  }
  p->credits = RealAt(record, kPlayerCredits);
}

// Keeps the deployment when either owner is valued.
void TakeDeployment(const std::uint8_t* record, GameFiles* files) {
  std::int16_t mine_owner = Int16At(record, kDeploymentMineOwner);
  std::int16_t fighter_owner = Int16At(record, kDeploymentFighterOwner);
  if ((mine_owner | fighter_owner) == 0) return;  // most sectors are empty
  int mine_slot = OwnerSlot(mine_owner),
      fighter_slot = OwnerSlot(fighter_owner);
  // A slot is 0 or more, or -1, so the result is negative only when both are -1: -1 & 5 is 5, and
  // the record is kept.
  if ((mine_slot & fighter_slot) < 0) return;  // both -1
  // Appends, so a record fed twice would count twice.
  DeploymentRecord* d = &files->deployments[files->deployment_count++];
  d->fighters = Int16At(record, kDeploymentFighters);
  d->mines = Int16At(record, kDeploymentMines);
  // One of the two slots may still be -1 here; whoever uses them has to test each.
  d->mine_slot = static_cast<std::int16_t>(mine_slot);
  d->fighter_slot = static_cast<std::int16_t>(fighter_slot);
  d->credits = RealAt(record, kDeploymentCredits);
}

void DecodeColony(const std::uint8_t* record, ColonyRecord* c) {
  for (std::size_t i = 0; i < kColonyColonistGroups; ++i) {
    c->colonists[i] = Int16At(record, kColonyColonists + 2 * i);
  }
  c->ore = Int16At(record, kColonyOre);
  c->organics = Int16At(record, kColonyOrganics);
  c->equipment = Int16At(record, kColonyEquipment);
  c->fighters = Int16At(record, kColonyFighters);
  c->level = Int16At(record, kColonyLevel);
  c->presence = Int16At(record, kColonyPresence);
  c->owner = Int16At(record, kColonyOwner);
  c->shields = Int16At(record, kColonyShields);
  c->credits = RealAt(record, kColonyCredits);
}

void DecodeShip(const std::uint8_t* record, ShipRecord* s) {
  for (std::size_t i = 0; i < kShipFields.size(); ++i) {
    s->fields[i] = Int16At(record, kShipFields[i].offset);
  }
}

void DecodeCorp(const std::uint8_t* record, CorpRecord* c) {
  c->name = NameAt(record, kCorpName);
}

void DecodeBank(const std::uint8_t* record, SixByteReal* balance) {
  *balance = RealAt(record, kBankBalance);
}

// QZDATA.DAT, under its three views.
void TakeDataRecords(GameFiles* files, int first, const std::uint8_t* bytes,
                     int end) {
  // `n` is the number in the file, while `bytes` starts at record `first`: with `first` 1551,
  // record 1553 lies two records in.
  auto record = [first, bytes](int n) {
    return bytes + static_cast<std::size_t>(n - first) * kDataRecordSize;
  };
  // Each loop clips the block to its own view, so a block may start or end anywhere. A block of
  // records 0 to 99 gives players 2 to 99 here and deployments 1 to 99 in the next loop, the
  // shared records being decoded twice.
  for (int n = std::max(first, kFirstPlayer);
       n < std::min(end, kLastPlayer + 1); ++n) {
    DecodePlayer(record(n), &files->players[n]);
  }
  for (int n = std::max(first, 1); n < std::min(end, kDeploymentCount + 1);
       ++n) {
    TakeDeployment(record(n), files);
  }
  for (int n = std::max(first, kColonyBase + 1);
       n < std::min(end, kLastDataRecord + 1); ++n) {
    DecodeColony(record(n), &files->colonies[n - kColonyBase]);
  }
}

// The records `first` ... `end` - 1 of a file of one table, as many as the
// table holds, counted as held.
template <typename Record, std::size_t N>
void TakeTable(std::array<Record, N>* table, std::size_t record_size,
               void (*decode)(const std::uint8_t*, Record*), int first,
               const std::uint8_t* bytes, int end, int* held) {
  // Records past the table's end are skipped, yet `held` still counts them, so an index must be
  // within the table as well as below the count.
  for (int n = first; n < std::min(end, static_cast<int>(N)); ++n) {
    decode(bytes + static_cast<std::size_t>(n - first) * record_size,
           &(*table)[static_cast<std::size_t>(n)]);
  }
  *held = end;
}

constexpr std::size_t RecordSize(GameFile file) {
  // Indexed by GameFile, so the sizes must stay in the order of its enumerators.
  constexpr std::size_t kSizes[] = {kDataRecordSize, kShipRecordSize,
                                    kCorpRecordSize, kBankRecordSize};
  return kSizes[static_cast<int>(file)];
}

struct ReadBuffer {
  std::uint8_t* bytes;
  std::size_t size;
};

// Reads records first ... last of `file` (or to its end) and takes them. A
// read error ends the file there, so the first record the run asks for
// beyond it is the one that fails.
void LoadRecords(GameFiles* files, GameFile file, platform::FileHandle handle,
                 int first, int last, ReadBuffer buffer, int* error) {
  std::size_t record_size = RecordSize(file);
  // Whole records only, so none is split between two reads. The buffer must hold at least one
  // record: with 0 per read, `n` would never advance.
  std::size_t per_read = buffer.size / record_size;
  for (int n = first; n <= last;) {
    int remaining = last - n + 1;
    auto want = static_cast<std::size_t>(remaining);
    if (want > per_read) want = per_read;
    long long got =
        platform::ReadAt(handle, static_cast<std::uint64_t>(n) * record_size,
                         buffer.bytes, want * record_size);
    // Taken at once, before another call can change the system's last error. `records` then
    // becomes 0, which ends the loop below.
    if (got < 0) *error = platform::LastError();
    // The division drops a record cut off by the end of the file: 250 bytes of 100-byte records
    // would give 2.
    std::size_t records =
        got > 0 ? static_cast<std::size_t>(got) / record_size : 0;
    if (records > 0) {
      TakeRecords(files, file, n, buffer.bytes, records * record_size);
    }
    if (records < want) return;
    n += static_cast<int>(records);
  }
}

void CloseInput(platform::FileHandle* file, std::string_view name, Step step) {
  if (!platform::Close(file)) Fail(kReadFailure, step, SystemCause(name));
}

}  // namespace

int OpenInput(std::string_view name, platform::FileHandle* file) {
  int code = platform::OpenReadWrite(name, file);
  if (code == 0) return 0;
  // The line says what was asked for: a file the operator may read can
  // still refuse to be opened for writing.
  FailureCause cause = SystemCause();
  platform::HostPath host;
  platform::HostNameOf(name, &host);
  ShortString<255> problem =
      Join(Join("cannot open ", {host.c_str(), host.length}).view(),
           " for reading and writing");
  // Reports and returns instead of stopping, so that the caller can still try the remaining
  // inputs.
  SayProblem(problem.view(), cause);
  return code;
}

bool IsValuedPlayer(const PlayerRecord& player) {
  return player.status == 1 && player.presence > 0;
}

bool CorpExists(const CorpRecord& corp) { return corp.name.length != 0; }

int OpenGameFiles(GameFiles* files) {
  // Every open is attempted, whatever happened to the one before; the first
  // failure's code is the one kept.
  int code = 0;
  for (auto [name, file] : {std::pair{kDataFileName, &files->data},
                            std::pair{kShipFileName, &files->ship},
                            std::pair{kCorpFileName, &files->corp},
                            std::pair{kBankFileName, &files->bank}}) {
    // If the ship file fails with 2 and the bank file with 5, the result is 2.
    int failed = OpenInput(name, file);
    if (code == 0) code = failed;
  }
  return code;
}

void TakeRecords(GameFiles* files, GameFile file, int first,
                 const std::uint8_t* bytes, std::size_t size) {
  int end = first + static_cast<int>(size / RecordSize(file));
  switch (file) {
    case GameFile::kData:
      TakeDataRecords(files, first, bytes, end);
      // Set, not added to, so blocks must arrive in rising order. Once colonies are taken, the
      // count also covers records 1001 to 1550, which were not read.
      files->data_records = end;
      return;
    case GameFile::kShip:
      return TakeTable(&files->ships, kShipRecordSize, DecodeShip, first, bytes,
                       end, &files->ship_records);
    case GameFile::kCorp:
      return TakeTable(&files->corps, kCorpRecordSize, DecodeCorp, first, bytes,
                       end, &files->corp_records);
    case GameFile::kBank:
      return TakeTable(&files->banks, kBankRecordSize, DecodeBank, first, bytes,
                       end, &files->bank_records);
  }
}

void LoadGameRecords(GameFiles* files, std::uint8_t* buffer, std::size_t size) {
  ReadBuffer read{buffer, size};
  // The counts must start at 0: a file that yields no whole record leaves its count untouched, and
  // TakeDeployment appends at `deployment_count`.
  files->data_records = files->ship_records = 0;
  files->corp_records = files->bank_records = 0;
  files->deployment_count = 0;
  LoadRecords(files, GameFile::kData, files->data, 0, kDeploymentCount, read,
              &files->data_error);
  // Colonies are read only when the first range is complete. After a read error at record 900, a
  // successful read of the colonies would raise the count to 1701 and make the lost deployments
  // look held.
  if (files->data_records > kDeploymentCount) {
    LoadRecords(files, GameFile::kData, files->data, kColonyBase + 1,
                kLastDataRecord, read, &files->data_error);
  }
  LoadRecords(files, GameFile::kShip, files->ship, 0, kLastShipRecord, read,
              &files->ship_error);
  LoadRecords(files, GameFile::kCorp, files->corp, 0, kLastCorpRecord, read,
              &files->corp_error);
  LoadRecords(files, GameFile::kBank, files->bank, 0, kLastBankRecord, read,
              &files->bank_error);
}

// The count includes record 0, so holding deployments 1 to 1000 takes 1001 records.
bool HoldsAllDeployments(const GameFiles& files) {
  return files.data_records > kDeploymentCount;
}

bool HoldsAllColonies(const GameFiles& files) {
  return files.data_records > kLastDataRecord;
}

// The check comes first because an entry that was never loaded would not look like an error. It
// does not bound the table: `player` itself must not exceed kLastPlayer.
const PlayerRecord& PlayerAt(const GameFiles& files, int player) {
  CheckHeld(player < files.data_records, Step::kPlayerRead, kDataFileName,
            files.data_error);
  return files.players[player];
}

const ShipRecord& ShipAt(const GameFiles& files, int player) {
  CheckHeld(player < files.ship_records, Step::kShipRead, kShipFileName,
            files.ship_error);
  return files.ships[player];
}

const SixByteReal& BankAt(const GameFiles& files, int player) {
  CheckHeld(player < files.bank_records, Step::kBankRead, kBankFileName,
            files.bank_error);
  return files.banks[player];
}

const CorpRecord& CorpAt(const GameFiles& files, int corp) {
  CheckHeld(corp < files.corp_records, Step::kCorpRead, kCorpFileName,
            files.corp_error);
  return files.corps[corp];
}

// The reverse of the opening order. A failed close stops the run there, so the files after it are
// not closed by this function.
void CloseGameFiles(GameFiles* files) {
  CloseInput(&files->bank, kBankFileName, Step::kBankFileClose);
  CloseInput(&files->corp, kCorpFileName, Step::kCorpFileClose);
  CloseInput(&files->ship, kShipFileName, Step::kShipFileClose);
  CloseInput(&files->data, kDataFileName, Step::kDataFileClose);
}

}  // namespace wealth
