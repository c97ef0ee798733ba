/*
 * Checks panels together with the simulated disk and display: moving between directories, marks,
 * formats, modes and the info panel. A test creates files in os, and startIn makes a directory
 * current, reads the panels and shows them. Later changes made directly to a record take effect
 * when reread_needed is set and refresh() runs. Drawing goes to the Screen first, and showScreen()
 * brings it to the display whose cells are compared.
 */
#include <gtest/gtest.h>

#include "dk/panels/panel_commands.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

using testing::PanelsOnSim;
using Names = std::vector<std::string>;

class PanelsTest : public PanelsOnSim {};

TEST_F(PanelsTest, RootAndSubdirectoryOnTheSimMachine) {
  os.addFile("C:\\README.TXT", "hello");
  os.addDirectory("C:\\DOCS");
  os.addFile("C:\\DOCS\\A.TXT");
  startIn("C:\\");
  EXPECT_EQ(names(active()), (Names{"readme.txt", "DOCS"}));  // unsorted: directory order
  EXPECT_EQ(active().reread_needed, 0);
  // Column 41 is where names start in the right panel, and row 2 holds the first entry. A name
  // takes 12 cells: 8 for the name, a blank and 3 for the extension.
  EXPECT_EQ(display.text(41, 3, 12), "DOCS        ");
  EXPECT_EQ(display.text(41, 2, 12), "readme   txt");

  startIn("C:\\DOCS");
  EXPECT_EQ(names(active()), (Names{"..", "a.txt"}));
  EXPECT_EQ(active().entries[0].order, 0);
}

TEST_F(PanelsTest, EnterADirectoryAndComeBackOnIt) {
  for (const char* d : {"C:\\ALPHA", "C:\\BETA", "C:\\GAMMA"}) os.addDirectory(d);
  os.addFile("C:\\BETA\\X.TXT");
  startIn("C:\\");
  active().settings().sort = panel_sort::name;
  // Storing a new sort order does not rearrange the entries already there, so the directory is
  // read again.
  active().reread_needed = 1;
  panels->refresh();
  // A root has no "..", so the sorted list starts with ALPHA at index 0.
  active().head.cursor = 1;  // BETA
  ASSERT_TRUE(enterDirectory(*panels));
  EXPECT_EQ(active().path(), "C:\\BETA");
  EXPECT_EQ(panels->currentDirectory(), "C:\\BETA");
  EXPECT_EQ(cursorName(active()), "..");
  ASSERT_TRUE(goToParent(*panels));
  EXPECT_EQ(active().path(), "C:\\");
  // The cursor goes to the directory just left, not to the top of the list.
  EXPECT_EQ(cursorName(active()), "BETA");
  EXPECT_FALSE(goToParent(*panels));  // a root has no ".."
}

TEST_F(PanelsTest, ReReadKeepsOnlyRestoreMarksAndStartsAtTheTop) {
  for (const char* f : {"C:\\A", "C:\\B", "C:\\C"}) os.addFile(f);
  startIn("C:\\");
  active().entries[0].attributes |= entry_mark::selected;
  active().entries[1].attributes |= entry_mark::both;
  active().head.cursor = 2;
  // Although the path is unchanged, this acts like a read of a new directory: selections are
  // dropped, restore marks stay and the cursor returns to 0.
  reReadActive(*panels);
  EXPECT_EQ(std::uint16_t{active().head.cursor}, 0);
  EXPECT_FALSE(active().entries[0].isSelected());
  EXPECT_FALSE(active().entries[1].isSelected());
  EXPECT_TRUE(active().entries[1].hasRestoreMark());
}

TEST_F(PanelsTest, VanishedPanelDirectoryShowsTheDrivesCurrentDirectory) {
  os.addDirectory("C:\\WORK");
  os.addFile("C:\\WORK\\A.TXT");
  startIn("C:\\WORK");
  PanelRecord& passive = panels->passive();
  // The fixture starts with the left panel hidden, so it has to be switched on for this test.
  passive.settings().visible = 1;
  passive.setPath("C:\\GONE");
  passive.reread_needed = 1;
  panels->refresh();
  EXPECT_EQ(passive.path(), "C:\\WORK");
  EXPECT_EQ(names(passive), (Names{"..", "a.txt"}));
}

