// Copy, move, delete and make directory on the simulated machine: the
// target rules, every question, the full disk with continuing on another
// diskette, critical errors in the middle of a file, interrupt keys and
// the selection marks.
#include <gtest/gtest.h>

#include <chrono>

#include "dk/fileops/copy_engine.h"
#include "dk/fileops/delete_engine.h"
#include "dk/fileops/directory_walk.h"
#include "dk/fileops/file_commands.h"
#include "dk/fileops/selection_loop.h"
#include "fileops_fixture.h"

namespace dk::testing {
namespace {

// Googletest builds a new fixture object for each test, so the disks, the recorded critical errors
// and the operation state start fresh. A test puts files on the machine, lists them in a panel,
// queues the keys that will answer the questions and then calls run or remove. Afterwards it
// compares the counts in the result, the recorded screens and what is left on the disks.
class FileOpsSim : public ::testing::Test {
 protected:
  // The constructor body runs after the members are built, so the recorder already exists when its
  // handler is installed.
  FileOpsSim() { os().setCriticalErrorHandler(critical.handler()); }

  SimOs& os() { return machine.os; }
  // A file that isn't there reads as "<missing>". It can't be mistaken for an empty file, and a
  // copy that never happened gives a readable mismatch.
  std::string content(std::string_view path) { return os().fileContent(path).value_or("<missing>"); }

  // Runs the copy or move per-entry operation over the panel's selection (or its current entry).
  SelectionLoopResult run(PanelRecord& panel, std::string_view spec, OperationMode mode = OperationMode::copy,
                          std::string_view otherPanel = {}) {
    // What an earlier run in the same test left behind has to go before the mode and target are
    // set. The state is a member of the fixture, so a test can still read target_kind or
    // target_is_device after the run.
    state.reset();
    state.mode = mode;
    state.target_spec = spec;
    // The engine is a local that lives until the loop has returned, so its per-entry operation is
    // never called after the engine is gone.
    CopyEngine engine(bench.env, state, std::string(otherPanel), &panel);
    return runSelectionLoop(bench.env, state, panel, nullptr, engine.operation());
  }
  // Deletion goes through the same loop as copying, with a different per-entry operation. It has
  // no target and no mode, so the reset state is passed on as it is.
  SelectionLoopResult remove(PanelRecord& panel) {
    state.reset();
    DeleteEngine engine(bench.env, state);
    return runSelectionLoop(bench.env, state, panel, nullptr, engine.operation());
  }

  // Members are built in the order they are declared, and bench is built from machine, so machine
  // must stay above it.
  SimMachine machine;
  CriticalErrorRecorder critical;
  FileOpsBench<SimMachine> bench{machine};
  OperationState state;
};

// Makes test data that depends on the position, so a lost, repeated or swapped block changes the
// comparison. With seed 1 the first bytes are 7, 138 and 18, the last from (2 * 131 + 7) % 251.
// The pattern repeats after 251 bytes, which doesn't divide the power-of-two sizes that buffers
// and disks usually have. A count of zero gives an empty string.
std::string bytes(std::size_t count, unsigned seed = 1) {
  std::string out(count, '\0');
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>((i * 131 + seed * 7) % 251);
  return out;
}

// --- Target rules and refusals ------------------------------------------------

TEST_F(FileOpsSim, CopyOntoItselfIsRefusedAndTheFileStays) {
  os().addFile("C:\\A.TXT", "keep me");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "a.txt");
  bench.keys({enter_key});
  // Four ways to name the source itself: its directory, its full path, its bare name and a path
  // with a step back. C:\X is never created, so the last one has to be resolved without that
  // directory being there.
  for (std::string_view spec : {"C:\\", "C:\\A.TXT", "a.txt", "C:\\X\\..\\A.TXT"}) {
    // shown counts over the recorded screens, so without this the message of the previous spelling
    // would be counted again.
    bench.screens.clear();
    bench.keys({enter_key});
    const auto result = run(panel, spec);
    EXPECT_EQ(bench.shown("You can't copy a file to itself"), 1) << spec;
    EXPECT_EQ(result.done, 0u) << spec;
    EXPECT_EQ(content("C:\\A.TXT"), "keep me") << spec;
  }
}

// If this were let through, the copy would walk into the directory it is filling and find its own
// output there.
TEST_F(FileOpsSim, CopyIntoItsOwnSubdirectoryIsRefused) {
  os().addFile("C:\\SUB\\F.TXT", "f");
  os().addDirectory("C:\\SUB\\INNER");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "SUB");
  bench.keys({enter_key});
  const auto result = run(panel, "C:\\SUB\\INNER");
  EXPECT_EQ(result.done, 0u);
  EXPECT_EQ(bench.shown("You can't copy a file to itself"), 1);
  // The refusal has to come before anything is made, so INNER must not even hold an empty SUB.
  EXPECT_EQ(os().listDirectory("C:\\SUB\\INNER"), std::vector<std::string>{});
}

// The target pattern is laid over each source name. With *.BAK, REPORT.TXT keeps its name part and
// becomes REPORT.BAK.
TEST_F(FileOpsSim, WildcardTargetsMapEveryName) {
  os().addFile("C:\\REPORT.TXT", "r");
  os().addFile("C:\\ABD.TXT", "a");
  os().addDirectory("C:\\OUT");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"report.txt", "abd.txt"});
  EXPECT_EQ(run(panel, "C:\\OUT\\*.BAK").done, 2u);
  EXPECT_EQ(content("C:\\OUT\\REPORT.BAK"), "r");
  EXPECT_EQ(content("C:\\OUT\\ABD.BAK"), "a");

  // The first run unselected both files because they were done, so the one wanted here is selected
  // again.
  bench.select(panel, {"abd.txt"});
  // In a?c.* the letters a and c are taken as they stand, the ? takes the second letter of ABD,
  // and the * takes the extension. ABD.TXT therefore becomes ABC.TXT.
  EXPECT_EQ(run(panel, "C:\\OUT\\a?c.*").done, 1u);
  EXPECT_EQ(content("C:\\OUT\\ABC.TXT"), "a");
}

