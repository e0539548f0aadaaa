#include "analyzer/game_files.h"

#include "shared/failure.h"

namespace wealth {
namespace {

SixByteReal RealAt(const std::uint8_t* record, std::size_t offset) {
  SixByteReal value;
  for (std::size_t i = 0; i < value.bytes.size(); ++i) {
    value.bytes[i] = record[offset + i];
  }
  return value;
}

// A short string at offset 0, of which the first 41 characters count. The
// length byte may claim more characters than the record holds after it; the
// cut to 41 keeps the name inside the record either way.
Name NameAt(const std::uint8_t* record) {
  std::size_t length = record[0] < kNameLength ? record[0] : kNameLength;
  Name name;
  Assign(&name, std::string_view(reinterpret_cast<const char*>(record + 1),
                                 length));
  return name;
}

// Reads up to `size` bytes at offset 0 and returns how many whole records of
// `record_size` they hold. A read error counts as an empty file, so the
// first record the run asks for is the one that fails.
int LoadRecords(platform::FileHandle file, std::uint8_t* buffer,
                std::size_t size, std::size_t record_size) {
  long long n = platform::ReadAt(file, 0, buffer, size);
  if (n <= 0) return 0;
  return static_cast<int>(static_cast<std::size_t>(n) / record_size);
}

const std::uint8_t* RecordIn(const std::uint8_t* bytes, std::size_t size,
                             int number) {
  return bytes + static_cast<std::size_t>(number) * size;
}

void CloseInput(platform::FileHandle* file, Step step) {
  if (!platform::Close(file)) Fail(kReadFailure, step);
}

}  // namespace

std::int16_t Int16At(const std::uint8_t* record, std::size_t offset) {
  auto bits = static_cast<std::uint16_t>(record[offset] |
                                         (record[offset + 1] << 8));
  return static_cast<std::int16_t>(bits);
}

PlayerRecord DecodePlayer(const std::uint8_t* record) {
  PlayerRecord p;
  p.name = NameAt(record);
  p.shields = Int16At(record, 90);
  p.presence = Int16At(record, 92);
  p.fighters = Int16At(record, 94);
  p.cargo_holds = Int16At(record, 96);
  p.ore = Int16At(record, 98);
  p.organics = Int16At(record, 100);
  p.equipment = Int16At(record, 102);
  p.colonists = Int16At(record, 108);
  p.status = Int16At(record, 110);
  p.alignment = Int16At(record, 116);
  p.experience = Int16At(record, 118);
  p.credits = RealAt(record, 120);
  return p;
}

DeploymentRecord DecodeDeployment(const std::uint8_t* record) {
  DeploymentRecord d;
  d.fighters = Int16At(record, 104);
  d.mine_owner = Int16At(record, 106);
  d.mines = Int16At(record, 108);
  d.fighter_owner = Int16At(record, 110);
  d.credits = RealAt(record, 120);
  return d;
}

ColonyRecord DecodeColony(const std::uint8_t* record) {
  ColonyRecord c;
  c.colonists = {Int16At(record, 86), Int16At(record, 88), Int16At(record, 90)};
  c.ore = Int16At(record, 92);
  c.organics = Int16At(record, 94);
  c.equipment = Int16At(record, 96);
  c.fighters = Int16At(record, 108);
  c.level = Int16At(record, 110);
  c.presence = Int16At(record, 112);
  c.owner = Int16At(record, 116);
  c.shields = Int16At(record, 118);
  c.credits = RealAt(record, 120);
  return c;
}

ShipRecord DecodeShip(const std::uint8_t* record) {
  ShipRecord s;
  for (std::size_t i = 0; i < kShipFields.size(); ++i) {
    s.fields[i] = Int16At(record, kShipFields[i].offset);
  }
  return s;
}

CorpRecord DecodeCorp(const std::uint8_t* record) {
  return CorpRecord{NameAt(record)};
}

bool PassesPlayerTest(const PlayerRecord& player) {
  return player.status == 1 && player.presence > 0;
}

bool PassesCorpTest(const CorpRecord& corp) { return corp.name.length != 0; }

bool PassesColonyTest(const ColonyRecord& colony, std::int16_t owner) {
  return colony.owner == owner && colony.presence > 0;
}

bool OpenGameFiles(GameFiles* files) {
  // Every open is attempted, whatever happened to the one before.
  bool data = platform::OpenReadWrite(kDataFileName, &files->data) == 0;
  bool ship = platform::OpenReadWrite(kShipFileName, &files->ship) == 0;
  bool corp = platform::OpenReadWrite(kCorpFileName, &files->corp) == 0;
  bool bank = platform::OpenReadWrite(kBankFileName, &files->bank) == 0;
  return data && ship && corp && bank;
}

void LoadGameRecords(GameFiles* files) {
  files->data_records = LoadRecords(files->data, files->data_bytes.data(),
                                    files->data_bytes.size(), kDataRecordSize);
  files->ship_records = LoadRecords(files->ship, files->ship_bytes.data(),
                                    files->ship_bytes.size(), kShipRecordSize);
  files->corp_records = LoadRecords(files->corp, files->corp_bytes.data(),
                                    files->corp_bytes.size(), kCorpRecordSize);
  files->bank_records = LoadRecords(files->bank, files->bank_bytes.data(),
                                    files->bank_bytes.size(), kBankRecordSize);
}

bool HoldsAllDeployments(const GameFiles& files) {
  return files.data_records > kDeploymentCount;
}

bool HoldsAllColonies(const GameFiles& files) {
  return files.data_records > kLastDataRecord;
}

PlayerRecord ReadPlayer(const GameFiles& files, int player) {
  if (player >= files.data_records) Fail(kReadFailure, Step::kPlayerRead);
  return DecodePlayer(
      RecordIn(files.data_bytes.data(), kDataRecordSize, player));
}

ShipRecord ReadShip(const GameFiles& files, int player) {
  if (player >= files.ship_records) Fail(kReadFailure, Step::kShipRead);
  return DecodeShip(RecordIn(files.ship_bytes.data(), kShipRecordSize, player));
}

SixByteReal ReadBank(const GameFiles& files, int player) {
  if (player >= files.bank_records) Fail(kReadFailure, Step::kBankRead);
  return RealAt(RecordIn(files.bank_bytes.data(), kBankRecordSize, player), 0);
}

CorpRecord ReadCorp(const GameFiles& files, int corp) {
  if (corp >= files.corp_records) Fail(kReadFailure, Step::kCorpRead);
  return DecodeCorp(RecordIn(files.corp_bytes.data(), kCorpRecordSize, corp));
}

DeploymentRecord ReadDeployment(const GameFiles& files, int deployment) {
  if (deployment >= files.data_records) {
    Fail(kReadFailure, Step::kDeploymentRead);
  }
  return DecodeDeployment(
      RecordIn(files.data_bytes.data(), kDataRecordSize, deployment));
}

ColonyRecord ReadColony(const GameFiles& files, int colony) {
  int record = kColonyBase + colony;
  if (record >= files.data_records) Fail(kReadFailure, Step::kColonyRead);
  return DecodeColony(
      RecordIn(files.data_bytes.data(), kDataRecordSize, record));
}

void CloseGameFiles(GameFiles* files) {
  CloseInput(&files->bank, Step::kBankFileClose);
  CloseInput(&files->corp, Step::kCorpFileClose);
  CloseInput(&files->ship, Step::kShipFileClose);
  CloseInput(&files->data, Step::kDataFileClose);
}

}  // namespace wealth
