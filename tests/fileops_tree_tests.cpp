// The file commands in a tree panel on the simulated machine: F5 copies the
// directory under the tree cursor, F6 renames it, F7 makes a directory
// below it and F8 deletes it; the highlighted path and the current
// directory follow, the tree file is invalidated.
#include <gtest/gtest.h>

#include "dk/fileops/file_commands.h"
#include "fileops_fixture.h"

namespace dk::testing {
namespace {

// Turns a text into the keys that type it, followed by the closing keys. typed("ab") gives a, b
// and Enter. A test that expects a message passes two Enters, the second to close it.
std::vector<KeyWord> typed(std::string_view text, std::vector<KeyWord> after = {enter_key}) {
  std::vector<KeyWord> out;
  for (char c : text) out.push_back(letter(c));
  out.insert(out.end(), after.begin(), after.end());
  return out;
}

// Each test starts with a small tree on C: and an empty E: in the other panel. No tree is drawn:
// the commands take the directory under the cursor from the path kept in the carry-over state, so
// highlight sets it directly. The tests then check that path, the current directory and the drives
// reported as changed.
class FileOpsTree : public ::testing::Test {
 protected:
  FileOpsTree() {
    os().setCriticalErrorHandler(critical.handler());
    os().addFile("C:\\DATA\\OLD\\A.TXT", "a");
    os().addFile("C:\\DATA\\OLD\\SUB\\B.TXT", "b");
    os().addDirectory("C:\\DOS");
    tree.settings().visible = 1;
    tree.settings().mode = panel_mode::tree;
    // Collects the drive letters whose tree file became out of date, in order, so a test can tell
    // one report from several and from none.
    bench.env.hooks().invalidate_tree_file = [this](char d) { invalidated.push_back(d); };
  }

  SimOs& os() { return machine.os; }
  std::string content(std::string_view path) { return os().fileContent(path).value_or("<missing>"); }
  void highlight(std::string_view path) { bench.state->carryOver().tree_path.assign(path); }
  std::string highlighted() const { return std::string(bench.state->carryOver().tree_path.text()); }
  std::string currentDirectory() { return currentDirectoryPath(bench.env.disk()); }
  // The tree comes first, so it is the panel the command works in, and the file list on E: is the
  // other one.
  FilePanels panels() { return FilePanels{tree, other}; }

