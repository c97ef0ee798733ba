// The user menu and the extension files where DOS itself runs the commands:
// the "!" sequences give DOS names and paths, and the list file has DOS lines.
#include <gtest/gtest.h>

#include "dk/core/command_set.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

// Runs one command, run_by_extension, on a simulated DOS drive and compares what its "!" sequences
// turn into. onReadme lays out the directories, opens the panel on C:\DOC, writes the extension
// rules into the active panel and leaves the cursor on readme.txt. The tests then run the command
// and look at the typed command line, the command buffer or dk.lst. Files a test adds itself go in
// before onReadme, so that they exist when the panel opens.
class UserMenuSim : public testing::MainLoopOnSim {
 protected:
  void onReadme(std::string_view extensionText) {
    os.addFile("C:\\DOC\\README.TXT", "hello");
    os.addDirectory("C:\\DOC\\SUB");
    os.addDirectory("C:\\TEMP");
    state.transient.temporary_directory.assign("C:\\TEMP\\");
    startIn("C:\\DOC");
    active().settings().visible = 1;
    auto& text = active().local_extension_text;
    text.fill(0);
    std::copy(extensionText.begin(), extensionText.end(), text.begin());
    // The byte 26 goes right behind the rules, so they must be at least one byte shorter than the
    // buffer.
    text[extensionText.size()] = 26;
    const auto at = findEntryByName(active(), "readme.txt");
    ASSERT_TRUE(at.has_value());
    active().head.cursor = static_cast<std::uint16_t>(*at);
  }
};

TEST_F(UserMenuSim, TheDosExampleGivesTheDriveTheDirectoryAndTheName) {
  onReadme("txt: edit !.!\r\n copy !:!\\!.! !:!\\!.bak\r\n");
  EXPECT_EQ(program.commands.run(CommandId::run_by_extension), Continuation::run_command);
  EXPECT_EQ(program.command_line.typed(), "edit readme.txt");
  // The first command is on the command line already; the buffer holds the whole set, so the copy
  // command is at index 1.
  const auto commands = commandsOf(ConstCommandSetBytes(state.carryOver().command_buffer.data(), command_set_size));
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[1].text, "copy C:\\DOC\\readme.txt C:\\DOC\\readme.bak");
}

TEST_F(UserMenuSim, DosNamesGoInAsTheyAre) {
  os.addFile("C:\\DOC\\A&B.TXT", "x");
  onReadme("txt: edit !.!\r\n");
  active().head.cursor = static_cast<std::uint16_t>(*findEntryByName(active(), "a&b.txt"));
  EXPECT_EQ(program.commands.run(CommandId::run_by_extension), Continuation::run_command);
  EXPECT_EQ(program.command_line.typed(), "edit a&b.txt");
}

TEST_F(UserMenuSim, TheListFileHasDosLinesAndDirectoriesWithStarDotStar) {
  onReadme("txt: type !@\r\n");
  // One file and one directory, because the list writes them differently.
  for (const char* name : {"readme.txt", "SUB"}) active().entries[*findEntryByName(active(), name)].attributes |= entry_mark::selected;
  EXPECT_EQ(program.commands.run(CommandId::run_by_extension), Continuation::run_command);
  EXPECT_EQ(program.command_line.typed(), "type C:\\TEMP\\dk.lst");
  const auto list = testing::readFile(os, "C:\\TEMP\\DK.LST");
  ASSERT_TRUE(list.ok());
  std::string expected;  // in panel order
  for (const FileEntry& entry : active().shownEntries())
    if (entry.nameView() == "SUB" || entry.nameView() == "readme.txt")
      expected += entry.isDirectory() ? "SUB\\*.*\r\n" : "readme.txt\r\n";
  EXPECT_EQ(list.value, expected);
}

}  // namespace
}  // namespace dk
