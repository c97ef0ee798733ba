// Attributes, dates and volume labels, directory sizes and the directory
// comparison on the simulated machine: both attribute dialogs, the date and
// time rules in every country order, the walk into directories, failures
// with their boxes, and the label questions.
#include <gtest/gtest.h>

#include "dk/data/key_words.h"
#include "dk/fileops/attribute_command.h"
#include "dk/fileops/date_time_input.h"
#include "dk/tools/directory_sizes.h"
#include "fileops_fixture.h"

namespace dk::testing {
namespace {

// Packs a date the DOS way: years since 1980 from bit 9 up, the month from bit 5, the day below.
// February 29, 1996 gives 16 * 512 + 2 * 32 + 29 = 8285.
constexpr std::uint16_t packedDate(int year, int month, int day) {
  return static_cast<std::uint16_t>((year - 1980) * 512 + month * 32 + day);
}
// Seconds are stored in steps of two, so an odd second is rounded down. 12:30 gives 12 * 2048 + 30
// * 32 = 25536.
constexpr std::uint16_t packedTime(int hours, int minutes, int seconds = 0) {
  return static_cast<std::uint16_t>(hours * 2048 + minutes * 32 + seconds / 2);
}

// Order 0 is month, day, year; 1 is day, month, year; 2 is year, month, day. Each separator is
// stored as a character followed by a zero.
CountryInfo country(std::uint16_t order, char dateSeparator = '-', char timeSeparator = ':') {
  CountryInfo c;
  c.date_format = order;
  c.date_separator = {dateSeparator, 0};
  c.time_separator = {timeSeparator, 0};
  return c;
}

// --- Date and time fields -------------------------------------------------------

TEST(DateTimeInput, DatesInEveryCountryOrder) {
  struct Case {
    std::uint16_t order;
    char separator;
    const char* text;
    // Three outcomes are told apart: a packed date, stamp_unchanged for a blank field, and nullopt
    // for text that is refused.
    std::optional<std::uint16_t> expected;
  };
  // Years count from 1900 and may have three digits: 126 is 2026 and 199 is 2099. 79 lies before
  // the first year a DOS date can hold, and 200 is refused too. 100 is 2000, a leap year, while
  // 101 is not, so February 29 passes in the one and fails in the other.
  const Case cases[] = {
      {0, '-', "2-29-97", std::nullopt},
      {0, '-', "2-29-96", packedDate(1996, 2, 29)},
      {0, '-', " 12 - 31 - 126 ", packedDate(2026, 12, 31)},
      {0, '-', "1-1-80", packedDate(1980, 1, 1)},
      {0, '-', "2-29-100", packedDate(2000, 2, 29)},
      {0, '-', "2-29-101", std::nullopt},
      {0, '-', "4-31-95", std::nullopt},
      {0, '-', "13-1-95", std::nullopt},
      {0, '-', "0-1-95", std::nullopt},
      {0, '-', "1-0-95", std::nullopt},
      {1, '.', "29.2.97", std::nullopt},
      {1, '.', "29.2.96", packedDate(1996, 2, 29)},
      {1, '.', "2.29.96", std::nullopt},
      {2, '/', "97/2/29", std::nullopt},
      {2, '/', "96/2/29", packedDate(1996, 2, 29)},
      {2, '/', "199/12/31", packedDate(2099, 12, 31)},
      {0, '-', "", stamp_unchanged},
      {0, '-', "   ", stamp_unchanged},
      // Letters, extra separators, three-digit days, years out of range.
      {0, '-', "1a-1-95", std::nullopt},
      {0, '-', "jan-1-95", std::nullopt},
      {0, '-', "1--1-95", std::nullopt},
      {0, '-', "1-1-95-", std::nullopt},
      {0, '-', "1-1", std::nullopt},
      {0, '-', "1-001-95", std::nullopt},
      {0, '-', "1-1-79", std::nullopt},
      {0, '-', "1-1-200", std::nullopt},
      {0, '-', "1-1-1995", std::nullopt},
      {0, '-', "1/1/95", std::nullopt},
  };
  // EXPECT and not ASSERT, so one wrong case does not hide the ones after it; the message names
  // the order and the text.
  for (const Case& c : cases)
    EXPECT_EQ(parseDateField(c.text, country(c.order, c.separator)), c.expected)
        << "order " << c.order << " '" << c.text << "'";
}

TEST(DateTimeInput, TimesWithAndWithoutTheLetter) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> expected;
  };
  // With a letter, hour 12 counts as 0: 12:30a is 0:30, 12:30p is 12:30 and 1:05p is 13:05. 13
  // does not go with a letter. 24:00 is taken as midnight, and 23:59:59 comes back as 58 seconds
  // because of the two-second steps. Minutes and seconds may be left out, but a separator needs a
  // number after it.
  const Case cases[] = {
      {"12:30a", packedTime(0, 30)},
      {"12:30p", packedTime(12, 30)},
      {"12:30P", packedTime(12, 30)},
      {"1:05p", packedTime(13, 5)},
      {"24:00", packedTime(0, 0)},
      {"23:59:59", packedTime(23, 59, 58)},
      {"7", packedTime(7, 0)},
      {" 7 : 15 a", packedTime(7, 15)},
      {"", stamp_unchanged},
      {"13:00a", std::nullopt},
      {"25:00", std::nullopt},
      {"12:60", std::nullopt},
      {"12:00:60", std::nullopt},
      {"12:00:00:00", std::nullopt},
      {"12::00", std::nullopt},
      {"12:", std::nullopt},
      {"1x:00", std::nullopt},
      {"noon", std::nullopt},
      {"a", std::nullopt},
      {"123:00", std::nullopt},
      {"12.30", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseTimeField(c.text, country(0)), c.expected) << "'" << c.text << "'";
  // The text refused above with a colon as separator is right once the country uses a dot.
  EXPECT_EQ(parseTimeField("12.30p", country(1, '.', '.')), packedTime(12, 30));
}

TEST(DateTimeInput, ShownFieldsReadBackAsTheSameStamp) {
  for (std::uint16_t order = 0; order < 3; ++order) {
    const CountryInfo c = country(order, order == 1 ? '.' : '-');
    // The first date DOS can hold, a leap day and a year past 1999, each tried in all three
    // orders.
    for (std::uint16_t date : {packedDate(1980, 1, 1), packedDate(1996, 2, 29), packedDate(2026, 12, 31)}) {
      const std::string shown = formatDateField(date, c);
      // Nine characters are needed when the year takes three digits, as in 12-31-126.
      EXPECT_LE(shown.size(), 9u) << shown;
      // Parsing must use the same country as formatting, or day and month could change places.
      EXPECT_EQ(parseDateField(shown, c), date) << shown;
    }
  }
  // 42 is even, so the seconds survive the packing unchanged.
  EXPECT_EQ(formatTimeField(packedTime(9, 5, 42), country(0)), "09:05:42");
  EXPECT_EQ(parseTimeField("09:05:42", country(0)), packedTime(9, 5, 42));
}

// --- The attribute command ------------------------------------------------------

class AttributeSim : public ::testing::Test {
 protected:
  SimOs& os() { return machine.os; }
  // 0xFF marks a path that does not exist, so a lost file can't pass for one without attributes.
  std::uint8_t attributesOf(std::string_view path) { return os().attributesOf(path).value_or(0xFF); }
  // The second panel shows E:, away from the files the tests change.
  bool command(PanelRecord& panel) { return attributeCommand(bench.env, FilePanels{panel, other}); }

