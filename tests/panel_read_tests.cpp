/*
 * Checks how a directory is read into a panel: the order of entries, the "..", marks and cursor
 * across reads, capacity, fallback paths and search errors. The fixture's read() sets the path and
 * calls readDirectory, which fills the same PanelRecord again, so later reads build on earlier
 * ones. The last test saves a panel as a compact copy, rebuilds it and lets a read complete it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dk/panels/compact_copy.h"
#include "dk/panels/directory_reader.h"
#include "sim_fixture.h"

namespace dk {
namespace {

using Names = std::vector<std::string>;

class PanelReadTest : public testing::SimMachineTest {
 protected:
  std::uint8_t happened = 0;
  DiskCall disk{os, happened};
  int beeps = 0;
  PanelServices services{disk};
  PanelRecord panel;

  void SetUp() override {
    services.beep = [this] { ++beeps; };
    panel.settings().sort = panel_sort::name;
  }
  Names names() const {
    Names result;
    for (const FileEntry& e : panel.shownEntries()) result.emplace_back(e.nameView());
    return result;
  }
  // Needs at least one entry, because the cursor indexes the entries directly.
  std::string cursorName() const { return std::string(panel.entries[panel.head.cursor].nameView()); }
  ReadResult read(const char* path, bool same) {
    // The path set here is a request; readDirectory may replace it when it falls back, so the
    // tests look at panel.path() afterwards.
    panel.setPath(path);
    return readDirectory(panel, same, services);
  }
};

TEST_F(PanelReadTest, RootHasNoParentAndOrderStartsAtZero) {
  os.addFile("C:\\B.TXT");
  os.addDirectory("C:\\DOCS");
  ASSERT_EQ(read("C:\\", false), ReadResult::read);
  EXPECT_EQ(names(), (Names{"DOCS", "b.txt"}));
  EXPECT_EQ(panel.entries[1].order, 0);  // b.txt came first from DOS
  EXPECT_EQ(panel.reread_needed, 0);
}

TEST_F(PanelReadTest, ParentHasOrderZeroAndTheDefaultDateWithoutDotEntries) {
  os.addFile("C:\\WORK\\README.TXT");
  os.addDirectory("C:\\WORK\\DOCS");
  SimListing noDots;
  // An empty list scripts a listing with no dot entries at all, which differs from leaving dots
  // unset.
  noDots.dots.emplace();
  os.scriptListing("C:\\WORK", noDots);
  ASSERT_EQ(read("C:\\WORK", false), ReadResult::read);
  EXPECT_EQ(names(), (Names{"..", "DOCS", "readme.txt"}));
  EXPECT_EQ(panel.entries[0].order, 0);
  // 6191 stands for 15 January 1992, used when the listing supplies no date for "..".
  EXPECT_EQ(panel.entries[0].date, 6191);
  EXPECT_EQ(panel.entries[0].attributes, attribute::directory);
  EXPECT_EQ(panel.entries[2].order, 1);
}

TEST_F(PanelReadTest, ParentTakesTheLastDotEntryWithoutHiddenAndSystem) {
  // ".", then A, then ".." marked read-only, hidden and system.
  os.addFile("C:\\WORK\\A");
  SimListing dots;
  dots.dots = std::vector<SimDotEntry>{{false, 0x10, {1, 2}, 0}, {true, 0x10 | 0x02 | 0x04 | 0x01, {7, 1234}, 1}};
  os.scriptListing("C:\\WORK", dots);
  ASSERT_EQ(read("C:\\WORK", false), ReadResult::read);
  EXPECT_EQ(names(), (Names{"..", "a"}));
  EXPECT_EQ(panel.entries[0].date, 1234);
  EXPECT_EQ(panel.entries[0].time, 7);
  // The scripted 0x17 loses hidden (0x02) and system (0x04), which leaves directory and read-only,
  // 0x11.
  EXPECT_EQ(panel.entries[0].attributes, 0x11);
}

TEST_F(PanelReadTest, CursorAfterTheEntryUnderItWasDeleted) {
  for (const char* n : {"A", "B", "C", "D"}) os.addFile(std::string("C:\\") + n);
  ASSERT_EQ(read("C:\\", false), ReadResult::read);
  panel.head.cursor = 1;  // b
  ASSERT_EQ(os.deleteFile("C:\\B"), dos_error::none);
  ASSERT_EQ(read("C:\\", true), ReadResult::read);
  // The cursor's name is gone, so the cursor goes to the entry that followed it. When the last
  // entry is deleted, as below, nothing follows and it goes to the new last one.
  EXPECT_EQ(cursorName(), "c");
  panel.head.cursor = 2;  // d, the last one
  ASSERT_EQ(os.deleteFile("C:\\D"), dos_error::none);
  ASSERT_EQ(read("C:\\", true), ReadResult::read);
  EXPECT_EQ(cursorName(), "c");
}

TEST_F(PanelReadTest, MarksSurviveASameDirectoryReadAndOnlyRestoreMarksOtherwise) {
  for (const char* n : {"A", "B", "C"}) os.addFile(std::string("C:\\") + n);
  ASSERT_EQ(read("C:\\", false), ReadResult::read);
  panel.entries[0].attributes |= entry_mark::selected;
  panel.entries[1].attributes |= entry_mark::restore;
  panel.entries[2].attributes |= entry_mark::both;
  // With same set, both kinds of mark are carried over by the read. The later read without it
  // drops the selected bit and keeps the restore bit, so entry 2 goes from both to restore.
  ASSERT_EQ(read("C:\\", true), ReadResult::read);
  EXPECT_EQ(panel.entries[0].attributes & entry_mark::both, entry_mark::selected);
  EXPECT_EQ(panel.entries[2].attributes & entry_mark::both, entry_mark::both);
  ASSERT_EQ(read("C:\\", false), ReadResult::read);
  EXPECT_EQ(panel.entries[0].attributes & entry_mark::both, 0);
  EXPECT_EQ(panel.entries[1].attributes & entry_mark::both, entry_mark::restore);
  EXPECT_EQ(panel.entries[2].attributes & entry_mark::both, entry_mark::restore);
}

TEST_F(PanelReadTest, CapacityBeepsOnceAndShowsExactlyWhatFits) {
  // 2710 files and the ".." are more than max_panel_entries, so the read has to cut the list.
  for (int i = 0; i < 2710; ++i) os.addFile("C:\\BIG\\F" + std::to_string(i));
  ASSERT_EQ(read("C:\\BIG", false), ReadResult::read);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(panel.shownCount(), max_panel_entries);
  services.capacity = 300;
  ASSERT_EQ(read("C:\\BIG", false), ReadResult::read);
  EXPECT_EQ(beeps, 2);
  // The 300 include "..", so 299 files are shown.
  EXPECT_EQ(panel.shownCount(), 300u);
}

TEST_F(PanelReadTest, VanishedDirectoryFallsBackToTheDrivesCurrentDirectory) {
  os.addFile("C:\\HOME\\X");
  ASSERT_EQ(os.changeDirectory("C:\\HOME"), dos_error::none);
  ASSERT_EQ(read("C:\\GONE\\DEEP", true), ReadResult::read);
  EXPECT_EQ(panel.path(), "C:\\HOME");
  EXPECT_EQ(names(), (Names{"..", "x"}));
}

TEST_F(PanelReadTest, InvalidDriveFallsBackToTheCurrentDrive) {
  // No drive Q: exists to ask for a current directory, so the current drive supplies it.
  os.addFile("C:\\X");
  ASSERT_EQ(read("Q:\\STUFF", false), ReadResult::read);
  EXPECT_EQ(panel.path(), "C:\\");
}

TEST_F(PanelReadTest, ADamagedPathShowsTheCurrentDirectory) {
  os.addDirectory("C:\\HOME");
  ASSERT_EQ(os.changeDirectory("C:\\HOME"), dos_error::none);
  // These lack a drive letter, lack the backslash after the colon, or have a control character as
  // the drive.
  for (const char* path : {"", "garbage", "\\WORK", "C:WORK", "\x01:\\X"}) {
    ASSERT_EQ(read(path, true), ReadResult::read) << path;
    EXPECT_EQ(panel.path(), "C:\\HOME") << path;
  }
  os.addDirectory("C:\\LOW");
  ASSERT_EQ(read("c:\\LOW", false), ReadResult::read);
  // A lower-case drive letter is accepted and stored as a capital.
  EXPECT_EQ(panel.path(), "C:\\LOW");
}

TEST_F(PanelReadTest, SearchErrorFailsAndStaysMarked) {
  os.addFile("C:\\BAD\\A");
  os.addFile("C:\\BAD\\B");
  SimListing breaksOff;  // after A
  // The search fails after one entry. What was found by then stays in the panel, and reread_needed
  // stays set so that a later refresh can try again.
  breaksOff.break_off = SimListing::BreakOff{1, dos_error::drive_not_ready};
  os.scriptListing("C:\\BAD", breaksOff);
  EXPECT_EQ(read("C:\\BAD", false), ReadResult::failed);
  EXPECT_EQ(panel.reread_needed, 1);
  EXPECT_EQ(names(), (Names{"..", "a"}));
}

TEST_F(PanelReadTest, LocalExtensionTextHoldsTheFirst511Bytes) {
  os.addFile("C:\\DK.EXT", std::string(600, 'x'));
  ASSERT_EQ(read("C:\\", false), ReadResult::read);
  EXPECT_EQ(panel.local_extension_text[510], 'x');
  // Index 511 is kept for the end mark 26, the DOS end-of-file character, so 600 bytes are cut to
  // 511.
  EXPECT_EQ(panel.local_extension_text[511], 26);
  std::array<std::uint8_t, 3> main{'t', 'x', 26};
  // Without a DK.EXT in the directory the main text is used, and it must overwrite the x bytes of
  // the earlier read.
  services.main_extension_text = main;
  ASSERT_EQ(os.deleteFile("C:\\DK.EXT"), dos_error::none);
  ASSERT_EQ(read("C:\\", false), ReadResult::read);
  EXPECT_EQ(panel.local_extension_text[0], 't');
  EXPECT_EQ(panel.local_extension_text[2], 26);
}

TEST(CompactCopyTest, ThreeHundredEntriesKeepWindowAndCursorButLoseMarksFrom255) {
  PanelRecord panel;
  panel.settings().sort = panel_sort::name;
  panel.setPath("C:\\BIG");
  for (int i = 0; i < 300; ++i) {
    FileEntry e;
    e.setName("f" + std::to_string(1000 + i));
    e.attributes = 0x20 | entry_mark::selected;
    panel.entries.push_back(e);
  }
  panel.head.shown_end = 300;
  panel.head.top = 270;     // entry 271
  panel.head.cursor = 289;  // entry 290
  CompactCopy copy = saveCompactCopy(panel);
  PanelRecord rebuilt;
  buildFromCompactCopy(copy, rebuilt);
  EXPECT_EQ(rebuilt.path(), "C:\\BIG");
  // The copy holds 256 entries, yet top and cursor stood at 270 and 289. Their names must
  // therefore survive at other indices, and the tests look them up through head.
  ASSERT_EQ(rebuilt.shownCount(), 256u);
  EXPECT_EQ(rebuilt.entries[rebuilt.head.top].nameView(), "f1270");
  EXPECT_EQ(rebuilt.entries[rebuilt.head.cursor].nameView(), "f1289");
  EXPECT_TRUE(rebuilt.entries[253].isSelected());
  EXPECT_FALSE(rebuilt.entries[254].isSelected());
  EXPECT_FALSE(rebuilt.entries[255].isSelected());
  // The rebuilt list is incomplete, so it has to be read again.
  EXPECT_EQ(rebuilt.reread_needed, 1);

  // Re-reading restores window and cursor by name.
  SimOs os;
  for (int i = 0; i < 300; ++i) os.addFile("C:\\BIG\\F" + std::to_string(1000 + i));
  std::uint8_t happened = 0;
  DiskCall disk{os, happened};
  PanelServices services{disk};
  // With 20 entries to a page, a window from f1270 ends exactly at f1289, so cursor and top can
  // both be restored without scrolling.
  services.entries_per_page = [](const PanelRecord&) { return 20; };
  ASSERT_EQ(readDirectory(rebuilt, true, services), ReadResult::read);
  EXPECT_EQ(rebuilt.entries[rebuilt.head.cursor].nameView(), "f1289");
  EXPECT_EQ(rebuilt.entries[rebuilt.head.top].nameView(), "f1270");
  // The list now starts with "..", so entry 1 is f1000, whose mark was kept, and entry 260 is
  // f1259, whose mark was beyond the limit.
  EXPECT_TRUE(rebuilt.entries[1].isSelected());
  EXPECT_FALSE(rebuilt.entries[260].isSelected());
}

}  // namespace
}  // namespace dk