// The target has no wildcard and isn't a directory, so all three files go to the same name, each
// replacing the one before.
TEST_F(FileOpsSim, SeveralFilesOntoOneNewNameAskBeforeTheSecondAndThird) {
  for (std::string_view n : {"A", "B", "C"}) os().addFile("C:\\" + std::string(n) + ".TXT", std::string(n));
  os().addDirectory("C:\\OUT");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"a.txt", "b.txt", "c.txt"});
  // Two answers are enough for three files: A finds no ONE.DAT, while B finds the one made from A,
  // and C the one made from B.
  bench.keys({letter('o'), letter('o')});
  EXPECT_EQ(run(panel, "C:\\OUT\\ONE.DAT").done, 3u);
  EXPECT_EQ(bench.shown("The following file exists"), 2);
  // The files go in panel order, so the last one written is C.
  EXPECT_EQ(content("C:\\OUT\\ONE.DAT"), "C");
  EXPECT_EQ(state.target_kind, TargetKind::new_name);  // found once, before the first copy made the file
}

// The answer given for the first existing target has to be remembered across entries, because the
// loop calls the operation once per file.
TEST_F(FileOpsSim, AllOverwritesLaterExistingTargetsWithoutAsking) {
  for (std::string_view n : {"A", "B", "C"}) {
    os().addFile("C:\\" + std::string(n) + ".TXT", "new " + std::string(n));
    os().addFile("E:\\" + std::string(n) + ".TXT", "old");
  }
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"a.txt", "b.txt", "c.txt"});
  bench.keys({letter('a')});
  EXPECT_EQ(run(panel, "E:\\").done, 3u);
  // Three targets exist but one key was read, so B and C were overwritten without a question.
  EXPECT_EQ(bench.keysRead(), 1u);
  for (std::string_view n : {"A", "B", "C"}) EXPECT_EQ(content("E:\\" + std::string(n) + ".TXT"), "new " + std::string(n));
}

// Both answers count as not done. The file keeps its selection mark, so the user can see what was
// left and start again.
TEST_F(FileOpsSim, SkipAndEscLeaveTheExistingTargetAndTheSelection) {
  os().addFile("C:\\A.TXT", "new");
  os().addFile("E:\\A.TXT", "old");
  PanelRecord panel = bench.panelOn("C:\\");
  for (KeyWord answer : {letter('s'), escape_key}) {
    // Selecting inside the loop gives both answers the same starting point, whatever the round
    // before did to the marks.
    bench.select(panel, {"a.txt"});
    bench.keys({answer});
    EXPECT_EQ(run(panel, "E:\\").done, 0u);
    EXPECT_EQ(content("E:\\A.TXT"), "old");
    EXPECT_TRUE(panel.entries[*findEntryByName(panel, "a.txt")].isSelected());
  }
}

TEST_F(FileOpsSim, AppendOverwritesTheEndOfFileMarkAndKeepsTheTargetStamp) {
  os().addFile("C:\\A.TXT", "tail");
  // The first value is the packed DOS time, with the hour from bit 11. The second is the date:
  // years since 1980 from bit 9, the month from bit 5, then the day. This is 08:00 on 4 March
  // 1990.
  const SimStamp old{(8 << 11), (10 << 9) | (3 << 5) | 4};
  // The target is five bytes long, "head" and the end-of-file mark 0x1A. Appending starts on the
  // mark and not behind it, so the result has 4 + 4 = 8 bytes. A mark left in the middle would
  // hide the tail from programs that stop reading there.
  os().addFile("E:\\A.TXT", std::string("head\x1A", 5), attribute::archive | attribute::hidden, old);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "a.txt");
  bench.keys({letter('p')});
  EXPECT_EQ(run(panel, "E:\\").done, 1u);
  EXPECT_EQ(content("E:\\A.TXT"), "headtail");
  // An appended file is still the target file, so date, time and the hidden attribute are its own
  // and not those of the source.
  EXPECT_EQ(os().stampOf("E:\\A.TXT")->date, old.date);
  EXPECT_EQ(os().stampOf("E:\\A.TXT")->time, old.time);
  EXPECT_EQ(*os().attributesOf("E:\\A.TXT"), attribute::archive | attribute::hidden);
}

// Agreeing to overwrite doesn't cover the read-only attribute. That is a second question, and only
// a yes to both replaces the file.
TEST_F(FileOpsSim, ReadOnlyTargetIsAskedAboutAgain) {
  os().addFile("C:\\A.TXT", "new");
  os().addFile("E:\\A.TXT", "old", attribute::read_only);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "a.txt");
  // The o agrees to overwrite, then the n declines at the read-only question. The old content must
  // still be whole, so the target may not be emptied between the two questions.
  bench.keys({letter('o'), letter('n')});
  EXPECT_EQ(run(panel, "E:\\").done, 0u);
  EXPECT_EQ(bench.shown("is a read-only file."), 1);
  EXPECT_EQ(content("E:\\A.TXT"), "old");

  bench.keys({letter('o'), letter('y')});
  EXPECT_EQ(run(panel, "E:\\").done, 1u);
  EXPECT_EQ(content("E:\\A.TXT"), "new");
}

TEST_F(FileOpsSim, CopyCarriesDateTimeAndAttributesWithArchiveSet) {
  // The time is 09:30:20, as DOS keeps seconds in steps of two and stores 10 for 20. The date is
  // 12 years after 1980, so 21 July 1992.
  const SimStamp stamp{(9 << 11) | (30 << 5) | 10, (12 << 9) | (7 << 5) | 21};
  os().addFile("C:\\A.TXT", "x", attribute::read_only | attribute::hidden, stamp);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "a.txt");
  EXPECT_EQ(run(panel, "E:\\").done, 1u);
  // The source has no archive attribute. The copy gets it in addition to the two it takes over,
  // since a new file hasn't been backed up yet.
  EXPECT_EQ(*os().attributesOf("E:\\A.TXT"), attribute::read_only | attribute::hidden | attribute::archive);
  EXPECT_EQ(os().stampOf("E:\\A.TXT")->date, stamp.date);
  EXPECT_EQ(os().stampOf("E:\\A.TXT")->time, stamp.time);
}

// The same target form means two things, depending on what is on the disk. E:\NEW doesn't exist,
// so SUB itself is copied under that name. E:\OLD exists, so SUB goes into it and keeps its own
// name.
TEST_F(FileOpsSim, DirectoryToNewNameAndToExistingDirectory) {
  os().addFile("C:\\SUB\\F.TXT", "f");
  os().addFile("C:\\SUB\\DEEP\\G.TXT", "g");
  os().addDirectory("E:\\OLD");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "SUB");
  EXPECT_EQ(run(panel, "E:\\NEW").done, 1u);
  EXPECT_EQ(content("E:\\NEW\\F.TXT"), "f");
  EXPECT_EQ(content("E:\\NEW\\DEEP\\G.TXT"), "g");
  // Copying leaves the panel's current entry where it is, so the second run starts from SUB again
  // without moving the cursor.
  EXPECT_EQ(run(panel, "E:\\OLD").done, 1u);
  EXPECT_EQ(content("E:\\OLD\\SUB\\F.TXT"), "f");
  EXPECT_EQ(content("E:\\OLD\\SUB\\DEEP\\G.TXT"), "g");
}