  // Each of these members uses the one before it to initialize itself, so their order must stay.
  SimMachine machine;
  FileOpsBench<SimMachine> bench{machine};
  PanelRecord other = bench.panelOn("E:\\");
};

constexpr KeyWord space = keys::space;
constexpr KeyWord down = keys::down;
constexpr KeyWord right = keys::right;

TEST_F(AttributeSim, TwoColumnDialogLaysOutItsColumns) {
  os().addDirectory("C:\\SUB");
  PanelRecord panel = bench.panelOn("C:\\");
  // A directory under the cursor gets the two-column dialog even with no entry selected, because
  // the change applies to the files inside it.
  bench.cursorOn(panel, "SUB");
  bench.keys({escape_key});
  EXPECT_FALSE(command(panel));
  ASSERT_FALSE(bench.screens.empty());
  // The bench keeps a screen when a key is read, so the first one shows the dialog as it waits for
  // its first key.
  const std::string& screen = bench.screens.front();
  for (const char* text : {"Attributes", "Change file attributes", "Set  Clear", "[ ]  [ ] Read only",
                           "[ ]  [ ] Archive", "[ ]  [ ] Hidden", "[ ]  [ ] System", "Date", "Time", "[ Set ]",
                           "[ Cancel ]"})
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
}

TEST_F(AttributeSim, ClearingArchiveReachesEveryFileInsideAndNoDirectory) {
  // Each file carries a different second attribute, so the checks below also show that clearing
  // archive leaves the other bits alone.
  os().addFile("C:\\A.TXT", "a", attribute::archive | attribute::read_only);
  os().addFile("C:\\B.TXT", "b", attribute::archive);
  // The directories have the archive bit as well, to show that it is not cleared on them.
  os().addDirectory("C:\\SUB", attribute::archive);
  os().addFile("C:\\SUB\\C.TXT", "c", attribute::archive | attribute::hidden);
  os().addDirectory("C:\\SUB\\DEEP", attribute::archive);
  os().addFile("C:\\SUB\\DEEP\\D.TXT", "d", attribute::archive | attribute::system);
  os().addFile("C:\\UNSELECTED.TXT", "u", attribute::archive);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"a.txt", "b.txt", "SUB"});
  // Down to the Clear column's Archive box: right, down, space; then Enter on Set.
  bench.keys({right, down, space, enter_key});
  std::string progress;
  // The command reads no key while it works, so its progress box would not be among the bench's
  // screens. The hook copies the screen at the first poll, when a.txt is being handled.
  bench.env.hooks().interrupted = [&] {
    if (progress.empty()) progress = screenText(bench.state->transient.screen_buffer, 25);
    return false;
  };
  EXPECT_TRUE(command(panel));
  EXPECT_NE(progress.find("Setting attributes:"), std::string::npos) << progress;
  EXPECT_NE(progress.find("a.txt"), std::string::npos) << progress;
  EXPECT_EQ(attributesOf("C:\\A.TXT"), attribute::read_only);
  EXPECT_EQ(attributesOf("C:\\B.TXT"), 0);
  EXPECT_EQ(attributesOf("C:\\SUB\\C.TXT"), attribute::hidden);
  EXPECT_EQ(attributesOf("C:\\SUB\\DEEP\\D.TXT"), attribute::system);
  // The walk entered both directories, yet their own archive bits are still set.
  EXPECT_EQ(attributesOf("C:\\SUB"), attribute::directory | attribute::archive);
  EXPECT_EQ(attributesOf("C:\\SUB\\DEEP"), attribute::directory | attribute::archive);
  EXPECT_EQ(attributesOf("C:\\UNSELECTED.TXT"), attribute::archive);
  // Done entries lose their selected mark and get the restore mark.
  for (std::string_view name : {"a.txt", "b.txt", "SUB"}) {
    // The lookup gives an optional, which is used here without a check because the three names
    // were selected above.
    const FileEntry& e = panel.entries[*findEntryByName(panel, name)];
    EXPECT_FALSE(e.isSelected()) << name;
    EXPECT_TRUE(e.attributes & entry_mark::restore) << name;
  }
}

