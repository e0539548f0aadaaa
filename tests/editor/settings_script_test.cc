#include "editor/settings_script.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "settings_records.h"
#include "shared/value_settings.h"

namespace wealth {
namespace {

// --show of a fresh record, from the table of items and their defaults.
const char kDefaultShow[] =
    "1\tScore Directory\t\n"
    "2\tCredit Value\t1\n"
    "3\tShield Value\t175\n"
    "4\tFighter Value\t175\n"
    "5\tCargo Hold Val\t500\n"
    "6\tOre Value\t10\n"
    "7\tOrganic Value\t20\n"
    "8\tEquipment Value\t60\n"
    "9\tAlignment Value\t0.25\n"
    "10\tExperience Val\t3\n"
    "11\tColonist Value\t100\n"
    "12\tCitadel/Lvl Val\t100000\n"
    "13\tCloak Dev Value\t25000\n"
    "14\tHoloScan Value\t25000\n"
    "15\tDensityScan Val\t2000\n"
    "16\tGenesis Value\t25000\n"
    "17\tMine Value\t1000\n"
    "18\tShips Destroyed\t5000\n"
    "19\tBeacon Value\t100\n"
    "20\tPhoton Torp Val\t40000\n"
    "21\tAtomic Det Val\t15000\n"
    "22\tCorbomite Val\t1000\n"
    "23\tEther Probe\t3000\n"
    "24\tMine Disrupt\t6000\n"
    "25\tPsycic Probe\t10000\n"
    "26\tPlanet Scan\t30000\n"
    "27\tQZDrive Val\t50000\n";

std::string Show(const ValueSettings& settings, std::string_view line_end) {
  ShowText text;
  for (int item = 1; item <= kLastWeightItem; ++item) {
    AddShowLine(settings, item, line_end, &text);
  }
  return std::string(text.view());
}

SixByteReal Real(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                 std::uint8_t b3, std::uint8_t b4, std::uint8_t b5) {
  return SixByteReal{{b0, b1, b2, b3, b4, b5}};
}

TEST(Show, DefaultsOneItemALine) {
  EXPECT_EQ(Show(DefaultSettings(), "\n"), kDefaultShow);
  std::string crlf = Show(DefaultSettings(), "\r\n");
  EXPECT_EQ(crlf.rfind("1\tScore Directory\t\r\n2\tCredit Value\t1\r\n", 0),
            0u);
  EXPECT_EQ(crlf.size(), std::string(kDefaultShow).size() + 27);
}

// Awkward weights in their shortest texts (worked out with exact
// fractions), and a directory whose control bytes are escaped while bytes
// above 127 stay as they are.
TEST(Show, AwkwardValues) {
  ValueSettings s = DefaultSettings();
  SetDirectory(&s, std::string("C:\\\x01LISTS\t\x7f\x82\xff\\", 14));
  SetWeight(&s, 2, Real(0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C));  // 0.1
  SetWeight(&s, 3, Real(0x7F, 0xAB, 0xAA, 0xAA, 0xAA, 0x2A));  // 1/3
  SetWeight(&s, 4, Real(0x80, 0, 0, 0, 0, 0x80));              // -0.5
  SetWeight(&s, 5, Real(0x01, 0, 0, 0, 0, 0));                 // 2^-128
  SetWeight(&s, 6, Real(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF));  // the least
  SetWeight(&s, 7, Real(0x00, 0x12, 0x34, 0x56, 0x78, 0x9A));  // zero
  SetWeight(&s, 8, Real(0x70, 0x87, 0x88, 0x9B, 0x53, 0xC9));  // -1.2E-5
  SetWeight(&s, 9, Real(0xC4, 0x17, 0xB7, 0x26, 0xD7, 0x58));  // 2.5E20
  std::string shown = Show(s, "\n");
  std::string expected_start =
      "1\tScore Directory\tC:\\\\x01LISTS\\x09\\x7f\x82\xff\\\n"
      "2\tCredit Value\t0.1\n"
      "3\tShield Value\t0.3333333333335\n"
      "4\tFighter Value\t-0.5\n"
      "5\tCargo Hold Val\t2.938735877056E-39\n"
      "6\tOre Value\t-1.701411834603E38\n"
      "7\tOrganic Value\t0\n"
      "8\tEquipment Value\t-0.000012\n"
      "9\tAlignment Value\t2.5E20\n"
      "10\tExperience Val\t3\n";
  EXPECT_EQ(shown.substr(0, expected_start.size()), expected_start);
}

// ---------------------------------------------------------------------------
// Assignments.

struct AssignmentCase {
  const char* text;
  int item;               // when accepted
  SixByteReal weight;     // items 2 ... 27
  const char* directory;  // item 1, as stored after the backslash rule
  int code;               // 0: accepted
  Step step;
};

constexpr Step kItem = Step::kSetAssignmentRefused;
constexpr Step kNumber = Step::kSetNumberRefused;
constexpr Step kEncoding = Step::kSetWeightTooLarge;
constexpr Step kDirectory = Step::kSetDirectoryRefused;

const std::string k64 = "2=1.5" + std::string(60, '0') + "1";  // 64 long
const std::string k65 = "2=1.5" + std::string(61, '0') + "1";  // 65 long
const std::string k32 = std::string(31, '0') + "2=0.25";       // 32 long
const std::string k33 = std::string(32, '0') + "2=0.25";       // 33 long
// Directories at the edge of the 80 characters, with and without their
// backslash.
const std::string kD79 = std::string(79, 'D');
const std::string kD80 = std::string(80, 'D');
const std::string k79 = "1=" + kD79;
const std::string k79Backslash = "1=" + kD79 + "\\";
const std::string k80 = "1=" + kD80;
const std::string k80Backslash = "1=" + kD80 + "\\";
const std::string k90 = "1=" + std::string(90, 'D');
const std::string kStored80 = kD79 + "\\";

const AssignmentCase kAssignmentCases[] = {
    {"2=0.5", 2, Real(0x80, 0, 0, 0, 0, 0), "", 0, kItem},
    {" 3 = 175\t", 3, Real(0x88, 0, 0, 0, 0, 0x2F), "", 0, kItem},
    {"$1B=1e3", 27, Real(0x8A, 0, 0, 0, 0, 0x7A), "", 0, kItem},
    {"+9=-0.5", 9, Real(0x80, 0, 0, 0, 0, 0x80), "", 0, kItem},
    {"2=1e-40", 2, Real(0, 0, 0, 0, 0, 0), "", 0, kItem},
    {k64.c_str(), 2, Real(0x81, 0, 0, 0, 0, 0x40), "", 0, kItem},
    {k32.c_str(), 2, Real(0x7F, 0, 0, 0, 0, 0), "", 0, kItem},
    {"1=C:\\LISTS", 1, {}, "C:\\LISTS\\", 0, kItem},
    {"1=C:\\LISTS\\", 1, {}, "C:\\LISTS\\", 0, kItem},
    // The empty directory, as a fresh record has it, and the root.
    {"1=", 1, {}, "", 0, kItem},
    {"1=\\", 1, {}, "\\", 0, kItem},
    {"1= ", 1, {}, " \\", 0, kItem},
    {"1=  a=b ", 1, {}, "  a=b \\", 0, kItem},
    {k79.c_str(), 1, {}, kStored80.c_str(), 0, kItem},
    {k79Backslash.c_str(), 1, {}, kStored80.c_str(), 0, kItem},
    // Bytes from 128 up are the letters of DOS code pages.
    {"1=C:\\\x82\xff\x80", 1, {}, "C:\\\x82\xff\x80\\", 0, kItem},
    // The item.
    {"0=5", 0, {}, "", kInvalidNumber, kItem},
    {"28=5", 0, {}, "", kInvalidNumber, kItem},
    {"256=5", 0, {}, "", kInvalidNumber, kItem},
    {"-1=5", 0, {}, "", kInvalidNumber, kItem},
    {"x=5", 0, {}, "", kInvalidNumber, kItem},
    {"2.0=5", 0, {}, "", kInvalidNumber, kItem},
    {"2 3=5", 0, {}, "", kInvalidNumber, kItem},
    {"=5", 0, {}, "", kInvalidNumber, kItem},
    {"2", 0, {}, "", kInvalidNumber, kItem},
    {k33.c_str(), 0, {}, "", kInvalidNumber, kItem},
    // The number.
    {"2=abc", 0, {}, "", kInvalidNumber, kNumber},
    {"2=1,5", 0, {}, "", kInvalidNumber, kNumber},
    {"2=", 0, {}, "", kInvalidNumber, kNumber},
    {"2=  ", 0, {}, "", kInvalidNumber, kNumber},
    {"2=1 2", 0, {}, "", kInvalidNumber, kNumber},
    {"2=5 abc", 0, {}, "", kInvalidNumber, kNumber},
    {"2=5.", 0, {}, "", kInvalidNumber, kNumber},
    {k65.c_str(), 0, {}, "", kInvalidNumber, kNumber},
    {"2=1e5000", 0, {}, "", kInvalidNumber, kNumber},
    {"2=-1e4933", 0, {}, "", kInvalidNumber, kNumber},
    // Too large for six bytes, and beyond the numbers the menu reads just
    // above.
    {"2=1E40", 0, {}, "", kNumberTooLarge, kEncoding},
    {"2=1e4932", 0, {}, "", kNumberTooLarge, kEncoding},
    {"27=-1.7014118346046923e38", 0, {}, "", kNumberTooLarge, kEncoding},
    // A directory that would be cut, or that holds a control byte.
    {k80.c_str(), 0, {}, "", kInvalidNumber, kDirectory},
    {k80Backslash.c_str(), 0, {}, "", kInvalidNumber, kDirectory},
    {k90.c_str(), 0, {}, "", kInvalidNumber, kDirectory},
    {"1=C:\\LISTS\r", 0, {}, "", kInvalidNumber, kDirectory},
    {"1=\x1b[2J\x1b[31mX", 0, {}, "", kInvalidNumber, kDirectory},
    {"1=\tLISTS", 0, {}, "", kInvalidNumber, kDirectory},
    {"1=A\x7f", 0, {}, "", kInvalidNumber, kDirectory},
};

class Assignments : public ::testing::TestWithParam<AssignmentCase> {};

TEST_P(Assignments, ReadAsTheMenuReadsTheLine) {
  const AssignmentCase& c = GetParam();
  Assignment a = ReadAssignment(c.text);
  EXPECT_EQ(a.code, c.code);
  if (c.code != 0) {
    EXPECT_EQ(a.step, c.step);
    return;
  }
  EXPECT_EQ(a.item, c.item);
  ValueSettings expected = DefaultSettings();
  if (c.item == 1) {
    Assign(&expected.scoreDirectory, c.directory);
  } else {
    SetWeight(&expected, c.item, c.weight);
  }
  ValueSettings s = DefaultSettings();
  Apply(a, &s);
  EXPECT_EQ(EncodeSettings(s), EncodeSettings(expected));
}

INSTANTIATE_TEST_SUITE_P(Set, Assignments,
                         ::testing::ValuesIn(kAssignmentCases),
                         [](const auto& info) {
                           std::string name;
                           for (char c : std::string(info.param.text)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) {
                               name += c;
                             } else {
                               name += '_';
                             }
                           }
                           return std::to_string(info.index) + "_" +
                                  name.substr(0, 24);
                         });

}  // namespace

