/*
 * Runs the whole settings editor on scripted keys and checks two results: the text it put on the
 * screen and the bytes it left in QZVALUE.DAT. A test makes a temporary directory, writes a
 * settings file there or leaves it absent, and hands the keys to RunEditor, which returns the exit
 * status and the screen. Two tables hold the bulk of the input cases; both start from a known
 * record, apply a row's changes to it and compare the encoded result with the saved file. Sessions
 * in which the editor ends the process run in a child instead, with the screen copied to standard
 * output.
 */
#include "editor/settings_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "memory_screen.h"
#include "shared/value_settings.h"
#include "test_support.h"

namespace wealth {
namespace {

using testing_support::CurrentDirectory;
using testing_support::FileExists;
using testing_support::Keys;
using testing_support::kFunctionKey;
using testing_support::kRedraw;
using testing_support::MemoryScreen;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using testing_support::operator+;

// The menu of a fresh record, line by line as the operator sees it.
const char kDefaultMenu[] =
    " 1) Score Directory: \r\n"
    " 2) Credit Value   :       1.00\r\n"
    " 3) Shield Value   :     175.00\r\n"
    " 4) Fighter Value  :     175.00\r\n"
    " 5) Cargo Hold Val :     500.00\r\n"
    " 6) Ore Value      :      10.00\r\n"
    " 7) Organic Value  :      20.00\r\n"
    " 8) Equipment Value:      60.00\r\n"
    " 9) Alignment Value:       0.25\r\n"
    "10) Experience Val :       3.00\r\n"
    "11) Colonist Value :     100.00\r\n"
    "12) Citadel/Lvl Val:  100000.00\r\n"
    "13) Cloak Dev Value:   25000.00\r\n"
    "14) HoloScan Value :   25000.00\r\n"
    "15) DensityScan Val:    2000.00\r\n"
    "16) Genesis Value  :   25000.00   22) Corbomite Val:    1000.00\r\n"
    "17) Mine Value     :    1000.00   23) Ether Probe  :    3000.00\r\n"
    "18) Ships Destroyed:    5000.00   24) Mine Disrupt :    6000.00\r\n"
    "19) Beacon Value   :     100.00   25) Psycic Probe :   10000.00\r\n"
    "20) Photon Torp Val:   40000.00   26) Planet Scan  :   30000.00\r\n"
    "21) Atomic Det Val :   15000.00   27) QZDrive Val  :   50000.00\r\n"
    " 0) Quit/Save\r\n"
    "\r\n";

// Built from the byte range, not from a C string, so zero bytes inside the record survive and the
// length stays that of the record.
std::string AsString(const SettingsBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string DefaultFile() {
  return AsString(EncodeSettings(DefaultSettings()));
}

// Bytes in file order: b0 is the exponent, biased by 0x81, and the top bit of b5 is the sign, with
// the highest fraction bits below it. For 7, b0 is 0x83 and b5 is 0x60: 2^(0x83 - 0x81) * (1 +
// 0x60/0x80) = 4 * 1.75. An exponent byte of 0 stands for zero.
SixByteReal Real(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                 std::uint8_t b3, std::uint8_t b4, std::uint8_t b5) {
  return SixByteReal{{b0, b1, b2, b3, b4, b5}};
}

struct Session {
  int status = -1;
  std::string screen;
};

// Runs the editor inside the test process, so it suits sessions that return a status. Keys that
// stop before a save do not hang it: the screen then reports that no keys are left and the editor
// returns kInterruptStatus.
Session RunEditor(const TempDir& dir, const std::vector<int>& keys) {
  // The editor is given no path, so the current directory must be the temporary one before it
  // starts; that is where it looks for QZVALUE.DAT and where it saves.
  CurrentDirectory here(dir.path());
  MemoryScreen screen(keys);
  Session s;
  s.status = RunSettingsEditor(&screen);
  s.screen = screen.shown;
  return s;
}

// ---------------------------------------------------------------------------
// Key sequences and the record they save, starting from no settings file.

struct Change {
  int item;               // 1: the directory, 2 ... 27: a weight
  std::string directory;  // for item 1
  SixByteReal weight;     // for items 2 ... 27
};

// The changes are applied in order to the default record, so an empty list means that the file
// saved must equal the defaults. The name becomes part of the gtest name and must be unique in the
// table, made of letters, digits and underscores.
struct MenuCase {
  const char* name;
  std::vector<int> keys;
  std::vector<Change> changes;  // from the defaults
};

Change Dir(std::string d) { return Change{1, std::move(d), {}}; }
Change Weight(int item, SixByteReal w) { return Change{item, "", w}; }

// The directory field holds 80 characters. A typed text of 80 fills it and gets no backslash,
// while 79 leaves room for exactly one. Both strings must be defined above the table, whose rows
// are built from them at start-up.
const std::string k80(80, 'D');
const std::string k79(79, 'D');

// Rows about a limit put the deciding character right at it. A plus, thirty zeros and a 5 make 32
// characters, so the x after them is not looked at and item 5 is chosen; 32 zeros push the 5 out,
// and the selection is 0, which saves. Likewise 1.5 with 61 zeros fills the 64 characters of a
// weight. Of a selection the low byte counts: 256 is 0 and saves, -1 is 255, which is no item. A
// row's keys must end in a selection that saves, or the status is not 0.
const MenuCase kMenuCases[] = {
    {"DirectoryGetsBackslash", Keys("1\rC:\\LISTS\r0\r"), {Dir("C:\\LISTS\\")}},
    {"DirectoryEndingInBackslashKept",
     Keys("1\rC:\\LISTS\\\r0\r"),
     {Dir("C:\\LISTS\\")}},
    {"EmptyDirectoryIsBackslash", Keys("1\r\r0\r"), {Dir("\\")}},
    {"EightyCharacterDirectoryUnchanged",
     Keys("1\r" + k80 + "\r0\r"),
     {Dir(k80)}},
    {"SeventyNineCharactersGetBackslash",
     Keys("1\r" + k79 + "\r0\r"),
     {Dir(k79 + "\\")}},
    {"LongLineKeepsEightyCharacters",
     Keys("1\r" + std::string(100, 'E') + "\r0\r"),
     {Dir(std::string(80, 'E'))}},
    {"DirectoryKeepsLeadingSpaces", Keys("1\r  X\r0\r"), {Dir("  X\\")}},
    {"LastDirectoryWins", Keys("1\rA\r1\rB\\\r0\r"), {Dir("B\\")}},
    {"Selection256Saves", Keys("256\r"), {}},
    {"Selection30RingsAndContinues", Keys("30\r0\r"), {}},
    {"SelectionMinusOneIs255", Keys("-1\r0\r"), {}},
    {"RestOfSelectionLineDiscarded",
     Keys("5 abc\r7\r0\r"),
     {Weight(5, Real(0x83, 0, 0, 0, 0, 0x60))}},
    {"CreditPointOne",
     Keys("2\r0.1\r0\r"),
     {Weight(2, Real(0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C))}},
    {"NegativeAlignment",
     Keys("9\r-0.5\r0\r"),
     {Weight(9, Real(0x80, 0, 0, 0, 0, 0x80))}},
    {"ZeroWeight", Keys("3\r0\r0\r"), {Weight(3, Real(0, 0, 0, 0, 0, 0))}},
    {"BlankLinesBeforeNumbersSkipped",
     Keys("\r \t\r2\r\r  12.5 junk\r0\r"),
     {Weight(2, Real(0x84, 0, 0, 0, 0, 0x48))}},
    {"HexSelection",
     Keys("$1B\r1e3\r0\r"),
     {Weight(27, Real(0x8A, 0, 0, 0, 0, 0x7A))}},
    {"SelectionLooksAt32Characters",
     Keys("+" + std::string(30, '0') + "5x\r3\r0\r"),
     {Weight(5, Real(0x82, 0, 0, 0, 0, 0x40))}},
    {"ThirtyTwoZerosThenFiveIsZero", Keys(std::string(32, '0') + "5\r"), {}},
    {"RealLooksAt64Characters",
     Keys("2\r1.5" + std::string(61, '0') + "x\r0\r"),
     {Weight(2, Real(0x81, 0, 0, 0, 0, 0x40))}},
    {"TinyWeightIsZero",
     Keys("2\r1e-40\r0\r"),
     {Weight(2, Real(0, 0, 0, 0, 0, 0))}},
    // The line editor.
    {"BackspaceRemovesLast", Keys("1\rABC\bD\r0\r"), {Dir("ABD\\")}},
    {"DeleteRemovesLast",
     Keys("1\rABC\x7f"
          "D\r0\r"),
     {Dir("ABD\\")}},
    {"CtrlSRemovesLast",
     Keys("1\rABC\x13"
          "D\r0\r"),
     {Dir("ABD\\")}},
    {"BackspaceOnEmptyLine", Keys("1\r\b\bA\r0\r"), {Dir("A\\")}},
    {"EscapeRemovesLine",
     Keys("1\rABC\x1b"
          "D\r0\r"),
     {Dir("D\\")}},
    {"CtrlARemovesLine",
     Keys("1\rABC\x01"
          "D\r0\r"),
     {Dir("D\\")}},
    {"CtrlDBringsBackNextCharacters",
     Keys("1 XYZW\r\x04\x04\x04\r0\r"),
     {Dir("1 X\\")}},
    {"CtrlFBringsBackTheRest", Keys("1 XYZW\rQ\x06\r0\r"), {Dir("Q XYZW\\")}},
    {"RecallStopsAtEndOfPreviousLine",
     Keys("1\rAB\x04\x06\r0\r"),
     {Dir("AB\\")}},
    {"OtherKeysIgnored",
     Keys("1\rA") + kFunctionKey + Keys("\x02\t\x1a\x10") + kFunctionKey +
         Keys("B\r0\r"),
     {Dir("AB\\")}},
    {"LineFeedCompletesLine", Keys("1\nA\n0\n"), {Dir("A\\")}},
    // CR LF is one line end, typed or pasted; only a line feed directly
    // after the CR belongs to it. CR CR is EmptyDirectoryIsBackslash.
    {"CrLfIsOneLineEnd", Keys("1\r\nFOO\r\n0\r\n"), {Dir("FOO\\")}},
    {"LfLfIsAnEmptyLine", Keys("1\n\n0\n"), {Dir("\\")}},
    {"LfCrIsAnEmptyLine", Keys("1\n\r0\r"), {Dir("\\")}},
    {"CrLfLfIsAnEmptyLine", Keys("1\r\n\n0\r"), {Dir("\\")}},
    {"LfAfterAnotherKeyIsAnEmptyLine",
     Keys("1\r") + kFunctionKey + Keys("\n0\r"),
     {Dir("\\")}},
    {"HighBytesAreCharacters", Keys("1\r\x82\xff\r0\r"), {Dir("\x82\xff\\")}},
};

class MenuTable : public ::testing::TestWithParam<MenuCase> {};

// Compares the whole file, so a row also fails when its keys disturb a field that it does not
// list.
TEST_P(MenuTable, SavesTheRecord) {
  const MenuCase& c = GetParam();
  TempDir dir;
  Session s = RunEditor(dir, c.keys);
  ASSERT_EQ(s.status, 0);
  ValueSettings expected = DefaultSettings();
  for (const Change& change : c.changes) {
    if (change.item == 1) {
      Assign(&expected.scoreDirectory, change.directory);
    } else {
      SetWeight(&expected, change.item, change.weight);
    }
  }
  std::string saved = ReadFile(dir / "QZVALUE.DAT");
  EXPECT_EQ(saved, AsString(EncodeSettings(expected)));
  // This line comes on the screen before the file is created, so it does not prove a save by
  // itself; the comparison of the bytes above does.
  EXPECT_NE(s.screen.find("New Data Save.\r\n"), std::string::npos);
}

// The row's name ends the test's name, which lets one row be run alone, as in
// Keys/MenuTable.SavesTheRecord/CreditPointOne.
INSTANTIATE_TEST_SUITE_P(Keys, MenuTable, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The screen.

TEST(MenuScreen, DefaultMenuAndSave) {
  TempDir dir;
  Session s = RunEditor(dir, Keys("0\r"));
  // An exact match of the whole session: one clear, one menu and the echoed 0, so an extra redraw
  // or bell would fail here.
  EXPECT_EQ(s.screen, std::string("\f") + kDefaultMenu +
                          "Enter Selection: 0\r\n\r\nNew Data Save.\r\n");
}

TEST(MenuScreen, NewValuesShowWhenRedrawn) {
  TempDir dir;
  Session s = RunEditor(dir, Keys("1\rC:\\LISTS\r2\r0.1\r0\r"));
  std::string expected_end = std::string("\f") +
                             " 1) Score Directory: C:\\LISTS\\\r\n"
                             " 2) Credit Value   :       0.10\r\n";
  // The session draws three menus, one at the start and one after each of the two edits; the last
  // clear begins the one that shows both.
  std::size_t last_menu = s.screen.rfind('\f');
  ASSERT_NE(last_menu, std::string::npos);
  EXPECT_EQ(s.screen.substr(last_menu, expected_end.size()), expected_end);
  // The echo has the text as typed, without the added backslash, which first appears in the menu
  // drawn after the clear.
  EXPECT_NE(s.screen.find("Enter Selection: 1\r\n\r\nEnter New Value: "
                          "C:\\LISTS\r\n\f"),
            std::string::npos);
}

// The widest texts a menu shows: an 80-character directory and weights of
// -2^119, whose fixed-point text has 40 characters.
TEST(MenuScreen, WidestDirectoryAndWeightsShowWhole) {
  ValueSettings settings = DefaultSettings();
  SetDirectory(&settings, k80);
  for (int item = kFirstWeightItem; item <= kLastWeightItem; ++item) {
    // The exponent byte 0xF8 gives 2^(0xF8 - 0x81) = 2^119, and the 0x80 in the last byte sets
    // just the sign.
    SetWeight(&settings, item, Real(0xF8, 0, 0, 0, 0, 0x80));
  }
  TempDir dir;
  WriteFile(dir / "QZVALUE.DAT", AsString(EncodeSettings(settings)));
  Session s = RunEditor(dir, Keys("0\r"));
  // A minus, 36 digits, the point and two decimals make the 40 characters. Digits after the 18th
  // are shown as zeros, so this is not the exact decimal value of 2^119.
  const std::string weight = "-664613997892457936000000000000000000.00";
  EXPECT_EQ(s.screen.find("\f 1) Score Directory: " + k80 + "\r\n"), 0u);
  // Rows 16 and 21 are the first and last with two columns, where a wide weight on the left could
  // cut into the text on its right.
  EXPECT_NE(s.screen.find("\r\n16) Genesis Value  : " + weight +
                          "   22) Corbomite Val: " + weight + "\r\n"),
            std::string::npos);
  EXPECT_NE(s.screen.find("\r\n21) Atomic Det Val : " + weight +
                          "   27) QZDrive Val  : " + weight +
                          "\r\n 0) Quit/Save\r\n\r\nEnter Selection: 0"),
            std::string::npos);
}

TEST(MenuScreen, UnknownSelectionRingsThreeBellsOnly) {
  TempDir dir;
  Session s = RunEditor(dir, Keys("30\r0\r"));
  // The value prompt is shown even for a selection that names no item, but no value is read: the 0
  // that follows is taken as the next selection and ends the session.
  EXPECT_NE(s.screen.find("Enter Selection: 30\r\n\r\nEnter New Value: "
                          "\a\a\a\f"),
            std::string::npos);
}

TEST(MenuScreen, EmptyLineAtSelectionWaitsForAnother) {
  TempDir dir;
  Session s = RunEditor(dir, Keys("\r0\r"));
  // The prompt and the menu are not drawn again after an empty line; the next selection is echoed
  // at the start of the following row.
  EXPECT_NE(s.screen.find("Enter Selection: \r\n0\r\n\r\nNew Data Save."),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Drawing the screen again after a stop.

// The menu of a fresh record with `directory` as item 1.
std::string MenuWithDirectory(const std::string& directory) {
  std::string menu = kDefaultMenu;
  const std::string first_line = " 1) Score Directory: ";
  // Works because the directory in the default menu is empty: the new text goes in at offset 21,
  // right behind the label and before the line end.
  return menu.insert(first_line.size(), directory);
}

TEST(MenuScreen, RedrawKeyDrawsMenuPromptAndLineAndTheEditGoesOn) {
  TempDir dir;
  Session s = RunEditor(
      dir, Keys("1") + kRedraw + Keys("\rC:\\LI") + kRedraw + Keys("STS\r0\r"));
  ASSERT_EQ(s.status, 0);
  const std::string menu = std::string("\f") + kDefaultMenu;
  // The trailing slashes part the expected text at the redraws. Each redraw gives a clear, the
  // menu and all prompts and typed text since that menu, after which the echo goes on where it
  // stopped.
  EXPECT_EQ(s.screen,
            menu + "Enter Selection: 1" +  //
                menu + "Enter Selection: 1" +
                "\r\n\r\nEnter New Value: C:\\LI" +  //
                menu + "Enter Selection: 1\r\n\r\nEnter New Value: C:\\LI" +
                "STS\r\n" +  //
                "\f" + MenuWithDirectory("C:\\LISTS\\") +
                "Enter Selection: 0\r\n\r\nNew Data Save.\r\n");
  ValueSettings expected = DefaultSettings();
  Assign(&expected.scoreDirectory, "C:\\LISTS\\");
  EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), AsString(EncodeSettings(expected)));
}

// What a screen shows from its last clear on, with the characters the line
// editor erased taken off: the picture a redraw must draw.
std::string PictureOf(std::string shown) {
  // Needs a clear in the text: without one, rfind gives npos and the whole string is erased. The
  // editor clears the screen before it reads its first key, so the callers' texts have one.
  shown.erase(0, shown.rfind('\f'));
  for (std::size_t at; (at = shown.find("\b \b")) != std::string::npos;) {
    // Takes off the erased character along with the three bytes that erased it. In ABC\b \bD the
    // match is at 3, and erasing four bytes from 2 leaves ABD. Going from the left also settles
    // repeated erasures: AB\b \b\b \b becomes A\b \b, then nothing.
    shown.erase(at - 1, 4);
  }
  return shown;
}

// A redraw key before any key of a session draws the picture the screen
// held, and the session goes on as if it had not come: the same screen
// after the picture, the same file saved.
TEST(MenuScreen, RedrawAtAnyKeyDrawsTheScreenAsItWas) {
  // Lines made of blanks are kept out of these scripts, since a redraw brings them back empty and
  // the picture would differ from the plain run.
  const std::string scripts[] = {
      "1\rC:\\LISTS\r0\r",
      "\r\r2\r\r12.5 junk\r0\r",  // empty lines before the numbers
      "5 abc\r7\r0\r",
      "1\rABC\bD\033E\r0\r",  // Backspace, Escape
      "1\r\nFOO\r\n0\r",
      "30\r1 XY\r\x06\r0\r",  // the bells, then Ctrl-F
  };
  for (const std::string& script : scripts) {
    TempDir plain_dir;
    const Session plain = RunEditor(plain_dir, Keys(script));
    ASSERT_EQ(plain.status, 0) << script;
    const std::string saved = ReadFile(plain_dir / "QZVALUE.DAT");
    // Puts the redraw before each key in turn, even between the CR and LF of one line end. The
    // first script has 13 keys and so gives 13 sessions. There is none after the last key, because
    // the session has ended by then and would not read it.
    for (std::size_t i = 0; i < script.size(); ++i) {
      SCOPED_TRACE(script.substr(0, i) + "<redraw>" + script.substr(i));
      TempDir dir;
      CurrentDirectory here(dir.path());
      MemoryScreen screen(Keys(script.substr(0, i)) + kRedraw +
                          Keys(script.substr(i)));
      ASSERT_EQ(RunSettingsEditor(&screen), 0);
      ASSERT_EQ(screen.redraws_at.size(), 1u);
      // Both runs have had the same keys up to the redraw, so this offset into the shown text also
      // cuts the plain run's screen at the moment the redraw came.
      const std::size_t at = screen.redraws_at[0];
      const std::string before = plain.screen.substr(0, at);
      EXPECT_EQ(screen.shown,
                before + PictureOf(before) + plain.screen.substr(at));
      EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), saved);
    }
  }
}

// Lines of blanks typed before a number come back as empty lines.
TEST(MenuScreen, RedrawDrawsLinesOfBlanksEmpty) {
  TempDir dir;
  Session s = RunEditor(dir, Keys("  \r2\r \r1") + kRedraw + Keys("\r0\r"));
  ASSERT_EQ(s.status, 0);
  // The first two lines show the blanks echoed as they were typed; behind the clear the same rows
  // stand without them.
  EXPECT_NE(s.screen.find("Enter Selection:   \r\n2\r\n\r\n"
                          "Enter New Value:  \r\n1\f" +
                          std::string(kDefaultMenu) +
                          "Enter Selection: \r\n2\r\n\r\n"
                          "Enter New Value: \r\n1\r\n\f"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Loading, keeping and not saving.

TEST(SettingsFile, ChoosingZeroAtOnceRewritesTheSameBytes) {
  SettingsBytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The cast keeps the low eight bits, so the pattern runs through varied values: at offset 7, 7
    // * 37 + 11 = 270 is stored as 14. A byte moved or reset by loading and saving then shows up.
    bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  }
  bytes[0] = 5;  // a directory of 5; the 75 bytes after it carry no meaning
  // The 26 weights, items 2 to 27, take six bytes each from offset 81 to 236, exponent first.
  // Setting that byte keeps the pattern from giving a weight with exponent 0.
  for (std::size_t i = 81; i < 237; i += 6) bytes[i] = 0x90;  // valid weights
  std::string original = AsString(bytes);
  TempDir dir;
  WriteFile(dir / "QZVALUE.DAT", original + "bytes after the record");
  Session s = RunEditor(dir, Keys("0\r"));
  ASSERT_EQ(s.status, 0);
  // The save writes the record alone: the bytes that followed it in the old file are gone.
  EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), original);
  std::string first_line =
      " 1) Score Directory: " + original.substr(1, 5) + "\r\n";
  EXPECT_EQ(s.screen.substr(1, first_line.size()), first_line);
}

TEST(SettingsFile, EditKeepsTrailingBlockAndDirectoryBytes) {
  SettingsBytes bytes = EncodeSettings(DefaultSettings());
  bytes[0] = 10;
  for (std::size_t i = 1; i <= 80; ++i)
    bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
  for (std::size_t i = 237; i < 243; ++i)
    bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
  // A directory typed, or a longer one first and then a shorter: the bytes
  // after the last one's end are what the earlier typing left there, then
  // the file's, as in the record the menu holds.
  struct Case {
    const char* keys;
    std::string directory;  // the bytes from offset 1 that the typing left
    // The stored length, which goes into byte 0. It can be less than the size of the text above: 2
    // against 7 in the second case.
    std::uint8_t length;
  } cases[] = {{"1\rX\r0\r", "X\\", 2},
               {"1\rLONGER\r1\rX\r0\r", "X\\NGER\\", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TempDir dir;
    WriteFile(dir / "QZVALUE.DAT", AsString(bytes));
    ASSERT_EQ(RunEditor(dir, Keys(c.keys)).status, 0);
    SettingsBytes expected = bytes;
    expected[0] = c.length;
    for (std::size_t i = 0; i < c.directory.size(); ++i) {
      expected[1 + i] = static_cast<std::uint8_t>(c.directory[i]);
    }
    EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), AsString(expected));
  }
}

TEST(SettingsFile, InterruptOrEndOfInputSavesNothing) {
  // In the second case the edit of item 9 is complete before Ctrl-C comes, which shows that a
  // finished edit is held in memory until 0 is chosen. The third simply runs out of keys, and
  // nothing is echoed for that.
  struct Case {
    std::vector<int> keys;
    std::string screen_end;
  } cases[] = {
      {Keys("1\rAB\x03"), "Enter New Value: AB^C\r\n"},
      {Keys("9\r-0.5\r\x03"), "Enter Selection: ^C\r\n"},
      {Keys("2\r1"), "Enter New Value: 1"},
  };
  for (const Case& c : cases) {
    for (bool existing : {false, true}) {
      TempDir dir;
      if (existing) WriteFile(dir / "QZVALUE.DAT", DefaultFile());
      Session s = RunEditor(dir, c.keys);
      EXPECT_EQ(s.status, kInterruptStatus);
      // Must stop the test here: with a shorter screen the unsigned subtraction below would wrap
      // round and substr would throw.
      ASSERT_GE(s.screen.size(), c.screen_end.size());
      EXPECT_EQ(s.screen.substr(s.screen.size() - c.screen_end.size()),
                c.screen_end);
      EXPECT_EQ(FileExists(dir / "QZVALUE.DAT"), existing);
      if (existing) {
        EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), DefaultFile());
      }
    }
  }
}

