/*
 * Runs the group and filter commands of the panels through real dialogs on the simulated machine,
 * with keys supplied in advance. A test fills C:, reads it into the active panel, queues keys or
 * hooks the key reader, and then calls the command, which consumes those keys before it returns.
 * Results are checked in the panel record, in the remembered state and in the text on the screen.
 */
#include <gtest/gtest.h>

#include "dk/data/panel_keys.h"
#include "dk/panels/panel_dialog_commands.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

class PanelDialogTest : public testing::PanelsOnSim {
 protected:
  Boxes boxes{screen};
  Mouse mouse{screen, os};
  KeyReader key_reader{screen, mouse, os};
  Dialogs dialogs{boxes, key_reader, mouse};

  void SetUp() override { state.options().zooming_boxes = 0; }
};

TEST_F(PanelDialogTest, SelectGroupWithTheTypedMask) {
  for (const char* f : {"C:\\A.TXT", "C:\\B.TXT", "C:\\C.DOC"}) os.addFile(f);
  startIn("C:\\");
  // The keys must be queued before the command is called, because the call does not return until
  // the dialog is finished.
  display.type("*.txt");
  display.key(keys::enter);
  ASSERT_TRUE(groupCommand(*panels, dialogs, GroupAction::select));
  EXPECT_TRUE(active().entries[0].isSelected());
  EXPECT_TRUE(active().entries[1].isSelected());
  EXPECT_FALSE(active().entries[2].isSelected());
  EXPECT_EQ(state.carryOver().selection_mask.text(), "*.txt");
  // The files were added without content, hence 0 bytes for two selected files.
  EXPECT_NE(display.rowText(21).find("0 bytes in 2 selected files"), std::string::npos);
}

TEST_F(PanelDialogTest, InvertOnDirectoriesOnlyFindsNoMatch) {
  os.addDirectory("C:\\ONE");
  os.addDirectory("C:\\TWO");
  startIn("C:\\");
  std::vector<std::string> screens;
  std::vector<KeyWord> keys{keys::enter, keys::enter};  // accept "*.*", then Ok
  std::size_t next = 0;
  DialogHooks hooks;
  // Takes a picture of the screen each time a dialog wants a key, since the boxes are gone once
  // the command returns. `keys` holds exactly two answers; a third request would read past its
  // end, so a change that adds a prompt needs another key here.
  hooks.read_key = [&](std::uint8_t) {
    std::string all;
    for (int row = 0; row < 25; ++row) all += display.rowText(row) + "\n";
    screens.push_back(all);
    return keys[next++];
  };
  dialogs.setHooks(hooks);
  ASSERT_TRUE(groupCommand(*panels, dialogs, GroupAction::invert));
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[0].find("Invert the files"), std::string::npos);
  EXPECT_NE(screens[1].find("Could not find a match"), std::string::npos);
  EXPECT_NE(screens[1].find("\"*.*\""), std::string::npos);
  EXPECT_NE(screens[1].find(" Invert "), std::string::npos);
  EXPECT_FALSE(active().entries[0].isSelected());
}

TEST_F(PanelDialogTest, GroupKeysNeedAVisibleFileList) {
  startIn("C:\\");
  active().settings().mode = panel_mode::info;
  EXPECT_FALSE(groupCommand(*panels, dialogs, GroupAction::select));
}

TEST_F(PanelDialogTest, FilterDialogStoresTheSettingsAndKeepsTheCursor) {
  for (const char* f : {"C:\\A.C", "C:\\B.H", "C:\\C.C"}) os.addFile(f);
  os.addFile("C:\\RUN.EXE");
  startIn("C:\\");
  // The cursor must follow the name, not the index: c.c is entry 2 now and entry 1 once b.h and
  // run.exe are filtered out.
  active().head.cursor = 2;  // c.c
  display.type("*.c");
  display.key(keys::enter);
  filterCommand(*panels, dialogs, active());
  EXPECT_EQ(active().filterMask(), "*.c");
  EXPECT_EQ(names(active()), (std::vector<std::string>{"a.c", "c.c"}));
  EXPECT_EQ(cursorName(active()), "c.c");
  EXPECT_NE(display.rowText(0).find("C:\\*.c"), std::string::npos);
}

}  // namespace
}  // namespace dk