TEST_F(AttributeSim, MarkedInBothColumnsEndsSet) {
  // One file starts without Hidden and one with it, so neither a lost Set nor a Clear applied last
  // could go unnoticed.
  os().addFile("C:\\A.TXT", "a", 0);
  os().addFile("C:\\B.TXT", "b", attribute::hidden);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"a.txt", "b.txt"});
  // Set Hidden (third box of the Set column) and Clear Hidden, Clear Archive.
  bench.keys({down, down, space, right, space, keys::up, space, enter_key});
  EXPECT_TRUE(command(panel));
  // The clear mask takes effect before the set mask: hidden is removed, then added, and both files
  // end with it.
  EXPECT_EQ(attributesOf("C:\\A.TXT"), attribute::hidden);
  EXPECT_EQ(attributesOf("C:\\B.TXT"), attribute::hidden);
}

TEST_F(AttributeSim, OneColumnDialogShowsTheFileAndUnmarkingAllLeavesNone) {
  // 30 seconds is an even number, so the stamp holds it exactly and the dialog can show it in
  // full.
  const SimStamp stamp{packedTime(8, 15, 30), packedDate(1996, 2, 29)};
  os().addFile("C:\\A.TXT", "a", attribute::archive | attribute::read_only | attribute::hidden | attribute::system,
               stamp);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "a.txt");
  // The dialog opens with all four boxes marked, so each Space takes one mark away.
  bench.keys({space, down, space, down, space, down, space, enter_key});
  EXPECT_TRUE(command(panel));
  const std::string& first = bench.screens.front();
  for (const char* text : {"Change file attributes for", "\"a.txt\"", "[x] Read only", "[x] Archive", "[x] Hidden",
                           "[x] System", "02-29-96", "08:15:30"})
    EXPECT_NE(first.find(text), std::string::npos) << text << "\n" << first;
  EXPECT_EQ(attributesOf("C:\\A.TXT"), 0);
  // The date and time were shown unchanged: the stamp stays to the second.
  EXPECT_EQ(os().stampOf("C:\\A.TXT")->time, stamp.time);
  EXPECT_EQ(os().stampOf("C:\\A.TXT")->date, stamp.date);
}