// The prefix is 3 + 7 * 8 + 6 = 65 characters. "\MORE\" makes it 71 and LONGNAME.TXT adds 12,
// which gives a full target path of 83.
TEST_F(FileOpsSim, ATargetPathOverTheLimitCannotBeOpened) {
  const std::string deep = "C:\\" + std::string("AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG");
  os().addDirectory(deep);
  os().addFile("C:\\LONGNAME.TXT", "x");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "longname.txt");
  bench.keys({enter_key});
  EXPECT_EQ(run(panel, deep + "\\MORE\\").done, 0u);
  EXPECT_EQ(bench.shown("Can't open the file"), 1);
}

// A device isn't a file that the first copy brings into being, so the second file goes to NUL
// without the overwrite question that a shared new name would raise.
TEST_F(FileOpsSim, DevicesTakeEveryFileAndTheConsoleIsRefused) {
  os().addFile("C:\\A.TXT", "a");
  os().addFile("C:\\B.TXT", "b");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"a.txt", "b.txt"});
  EXPECT_EQ(run(panel, "NUL").done, 2u);
  // The state still holds what the run found out about its target.
  EXPECT_TRUE(state.target_is_device);
  bench.keys({enter_key, enter_key});
  bench.select(panel, {"a.txt"});
  EXPECT_EQ(run(panel, "CON").done, 0u);
  EXPECT_EQ(bench.shown("Can't open the file"), 1);
}

TEST_F(FileOpsSim, ASourceThatVanishedIsReportedAndTheNextEntryStillGoes) {
  os().addFile("C:\\A.TXT", "a");
  os().addFile("C:\\B.TXT", "b");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"a.txt", "b.txt"});
  // The file goes after the panel was read, so the panel holds an entry with nothing behind it, as
  // when another program deletes a file while the list is on the screen.
  ASSERT_EQ(os().deleteFile("C:\\A.TXT"), dos_error::none);
  bench.keys({enter_key});
  EXPECT_EQ(run(panel, "E:\\").done, 1u);
  EXPECT_EQ(bench.shown("Can't open the file"), 1);
  EXPECT_EQ(content("E:\\B.TXT"), "b");
  // The failed entry stays selected while B.TXT counts as done, so what is left to do can be seen
  // in the panel.
  EXPECT_TRUE(panel.entries[*findEntryByName(panel, "a.txt")].isSelected());
}

// The first name fills all eight and three places of a DOS name. The second is full of carets, and
// each has to reach the target, even where the name passes through texts shown in a box.
TEST_F(FileOpsSim, NamesAndMarkupCharactersAtTheLimitsAreCopiedAsTheyAre) {
  os().addFile("C:\\ABCDEFGH.IJK", "full");
  os().addFile("C:\\^V^I.^W", "caret");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"abcdefgh.ijk", "^v^i.^w"});
  EXPECT_EQ(run(panel, "E:\\").done, 2u);
  EXPECT_EQ(content("E:\\ABCDEFGH.IJK"), "full");
  EXPECT_EQ(content("E:\\^V^I.^W"), "caret");
}

// The panel is filled in memory with no files behind it. The operation is a counter, so this
// checks the loop and the marks, not the disk.
TEST_F(FileOpsSim, TheSelectionLoopHandlesAFullPanelOfSelectedEntries) {
  PanelRecord panel;
  panel.settings().visible = 1;
  for (int i = 0; i < 2702; ++i) {
    FileEntry e;
    e.setName("f" + std::to_string(i));
    e.attributes = attribute::archive | entry_mark::selected;
    panel.entries.push_back(e);
  }
  // The entries were pushed in by hand, so the end of the shown range has to be brought in line
  // with their number.
  panel.head.shown_end = 2702;
  std::size_t calls = 0;
  OperationState s;
  const auto result = runSelectionLoop(bench.env, s, panel, nullptr, [&](std::string_view, std::uint8_t) {
    ++calls;
    return EntryResult::done;
  });
  EXPECT_EQ(calls, 2702u);
  EXPECT_EQ(result.done, 2702u);
  // Each entry was reported as done, so no mark may be left, not even on the last one.
  EXPECT_FALSE(hasSelection(panel));
}

// --- Full disk, critical errors, interrupt keys ---------------------------------

TEST_F(FileOpsSim, FullDiskAbortLeavesNoPartialTarget) {
  SimDriveSpec small = SimOs::diskette();
  // 16 KB can't hold the 40 KB source, so the disk fills up in the middle of the file, after part
  // of it has been written.
  small.capacity = 16 * 1024;
  os().addDrive('A', small);
  os().addFile("C:\\BIG.DAT", bytes(40 * 1024));
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "big.dat");
  bench.keys({letter('a')});
  EXPECT_EQ(run(panel, "A:\\").done, 0u);
  EXPECT_EQ(bench.shown("There isn't enough room to copy"), 1);
  // The part already written is removed again. Otherwise a cut-off BIG.DAT would look like a
  // finished copy.
  EXPECT_FALSE(os().exists("A:\\BIG.DAT"));
}

TEST_F(FileOpsSim, FullDiskContinueSplitsTheFileOntoAnotherDiskette) {
  SimDriveSpec small = SimOs::diskette();
  small.capacity = 16 * 1024;
  os().addDrive('A', small);
  // The target directory exists on the first disk, so BIG.DAT goes into it. The disks put in later
  // don't have it.
  os().addDirectory("A:\\KEEP");
  const std::string data = bytes(40 * 1024);
  os().addFile("C:\\BIG.DAT", data);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "big.dat");
  std::string firstPart;
  int disks = 1;
  // Runs when a question is answered, while the full disk is still in the drive. The part has to
  // be read before the medium is changed, as it can't be reached afterwards.
  auto swap = [&] {
    firstPart += content("A:\\KEEP\\BIG.DAT");
    ++disks;
    os().insertMedium('A', true);
  };
  // Two full disks hold at most 32 KB of the 40, so at least two changes are needed. The third
  // answer is there in case the directory and the cluster sizes leave less room for data.
  bench.script({Step{letter('c'), swap}, Step{letter('c'), swap}, Step{letter('c'), swap}});
  EXPECT_EQ(run(panel, "A:\\KEEP").done, 1u);
  firstPart += content("A:\\KEEP\\BIG.DAT");  // the last disk, its directory made on the way
  EXPECT_GE(disks, 3);  // 40 KB over disks of 16 KB
  // The parts put together in disk order give the source again, so no byte was lost or written
  // twice where the file was split.
  EXPECT_EQ(firstPart, data);
}

