/*
 * Checks the settings record, a fixed block of 243 bytes, in memory and on disk. A directory field
 * fills bytes 0 to 80, its length first, then come 26 six-byte weights for items 2 to 27, and six
 * trailing bytes end the record. The tests compare encoded bytes with known values, then use that
 * encoding as the yardstick for what is read or saved. Failures that end the process run in a
 * child, whose exit status and output are compared.
 */
#include "shared/value_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "test_support.h"

namespace wealth {
namespace {

using testing_support::CurrentDirectory;
using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::TempDir;
using testing_support::WriteFile;

// Reads six bytes from p, so p needs that many left; the text takes 17 characters and a
// terminator.
std::string Hex(const std::uint8_t* p) {
  char s[24];
  std::snprintf(s, sizeof s, "%02X %02X %02X %02X %02X %02X", p[0], p[1], p[2],
                p[3], p[4], p[5]);
  return s;
}

// Built from a range because the record holds zero bytes, which would cut short a C string.
std::string BytesOf(const ValueSettings& s) {
  SettingsBytes b = EncodeSettings(s);
  return std::string(b.begin(), b.end());
}

TEST(ValueSettings, DefaultRecordBytes) {
  SettingsBytes b = EncodeSettings(DefaultSettings());
  EXPECT_EQ(b[0], 0) << "empty directory";
  EXPECT_EQ(Hex(&b[81]), "81 00 00 00 00 00");   // item 2: 1
  // Item n starts at 81 + 6 * (n - 2), so item 3 is at 87. The first byte is the exponent plus
  // 129: 175 is 1.3671875 * 2^7, giving 0x88, and the fraction's top bits, 0.3671875 * 128 = 47,
  // give 0x2F.
  EXPECT_EQ(Hex(&b[87]), "88 00 00 00 00 2F");   // item 3: 175
  EXPECT_EQ(Hex(&b[123]), "7F 00 00 00 00 00");  // item 9: 0.25
  EXPECT_EQ(Hex(&b[141]), "91 00 00 00 50 43");  // item 12: 100000
  EXPECT_EQ(Hex(&b[237]), "00 00 00 00 00 00");  // trailing block

  const double expected[] = {1,     175,   175,  500,   10,    20,   60,
                             0.25,  3,     100,  100000, 25000, 25000, 2000,
                             25000, 1000,  5000, 100,   40000, 15000, 1000,
                             3000,  6000,  10000, 30000, 50000};
  ValueSettings d = DefaultSettings();
  for (int item = 2; item <= 27; ++item) {
    EXPECT_EQ(ToDouble(WeightOf(d, item)), expected[item - 2]) << "item " << item;
  }
}

TEST(ValueSettings, Labels) {
  EXPECT_EQ(LabelOf(1), "Score Directory: ");
  EXPECT_EQ(LabelOf(2), "Credit Value   : ");
  EXPECT_EQ(LabelOf(21), "Atomic Det Val : ");
  EXPECT_EQ(LabelOf(22), "Corbomite Val: ");
  EXPECT_EQ(LabelOf(25), "Psycic Probe : ");
  EXPECT_EQ(LabelOf(27), "QZDrive Val  : ");
  for (int item = 1; item <= 21; ++item) EXPECT_EQ(LabelOf(item).size(), 17u);
  for (int item = 22; item <= 27; ++item) EXPECT_EQ(LabelOf(item).size(), 15u);
}

TEST(ValueSettings, RecordRoundTripsEveryByte) {
  // Directory bytes beyond the length, odd weights and the trailing block
  // all come back as they were.
  SettingsBytes raw;
  // 37 is odd, so these 243 values all differ modulo 256 and a moved byte would show.
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 37 + 11);
  raw[0] = 9;
  EXPECT_EQ(EncodeSettings(DecodeSettings(raw)), raw);

  ValueSettings s = DecodeSettings(raw);
  EXPECT_EQ(s.scoreDirectory.length, 9);
  EXPECT_EQ(Hex(&raw[81 + 6 * 5]), Hex(WeightOf(s, 7).bytes.data()));
  EXPECT_EQ(Hex(&raw[237]), Hex(s.trailing.data()));
}

TEST(ValueSettings, ZeroExponentWeightReadsAsZero) {
  SettingsBytes raw = EncodeSettings(DefaultSettings());
  raw[81 + 6 * 3] = 0;  // item 5, its other five bytes left non-zero
  // Without the zero-exponent rule these fraction bits would give a tiny non-zero number, which
  // the exact comparison would catch.
  raw[81 + 6 * 3 + 5] = 0x7F;
  EXPECT_EQ(ToDouble(WeightOf(DecodeSettings(raw), 5)), 0.0);
}

TEST(ValueSettings, ReadsFirst243BytesAndFailsOnShortFile) {
  TempDir dir;
  ValueSettings s = DefaultSettings();
  Assign(&s.scoreDirectory, "C:\\LISTS\\");
  s.trailing = {1, 2, 3, 4, 5, 6};
  WriteFile(dir / "long.dat", BytesOf(s) + "extra bytes are ignored");
  // One byte less than a record, the nearest length that must fail.
  WriteFile(dir / "short.dat", BytesOf(s).substr(0, 242));

  platform::FileHandle file;
  ASSERT_EQ(platform::OpenReadWrite(dir / "long.dat", &file), 0);
  EXPECT_EQ(BytesOf(ReadSettings(file)), BytesOf(s));
  platform::Close(&file);

  ASSERT_EQ(platform::OpenReadWrite(dir / "short.dat", &file), 0);
  auto child = RunInChild([&] { ReadSettings(file); });
  EXPECT_EQ(child.status, 100);
  EXPECT_EQ(child.output, "Runtime error 100 at 0001:0010.\r\n");
  platform::Close(&file);
}

TEST(ValueSettings, SaveWritesExactly243BytesInCurrentDirectory) {
  TempDir dir;
  // Longer than a record, so any old bytes left after the save would show.
  WriteFile(dir / "QZVALUE.DAT", std::string(1000, 'x'));
  ValueSettings s = DefaultSettings();
  s.trailing = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02};
  {
    CurrentDirectory here(dir.path());
    SaveSettings(s);
  }
  EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), BytesOf(s));
}

TEST(ValueSettings, SaveReportsCreateFailure) {
  TempDir dir;
  // A directory in the way of the file: it cannot be created.
  std::string in_the_way = dir / "QZVALUE.DAT";
  ASSERT_EQ(mkdir(in_the_way.c_str(), 0755), 0);
  auto child = RunInChild([&] {
    CurrentDirectory here(dir.path());
    SaveSettings(DefaultSettings());
  });
  EXPECT_EQ(child.status, 5);
  EXPECT_EQ(child.output, "Runtime error 005 at 0001:0020.\r\n");
}

}  // namespace
}  // namespace wealth