// Types `text` into a field: the first key replaces what it holds.
void type(std::vector<KeyWord>& keys, std::string_view text) {
  // Adds one key per character to the end of the list, so a test can build its input field by
  // field.
  for (char c : text) keys.push_back(letter(c));
}

TEST_F(AttributeSim, NewDateOnAReadOnlyFileKeepsItReadOnly) {
  os().addFile("C:\\A.TXT", "a", attribute::archive | attribute::read_only);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "a.txt");
  std::vector<KeyWord> keys = {down, down, down, down};
  // Month 3, day 4, and 105 years after 1900, which is 2005.
  type(keys, "3-4-105");
  keys.push_back(keys::tab);
  type(keys, "12:30p");
  keys.push_back(enter_key);
  bench.keys(keys);
  EXPECT_TRUE(command(panel));
  // Setting the stamp must leave the attribute byte as it was, with read-only still in it.
  EXPECT_EQ(attributesOf("C:\\A.TXT"), attribute::archive | attribute::read_only);
  EXPECT_EQ(os().stampOf("C:\\A.TXT")->date, packedDate(2005, 3, 4));
  EXPECT_EQ(os().stampOf("C:\\A.TXT")->time, packedTime(12, 30));
  // The file was given a new stamp without losing its content.
  EXPECT_EQ(os().fileContent("C:\\A.TXT"), "a");
}

TEST_F(AttributeSim, IllegalDateKeepsTheDialogAndChangesNothing) {
  os().addFile("C:\\A.TXT", "a", attribute::archive);
  os().addDirectory("C:\\SUB");
  os().addFile("C:\\SUB\\B.TXT", "b", attribute::archive);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"a.txt", "SUB"});
  // A copy taken before the command, to compare with afterwards.
  const SimStamp before = *os().stampOf("C:\\A.TXT");
  // Set read-only, a bad date, Set; Ok on the message; then Esc in the dialog.
  std::vector<KeyWord> keys = {space, down, down, down, down};
  // 1997 is not a leap year, so the date is refused although the form of the text is right.
  type(keys, "2-29-97");
  keys.push_back(enter_key);  // accepted from the date field
  keys.push_back(enter_key);  // Ok
  keys.push_back(escape_key);
  bench.keys(keys);
  EXPECT_FALSE(command(panel));
  // Both lines belong to one message box, which is shown a single time before the dialog returns.
  EXPECT_EQ(bench.shown("Illegal date or time."), 1);
  EXPECT_EQ(bench.shown("Can't set the attributes."), 1);
  // The dialog came back with what was typed.
  EXPECT_NE(bench.screens.back().find("2-29-97"), std::string::npos) << bench.screens.back();
  EXPECT_NE(bench.screens.back().find("[x]  [ ] Read only"), std::string::npos) << bench.screens.back();
  // Read-only was marked, but the date is checked before the first file is touched, so neither the
  // selected file nor the one inside SUB was changed.
  EXPECT_EQ(attributesOf("C:\\A.TXT"), attribute::archive);
  EXPECT_EQ(attributesOf("C:\\SUB\\B.TXT"), attribute::archive);
  EXPECT_EQ(os().stampOf("C:\\A.TXT")->date, before.date);
}

TEST_F(AttributeSim, NewDateReachesFilesInsideSelectedDirectories) {
  os().addDirectory("C:\\SUB");
  os().addFile("C:\\SUB\\B.TXT", "b", attribute::archive | attribute::read_only);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "SUB");
  std::vector<KeyWord> keys = {down, down, down, down};
  // The time field stays blank, which stands for an unchanged time.
  type(keys, "1-2-99");
  keys.push_back(enter_key);
  bench.keys(keys);
  EXPECT_TRUE(command(panel));
  EXPECT_EQ(os().stampOf("C:\\SUB\\B.TXT")->date, packedDate(1999, 1, 2));
  // With no time entered, the file keeps the one it was created with: a new date does not reset
  // it.
  EXPECT_EQ(os().stampOf("C:\\SUB\\B.TXT")->time, SimStamp{}.time);
  EXPECT_EQ(attributesOf("C:\\SUB\\B.TXT"), attribute::archive | attribute::read_only);
}