// ---------------------------------------------------------------------------
// A typo costs nothing: it is answered with three bells, the menu comes
// again, and the edits made before it are saved with the rest of the record.

struct TypoCase {
  const char* name;
  // Must leave the editor at the prompt the typo is meant for: a typo in a weight needs its item
  // chosen first, as with 2 and Enter.
  std::string before;  // keys typed before the typo
  std::string typo;    // the typo's keys, line end included
  // What the screen shows from the prompt the typo answers to the next
  // menu's clear.
  std::string answer;
  std::vector<Change> changes;  // the edits before the typo
};

// A refused selection still brings up the value prompt before the bells, while a refused weight
// was typed at that prompt, so its answer has just the line end. Both end in the clear of the next
// menu, which the test uses to find that menu.
const std::string kBadSelection = "\r\n\r\nEnter New Value: \a\a\a\f";
const std::string kBadWeight = "\r\n\a\a\a\f";

// The refused inputs lie close to accepted ones. 5abc fails where "5 abc" chooses 5, since a blank
// must part the number from the rest. 28 is one past the last item, and 2147483648 is one more
// than a signed 32-bit number can hold. 1.7014118346046923e38 is just under 2^127 but above the
// largest six-byte real, 2^127 - 2^87.
const TypoCase kTypoCases[] = {
    {"SelectionNotANumber",
     "",
     "5abc\r",
     "Enter Selection: 5abc" + kBadSelection,
     {}},
    {"SelectionLetter", "", "x\r", "Enter Selection: x" + kBadSelection, {}},
    {"SelectionBeyond32Bits",
     "",
     "2147483648\r",
     "Enter Selection: 2147483648" + kBadSelection,
     {}},
    {"SelectionOutOfRange",
     "",
     "28\r",
     "Enter Selection: 28" + kBadSelection,
     {}},
    {"WeightWithComma",
     "2\r",
     "1,5\r",
     "Enter New Value: 1,5" + kBadWeight,
     {}},
    {"WeightPointWithoutDigits",
     "2\r",
     "5.\r",
     "Enter New Value: 5." + kBadWeight,
     {}},
    {"WeightBeyondExtendedRange",
     "2\r",
     "1e5000\r",
     "Enter New Value: 1e5000" + kBadWeight,
     {}},
    {"WeightTooLargeForSixBytes",
     "2\r",
     "1E40\r",
     "Enter New Value: 1E40" + kBadWeight,
     {}},
    {"WeightJustTooLarge",
     "2\r",
     "1.7014118346046923e38\r",
     "Enter New Value: 1.7014118346046923e38" + kBadWeight,
     {}},
    {"SelectionTypoAfterEdits",
     "1\rNEW\r2\r5\r",
     "x\r",
     "Enter Selection: x" + kBadSelection,
     {Dir("NEW\\"), Weight(2, Real(0x83, 0, 0, 0, 0, 0x20))}},
    {"WeightTypoKeepsTheEditedWeight",
     "1\rNEW\r3\r7\r3\r",
     "1e39 more\r",
     "Enter New Value: 1e39 more" + kBadWeight,
     {Dir("NEW\\"), Weight(3, Real(0x83, 0, 0, 0, 0, 0x60))}},
};