TEST_F(PanelsTest, NotReadyDriveAsksToRetryAndLeavesTheOtherPanelAlone) {
  os.addSharedDiskette('A', 'B');
  os.ejectMedium('A');
  startIn("C:\\");
  testing::RecordedDrivePrompts prompts;
  // Connected after startIn, so that the list holds just the questions caused by the refresh
  // below.
  disk.connectPrompts(&prompts);
  const std::vector<char>& asked = prompts.asked;
  PanelRecord& passive = panels->passive();
  passive.settings().visible = 1;
  passive.setPath("A:\\");
  passive.reread_needed = 1;
  panels->refresh();
  // The prompt gives up at once, so one question is asked. The panel then stays empty and marked
  // for another read.
  EXPECT_EQ(asked, std::vector<char>{'A'});
  EXPECT_EQ(passive.reread_needed, 1);
  EXPECT_EQ(passive.shownCount(), 0u);
}

TEST_F(PanelsTest, InsertSelectsAndMovesDown) {
  for (const char* f : {"C:\\A", "C:\\B"}) os.addFile(f, "xy");
  os.addDirectory("C:\\SUB");
  startIn("C:\\SUB");
  ASSERT_TRUE(insertKey(*panels));  // on ".": not selected, still moves down
  EXPECT_FALSE(active().entries[0].isSelected());
  EXPECT_EQ(std::uint16_t{active().head.cursor}, 0);  // SUB is empty apart from ".."
  startIn("C:\\");
  active().head.cursor = 1;
  ASSERT_TRUE(insertKey(*panels));
  EXPECT_TRUE(active().entries[1].isSelected());
  EXPECT_EQ(std::uint16_t{active().head.cursor}, 2);
}

TEST_F(PanelsTest, CursorMoveSendsOnlyTheChangedCells) {
  for (int i = 0; i < 40; ++i) os.addFile("C:\\F" + std::to_string(i));
  startIn("C:\\");
  // The counter runs on from the first drawing, so the difference is what the move cost.
  const long before = display.cellsSent();
  panels->moveKey(active(), MoveKey::down);
  EXPECT_EQ(std::uint16_t{active().head.cursor}, 1);
  // Two entries of 12 cells change attribute, and the mini status line.
  EXPECT_LE(display.cellsSent() - before, 24 + 38);
  // Row 3 now shows the cursor on entry 1, and row 2 is back in the normal colour.
  EXPECT_EQ(display.cell(41, 3).attribute, screen.attributeOfRole(1));
  EXPECT_EQ(display.cell(41, 2).attribute, screen.attributeOfRole(0));
}

TEST_F(PanelsTest, BriefFullTheSortOrdersAndTheModes) {
  os.addFile("C:\\B.TXT", "12345");
  os.addFile("C:\\A.DOC", "1");
  os.addDirectory("C:\\SUB");
  startIn("C:\\");
  PanelRecord& right = panels->right();
  // This sorts the loaded entries at once, so the names can be checked without a refresh.
  panels->setFormatAndSort(right, panel_format::full, panel_sort::name);
  screen.showScreen();
  EXPECT_EQ(names(right), (Names{"SUB", "a.doc", "b.txt"}));
  EXPECT_NE(display.rowText(1).find("Name    \xB3   Size  \xB3  Date  \xB3 Time"), std::string::npos)
      << display.rowText(1);
  // Row 1 is the heading, so SUB is in row 2, a.doc in row 3 and b.txt in row 4. Character B3h is
  // the vertical line between columns.
  EXPECT_NE(display.rowText(4).find("b        txt\xB3        5\xB3"), std::string::npos) << display.rowText(4);

  // Another order keeps the cursor on the same file.
  right.head.cursor = 2;  // b.txt
  panels->setFormatAndSort(right, panel_format::full, panel_sort::size);
  // The larger file comes first, 5 bytes before 1. The cursor index therefore has to change from 2
  // to 1 to stay on b.txt.
  EXPECT_EQ(names(right), (Names{"SUB", "b.txt", "a.doc"}));
  EXPECT_EQ(cursorName(right), "b.txt");
  panels->setFormatAndSort(right, panel_format::brief, panel_sort::size);
  screen.showScreen();
  EXPECT_NE(display.rowText(1).find("Name    \xB3    Name    \xB3    Name"), std::string::npos) << display.rowText(1);

  // The passive panel to info and back: the previous mode is kept and restored.
  PanelRecord& left = panels->left();
  // The left panel is still hidden here, and choosing a mode also makes it visible.
  panels->setMode(left, panel_mode::info);
  EXPECT_TRUE(left.isVisible());
  EXPECT_EQ(left.mode(), panel_mode::info);
  EXPECT_EQ(left.settings().previous_mode, panel_mode::file_list);
  panels->refresh();
  EXPECT_EQ(left.reread_needed, 0);
  // A brief or full choice turns a panel of another mode into a file list to read.
  panels->setFormatAndSort(left, panel_format::full, panel_sort::name);
  EXPECT_EQ(left.mode(), panel_mode::file_list);
  // The change of mode alone loads no file list; the refresh does that and clears the flag.
  panels->refresh();
  EXPECT_EQ(left.reread_needed, 0);
  EXPECT_EQ(names(left), (Names{"SUB", "a.doc", "b.txt"}));

  // A hidden panel given a format is switched on.
  panels->switchOnOff(left);
  EXPECT_FALSE(left.isVisible());
  panels->setFormatAndSort(left, panel_format::brief, panel_sort::name);
  EXPECT_TRUE(left.isVisible());
}

}  // namespace
}  // namespace dk