TEST_F(AttributeSim, NothingOnTheParentEntryOrOutsideAFileList) {
  os().addDirectory("C:\\SUB");
  PanelRecord panel = bench.panelOn("C:\\SUB");
  // The parent entry is no target for the command. The empty list of screens shows that it ends
  // before a dialog opens.
  bench.cursorOn(panel, "..");
  EXPECT_FALSE(command(panel));
  EXPECT_TRUE(bench.screens.empty());
  PanelRecord hidden = bench.panelOn("C:\\");
  // A hidden panel has no list the user can see, so the command refuses to act on it.
  hidden.settings().visible = 0;
  EXPECT_FALSE(command(hidden));
  EXPECT_TRUE(bench.screens.empty());
}

TEST_F(AttributeSim, VanishedFileAsksOkOrCancel) {
  os().addFile("C:\\A.TXT", "a", attribute::archive);
  os().addFile("C:\\B.TXT", "b", attribute::archive);
  os().addFile("C:\\C.TXT", "c", attribute::archive);
  PanelRecord panel = bench.panelOn("C:\\");
  // The files are selected before A.TXT is deleted, so the panel still lists a file that is no
  // longer there.
  bench.select(panel, {"a.txt", "b.txt", "c.txt"});
  (void)os().deleteFile("C:\\A.TXT");
  // Set Hidden; Ok on the missing file goes on.
  bench.keys({down, down, space, enter_key, enter_key});
  // Ok on the box skips the one file and the command still counts as done.
  EXPECT_TRUE(command(panel));
  EXPECT_GE(bench.shown("Can't find the file"), 1);
  EXPECT_EQ(attributesOf("C:\\B.TXT"), attribute::archive | attribute::hidden);
  EXPECT_EQ(attributesOf("C:\\C.TXT"), attribute::archive | attribute::hidden);
  // Entries that were done lose their mark. This one failed and stays selected, so the user can
  // see what was left out.
  EXPECT_TRUE(panel.entries[*findEntryByName(panel, "a.txt")].isSelected());

  // Cancel stops the command: the files after it stay as they were.
  os().addFile("C:\\D.TXT", "d", attribute::archive);
  // The directory is read again so that the new file is in the list.
  PanelRecord again = bench.panelOn("C:\\");
  bench.select(again, {"b.txt", "c.txt", "d.txt"});
  (void)os().deleteFile("C:\\B.TXT");
  // Drops the screens of the first run, which would otherwise satisfy the check for the box below.
  bench.screens.clear();
  // Three steps down lead to System. After Enter starts the command, right moves from Ok to Cancel
  // in the box for B.TXT.
  bench.keys({down, down, down, space, enter_key, right, enter_key});
  command(again);
  EXPECT_GE(bench.shown("Can't find the file"), 1);
  // C.TXT has the attributes of the first run and no System bit, so it was not reached after
  // Cancel.
  EXPECT_EQ(attributesOf("C:\\C.TXT"), attribute::archive | attribute::hidden);
  EXPECT_EQ(attributesOf("C:\\D.TXT"), attribute::archive);
}

TEST_F(AttributeSim, WriteProtectedDiskAbortsAtTheCriticalError) {
  os().addDrive('A', SimOs::diskette());
  os().addFile("A:\\A.TXT", "a", attribute::archive);
  os().addFile("A:\\B.TXT", "b", attribute::archive);
  os().setWriteProtected('A', true);
  CriticalErrorRecorder critical;  // answers fail
  // Replaces the handler for this test, so the write error gets the answer fail and no dialog
  // waits for a key.
  os().setCriticalErrorHandler(critical.handler());
  PanelRecord panel = bench.panelOn("A:\\");
  bench.select(panel, {"a.txt", "b.txt"});
  // There is no further key for a box, as the command is expected to end without one.
  bench.keys({down, down, space, enter_key});
  EXPECT_FALSE(command(panel));
  // The critical error has already told the user, so the command's own message is not shown on top
  // of it.
  EXPECT_EQ(bench.shown("Can't set attributes"), 0);
  EXPECT_EQ(attributesOf("A:\\A.TXT"), attribute::archive);
  EXPECT_EQ(attributesOf("A:\\B.TXT"), attribute::archive);
}

// --- The volume label -------------------------------------------------------------