  SimMachine machine;
  CriticalErrorRecorder critical;
  FileOpsBench<SimMachine> bench{machine};
  PanelRecord tree;
  // Made by bench, so it must be declared after it.
  PanelRecord other = bench.panelOn("E:\\");
  std::vector<char> invalidated;
};

// --- Nothing to work on ------------------------------------------------------------

TEST_F(FileOpsTree, OnTheRootOrBeforeTheTreeWasDrawnCopyRenameAndDeleteDoNothing) {
  using Command = bool (*)(FileOpsEnvironment&, FilePanels, CommandForm);
  // The root has no name of its own and no parent to rename or delete it in, and the empty path
  // stands for a tree not drawn yet. With three commands and two forms this makes 2 * 3 * 2 = 12
  // cases.
  for (std::string_view path : {"C:\\", ""}) {
    for (Command command : {Command{copyCommand}, Command{moveCommand}, Command{deleteCommand}}) {
      for (CommandForm form : {CommandForm::selection, CommandForm::current_only}) {
        highlight(path);
        // The keys are there so that a dialog opened by mistake is answered and counted, and
        // doesn't leave the test waiting.
        bench.keys({enter_key, enter_key});
        EXPECT_FALSE(command(bench.env, panels(), form)) << path;
        EXPECT_EQ(bench.keysRead(), 0u) << path;  // no dialog was shown
      }
    }
  }
  EXPECT_TRUE(os().exists("C:\\DATA\\OLD\\A.TXT"));
  EXPECT_EQ(os().listDirectory("E:\\"), std::vector<std::string>{});
}

// --- F5 ----------------------------------------------------------------------------

TEST_F(FileOpsTree, F5CopiesTheHighlightedDirectoryWithEverythingInItToTheOtherPanel) {
  highlight("C:\\DATA\\OLD");
  bench.keys({enter_key});
  EXPECT_TRUE(copyCommand(bench.env, panels()));
  EXPECT_EQ(bench.shown("Copy \"C:\\DATA\\OLD\" to"), 1);
  // The blanks behind the path are the rest of the input line. They tell the proposed text apart
  // from the same path elsewhere on the screen.
  EXPECT_EQ(bench.shown("E:\\      "), 1);  // the other panel's directory is proposed
  EXPECT_EQ(content("E:\\OLD\\A.TXT"), "a");
  EXPECT_EQ(content("E:\\OLD\\SUB\\B.TXT"), "b");
  EXPECT_EQ(content("C:\\DATA\\OLD\\SUB\\B.TXT"), "b");  // the source stays
  // Copying changes only the target drive, so the tree file of C: remains valid.
  EXPECT_EQ(invalidated, std::vector<char>{'E'});
  EXPECT_EQ(highlighted(), "C:\\DATA\\OLD");
  EXPECT_EQ(std::string(bench.state->carryOver().last_target.text()), "E:\\");
}

TEST_F(FileOpsTree, F5TargetsFollowTheTargetRules) {
  os().addDirectory("E:\\KEEP");
  os().addDirectory("E:\\OTHER");
  struct Case {
    std::string_view target;
    std::string_view copied;  // where A.TXT lands
  };
  // E:\NEW doesn't exist, so OLD is copied under that name. The other three exist, so OLD goes
  // into them. Case and a closing backslash make no difference, nor does a target on the same
  // drive.
  for (const Case& c : {Case{"E:\\NEW", "E:\\NEW\\A.TXT"}, Case{"E:\\KEEP", "E:\\KEEP\\OLD\\A.TXT"},
                        Case{"e:\\other\\", "E:\\OTHER\\OLD\\A.TXT"}, Case{"C:\\DOS", "C:\\DOS\\OLD\\A.TXT"}}) {
    highlight("C:\\DATA\\OLD");
    bench.keys(typed(c.target));
    EXPECT_TRUE(copyCommand(bench.env, panels(), CommandForm::current_only)) << c.target;
    EXPECT_EQ(content(c.copied), "a") << c.target;
    // The last five characters are A.TXT. Without them E:\NEW\A.TXT leaves E:\NEW\, which becomes
    // E:\NEW\SUB\B.TXT, so the level below is checked too.
    EXPECT_EQ(content(std::string(c.copied.substr(0, c.copied.size() - 5)) + "SUB\\B.TXT"), "b") << c.target;
  }
}

TEST_F(FileOpsTree, F5IntoTheDirectoryItselfOrBelowItIsRefused) {
  // The first target exists inside the source and the second would be made there. Either way the
  // copy would run into itself.
  for (std::string_view target : {"C:\\DATA\\OLD\\SUB", "C:\\DATA\\OLD\\NEW"}) {
    highlight("C:\\DATA\\OLD");
    bench.screens.clear();
    bench.keys(typed(target, {enter_key, enter_key}));
    copyCommand(bench.env, panels());
    EXPECT_EQ(bench.shown("You can't copy a file to itself"), 1) << target;
    EXPECT_EQ(os().listDirectory("C:\\DATA\\OLD\\SUB"), std::vector<std::string>{"B.TXT"}) << target;
    EXPECT_FALSE(os().exists("C:\\DATA\\OLD\\NEW")) << target;
  }
}

TEST_F(FileOpsTree, F5CancelledOrEmptyCopiesNothing) {
  // An empty target is treated like Esc: the command returns false and doesn't fall back on the
  // other panel.
  for (std::vector<KeyWord> keys : {std::vector<KeyWord>{escape_key}, std::vector<KeyWord>{0x5300, enter_key}}) {
    highlight("C:\\DATA\\OLD");
    bench.keys(keys);  // Esc; Del empties the proposed target
    EXPECT_FALSE(copyCommand(bench.env, panels()));
    EXPECT_EQ(os().listDirectory("E:\\"), std::vector<std::string>{});
  }
}

TEST_F(FileOpsTree, ALongTreePathIsShortenedInThePrompt) {
  const std::string deep = "C:\\DATA\\OLD\\SUB\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL005";
  os().addDirectory(deep);
  highlight(deep);
  bench.keys({escape_key});
  copyCommand(bench.env, panels());
  // 54 characters, "..." in the middle.
  EXPECT_EQ(bench.shown("Copy \"C:\\DATA\\OLD\\SUB\\LEVEL001\\L...EVEL003\\LEVEL004\\LEVEL005\" to"), 1);
}

TEST_F(FileOpsTree, TheOtherPanelsTreeProposesItsHighlightedDirectory) {
  // A file list copying toward a tree panel.
  ASSERT_EQ(os().changeDirectory("C:\\DATA\\OLD"), dos_error::none);
  PanelRecord list = bench.panelOn("C:\\DATA\\OLD");
  bench.cursorOn(list, "a.txt");
  // The tree is now the other panel and has no file list of its own, so the target proposed must
  // come from its highlighted path.
  highlight("C:\\DOS");
  bench.keys({enter_key});
  EXPECT_TRUE(copyCommand(bench.env, FilePanels{list, tree}));
  EXPECT_EQ(content("C:\\DOS\\A.TXT"), "a");
}

// --- F6 ----------------------------------------------------------------------------

TEST_F(FileOpsTree, F6RenamesTheHighlightedDirectoryAndTheCurrentDirectoryFollows) {
  // The current directory lies below the one to be renamed, so its path would name a directory
  // that no longer exists.
  ASSERT_EQ(os().changeDirectory("C:\\DATA\\OLD\\SUB"), dos_error::none);
  highlight("C:\\DATA\\OLD");
  bench.keys(typed("archive"));
  EXPECT_TRUE(moveCommand(bench.env, panels()));
  ASSERT_FALSE(bench.screens.empty());
  EXPECT_NE(bench.screens[0].find("Rename \"OLD\" to"), std::string::npos);
  EXPECT_NE(bench.screens[0].find("OLD         "), std::string::npos);  // the old name is proposed
  EXPECT_FALSE(os().exists("C:\\DATA\\OLD"));
  EXPECT_EQ(content("C:\\DATA\\ARCHIVE\\SUB\\B.TXT"), "b");
  EXPECT_EQ(highlighted(), "C:\\DATA\\ARCHIVE");
  // Only the renamed part of the path changes. SUB below it is kept.
  EXPECT_EQ(currentDirectory(), "C:\\DATA\\ARCHIVE\\SUB");
  EXPECT_EQ(invalidated, std::vector<char>{'C'});
  EXPECT_EQ(os().listDirectory("E:\\"), std::vector<std::string>{});  // never the other panel
}

// The current directory is on the same drive but outside the renamed one, so it must not be
// touched.
TEST_F(FileOpsTree, F6LeavesACurrentDirectoryElsewhereAlone) {
  ASSERT_EQ(os().changeDirectory("C:\\DOS"), dos_error::none);
  highlight("C:\\DATA\\OLD");
  bench.keys(typed("older"));
  EXPECT_TRUE(moveCommand(bench.env, panels(), CommandForm::current_only));
  EXPECT_TRUE(os().exists("C:\\DATA\\OLDER\\A.TXT"));
  EXPECT_EQ(currentDirectory(), "C:\\DOS");
}

TEST_F(FileOpsTree, F6GivesTheNewNameAsDosKeepsIt) {
  for (std::string_view name : {"longdirectoryname", "notes.textfile"}) {
    highlight("C:\\DATA\\OLD");
    // The line takes "longdirector" and "notes.textfi". DOS keeps eight characters of the name and
    // three of the extension, which gives LONGDIRE and NOTES.TEX. The highlighted path must hold
    // this name and not the typed one, or it would point nowhere.
    bench.keys(typed(name));  // the input line holds 12 characters
    EXPECT_TRUE(moveCommand(bench.env, panels())) << name;
    const std::string renamed = highlighted();
    EXPECT_TRUE(os().exists(renamed + "\\A.TXT")) << renamed;
    // Both names start from the same directory, so the rename is undone before the next round.
    ASSERT_EQ(os().rename(renamed, "C:\\DATA\\OLD"), dos_error::none);
    EXPECT_EQ(renamed, name[0] == 'l' ? "C:\\DATA\\LONGDIRE" : "C:\\DATA\\NOTES.TEX");
  }
}

TEST_F(FileOpsTree, F6RefusesNamesThatAreNotANewNameInTheSameDirectory) {
  os().addDirectory("C:\\DATA\\TAKEN");
  os().addFile("C:\\DATA\\TAKEN\\T.TXT", "t");
  struct Case {
    std::string_view name;
    std::string_view message;
  };
  // A separator or a drive letter would make this a move to another place, which is refused as an
  // invalid name. A name already in use gets as far as the rename and fails there.
  for (const Case& c : {Case{"x\\y", "Can't create the directory"}, Case{"e:new", "Can't create the directory"},
                        Case{"taken", "Can't rename the file"}}) {
    highlight("C:\\DATA\\OLD");
    bench.screens.clear();
    bench.keys(typed(c.name, {enter_key, enter_key}));
    EXPECT_FALSE(moveCommand(bench.env, panels())) << c.name;
    EXPECT_EQ(bench.shown(c.message), 1) << c.name;
    EXPECT_EQ(highlighted(), "C:\\DATA\\OLD") << c.name;
    EXPECT_EQ(content("C:\\DATA\\OLD\\A.TXT"), "a") << c.name;
    // Nothing is merged into the directory of that name.
    EXPECT_EQ(os().listDirectory("C:\\DATA\\TAKEN"), std::vector<std::string>{"T.TXT"}) << c.name;
  }
  // Nothing on the disk changed in these cases, so no tree file was given up.
  EXPECT_EQ(invalidated, std::vector<char>{});
}

TEST_F(FileOpsTree, F6RefusesANewPathOverSixtyFourCharacters) {
  const std::string deep = "C:\\DATA\\OLD\\SUB\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL5\\ABC";
  os().addDirectory(deep);
  ASSERT_EQ(deep.size(), 62u);
  highlight(deep);
  // Without ABC the path has 59 characters. Twelve more make 71, which is over 64, while the five
  // of the second attempt make exactly 64.
  bench.keys(typed("abcdefgh.ijk", {enter_key, enter_key}));
  EXPECT_FALSE(moveCommand(bench.env, panels()));
  EXPECT_EQ(bench.shown("Can't create the directory"), 1);
  EXPECT_TRUE(os().exists(deep));

  bench.keys(typed("abcde"));  // 64 characters fit
  EXPECT_TRUE(moveCommand(bench.env, panels()));
  EXPECT_EQ(highlighted(), deep.substr(0, deep.size() - 3) + "ABCDE");
}

TEST_F(FileOpsTree, F6WithTheSameNameOrCancelledChangesNothing) {
  // "old" differs from OLD in case alone, which means nothing to DOS, so it counts as the same
  // name and no rename is tried.
  for (std::vector<KeyWord> keys : {std::vector<KeyWord>{escape_key}, std::vector<KeyWord>{enter_key}, typed("old")}) {
    highlight("C:\\DATA\\OLD");
    bench.keys(keys);
    EXPECT_FALSE(moveCommand(bench.env, panels()));
    EXPECT_EQ(content("C:\\DATA\\OLD\\A.TXT"), "a");
    EXPECT_EQ(highlighted(), "C:\\DATA\\OLD");
  }
  EXPECT_EQ(invalidated, std::vector<char>{});
}

// --- F7 ----------------------------------------------------------------------------

TEST_F(FileOpsTree, F7MakesADirectoryBelowTheHighlightedOneAndTheTreeCursorGoesThere) {
  struct Case {
    std::string_view highlighted;
    std::string_view typed;
    std::string_view made;
  };
  for (const Case& c : {Case{"C:\\DATA\\OLD", "new", "C:\\DATA\\OLD\\NEW"}, Case{"C:\\", "top", "C:\\TOP"},
                        Case{"C:\\DOS", "longdirectoryname", "C:\\DOS\\LONGDIRE"},
                        Case{"C:\\DOS", "notes.textfile", "C:\\DOS\\NOTES.TEX"}}) {
    highlight(c.highlighted);
    invalidated.clear();
    bench.keys(typed(c.typed));
    EXPECT_TRUE(makeDirectoryCommand(bench.env, panels())) << c.typed;
    EXPECT_EQ(os().attributesOf(c.made).value_or(0) & attribute::directory, attribute::directory) << c.typed;
    EXPECT_EQ(highlighted(), c.made) << c.typed;
    EXPECT_EQ(invalidated, std::vector<char>{'C'}) << c.typed;
    EXPECT_EQ(tree.reread_needed, 1) << c.typed;
    EXPECT_EQ(other.reread_needed, 1) << c.typed;
  }
}

TEST_F(FileOpsTree, F7InTheTreeTakesABareNameAndRefusesAnExistingOne) {
  // The plain form makes a directory right below the highlighted one, so a path is refused even if
  // it could be made. SUB is there already, and the check ignores case.
  for (std::string_view text : {"e:\\x", "a\\b", "sub"}) {
    highlight("C:\\DATA\\OLD");
    bench.screens.clear();
    bench.keys(typed(text, {enter_key, enter_key}));
    EXPECT_FALSE(makeDirectoryCommand(bench.env, panels())) << text;
    EXPECT_EQ(bench.shown("Can't create the directory"), 1) << text;
    EXPECT_EQ(highlighted(), "C:\\DATA\\OLD") << text;
  }
  EXPECT_FALSE(os().exists("E:\\X"));
  EXPECT_EQ(invalidated, std::vector<char>{});
}

TEST_F(FileOpsTree, ShiftF7InTheTreeTakesAPath) {
  highlight("C:\\DATA\\OLD");
  bench.keys(typed("e:\\made"));
  // The true asks for the form that takes a path. The new directory isn't below the highlighted
  // one, so the tree cursor stays where it is.
  EXPECT_TRUE(makeDirectoryCommand(bench.env, panels(), true));
  EXPECT_TRUE(os().exists("E:\\MADE"));
  EXPECT_EQ(highlighted(), "C:\\DATA\\OLD");
}

// --- F8 ----------------------------------------------------------------------------

TEST_F(FileOpsTree, F8DeletesTheHighlightedDirectoryAfterTheQuestionsAndTheCursorGoesToItsParent) {
  os().addFile("C:\\DATA\\OLD\\SUB\\R.TXT", "r", attribute::read_only);
  highlight("C:\\DATA\\OLD");
  // Delete; not empty: Delete; SUB not empty: Delete; R.TXT read-only: Delete.
  bench.keys({letter('d'), letter('d'), letter('d'), letter('d')});
  EXPECT_TRUE(deleteCommand(bench.env, panels()));
  EXPECT_EQ(bench.shown("Do you wish to delete the directory"), 1);
  EXPECT_EQ(bench.shown("\"C:\\DATA\\OLD\""), 1);
  EXPECT_EQ(bench.shown("The following subdirectory is not empty."), 2);
  EXPECT_EQ(bench.shown("The following file is marked read-only."), 1);
  EXPECT_FALSE(os().exists("C:\\DATA\\OLD"));
  EXPECT_TRUE(os().exists("C:\\DATA"));
  // The highlighted directory is gone, so the cursor needs a place that exists, and the parent is
  // the nearest one.
  EXPECT_EQ(highlighted(), "C:\\DATA");
  EXPECT_EQ(invalidated, std::vector<char>{'C'});

  os().addDirectory("C:\\EMPTY");
  highlight("C:\\EMPTY");
  // An empty directory needs just the first confirmation, as there is no content to ask about.
  bench.keys({letter('d')});
  EXPECT_TRUE(deleteCommand(bench.env, panels(), CommandForm::current_only));
  EXPECT_FALSE(os().exists("C:\\EMPTY"));
  EXPECT_EQ(highlighted(), "C:\\");  // the root keeps its backslash
}

TEST_F(FileOpsTree, F8AnsweredWithCancelOrEscOrASkippedFileKeepsTheDirectory) {
  os().addFile("C:\\DATA\\OLD\\R.TXT", "r", attribute::read_only);
  // Esc and c end it at the first box, and d with Esc at the second. All three come before the
  // first file goes, so B.TXT must still be there.
  for (std::vector<KeyWord> keys : {std::vector<KeyWord>{escape_key}, std::vector<KeyWord>{letter('c')},
                                    std::vector<KeyWord>{letter('d'), escape_key}}) {
    highlight("C:\\DATA\\OLD");
    bench.keys(keys);
    EXPECT_FALSE(deleteCommand(bench.env, panels()));
    EXPECT_EQ(content("C:\\DATA\\OLD\\SUB\\B.TXT"), "b");
    EXPECT_EQ(highlighted(), "C:\\DATA\\OLD");
  }
  // Delete, Delete (not empty), then R.TXT skipped: what could go went, OLD stays.
  highlight("C:\\DATA\\OLD");
  // The third d is for SUB, which isn't empty either. The s is for R.TXT.
  bench.keys({letter('d'), letter('d'), letter('d'), letter('s')});
  // The result is true although OLD is still there, because part of its content is gone and the
  // panels have to show that.
  EXPECT_TRUE(deleteCommand(bench.env, panels()));
  EXPECT_EQ(os().listDirectory("C:\\DATA\\OLD"), std::vector<std::string>{"R.TXT"});
  EXPECT_EQ(highlighted(), "C:\\DATA\\OLD");
}

TEST_F(FileOpsTree, F8DeletesTheCurrentDirectoryAndTheDriveGoesToItsParent) {
  // DOS doesn't remove the current directory of a drive, so the command has to leave
  // C:\DATA\OLD\SUB before it can delete it. The three answers are for the first box, OLD not
  // empty and SUB not empty.
  ASSERT_EQ(os().changeDirectory("C:\\DATA\\OLD\\SUB"), dos_error::none);
  highlight("C:\\DATA\\OLD");
  bench.keys({letter('d'), letter('d'), letter('d')});
  EXPECT_TRUE(deleteCommand(bench.env, panels()));
  EXPECT_FALSE(os().exists("C:\\DATA\\OLD"));
  EXPECT_EQ(currentDirectory(), "C:\\DATA");
  EXPECT_EQ(highlighted(), "C:\\DATA");
}

// The lambdas give the three commands one common type, since their further parameters differ. They
// capture nothing, so they convert to plain function pointers.
TEST_F(FileOpsTree, ACriticalErrorAnsweredWithAbortEndsEachFormWithoutAFurtherMessage) {
  struct Case {
    std::string_view name;
    bool (*command)(FileOpsEnvironment&, FilePanels);
    std::vector<KeyWord> keys;
  };
  const Case cases[] = {
      {"rename", [](FileOpsEnvironment& e, FilePanels p) { return moveCommand(e, p); }, typed("newname")},
      {"make", [](FileOpsEnvironment& e, FilePanels p) { return makeDirectoryCommand(e, p); }, typed("new")},
      {"delete", [](FileOpsEnvironment& e, FilePanels p) { return deleteCommand(e, p); }, {letter('d'), letter('d')}},
  };
  // Set after the fixture has made its files. From here on each attempt to write to C: raises a
  // critical error.
  os().setWriteProtected('C', true);
  for (const Case& c : cases) {
    highlight("C:\\DATA\\OLD");
    critical.seen.clear();
    bench.screens.clear();
    bench.keys(c.keys);
    c.command(bench.env, panels());
    // One error means that the command stopped at the first one and didn't go on to the next file
    // or step.
    EXPECT_EQ(critical.seen.size(), 1u) << c.name;
    EXPECT_EQ(bench.shown("Can't"), 0) << c.name;
    EXPECT_EQ(highlighted(), "C:\\DATA\\OLD") << c.name;
    EXPECT_EQ(content("C:\\DATA\\OLD\\SUB\\B.TXT"), "b") << c.name;
  }
  EXPECT_EQ(os().listDirectory("C:\\DATA"), std::vector<std::string>{"OLD"});
}

TEST_F(FileOpsTree, TheShiftFormsStayTypedNameFormsInTheTree) {
  os().addFile("C:\\GO.TXT", "go");
  highlight("C:\\DATA\\OLD");
  // The typed form has two input lines. Tab goes from the file name to the target, so Enter comes
  // after the second text.
  std::vector<KeyWord> keys = typed("c:\\go.txt", {0x0F09});  // Tab to the target line
  for (KeyWord k : typed("e:\\")) keys.push_back(k);
  bench.keys(keys);
  EXPECT_TRUE(copyCommand(bench.env, panels(), CommandForm::typed_name));
  EXPECT_EQ(content("E:\\GO.TXT"), "go");
  // Had the form taken the highlighted directory, OLD would now be on E: as well.
  EXPECT_FALSE(os().exists("E:\\OLD"));
}

}  // namespace
}  // namespace dk::testing