class TypoTable : public ::testing::TestWithParam<TypoCase> {};

TEST_P(TypoTable, RingsThreeBellsAndTheSaveKeepsTheEdits) {
  const TypoCase& c = GetParam();
  TempDir dir;
  ValueSettings original = DefaultSettings();
  // Marks the trailing block, so that the comparison at the end shows the save keeping what was
  // loaded from the file.
  original.trailing[0] = 0x5A;
  WriteFile(dir / "QZVALUE.DAT", AsString(EncodeSettings(original)));
  Session s = RunEditor(dir, Keys(c.before + c.typo + "0\r"));
  ASSERT_EQ(s.status, 0);
  std::size_t at = s.screen.find(c.answer);
  ASSERT_NE(at, std::string::npos) << s.screen;
  // The first bell begins the run of three, and the next check finds none behind it; together they
  // allow exactly three bells in the session.
  EXPECT_EQ(s.screen.find('\a'), s.screen.find("\a\a\a"));
  EXPECT_EQ(s.screen.find('\a', s.screen.find("\a\a\a") + 3),
            std::string::npos);
  // The menu after the typo shows what the one before it showed.
  std::size_t before_typo = s.screen.rfind('\f', at);
  // The last character of the answer is the clear, so this is where the menu after the typo
  // begins. Both menus are compared from their clear up to the first prompt.
  std::size_t after_typo = at + c.answer.size() - 1;
  EXPECT_EQ(s.screen.substr(after_typo,
                            s.screen.find("Enter", after_typo) - after_typo),
            s.screen.substr(before_typo,
                            s.screen.find("Enter", before_typo) - before_typo));
  // Starts from the record in the file, not from the defaults, and adds the edits made before the
  // typo; the typo itself must leave no trace.
  ValueSettings expected = original;
  for (const Change& change : c.changes) {
    if (change.item == 1) {
      SetDirectory(&expected, change.directory);
    } else {
      SetWeight(&expected, change.item, change.weight);
    }
  }
  EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), AsString(EncodeSettings(expected)));
}