// ---------------------------------------------------------------------------
// The round trip: on records of the kind the tools write, every value
// --show prints, set on the record itself, leaves it as it was, bytes after
// the directory and trailing bytes included; set on the defaults (where
// there is no file), it gives the same 243 bytes.

namespace {

using testing_support::AssignmentsOfShow;
using testing_support::RandomEditorRecord;

ValueSettings SetAll(ValueSettings s, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    Assignment a = ReadAssignment(text);
    EXPECT_EQ(a.code, 0) << text;
    if (a.code == 0) Apply(a, &s);
  }
  return s;
}

TEST(Show, SetOfWhatItPrintedGivesBackTheRecord) {
  std::mt19937_64 random(2025);
  for (int i = 0; i < 500; ++i) {
    ValueSettings record = RandomEditorRecord(&random);
    std::vector<std::string> assignments =
        AssignmentsOfShow(Show(record, "\n"));
    ASSERT_EQ(assignments.size(), 27u);
    ASSERT_EQ(EncodeSettings(SetAll(DefaultSettings(), assignments)),
              EncodeSettings(record))
        << Show(record, "\n");
    // What a shortened directory leaves after it, and trailing bytes of
    // another program's.
    for (std::size_t j = record.scoreDirectory.length; j < 80; ++j) {
      record.scoreDirectory.chars[j] = static_cast<char>(random());
    }
    for (std::uint8_t& b : record.trailing)
      b = static_cast<std::uint8_t>(random());
    ASSERT_EQ(EncodeSettings(SetAll(record, assignments)),
              EncodeSettings(record))
        << Show(record, "\n");
  }
}

}  // namespace
}  // namespace wealth