// On E:, which starts without a label.
class VolumeLabelSim : public AttributeSim {
 protected:
  // Drives count from zero for A:, so 4 is E:. The label command works on the current drive.
  VolumeLabelSim() { (void)os().setCurrentDrive(4); }
  std::string labelEntry(char drive) {
    FindRecord record;
    const std::string mask = std::string(1, drive) + ":\\*.*";
    if (os().findFirst(mask, attribute::volume_label, record)) return "<none>";
    EXPECT_EQ(record.attribute, attribute::volume_label);
    return record.name.data();
  }
  // Types the text and Enter. The keys in after answer the boxes that may follow the input.
  void typeLabel(std::string_view text, std::vector<KeyWord> after = {}) {
    std::vector<KeyWord> keys;
    type(keys, text);
    keys.push_back(enter_key);
    keys.insert(keys.end(), after.begin(), after.end());
    bench.keys(keys);
  }
};

TEST_F(VolumeLabelSim, ElevenCharactersBecomeNameAndExtension) {
  typeLabel("ABCDEFGHIJK");
  EXPECT_TRUE(volumeLabelCommand(bench.env));
  EXPECT_NE(bench.screens.front().find("Change volume label \"\" to"), std::string::npos) << bench.screens.front();
  // On disk the label has the form of a file name: eight characters, a dot and three more.
  // getVolumeLabel gives it back without the dot.
  EXPECT_EQ(labelEntry('E'), "ABCDEFGH.IJK");
  EXPECT_EQ(os().getVolumeLabel(4).value, "ABCDEFGHIJK");
}

TEST_F(VolumeLabelSim, ReplacingShowsTheOldLabelAndBlanksAreRemoved) {
  typeLabel("OLD");
  ASSERT_TRUE(volumeLabelCommand(bench.env));
  // Without this the first screen would still be that of the earlier run, with an empty old label.
  bench.screens.clear();
  typeLabel("new one");
  EXPECT_TRUE(volumeLabelCommand(bench.env));
  EXPECT_NE(bench.screens.front().find("Change volume label \"OLD\" to"), std::string::npos);
  // The blank is dropped and the letters become capitals: "new one" is stored as NEWONE.
  EXPECT_EQ(labelEntry('E'), "NEWONE");
}

TEST_F(VolumeLabelSim, EmptyInputAsksBeforeDeleting) {
  typeLabel("DATA");
  ASSERT_TRUE(volumeLabelCommand(bench.env));
  // Cancel in the question keeps the label.
  bench.screens.clear();
  // Enter on the empty input brings up the question, right moves to Cancel and the second Enter
  // takes it.
  bench.keys({enter_key, right, enter_key});
  EXPECT_FALSE(volumeLabelCommand(bench.env));
  EXPECT_GE(bench.shown("Do you wish to delete volume label"), 1);
  EXPECT_GE(bench.shown("DATA ?"), 1);
  EXPECT_EQ(labelEntry('E'), "DATA");
  // Delete removes it.
  bench.keys({enter_key, enter_key});
  EXPECT_TRUE(volumeLabelCommand(bench.env));
  EXPECT_EQ(labelEntry('E'), "<none>");
  // Without a label, empty input does nothing and asks nothing.
  bench.screens.clear();
  bench.keys({enter_key});
  // There is nothing to delete, so a single Enter is enough and the result says that no label was
  // changed.
  EXPECT_FALSE(volumeLabelCommand(bench.env));
  EXPECT_EQ(bench.shown("Do you wish to delete"), 0);
}

TEST_F(VolumeLabelSim, RefusedCharactersShowTheMessage) {
  for (const char* bad : {"A*B", "A?B", "X:Y", "A|B", "A\"B"}) {
    bench.screens.clear();
    // The additional Enter closes the message, so no box is left waiting for a key.
    typeLabel(bad, {enter_key});
    volumeLabelCommand(bench.env);
    EXPECT_EQ(bench.shown("Could not set the volume label"), 1) << bad;
    // The label is refused as a whole and not stored with the bad character left out.
    EXPECT_EQ(labelEntry('E'), "<none>") << bad;
  }
}

TEST_F(VolumeLabelSim, EscapeAndNetworkDrivesLeaveTheLabel) {
  typeLabel("KEEP");
  ASSERT_TRUE(volumeLabelCommand(bench.env));
  bench.keys({escape_key});
  EXPECT_FALSE(volumeLabelCommand(bench.env));
  EXPECT_EQ(labelEntry('E'), "KEEP");

  SimDriveSpec network;
  network.kind = OsServices::DriveKind::network;
  network.label = "SHARE";
  os().addDrive('N', network);
  // 13 is N:, again counted from zero.
  ASSERT_EQ(os().setCurrentDrive(13), dos_error::none);
  bench.screens.clear();
  typeLabel("OTHER");
  EXPECT_FALSE(volumeLabelCommand(bench.env));
  // The command ends before its dialog opens on a network drive, so the keys queued above are not
  // read.
  EXPECT_TRUE(bench.screens.empty());
  EXPECT_EQ(labelEntry('N'), "SHARE");
}