// A move deletes its source, which makes it the stricter test: a source deleted before its copy
// was complete would be lost when the write fails.
TEST_F(FileOpsSim, ACriticalErrorMidFileRetryCompletesAbortLeavesNoTargetAndKeepsTheSource) {
  const std::string data = bytes(200 * 1024);
  for (CriticalAnswer answer : {CriticalAnswer::retry, CriticalAnswer::fail}) {
    // The retry round moves the source away and leaves a target on E:, so each round puts the
    // source back and removes that target.
    os().addFile("C:\\BIG.DAT", data);
    (void)os().deleteFile("E:\\BIG.DAT");
    PanelRecord panel = bench.panelOn("C:\\");
    bench.cursorOn(panel, "big.dat");
    // The first buffer-full goes out; a write of the second fails once.
    int steps = 0;
    // The engine asks this hook during the copy whether to stop, so it can serve as a clock. The
    // eighth call arms a single failing write. It returns false throughout, so the error is the
    // only thing that can end the copy.
    bench.env.hooks().interrupted = [&] {
      if (++steps == 8) os().failWrites('E', critical_code::write_fault, 1);
      return false;
    };
    critical.seen.clear();
    critical.answers = {answer};
    const auto result = run(panel, "E:\\", OperationMode::move);
    // The fault is armed for one write, so a retry of that write succeeds and the handler isn't
    // called a second time.
    EXPECT_EQ(critical.seen.size(), 1u);
    if (answer == CriticalAnswer::retry) {
      EXPECT_EQ(result.done, 1u);
      EXPECT_EQ(content("E:\\BIG.DAT"), data);
      EXPECT_FALSE(os().exists("C:\\BIG.DAT"));
    } else {
      // Answering with fail ends the whole operation, not just this file. The incomplete target is
      // removed and the source stays whole.
      EXPECT_TRUE(result.aborted);
      EXPECT_FALSE(os().exists("E:\\BIG.DAT"));
      EXPECT_EQ(content("C:\\BIG.DAT"), data);
    }
  }
}

TEST_F(FileOpsSim, AnInterruptKeyMidFileLeavesNoPartialTarget) {
  const std::string data = bytes(300 * 1024);
  os().addFile("C:\\BIG.DAT", data);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "big.dat");
  int steps = 0;
  // The key arrives at the sixth call, when the copy of the 300 KB has begun. The hook is true for
  // that one call, so the engine must act on it at once and can't count on seeing it again.
  bench.env.hooks().interrupted = [&] { return ++steps == 6; };
  const auto result = run(panel, "E:\\", OperationMode::move);
  EXPECT_TRUE(result.aborted);
  EXPECT_FALSE(os().exists("E:\\BIG.DAT"));
  EXPECT_EQ(content("C:\\BIG.DAT"), data);
}

// --- Move -------------------------------------------------------------------------

TEST_F(FileOpsSim, MoveWithinADriveRenamesAndTheEntryTakesTheNewName) {
  os().addFile("C:\\A.TXT", "a");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "a.txt");
  // A bare name means the directory of the source, so this is a rename and no data is copied.
  EXPECT_EQ(run(panel, "B.TXT", OperationMode::move).done, 1u);
  EXPECT_FALSE(os().exists("C:\\A.TXT"));
  EXPECT_EQ(content("C:\\B.TXT"), "a");
  // The panel isn't read again by the test, so the entry in memory must have been given the new
  // name.
  EXPECT_TRUE(findEntryByName(panel, "b.txt").has_value());
}

// DOS can't rename from one drive to another, so the move is a copy followed by a deletion. A
// directory can go only when its last file has gone, so SUB goes after DEEP.
TEST_F(FileOpsSim, MoveAcrossDrivesDeletesEachSourceAfterItsCopy) {
  os().addFile("C:\\A.TXT", "a");
  os().addFile("C:\\SUB\\F.TXT", "f");
  os().addFile("C:\\SUB\\DEEP\\G.TXT", "g");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"a.txt", "SUB"});
  // Two entries were selected, and the files inside SUB aren't counted on their own.
  EXPECT_EQ(run(panel, "E:\\", OperationMode::move).done, 2u);
  EXPECT_EQ(content("E:\\A.TXT"), "a");
  EXPECT_EQ(content("E:\\SUB\\DEEP\\G.TXT"), "g");
  EXPECT_FALSE(os().exists("C:\\A.TXT"));
  EXPECT_FALSE(os().exists("C:\\SUB"));
}

// A DOS rename fails when the new name is taken, so overwriting means the old B.TXT has to go
// first. That may not happen before the question is answered, or skipping would lose it.
TEST_F(FileOpsSim, MoveOntoAnExistingNameAsksAndSkipKeepsBoth) {
  os().addFile("C:\\A.TXT", "a");
  os().addFile("C:\\B.TXT", "b");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "a.txt");
  bench.keys({letter('s')});
  EXPECT_EQ(run(panel, "B.TXT", OperationMode::move).done, 0u);
  EXPECT_EQ(content("C:\\A.TXT"), "a");
  EXPECT_EQ(content("C:\\B.TXT"), "b");
  bench.keys({letter('o')});
  EXPECT_EQ(run(panel, "B.TXT", OperationMode::move).done, 1u);
  EXPECT_FALSE(os().exists("C:\\A.TXT"));
  // B.TXT now has the content of A.TXT, and one of the two files is gone.
  EXPECT_EQ(content("C:\\B.TXT"), "a");
}

// --- Trees ------------------------------------------------------------------------

