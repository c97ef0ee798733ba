// The attribute, directory size and comparison commands as the program runs
// them: by their ids through the command registry (and the keys that name
// them), on the simulated machine.
#include <gtest/gtest.h>

#include "dk/data/panel_keys.h"
#include "dk/data/key_words.h"
#include "panel_sim_fixture.h"

namespace dk::testing {
namespace {

// Runs the commands through the program's registry and reads the outcome from the simulated disk
// and the active panel. Each test adds its files before startIn, so that the first panel read
// finds them.
class FileToolsInProgram : public ProgramOnSim {
 protected:
  void SetUp() override {
    quietMainLoop();
  }
  // 0xFF stands for a path that does not exist; it equals none of the attributes expected here.
  std::uint8_t attributesOf(std::string_view path) { return os.attributesOf(path).value_or(0xFF); }
};

TEST_F(FileToolsInProgram, TheAttributeCommandRunsThroughTheRegistry) {
  os.addFile("C:\\WORK\\A.TXT", "a", attribute::archive);
  os.addFile("C:\\WORK\\SUB\\B.TXT", "b", attribute::archive);
  startIn("C:\\WORK");
  ASSERT_TRUE(program.commands.has(CommandId::file_attributes));
  PanelRecord& panel = active();
  // Selection marks share the attributes field with the DOS bits, so they are added with |= to
  // keep the rest. The parent entry is left out.
  for (FileEntry& e : panel.shownEntries())
    if (!e.isParent()) e.attributes |= entry_mark::selected;
  // Set Hidden, clear Archive, Set.
  display.keys({keys::down, keys::down, keys::space, keys::right, keys::up, keys::space, keys::enter});
  // Right moves from Hidden under Set to Hidden under Clear, and up from there to Archive. The
  // result asks the caller to refresh the panels, since the disk has changed.
  EXPECT_EQ(program.commands.run(CommandId::file_attributes), Continuation::refresh_panels);
  EXPECT_EQ(attributesOf("C:\\WORK\\A.TXT"), attribute::hidden);
  EXPECT_EQ(attributesOf("C:\\WORK\\SUB\\B.TXT"), attribute::hidden);
  // The walk went through SUB to reach B.TXT but left the directory's own attributes alone.
  EXPECT_EQ(attributesOf("C:\\WORK\\SUB"), attribute::directory);
  EXPECT_EQ(panel.reread_needed, 1);
}

TEST_F(FileToolsInProgram, AltF6AndTheAutomaticOptionFillTheDirectorySizes) {
  os.addFile("C:\\WORK\\SUB\\B.TXT", std::string(700, 'b'));
  os.addFile("C:\\WORK\\SUB\\IN\\C.TXT", std::string(34, 'c'));
  startIn("C:\\WORK");
  const KeyTable<CommandId> table = panelModeKeys();
  // findCommand returns a null pointer for a key without a command, so this is checked before the
  // pointer is used.
  ASSERT_NE(findCommand(keys::alt_f6, table), nullptr);
  EXPECT_EQ(*findCommand(keys::alt_f6, table), CommandId::directory_sizes);
  EXPECT_EQ(*findCommand(keys::ctrl_f4, table), CommandId::volume_label);
  // The totals are written into the panel's entries, so drawing the panels again is enough.
  EXPECT_EQ(program.commands.run(CommandId::directory_sizes), Continuation::redraw_panels);
  const PanelRecord& panel = active();
  ASSERT_TRUE(findEntryByName(panel, "SUB").has_value());
  // 700 + 34, with the second file one level further down.
  EXPECT_EQ(std::uint32_t{panel.entries[*findEntryByName(panel, "SUB")].size}, 734u);
  EXPECT_EQ(panel.directory_sizes_known, 1);

  // With the option on, every read computes them.
  state.options().auto_directory_sizes = 1;
  os.addFile("C:\\WORK\\SUB\\D.TXT", std::string(6, 'd'));
  // Marks the panel as out of date, so that refresh reads it again. That read must give 734 + 6 =
  // 740 without the command being run.
  active().reread_needed = 1;
  panels->refresh();
  EXPECT_EQ(std::uint32_t{active().entries[*findEntryByName(active(), "SUB")].size}, 740u);
  EXPECT_EQ(active().directory_sizes_known, 1);
}

TEST_F(FileToolsInProgram, CompareDirectoriesNeedsTwoShownFileLists) {
  os.addFile("C:\\WORK\\A.TXT", "a");
  startIn("C:\\WORK");
  // Only the right panel is shown: nothing happens, nothing is asked.
  EXPECT_EQ(program.commands.run(CommandId::compare_directories), Continuation::auto_save);
  // The left panel has not been shown yet, so it also needs a read before there is a list to
  // compare.
  program.panels.left().settings().visible = 1;
  program.panels.left().reread_needed = 1;
  panels->refresh();
  display.keys({keys::enter});
  // The different result tells a comparison that ran from the call above, which ended at once for
  // want of a second list.
  EXPECT_EQ(program.commands.run(CommandId::compare_directories), Continuation::show_screen);
  for (const FileEntry& e : active().shownEntries()) EXPECT_FALSE(e.isSelected());
}

}  // namespace
}  // namespace dk::testing