// --- Directory sizes and comparison ----------------------------------------------

TEST_F(AttributeSim, DirectorySizesTotalEveryFileBelow) {
  os().addDirectory("C:\\EMPTY");
  os().addFile("C:\\ZERO\\A.TXT", "");
  os().addFile("C:\\ZERO\\SUB\\B.TXT", "");
  os().addFile("C:\\FULL\\A.TXT", std::string(1000, 'a'));
  // Hidden and system files count as well. FULL adds up to 1000 + 24 + 3000 = 4024.
  os().addFile("C:\\FULL\\H.SYS", std::string(24, 'h'), attribute::hidden | attribute::system);
  os().addFile("C:\\FULL\\SUB\\DEEP\\C.TXT", std::string(3000, 'c'));
  os().addFile("C:\\TOP.TXT", "top");
  PanelRecord panel = bench.panelOn("C:\\");
  // A stale size shows that an empty directory is given a zero and not passed over.
  panel.entries[*findEntryByName(panel, "EMPTY")].size = 77;
  EXPECT_TRUE(directorySizesCommand(bench.env, panel));
  auto size = [&](std::string_view name) { return panel.entries[*findEntryByName(panel, name)].size; };
  EXPECT_EQ(size("EMPTY"), 0u);
  EXPECT_EQ(size("ZERO"), 0u);
  EXPECT_EQ(size("FULL"), 4024u);
  // A file keeps the size from the directory read.
  EXPECT_EQ(size("top.txt"), 3u);
  EXPECT_EQ(panel.directory_sizes_known, 1);
  EXPECT_EQ(bench.shown("Scanning sizes of subdirectories"), 0);  // no key read while it works
}