TEST_F(FileOpsSim, ATreeOfAThousandFilesIsCopiedWithContentsStampsAndAttributes) {
  for (int d = 0; d < 10; ++d)
    for (int f = 0; f < 100; ++f) {
      // The hour follows the file number and the day follows the directory, so a stamp given to
      // the wrong file is noticed. File 99 of directory 3 has 99 % 24 = 3, so 03:00 on 4 January
      // 1990.
      const SimStamp stamp{static_cast<std::uint16_t>((f % 24) << 11), static_cast<std::uint16_t>((10 << 9) | (1 << 5) | (d + 1))};
      // The sizes run from 0 bytes, for file 0 in directory 0, to 99 * 37 + 9 = 3672, so an empty
      // file is among them. Every seventh file is hidden.
      os().addFile("C:\\TREE\\D" + std::to_string(d) + "\\F" + std::to_string(f) + ".DAT",
                   bytes(static_cast<std::size_t>(f * 37 + d), static_cast<unsigned>(f)),
                   f % 7 == 0 ? attribute::archive | attribute::hidden : attribute::archive, stamp);
    }
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "TREE");
  EXPECT_EQ(run(panel, "E:\\").done, 1u);
  for (int d = 0; d < 10; ++d)
    for (int f = 0; f < 100; ++f) {
      const std::string rel = "\\TREE\\D" + std::to_string(d) + "\\F" + std::to_string(f) + ".DAT";
      // ASSERT ends the test at the first difference. A broken copy would otherwise report up to
      // four failures for each of the thousand files.
      ASSERT_EQ(content("E:" + rel), content("C:" + rel)) << rel;
      ASSERT_EQ(os().stampOf("E:" + rel)->date, os().stampOf("C:" + rel)->date) << rel;
      ASSERT_EQ(os().stampOf("E:" + rel)->time, os().stampOf("C:" + rel)->time) << rel;
      // All the sources have the archive attribute already, so the copies can be compared for
      // equality although copying sets it.
      ASSERT_EQ(*os().attributesOf("E:" + rel), *os().attributesOf("C:" + rel)) << rel;
    }
}

// The files of a tree follow each other in one progress box: a question
// about one of them shows its own name above the question, where the
// question always stands, with the display as the screen has it; the
// screen is as before once the tree is done.
TEST_F(FileOpsSim, ATreesFilesFollowInOneBoxAndAQuestionShowsTheFileItAsksAbout) {
  os().addFile("C:\\TOP\\A.TXT", "a");
  os().addFile("C:\\TOP\\B.TXT", "b");
  os().addFile("C:\\TOP\\C.TXT", "c");
  os().addFile("E:\\TOP\\B.TXT", "old");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "TOP");
  // A copy of the cells, not a reference, as the buffer itself changes while the boxes are drawn.
  const CellBuffer before = bench.state->transient.screen_buffer;
  // Starts as false, so the test also fails when the question never comes and the step below
  // doesn't run.
  bool displayAgrees = false;
  // The action runs while the question is open. It compares what the display was last given with
  // the screen buffer, 80 * 25 = 2000 cells. Enter then takes the proposed answer, which is to
  // overwrite.
  bench.script({Step{enter_key, [&] {
    displayAgrees = std::ranges::equal(bench.display.shown().cells().first(80 * 25),
                                       bench.state->transient.screen_buffer.cells().first(80 * 25));
  }}});
  EXPECT_EQ(run(panel, "E:\\").done, 1u);
  EXPECT_EQ(content("E:\\TOP\\B.TXT"), "b");
  EXPECT_EQ(content("E:\\TOP\\C.TXT"), "c");
  // Of the three files only B.TXT has a counterpart on E:, so exactly one key was waited for and
  // one screen recorded.
  ASSERT_EQ(bench.screens.size(), 1u);
  const std::string asked = bench.screens[0];
  EXPECT_NE(asked.find("TOP\\b.txt"), std::string::npos) << asked;
  // A.TXT was copied just before in the same box. Its name still standing there would make the
  // question seem to be about the wrong file.
  EXPECT_EQ(asked.find("TOP\\a.txt"), std::string::npos) << asked;
  EXPECT_TRUE(displayAgrees);
  EXPECT_TRUE(std::ranges::equal(bench.display.shown().cells().first(80 * 25), before.cells().first(80 * 25)));
  EXPECT_TRUE(std::ranges::equal(bench.state->transient.screen_buffer.cells(), before.cells()));
  // The question stands where it stands when a single file is copied.
  os().addFile("C:\\B.TXT", "b");
  os().addFile("E:\\B.TXT", "old");
  PanelRecord root = bench.panelOn("C:\\");
  bench.cursorOn(root, "b.txt");
  bench.screens.clear();
  bench.keys({escape_key});
  (void)run(root, "E:\\");
  ASSERT_EQ(bench.screens.size(), 1u);
  // Turns a position in the recorded text into a screen row by counting the line ends in front of
  // it: with three line ends before the match the row is 3. A text that isn't found gives -1.
  auto rowOf = [](const std::string& text, std::string_view what) {
    const std::size_t at = text.find(what);
    return at == std::string::npos ? -1 : static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  };
  // Without this check two texts that both lack the question would compare as equal, -1 with -1.
  EXPECT_NE(rowOf(asked, "The following file exists"), -1);
  EXPECT_EQ(rowOf(asked, "The following file exists"), rowOf(bench.screens[0], "The following file exists"))
      << bench.screens[0];
  EXPECT_TRUE(std::ranges::equal(bench.display.shown().cells().first(80 * 25), before.cells().first(80 * 25)));
  EXPECT_TRUE(std::ranges::equal(bench.state->transient.screen_buffer.cells(), before.cells()));
}