namespace dk {
namespace {

class InfoPanelTest : public testing::PanelsOnSim {};

TEST_F(InfoPanelTest, ReadsDirinfoAndTheLabelAndDrawsTheText) {
  os.addDirectory("C:\\WORK");
  // Both CR LF and LF CR end one line, while a CR alone is an ordinary character and is drawn. The
  // tab fills up to column 8, which gives the 8 blanks expected before "indented".
  os.addFile("C:\\WORK\\DIRINFO", "Project notes\r\n\tindented\n\rthird line with a lone\rCR");
  os.addFile("C:\\WORK\\A.TXT", std::string(3000, 'a'));
  startIn("C:\\WORK");
  PanelRecord& left = panels->left();
  left.settings().visible = 1;
  left.settings().mode = panel_mode::info;
  left.reread_needed = 1;
  panels->refresh();
  // The refresh gathers the label and the DIRINFO text; they reach the display through this
  // drawing and showScreen.
  panels->drawBoth();
  screen.showScreen();
  EXPECT_EQ(left.reread_needed, 0);
  EXPECT_TRUE(left.info.has_dirinfo);
  EXPECT_EQ(left.info.label, "SIMDISK");
  EXPECT_EQ(display.text(2, 11, 13), "Project notes");
  EXPECT_EQ(display.text(2, 12, 16), "        indented");
  EXPECT_EQ(display.text(2, 13, 26), "third line with a lone\rCR ");
  EXPECT_NE(display.rowText(5).find("Volume in drive C: is SIMDISK"), std::string::npos);
  // 3,000 and 51 bytes, each rounded up to clusters of 2,048 bytes.
  EXPECT_NE(display.rowText(8).find("2 files use 6,144 bytes in"), std::string::npos);
  EXPECT_NE(display.rowText(9).find("C:\\WORK"), std::string::npos);
}

TEST_F(InfoPanelTest, MarkersForHiddenFilesAndLaptopSelections) {
  os.addFile("C:\\SECRET.TXT", "", attribute::hidden);
  os.addFile("C:\\PLAIN.TXT", "");
  startIn("C:\\");
  // Column 49 is 41 + 8, the cell between name and extension. It shows a hidden file by a shaded
  // character.
  EXPECT_EQ(display.cell(49, 2).character, 0xB0);  // secret.txt, the marker cell
  EXPECT_EQ(display.cell(49, 3).character, ' ');
  state.options().colour_set = colour_set::laptop;
  active().entries[0].attributes |= entry_mark::selected;
  active().entries[1].attributes |= entry_mark::selected;
  // The marks were set directly in the entries, which changes no cell until the panels are drawn
  // again.
  panels->drawBoth();
  screen.showScreen();
  // In the laptop colour set a selection shows as a character in the same cell: DBh for the file
  // that is also hidden, DEh for the plain one.
  EXPECT_EQ(display.cell(49, 2).character, 0xDB);
  EXPECT_EQ(display.cell(49, 3).character, 0xDE);
}

}  // namespace
}  // namespace dk
