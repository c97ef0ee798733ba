// The directory tree on the simulated machine: the scan's order and flags,
// the progress and save boxes, the tree file kept, replaced, deleted and
// invalidated, the limits (511 entries, 68-character search paths,
// 12-character names), interrupt keys, critical errors and write-protected
// drives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dk/tools/tree_file.h"
#include "sim_fixture.h"
#include "tree_support.h"

namespace dk {
namespace {

using testing::treeLines;
using Lines = std::vector<std::string>;

// Each test lays out directories on the simulated machine `os`, loads or scans a drive through a
// TreeRig, and then compares the tree, the recorded screen events and the bytes of the tree file.
// A second rig on the same `os` stands for a later run: it shares the disk, but has its own tree,
// screen and error flags. The returned TreeSource therefore tells whether that run accepted the
// file left on the disk or had to scan again.
constexpr const char* tree_file = "C:\\TREEINFO.NCD";

class TreeScanTest : public testing::SimMachineTest {
 protected:
  // The order of the list matters: the scan reports directories in the order they were created, so
  // it decides the expected lines.
  void addDirectories(const std::vector<std::string>& paths) {
    for (const auto& p : paths) os.addDirectory("C:\\" + p);
  }
  // Five directories besides the root: enough for a tree file.
  void addFiveDirectories() { addDirectories({"B", "B\\X", "A", "A\\Y", "A\\Y\\Z"}); }
  std::string fileBytes() { return os.fileContent(tree_file).value_or("<none>"); }
  // The expected bytes come from encodeTreeFile itself, so a match shows that the file holds
  // exactly this tree.
  std::string encoded(const TreeBuffer& tree) {
    const auto bytes = encodeTreeFile(tree);
    return {bytes.begin(), bytes.end()};
  }