// The bar is shown with its box at once; what it reaches meanwhile is
// shown a few times a second, and at the latest with the next question.
TEST_F(FileOpsSim, TheProgressBarIsShownWithItsBoxAndWhatItReachedBeforeAQuestion) {
  constexpr std::uint8_t light_shade = 176;
  constexpr std::uint8_t full_block = 219;
  const std::vector<std::string> lines{"Copying the file", "C:\\A.TXT"};
  // Reads the bar back from the display as text, a dot for an empty cell and # for a filled one.
  // Other characters in the row are left out, so the frame and the margins don't matter and the
  // length is that of the bar.
  auto shownBar = [&] {
    std::string out;
    const int row = 2 + 2 + 2;  // under the title and the two lines
    for (int c = 0; c < screen_columns; ++c) {
      const std::uint8_t ch = bench.display.shown().at(c, row).character;
      if (ch == light_shade) out += '.';
      if (ch == full_block) out += '#';
    }
    return out;
  };
  const int before = bench.display.showCalls();
  bench.env.showProgress(" Copy ", lines, true);
  // The box and its empty bar come in one update of the display, so the user never sees a box
  // without its bar.
  EXPECT_EQ(bench.display.showCalls(), before + 1);
  EXPECT_EQ(shownBar(), std::string(40, '.'));
  // Half of it: on the display within a moment, without a question.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The display is updated a few times a second at most, so a single call may change nothing yet.
  // The call is repeated until half of the 40 cells are filled. The deadline turns a bar that
  // never moves into a failed check and not an endless loop.
  while (shownBar() != std::string(20, '#') + std::string(20, '.') && std::chrono::steady_clock::now() < deadline)
    bench.env.setProgressBar(1, 2);
  EXPECT_EQ(shownBar(), std::string(20, '#') + std::string(20, '.'));
  // All of it, then a question at once: the display has the full bar.
  std::string atQuestion;
  bench.script({Step{escape_key, [&] { atQuestion = shownBar(); }}});
  // Called just once, right after the last update, so this step may still be held back. The
  // question that follows has to bring it to the display.
  bench.env.setProgressBar(2, 2);
  (void)bench.env.ask(fileop_texts::cant_open, " Copy ", "C:\\A.TXT");
  EXPECT_EQ(atQuestion, std::string(40, '#'));
  bench.env.closeProgress();
}

// The four answers are two for the directories that aren't empty and two for the read-only files.
// The hidden system file H.TXT goes without a question of its own.
TEST_F(FileOpsSim, DeletingATreeAsksAboutItAndAboutEachReadOnlyFile) {
  os().addFile("C:\\SUB\\A.TXT", "a");
  os().addFile("C:\\SUB\\H.TXT", "h", attribute::hidden | attribute::system);
  os().addFile("C:\\SUB\\R1.TXT", "r", attribute::read_only);
  os().addFile("C:\\SUB\\DEEP\\R2.TXT", "r", attribute::read_only);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "SUB");
  bench.keys({letter('d'), letter('d'), letter('d'), letter('d')});
  // SUB is the one entry worked on, so the result is 1 however much was inside.
  EXPECT_EQ(remove(panel).done, 1u);
  // SUB, then DEEP (its read-only file kept it from the quick pass).
  EXPECT_EQ(bench.shown("The following subdirectory is not empty."), 2);
  EXPECT_EQ(bench.shown("The following file is marked read-only."), 2);
  EXPECT_FALSE(os().exists("C:\\SUB"));
}

TEST_F(FileOpsSim, AReadOnlyFileSkippedKeepsItsDirectoryWithoutAMessage) {
  os().addFile("C:\\SUB\\A.TXT", "a");
  os().addFile("C:\\SUB\\R.TXT", "r", attribute::read_only);
  PanelRecord panel = bench.panelOn("C:\\");
  bench.cursorOn(panel, "SUB");
  // The first answer is for everything in SUB, yet the read-only file still gets its own question
  // and is skipped there.
  bench.keys({letter('a'), letter('s')});
  EXPECT_EQ(remove(panel).done, 0u);
  // A.TXT is gone although SUB counts as not done: the skipped file keeps its directory, not its
  // neighbours.
  EXPECT_EQ(os().listDirectory("C:\\SUB"), std::vector<std::string>{"R.TXT"});
  // The directory stays because of the user's own answer, so a message about it would be noise.
  EXPECT_EQ(bench.shown("Can't delete"), 0);
}

// Skip goes on with the next file, but Esc ends the loop. B.TXT could be deleted without a
// question and is still there afterwards.
TEST_F(FileOpsSim, EscOnAReadOnlyFileEndsTheDeletion) {
  os().addFile("C:\\A.TXT", "a", attribute::read_only);
  os().addFile("C:\\B.TXT", "b");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"a.txt", "b.txt"});
  bench.keys({escape_key});
  EXPECT_TRUE(remove(panel).aborted);
  EXPECT_TRUE(os().exists("C:\\A.TXT"));
  EXPECT_TRUE(os().exists("C:\\B.TXT"));
}

TEST_F(FileOpsSim, DeleteAllFromTheSecondBoxSkipsTheNotEmptyQuestion) {
  os().addFile("C:\\ONE\\A.TXT", "a");
  os().addFile("C:\\TWO\\B.TXT", "b", attribute::read_only);
  PanelRecord panel = bench.panelOn("C:\\");
  PanelRecord other = bench.panelOn("E:\\");
  bench.select(panel, {"ONE", "TWO"});
  // The keys are the confirmation in the first box, all in the second box, and delete for the
  // read-only B.TXT. All does away with the questions about full directories but not with the one
  // about the read-only attribute.
  bench.keys({letter('d'), letter('a'), letter('d')});
  EXPECT_TRUE(deleteCommand(bench.env, FilePanels{panel, other}));
  EXPECT_EQ(bench.shown("You are "), 1);
  EXPECT_EQ(bench.shown("The following subdirectory is not empty."), 0);
  EXPECT_EQ(bench.shown("The following file is marked read-only."), 1);
  EXPECT_FALSE(os().exists("C:\\ONE"));
  EXPECT_FALSE(os().exists("C:\\TWO"));
  // Both panels are marked to be read again, although the other one shows a different drive.
  EXPECT_EQ(panel.reread_needed, 1);
  EXPECT_EQ(other.reread_needed, 1);
}

// --- The selection loop and the walk ----------------------------------------------

TEST_F(FileOpsSim, TheSelectionLoopUnselectsWhatWasDoneAndSetsTheRestoreMark) {
  for (std::string_view n : {"A.TXT", "B.TXT", "C.TXT"}) os().addFile("C:\\" + std::string(n), "x");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"a.txt", "b.txt", "c.txt"});
  panel.entries[*findEntryByName(panel, "c.txt")].attributes |= entry_mark::restore;
  std::vector<std::string> seen;
  EntryOperation op = [&](std::string_view source, std::uint8_t) {
    seen.emplace_back(source);
    // B is reported as not done, so one run shows both outcomes side by side.
    return source == "b.txt" ? EntryResult::not_done : EntryResult::done;
  };
  OperationState s;
  const auto result = runSelectionLoop(bench.env, s, panel, nullptr, op);
  // The operation gets the names as the panel shows them, in lower case, and in panel order.
  EXPECT_EQ(seen, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  const FileEntry& a = panel.entries[*findEntryByName(panel, "a.txt")];
  const FileEntry& b = panel.entries[*findEntryByName(panel, "b.txt")];
  // A finished entry trades its selection mark for the restore mark, which lets the old selection
  // be brought back. An entry that wasn't done keeps the first and doesn't get the second.
  EXPECT_FALSE(a.isSelected());
  EXPECT_TRUE(a.hasRestoreMark());
  EXPECT_TRUE(b.isSelected());
  EXPECT_FALSE(b.hasRestoreMark());
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(panel.reread_needed, 1);

  // Current-only: one entry, marks untouched.
  seen.clear();
  // The state and the panel are used again as the first run left them, so B is still selected and
  // A still has its restore mark. Neither may change.
  s.current_only = true;
  bench.cursorOn(panel, "b.txt");
  runSelectionLoop(bench.env, s, panel, nullptr, op);
  EXPECT_EQ(seen, std::vector<std::string>{"b.txt"});
  EXPECT_TRUE(panel.entries[*findEntryByName(panel, "b.txt")].isSelected());
  EXPECT_TRUE(panel.entries[*findEntryByName(panel, "a.txt")].hasRestoreMark());
}

