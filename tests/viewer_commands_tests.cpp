// F3 and F4 in the program: which file they open, the typed-name box, and
// DIRINFO edited inside an info panel.

#include <gtest/gtest.h>

#include <tuple>

#include "panel_sim_fixture.h"

namespace dk {
namespace {

constexpr KeyWord character(char c) { return static_cast<KeyWord>(0x1E00 | static_cast<std::uint8_t>(c)); }

class ViewerCommandsTest : public testing::MainLoopOnSim {
 protected:
  Continuation runKeys(std::initializer_list<KeyWord> keys) { return runTimedKeys(keys); }
  std::string typedName() { return std::string(state.carryOver().typed_name.text()); }
  // The DIRINFO rows of the left panel as drawn.
  std::string infoRow(int k) { return display.text(2, panels->geometry(panels->left()).top + 11 + k, 36); }
};

TEST_F(ViewerCommandsTest, F3OnAFileViewsItAndOnADirectoryDoesNothing) {
  os.addDirectory("C:\\DOCS");
  os.addFile("C:\\NOTE.TXT", "x");
  startIn("C:\\");
  ASSERT_EQ(cursorName(active()), "DOCS");
  runKeys({keys::f3});
  EXPECT_EQ(typedName(), "");
  runKeys({keys::down, keys::f3, keys::esc});
  EXPECT_EQ(typedName(), "note.txt");
  EXPECT_EQ(cursorName(active()), "note.txt");
}

TEST_F(ViewerCommandsTest, ShiftF4AsksForTheNameAndEditsANewFile) {
  startIn("C:\\");
  runKeys({keys::shift_f4, character('n'), character('.'), character('t'), keys::enter,  // the name
           keys::enter,                                                                   // New-file
           character('o'), character('k'), keys::f2, keys::esc});
  EXPECT_EQ(typedName(), "n.t");
  EXPECT_EQ(os.fileContent("C:\\N.T").value_or("<none>"), "ok");
  bool listed = false;  // the panels were re-read: the new file is listed
  for (const FileEntry& entry : active().shownEntries()) listed = listed || entry.nameView() == "n.t";
  EXPECT_TRUE(listed);
}

TEST_F(ViewerCommandsTest, F4OnAVisibleInfoPanelEditsDirinfoInsideIt) {
  os.addFile("C:\\DIRINFO", "Old text\r\nsecond\r\n");
  startIn("C:\\");
  runKeys({keys::ctrl_l, keys::tab});
  ASSERT_EQ(panels->active().mode(), panel_mode::info);
  EXPECT_EQ(infoRow(0).substr(0, 8), "Old text");
  // F4 in the small window does not switch to hex; no New-file question, no status line.
  runKeys({keys::f4, keys::f4, character('N'), character('e'), character('w'), character(' '), keys::f2, keys::esc});
  EXPECT_EQ(os.fileContent("C:\\DIRINFO").value_or("<none>"), "New Old text\r\nsecond\r\n");
  EXPECT_EQ(infoRow(0).substr(0, 12), "New Old text");
  EXPECT_EQ(infoRow(1).substr(0, 6), "second");
  EXPECT_EQ(typedName(), "DIRINFO");
}

TEST_F(ViewerCommandsTest, AClickOnTheDirinfoAreaStartsANewDirinfoWithoutAQuestion) {
  startIn("C:\\");
  runKeys({keys::ctrl_l, keys::tab});
  ASSERT_EQ(panels->active().mode(), panel_mode::info);
  const PanelGeometry g = panels->geometry(panels->left());
  std::uint64_t moment = std::max(display.scriptEnd(), clock.now());
  display.mouseAt(moment += 60, g.left + 5, g.top + 12, 1);
  display.mouseAt(moment += 60, g.left + 5, g.top + 12, 0);
  for (KeyWord k : {character('h'), character('i'), keys::f2, keys::esc, keys::f10, keys::enter})
    display.keyAt(moment += 60, k);
  loop.run();
  EXPECT_EQ(os.fileContent("C:\\DIRINFO").value_or("<none>"), "hi");
  EXPECT_EQ(infoRow(0).substr(0, 2), "hi");
}

}  // namespace
}  // namespace dk