INSTANTIATE_TEST_SUITE_P(Input, TypoTable, ::testing::ValuesIn(kTypoCases),
                         [](const auto& info) { return info.param.name; });

// The editor ends the process on these: each runs in a child (POSIX only).
#ifndef _WIN32
using testing_support::RunInChild;

TEST(SettingsFile, ShortFileFailsBeforeTheMenu) {
  TempDir dir;
  std::string short_file = DefaultFile().substr(0, 242);
  WriteFile(dir / "QZVALUE.DAT", short_file);
  // The child is needed because a runtime error ends the process, which would otherwise be the
  // test runner. The screen copies its text to standard output, where the result picks it up, and
  // _exit passes on a returned status without running the test program's exit handlers.
  auto result = RunInChild([&] {
    CurrentDirectory here(dir.path());
    MemoryScreen screen(Keys("0\r"), true);
    _exit(RunSettingsEditor(&screen));
  });
  EXPECT_EQ(result.status, 100);
  // The output is the error alone, with no clear and no menu before it, so the file is judged
  // before anything is drawn.
  EXPECT_EQ(result.output, "Runtime error 100 at 0001:0010.\r\n");
  EXPECT_EQ(ReadFile(dir / "QZVALUE.DAT"), short_file);
}

TEST(SettingsFile, SaveThatCannotCreateTheFileReports) {
  TempDir dir;
  // A directory in the file's place cannot be opened for writing.
  ASSERT_EQ(mkdir((dir / "QZVALUE.DAT").c_str(), 0755), 0);
  auto result = RunInChild([&] {
    CurrentDirectory here(dir.path());
    MemoryScreen screen(Keys("0\r"), true);
    _exit(RunSettingsEditor(&screen));
  });
  EXPECT_EQ(result.status, 5);
  // The default menu shows that loading does not fail on the directory and goes on with a fresh
  // record; the error comes at the save.
  EXPECT_NE(
      result.output.find(std::string(kDefaultMenu) + "Enter Selection: 0"),
      std::string::npos);
  // The order matters here: the save is announced first, and the error from creating the file
  // follows it.
  EXPECT_NE(result.output.find(
                "New Data Save.\r\nRuntime error 005 at 0001:0020.\r\n"),
            std::string::npos);
}
#endif  // !_WIN32

}  // namespace
}  // namespace wealth