TEST_F(FileOpsSim, AnAbortOrAnInterruptKeyStopsTheLoopBetweenEntries) {
  for (std::string_view n : {"A.TXT", "B.TXT", "C.TXT"}) os().addFile("C:\\" + std::string(n), "x");
  PanelRecord panel = bench.panelOn("C:\\");
  bench.select(panel, {"a.txt", "b.txt", "c.txt"});
  int calls = 0;
  EntryOperation op = [&](std::string_view, std::uint8_t) {
    ++calls;
    return EntryResult::done;
  };
  // Becomes true once two entries are done. The loop has to ask before it starts the third, which
  // then keeps its mark.
  bench.env.hooks().interrupted = [&] { return calls == 2; };
  OperationState s;
  EXPECT_TRUE(runSelectionLoop(bench.env, s, panel, nullptr, op).aborted);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(panel.entries[*findEntryByName(panel, "c.txt")].isSelected());
}

TEST_F(FileOpsSim, TheWalkVisitsEveryEntryButNeverGoesThroughALink) {
  os().addFile("C:\\TOP\\A.TXT");
  os().addFile("C:\\TOP\\SUB\\B.TXT");
  os().addFile("C:\\TOP\\LINK\\INSIDE.TXT");
  // The directory is turned into a link after INSIDE.TXT was put in it. Following such a link
  // could lead out of the tree, or round in a circle.
  os().setEntryKind("C:\\TOP\\LINK", EntryKind::link);
  std::vector<std::string> seen;
  // Declared first and assigned afterwards, so the lambda can capture it by reference and hand
  // itself to the nested walk.
  EntryOperation op;
  op = [&](std::string_view source, std::uint8_t attributes) {
    seen.emplace_back(source);
    // The walk covers one level, so going deeper is up to the operation.
    if ((attributes & attribute::directory) != 0) walkDirectory(bench.env, source, op);
    return EntryResult::done;
  };
  EXPECT_EQ(walkDirectory(bench.env, "C:\\TOP", op), WalkResult::all_done);
  // The order in which a directory lists its entries isn't part of what is checked here.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\TOP\\A.TXT", "C:\\TOP\\LINK", "C:\\TOP\\SUB", "C:\\TOP\\SUB\\B.TXT"}));
}

TEST_F(FileOpsSim, TheWalkRefusesAPathTooLong) {
  // The path is 3 + 8 * 8 + 7 = 74 characters long, before any name is put behind it.
  const std::string deep = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH";
  os().addDirectory(deep);
  bench.keys({enter_key});
  EntryOperation op = [](std::string_view, std::uint8_t) { return EntryResult::done; };
  EXPECT_EQ(walkDirectory(bench.env, deep, op), WalkResult::some_not_done);
  EXPECT_EQ(bench.shown("Path too long"), 1);
  // With the last argument false the walk gives the same result without a message, so the number
  // of keys read stays at 1.
  EXPECT_EQ(walkDirectory(bench.env, deep, op, false), WalkResult::some_not_done);
  EXPECT_EQ(bench.keysRead(), 1u);
}

// --- Commands ---------------------------------------------------------------------

TEST_F(FileOpsSim, CopyCommandProposesTheOtherPanelAndEscIsHarmless) {
  os().addFile("C:\\A.TXT", "a");
  PanelRecord panel = bench.panelOn("C:\\");
  PanelRecord other = bench.panelOn("E:\\");
  bench.cursorOn(panel, "a.txt");
  // The dialog is left without an answer. The command returns false and no file may have been
  // made.
  bench.keys({escape_key});
  EXPECT_FALSE(copyCommand(bench.env, FilePanels{panel, other}));
  EXPECT_FALSE(os().exists("E:\\A.TXT"));
  EXPECT_EQ(bench.shown("Copy \"a.txt\" to"), 1);
  EXPECT_EQ(bench.shown("E:\\"), 1);

  bench.keys({enter_key});
  EXPECT_TRUE(copyCommand(bench.env, FilePanels{panel, other}));
  EXPECT_EQ(content("E:\\A.TXT"), "a");
  // The accepted target is kept in the state that outlives the command.
  EXPECT_EQ(bench.state->carryOver().last_target.text(), "E:\\");
}

TEST_F(FileOpsSim, F10InTheTargetDialogTakesTheChosenDirectory) {
  os().addFile("C:\\A.TXT", "a");
  os().addDirectory("E:\\SUB");
  PanelRecord panel = bench.panelOn("C:\\");
  PanelRecord other = bench.panelOn("E:\\");
  bench.cursorOn(panel, "a.txt");
  std::vector<char> asked;
  // Stands in for the directory tree: the first call picks E:\SUB, the second gives no value, as
  // if the tree had been left with Esc.
  bench.env.hooks().choose_directory = [&](char drive) -> std::optional<std::string> {
    asked.push_back(drive);
    return asked.size() == 1 ? std::optional<std::string>("E:\\SUB") : std::nullopt;
  };
  bench.keys({keys::f10, keys::f10, enter_key});  // the second tree is cancelled: the text stays
  EXPECT_TRUE(copyCommand(bench.env, FilePanels{panel, other}));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(content("E:\\SUB\\A.TXT"), "a");
  // The chosen directory goes into the input line with a backslash behind it, so it can't be read
  // as a new file name.
  EXPECT_EQ(bench.state->carryOver().last_target.text(), "E:\\SUB\\");
}