  testing::TreeRig rig{os};
};

TEST_F(TreeScanTest, ScanIsDepthFirstInDirectoryOrderWithFlagsAndIsSaved) {
  addFiveDirectories();
  os.addFile("C:\\F.TXT");
  os.addFile("C:\\A\\G.TXT");
  os.addDirectory("C:\\HIDDEN", attribute::hidden);

  EXPECT_EQ(rig.load('C'), TreeSource::scanned);
  // B was created before A and so comes first; X follows its parent B before A is listed. The
  // plain files and HIDDEN leave no entry.
  EXPECT_EQ(treeLines(rig.tree), (Lines{"0 \\", "1 B", "2 X", "1 A", "2 Y", "3 Z"}));
  EXPECT_EQ(rig.tree.status, TreeStatus::complete);
  // Flags as the insertion rule sets them: B has a later sibling, X is the
  // first and last child of B, A is the last child of the root.
  const auto& e = rig.tree.entries;
  // Entries 0 to 5 are the root, B, X, A, Y and Z. Only A has 0 here, because B precedes it under
  // the same parent.
  EXPECT_EQ((std::vector<int>{e[0].first_child, e[1].first_child, e[2].first_child, e[3].first_child,
                              e[4].first_child, e[5].first_child}),
            (std::vector<int>{1, 1, 1, 0, 1, 1}));
  EXPECT_EQ((std::vector<int>{e[0].later_sibling, e[1].later_sibling, e[2].later_sibling, e[3].later_sibling,
                              e[4].later_sibling, e[5].later_sibling}),
            (std::vector<int>{0, 1, 0, 0, 0, 0}));
  // The scanning box opens when the count reaches 5 and is closed before the saving box opens, so
  // the two never overlap.
  EXPECT_EQ(rig.screen.events, (Lines{"scanning C: 5", "close", "saving", "close"}));
  // The count includes the root: five directories and the root make 6.
  EXPECT_EQ(rig.screen.last_count, 6u);
  EXPECT_EQ(rig.screen.open, 0);
  EXPECT_EQ(fileBytes(), encoded(rig.tree));
  EXPECT_EQ(os.attributesOf(tree_file), attribute::archive);

  // Next time the file gives the tree without a scan.
  testing::TreeRig again(os);
  EXPECT_EQ(again.load('C'), TreeSource::file);
  EXPECT_EQ(treeLines(again.tree), treeLines(rig.tree));
  EXPECT_TRUE(again.screen.events.empty());
}

TEST_F(TreeScanTest, HiddenDirectoriesOnlyWithTheirSwitch) {
  addDirectories({"A", "A\\SUB"});
  os.addDirectory("C:\\SECRET", attribute::hidden);
  os.addDirectory("C:\\SECRET\\IN");
  // The switch is copied into the context when load() builds it, so it has to be set first. IN has
  // no hidden attribute itself; it is reached only through SECRET.
  rig.hidden = true;
  rig.load('C');
  EXPECT_EQ(treeLines(rig.tree), (Lines{"0 \\", "1 A", "2 SUB", "1 SECRET", "2 IN"}));
}

TEST_F(TreeScanTest, FewerThanFiveDirectoriesNeverGetAFileAndAnOldOneIsDeleted) {
  addDirectories({"A", "B", "A\\C"});
  rig.load('C');
  EXPECT_EQ(rig.tree.count, 4);
  EXPECT_FALSE(os.exists(tree_file));
  EXPECT_TRUE(rig.screen.events.empty());  // no progress box below 5

  // An old file of a larger tree, invalidated, is deleted by the next scan.
  os.addFile(tree_file, testing::treeFileBytes(testing::entryBytes("\\", 0, 1, 0)));
  // This reads back the file written by the line before and zeroes its first byte, the "P" of the
  // signature. The two steps cannot be swapped, since fileBytes() needs that file to exist.
  os.addFile(tree_file, std::string(1, '\0') + fileBytes().substr(1));
  testing::TreeRig again(os);
  EXPECT_EQ(again.load('C'), TreeSource::scanned);
  EXPECT_FALSE(os.exists(tree_file));
}

TEST_F(TreeScanTest, ZeroedOrTruncatedFileIsRescannedAndReplaced) {
  addFiveDirectories();
  rig.load('C');
  // The directory is made directly on the machine, so nothing marks the tree file as out of date.
  os.addDirectory("C:\\NEW");
  // The file still holds the old tree: NEW is not in it.
  testing::TreeRig stale(os);
  EXPECT_EQ(stale.load('C'), TreeSource::file);
  EXPECT_EQ(stale.tree.count, 6);

  std::string bytes = fileBytes();
  // Two kinds of damage: the first byte zeroed, and the last byte of the closing checksum cut off.
  // Both start from `bytes`, taken before the loop, because the first pass already replaces the
  // file with one that includes NEW.
  for (const std::string& damaged : {std::string(1, '\0') + bytes.substr(1), bytes.substr(0, bytes.size() - 1)}) {
    os.addFile(tree_file, damaged);
    testing::TreeRig next(os);
    EXPECT_EQ(next.load('C'), TreeSource::scanned);
    // The root and the five older directories take entries 0 to 5, so NEW, created last, is entry
    // 6.
    EXPECT_EQ(next.tree.find('C', "C:\\NEW"), 6u);
    EXPECT_EQ(fileBytes(), encoded(next.tree));
  }
}

TEST_F(TreeScanTest, RenameWithTheSwitchOffKeepsTheOldNameUntilTheFileIsInvalidated) {
  addFiveDirectories();
  rig.load('C');
  ASSERT_EQ(os.rename("C:\\B", "C:\\RENAMED"), dos_error::none);
  const TreeFileAccess access = rig.context().file;
  // With the switch at 0 the call succeeds without touching the file, which is why the next rig
  // still reads B from it.
  EXPECT_EQ(invalidateTreeFileAfterChange(access, 0, "C:\\RENAMED"), dos_error::none);
  testing::TreeRig stale(os);
  stale.load('C');
  EXPECT_EQ(stale.tree.entries[1].nameText(), "B");

  EXPECT_EQ(invalidateTreeFileAfterChange(access, 1, "C:\\RENAMED"), dos_error::none);
  EXPECT_EQ(fileBytes()[0], '\0');
  testing::TreeRig fresh(os);
  EXPECT_EQ(fresh.load('C'), TreeSource::scanned);
  // The renamed directory keeps its place in the directory order, so it is still entry 1.
  EXPECT_EQ(fresh.tree.entries[1].nameText(), "RENAMED");
}

TEST_F(TreeScanTest, SixHundredDirectoriesBeepOnceAndKeep511WhichAreSaved) {
  for (int i = 0; i < 600; ++i) os.addDirectory("C:\\D" + std::to_string(i));
  rig.load('C');
  EXPECT_EQ(rig.screen.beeps, 1);
  // The root uses one of the 511 entries, which leaves room for 510 directories, D0 to D509. Entry
  // i holds D(i-1), so entry 510 is D509.
  EXPECT_EQ(rig.tree.count, 511);
  EXPECT_EQ(rig.tree.status, TreeStatus::complete);
  EXPECT_EQ(rig.tree.entries[510].nameText(), "D509");
  // D510 follows on the disk but has no entry, so the last entry kept must not announce a later
  // sibling.
  EXPECT_EQ(rig.tree.entries[510].later_sibling, 0);
  EXPECT_EQ(fileBytes().size(), treeFileSize(511));
  testing::TreeRig again(os);
  EXPECT_EQ(again.load('C'), TreeSource::file);
}

TEST_F(TreeScanTest, AnInterruptKeyStopsTheScanAndThePartialTreeIsNotSaved) {
  addFiveDirectories();
  addDirectories({"C", "D", "E"});
  // Polls are counted from 1. The first three let B, A and C in and the fourth stops the search
  // before D is added. X and Y are missing because the root's own directories are collected before
  // any of them is searched.
  rig.screen.interrupt = [](int polls) { return polls == 4; };
  EXPECT_EQ(rig.load('C'), TreeSource::scanned);
  EXPECT_EQ(rig.tree.status, TreeStatus::interrupted);
  EXPECT_EQ(treeLines(rig.tree), (Lines{"0 \\", "1 B", "1 A", "1 C"}));  // no pending flags left
  EXPECT_FALSE(os.exists(tree_file));
  EXPECT_EQ(rig.screen.open, 0);
}

TEST_F(TreeScanTest, AnInterruptKeyWaitingAtTheEndKeepsTheTreeUnsaved) {
  addFiveDirectories();
  testing::TreeRig counting(os);
  TreeBuffer scratch;
  // A scan alone, without the save that loadTree adds, measures how many polls this disk takes.
  // The load below repeats the same scan, so its first poll beyond that number comes after the
  // tree is finished.
  scanTree(counting.scanContext(), 'C', scratch);
  const int scanPolls = counting.screen.polls;
  rig.screen.interrupt = [scanPolls](int polls) { return polls > scanPolls; };
  rig.load('C');
  EXPECT_EQ(rig.tree.status, TreeStatus::complete);
  EXPECT_EQ(rig.tree.count, 6);
  EXPECT_FALSE(os.exists(tree_file));
  EXPECT_EQ(rig.screen.events, (Lines{"scanning C: 5", "close"}));
}

TEST_F(TreeScanTest, TwelveCharacterNamesFillTheFieldAndSurviveTheFile) {
  // Each long name has 8 + 1 + 3 = 12 characters and fills the name field with no zero byte to end
  // it, so reading must stop at the field's length. Five directories are needed for the tree to be
  // saved at all.
  addDirectories({"ABCDEFGH.IJK", "ABCDEFGH.IJK\\LMNOPQRS.TUV", "A", "B", "C"});
  rig.load('C');
  EXPECT_EQ(treeLines(rig.tree), (Lines{"0 \\", "1 ABCDEFGH.IJK", "2 LMNOPQRS.TUV", "1 A", "1 B", "1 C"}));
  EXPECT_EQ(rig.tree.fullPath('C', 2), "C:\\ABCDEFGH.IJK\\LMNOPQRS.TUV");
  testing::TreeRig again(os);
  EXPECT_EQ(again.load('C'), TreeSource::file);
  EXPECT_EQ(treeLines(again.tree), treeLines(rig.tree));
}

TEST_F(TreeScanTest, ASearchPathOf68CharactersIsSearchedALongerOneIsNot) {
  // "\" + four times "AAAAAAAA.AAA\" + "BBBBBBBB.BB\" + "*.*" = 68 characters.
  const std::string four = "AAAAAAAA.AAA\\AAAAAAAA.AAA\\AAAAAAAA.AAA\\AAAAAAAA.AAA\\";
  os.addDirectory("C:\\" + four + "BBBBBBBB.BB\\IN68");
  os.addDirectory("C:\\" + four + "BBBBBBBB.BBB\\IN69");
  // 1 + 4 * 13 + 12 + 3 = 68. The sibling BBBBBBBB.BBB has one more letter and gives 69.
  ASSERT_EQ(("\\" + four + "BBBBBBBB.BB\\*.*").size(), 68u);
  rig.load('C');
  EXPECT_NE(rig.tree.find('C', "C:\\" + four + "BBBBBBBB.BB\\IN68"), rig.tree.count);
  // The directory with the longer path is itself in the tree, because its parent's search path is
  // short enough; only its contents are left out. find() returns tree.count when nothing matches.
  EXPECT_NE(rig.tree.find('C', "C:\\" + four + "BBBBBBBB.BBB"), rig.tree.count);
  EXPECT_EQ(rig.tree.find('C', "C:\\" + four + "BBBBBBBB.BBB\\IN69"), rig.tree.count);
  EXPECT_EQ(rig.tree.status, TreeStatus::complete);
}

TEST_F(TreeScanTest, DirectoriesThatVanishDuringTheScanStayAsLeaves) {
  addFiveDirectories();
  addDirectories({"GONE"});
  // While the root is searched the directory found last disappears.
  rig.screen.interrupt = [this](int polls) {
    if (polls == 3) {
      EXPECT_EQ(os.removeDirectory("C:\\GONE"), dos_error::none);
    }
    return false;
  };
  rig.load('C');
  EXPECT_EQ(rig.tree.status, TreeStatus::complete);
  EXPECT_EQ(treeLines(rig.tree), (Lines{"0 \\", "1 B", "2 X", "1 A", "2 Y", "3 Z", "1 GONE"}));
}

TEST_F(TreeScanTest, ACriticalErrorAbortGivesTheRootAloneUnsaved) {
  os.addDrive('A', SimOs::diskette());
  os.addDirectory("A:\\ONE");
  os.ejectMedium('A');
  EXPECT_EQ(rig.load('A'), TreeSource::root_only);
  EXPECT_EQ(treeLines(rig.tree), (Lines{"0 \\"}));
  EXPECT_FALSE(critical.seen.empty());

  // loadTree only reports root_only, so scanTree is called directly to see the status behind it.
  testing::TreeRig scanning(os);
  TreeBuffer tree;
  scanTree(scanning.scanContext(), 'A', tree);
  EXPECT_EQ(tree.status, TreeStatus::critical_abort);
  EXPECT_EQ(tree.count, 1);
}

TEST_F(TreeScanTest, ACancelledDisketteCheckGivesTheRootAlone) {
  addFiveDirectories();
  // The context is kept in a variable because rig.load() builds a new one on each call and would
  // lose the callback.
  auto context = rig.context();
  std::string checked;
  context.diskette_check = [&](std::string_view path) {
    checked = path;
    return false;
  };
  EXPECT_EQ(loadTree(context, 'C', rig.tree), TreeSource::root_only);
  EXPECT_EQ(checked, "C:\\");
  // Five directories are on the disk, so a count of 1 shows that the refusal came before any scan.
  EXPECT_EQ(rig.tree.count, 1);
}

TEST_F(TreeScanTest, AWriteProtectedDriveBeepsWithMessagesSuppressedAndTheTreeStays) {
  os.addDrive('A', SimOs::diskette());
  for (const char* d : {"A:\\1", "A:\\2", "A:\\3", "A:\\4", "A:\\5"}) os.addDirectory(d);
  os.setWriteProtected('A', true);
  std::vector<bool> suppressedAtError;
  // The flag is sampled at the moment of each critical error, since it is cleared again by the
  // time load() returns.
  critical.onCall = [&](const CriticalError&) { suppressedAtError.push_back(rig.suppressed); };
  EXPECT_EQ(rig.load('A'), TreeSource::scanned);
  EXPECT_EQ(rig.tree.count, 6);
  EXPECT_EQ(rig.screen.beeps, 1);
  EXPECT_FALSE(os.exists("A:\\TREEINFO.NCD"));
  ASSERT_FALSE(suppressedAtError.empty());
  // The number of critical errors is left open; each one must have found the flag set. The check
  // for an empty list comes first because two empty lists would compare equal.
  EXPECT_EQ(suppressedAtError, std::vector<bool>(suppressedAtError.size(), true));
  EXPECT_FALSE(rig.suppressed);
  EXPECT_EQ(rig.screen.open, 0);
}

TEST_F(TreeScanTest, AReadOnlyTreeFileBeepsOnSave) {
  addFiveDirectories();
  // "x" is not a valid tree file, so the load scans and then tries to replace it.
  os.addFile(tree_file, "x", attribute::read_only);
  rig.load('C');
  EXPECT_EQ(rig.screen.beeps, 1);
  EXPECT_EQ(fileBytes(), "x");
}

TEST_F(TreeScanTest, InvalidationZeroesTheFirstByteOfTheDriveOfThePath) {
  os.addDrive('E');
  const std::string good = testing::treeFileBytes(testing::entryBytes("\\", 0, 1, 0));
  os.addFile("E:\\TREEINFO.NCD", good);
  const TreeFileAccess access = rig.context().file;
  // Only the drive letter of the path counts: DOCS\NEW does not exist on E.
  EXPECT_EQ(invalidateTreeFile(access, "E:\\DOCS\\NEW"), dos_error::none);
  EXPECT_EQ(os.fileContent("E:\\TREEINFO.NCD"), std::string(1, '\0') + good.substr(1));
  EXPECT_FALSE(os.exists(tree_file));

  // No drive in the path: the current drive. A missing file is left missing.
  EXPECT_EQ(invalidateTreeFile(access, "DOCS"), dos_error::none);
  EXPECT_FALSE(os.exists(tree_file));
  EXPECT_EQ(rig.screen.beeps, 0);

  // A read-only file refuses the open: a beep.
  os.addFile(tree_file, good, attribute::read_only);
  EXPECT_EQ(invalidateTreeFile(access, "C:\\"), dos_error::access_denied);
  EXPECT_EQ(rig.screen.beeps, 1);
  EXPECT_EQ(fileBytes(), good);
}

TEST_F(TreeScanTest, InvalidationOnAWriteProtectedDriveReportsTheAbort) {
  os.addDrive('A', SimOs::diskette());
  // The four letters are enough, because invalidation changes the first byte without reading the
  // rest as a tree.
  os.addFile("A:\\TREEINFO.NCD", "PNCI");
  os.setWriteProtected('A', true);
  std::vector<bool> suppressedAtError;
  critical.onCall = [&](const CriticalError&) { suppressedAtError.push_back(rig.suppressed); };
  EXPECT_EQ(invalidateTreeFile(rig.context().file, "A:\\X"), dos_error::critical_error_failed);
  EXPECT_EQ(os.fileContent("A:\\TREEINFO.NCD"), "PNCI");
  EXPECT_EQ(suppressedAtError, std::vector<bool>(suppressedAtError.size(), true));
  EXPECT_FALSE(suppressedAtError.empty());
}

}  // namespace
}  // namespace dk