TEST_F(AttributeSim, DirectorySizesShowTheTreeBoxWhileWorking) {
  os().addFile("C:\\FULL\\A.TXT", "abc");
  PanelRecord panel = bench.panelOn("C:\\");
  std::string seen;
  // Each poll overwrites the text, so what remains is the screen at the last poll. The hook is
  // needed because the bench takes screens when keys are read.
  bench.env.hooks().interrupted = [&] {
    seen = screenText(bench.state->transient.screen_buffer, 25);
    return false;
  };
  EXPECT_TRUE(directorySizesCommand(bench.env, panel));
  EXPECT_NE(seen.find("Tree"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Scanning sizes of subdirectories"), std::string::npos) << seen;
  EXPECT_NE(seen.find("on drive C:"), std::string::npos) << seen;
}

TEST_F(AttributeSim, AnInterruptKeyKeepsTheTotalsDoneSoFar) {
  os().addFile("C:\\A\\F.TXT", "12345");
  os().addFile("C:\\B\\F.TXT", "123");
  PanelRecord panel = bench.panelOn("C:\\");
  const std::size_t b = *findEntryByName(panel, "B");
  // 99 is the size B holds before the run. It must still be there if the walk stops before B has
  // its total.
  panel.entries[b].size = 99;
  int polls = 0;
  // The first poll lets the walk go on and the second stops it, after A is finished and before B
  // is.
  bench.env.hooks().interrupted = [&] { return ++polls > 1; };
  EXPECT_FALSE(computeDirectorySizes(bench.env, panel));
  EXPECT_EQ(std::uint32_t{panel.entries[*findEntryByName(panel, "A")].size}, 5u);
  EXPECT_EQ(std::uint32_t{panel.entries[b].size}, 99u);
  // The totals are incomplete, so the panel is not marked as having them, although A shows its 5
  // bytes.
  EXPECT_EQ(panel.directory_sizes_known, 0);
}

TEST(DirectorySizes, TheAccumulatorSaturates) {
  // This sum reaches the largest value exactly without going over it. One more, in the next line,
  // would wrap around to zero in plain 32-bit arithmetic and must stay at the limit.
  EXPECT_EQ(addSaturating(0xFFFFFF00u, 0xFF), 0xFFFFFFFFu);
  EXPECT_EQ(addSaturating(0xFFFFFF00u, 0x100), 0xFFFFFFFFu);
  EXPECT_EQ(addSaturating(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(addSaturating(0xFFFFFFFFu, 0), 0xFFFFFFFFu);
  EXPECT_EQ(addSaturating(1, 2), 3u);
}

class CompareSim : public AttributeSim {
 protected:
  // The panel with the dates and times of its entries, as a directory read gives them.
  PanelRecord panelOn(const std::string& path) {
    PanelRecord panel = bench.panelOn(path);
    // The entries are taken by reference, as the dates have to be written into the panel itself.
    for (FileEntry& e : panel.entries) {
      if (e.isParent()) continue;
      FindRecord record;
      // The name is appended directly, so path must end in a backslash. An entry that is not found
      // keeps the date and time it had.
      if (os().findFirst(path + std::string(e.nameView()), 0x37, record) == dos_error::none) {
        e.date = record.date;
        e.time = record.time;
      }
    }
    return panel;
  }
  // The names come in the order of the panel, so the tests can compare whole lists, order
  // included.
  std::vector<std::string> selected(const PanelRecord& panel) {
    std::vector<std::string> names;
    for (const FileEntry& e : panel.shownEntries())
      if (e.isSelected()) names.emplace_back(e.nameView());
    return names;
  }
};

TEST_F(CompareSim, ADirectoryWithItselfSelectsNothingAndSaysSo) {
  os().addFile("C:\\A.TXT", "a");
  os().addFile("C:\\B.TXT", "b");
  os().addDirectory("C:\\SUB");
  // Both panels show one directory, so names, dates and times agree for each file. The Enter below
  // closes the message about it.
  PanelRecord left_panel = panelOn("C:\\");
  PanelRecord right_panel = panelOn("C:\\");
  bench.keys({enter_key});
  EXPECT_EQ(compareDirectories(bench.env, left_panel, right_panel), 0u);
  EXPECT_EQ(bench.shown("The two directories appear"), 1);
  EXPECT_EQ(bench.shown("to be identical."), 1);
  EXPECT_EQ(bench.shown("Compare"), 1);
  EXPECT_TRUE(selected(left_panel).empty());
  EXPECT_TRUE(selected(right_panel).empty());
}

TEST_F(CompareSim, MissingNewerAndDirectoryNamesakesAreSelected) {
  // Three stamps for the comparison. nextDay has the earliest clock time but the latest date, so
  // it is taken as newer only if the date counts before the time.
  const SimStamp old{packedTime(10, 0), packedDate(1995, 6, 15)};
  const SimStamp later{packedTime(10, 2), packedDate(1995, 6, 15)};
  const SimStamp nextDay{packedTime(1, 0), packedDate(1995, 6, 16)};
  // Same name and stamp but different sizes: the comparison goes by date and time, so neither file
  // is selected for its size.
  os().addFile("C:\\SAME.TXT", "short", attribute::archive, old);
  os().addFile("E:\\SAME.TXT", "much longer", attribute::archive, old);
  os().addFile("C:\\NEWER.TXT", "n", attribute::archive, later);
  os().addFile("E:\\NEWER.TXT", "n", attribute::archive, old);
  os().addFile("C:\\OLDER.TXT", "o", attribute::archive, old);
  os().addFile("E:\\OLDER.TXT", "o", attribute::archive, nextDay);
  os().addFile("C:\\ONLYLEFT.TXT", "l");
  os().addFile("E:\\ONLYRITE.TXT", "r");
  // A file on the left and a directory of that name on the right don't count as a pair, so the
  // file is treated as missing on the other side.
  os().addFile("C:\\REPORT", "file");
  os().addDirectory("E:\\REPORT");
  // A directory without a counterpart is not selected.
  os().addDirectory("C:\\DIRONLY");
  PanelRecord left_panel = panelOn("C:\\");
  PanelRecord right_panel = panelOn("E:\\");
  bench.select(left_panel, {"same.txt"});  // already selected stays selected
  // Five new selections: newer, onlyleft and report on the left, older and onlyrite on the right.
  // same.txt keeps the mark it had and is not counted.
  EXPECT_EQ(compareDirectories(bench.env, left_panel, right_panel), 5u);
  // The message belongs to a comparison without differences, so no key is queued for it here.
  EXPECT_EQ(bench.shown("identical"), 0);
  EXPECT_EQ(selected(left_panel), (std::vector<std::string>{"same.txt", "newer.txt", "onlyleft.txt", "report"}));
  EXPECT_EQ(selected(right_panel), (std::vector<std::string>{"older.txt", "onlyrite.txt"}));
}

}  // namespace
}  // namespace dk::testing