TEST_F(FileOpsSim, CopyCommandOnTheParentEntryDoesNothing) {
  os().addFile("C:\\SUB\\A.TXT", "a");
  ASSERT_EQ(os().changeDirectory("C:\\SUB"), dos_error::none);
  PanelRecord panel = bench.panelOn("C:\\SUB");
  PanelRecord other = bench.panelOn("E:\\");
  // The parent entry isn't something to copy, and with nothing selected there is nothing else. The
  // command returns before its dialog, so no key is read.
  bench.cursorOn(panel, "..");
  EXPECT_FALSE(copyCommand(bench.env, FilePanels{panel, other}));
  EXPECT_EQ(bench.keysRead(), 0u);
}

TEST_F(FileOpsSim, MoveCommandRenamesTheCurrentEntryToATypedName) {
  os().addFile("C:\\A.TXT", "a");
  PanelRecord panel = bench.panelOn("C:\\");
  PanelRecord other = bench.panelOn("E:\\");
  // With the other panel hidden, the command works toward the panel's own directory, and the typed
  // name becomes a rename there.
  other.settings().visible = 0;
  bench.cursorOn(panel, "a.txt");
  std::vector<KeyWord> typing;
  for (char c : std::string("z.txt")) typing.push_back(letter(c));
  typing.push_back(enter_key);
  bench.keys(typing);
  EXPECT_TRUE(moveCommand(bench.env, FilePanels{panel, other}));
  // One screen is recorded for each key read. Five letters and Enter make six, and the prompt
  // stands on each of them.
  EXPECT_EQ(bench.shown("Rename or move \"a.txt\" to"), static_cast<int>(typing.size()));
  EXPECT_EQ(content("C:\\Z.TXT"), "a");
  // The cursor stays on the same entry under its new name.
  EXPECT_EQ(bench.cursorName(panel), "z.txt");
}

TEST_F(FileOpsSim, TypedNameCopyTakesPlainFilesMatchingThePattern) {
  os().addFile("C:\\A.TXT", "a");
  os().addFile("C:\\B.TXT", "b");
  os().addFile("C:\\H.TXT", "h", attribute::hidden);
  os().addFile("C:\\C.DOC", "c");
  PanelRecord panel = bench.panelOn("C:\\");
  PanelRecord other = bench.panelOn("E:\\");
  std::vector<KeyWord> typing;
  for (char c : std::string("*.txt")) typing.push_back(letter(c));
  typing.push_back(enter_key);
  bench.keys(typing);
  EXPECT_TRUE(copyCommand(bench.env, FilePanels{panel, other}, CommandForm::typed_name));
  // H.TXT matches the pattern but is hidden, and C.DOC doesn't match. The two plain files go to
  // the other panel's directory.
  EXPECT_EQ(os().listDirectory("E:\\"), (std::vector<std::string>{"A.TXT", "B.TXT"}));

  // No file is called q.x. The first Enter closes the dialog and the second the message.
  typing.assign({letter('q'), letter('.'), letter('x'), enter_key, enter_key});
  bench.keys(typing);
  EXPECT_FALSE(copyCommand(bench.env, FilePanels{panel, other}, CommandForm::typed_name));
  EXPECT_EQ(bench.shown("Can't find file"), 1);
}

TEST_F(FileOpsSim, TypedDeleteOfEverythingWarnsFirst) {
  os().addFile("C:\\A.TXT", "a");
  os().addFile("C:\\H.TXT", "h", attribute::hidden);
  os().addFile("C:\\R.TXT", "r", attribute::read_only);
  PanelRecord panel = bench.panelOn("C:\\");
  PanelRecord other = bench.panelOn("E:\\");
  // The pattern covers everything, so d first confirms the warning. The s then answers for the
  // read-only R.TXT. H.TXT goes too: unlike the typed copy, the typed deletion takes hidden files.
  bench.keys({letter('*'), letter('.'), letter('*'), enter_key, letter('d'), letter('s')});
  EXPECT_TRUE(deleteCommand(bench.env, FilePanels{panel, other}, CommandForm::typed_name));
  EXPECT_EQ(bench.shown("in the current directory?"), 1);
  EXPECT_EQ(os().listDirectory("C:\\"), std::vector<std::string>{"R.TXT"});

  os().addFile("C:\\B.TXT", "b");
  os().addFile("C:\\C.DOC", "c");
  bench.screens.clear();
  // *.txt isn't everything, so no d is needed for a warning. R.TXT, left from the first part,
  // matches as well and is skipped again.
  bench.keys({letter('*'), letter('.'), letter('t'), letter('x'), letter('t'), enter_key, letter('s')});
  EXPECT_TRUE(deleteCommand(bench.env, FilePanels{panel, other}, CommandForm::typed_name));
  EXPECT_EQ(bench.shown("WARNING!"), 0);
  EXPECT_EQ(os().listDirectory("C:\\"), (std::vector<std::string>{"R.TXT", "C.DOC"}));
}

TEST_F(FileOpsSim, MakeDirectoryCutsLongNamesAndRefusesAnExistingName) {
  PanelRecord panel = bench.panelOn("C:\\");
  PanelRecord other = bench.panelOn("E:\\");
  std::vector<KeyWord> typing;
  for (char c : std::string("longdirectoryname")) typing.push_back(letter(c));
  typing.push_back(enter_key);
  // DOS names have eight places before the dot, so the 17 typed letters end up as LONGDIRE.
  bench.keys(typing);
  std::vector<char> invalidated;
  bench.env.hooks().invalidate_tree_file = [&](char d) { invalidated.push_back(d); };
  EXPECT_TRUE(makeDirectoryCommand(bench.env, FilePanels{panel, other}));
  // A directory that wasn't made gives 0 here, and 0 & directory differs from directory. The check
  // fails without reading an empty optional.
  EXPECT_EQ(os().attributesOf("C:\\LONGDIRE").value_or(0) & attribute::directory, attribute::directory);
  EXPECT_EQ(bench.cursorName(panel), "LONGDIRE");
  // The tree file of drive C: no longer matches the disk. Its letter is reported once.
  EXPECT_EQ(invalidated, std::vector<char>{'C'});

  // The same name again, with one more Enter to close the message, since LONGDIRE exists now.
  typing.push_back(enter_key);
  bench.keys(typing);
  EXPECT_FALSE(makeDirectoryCommand(bench.env, FilePanels{panel, other}));
  EXPECT_EQ(bench.shown("Can't create the directory"), 1);
}

}  // namespace
}  // namespace dk::testing
