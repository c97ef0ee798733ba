// The command line on the simulated machine: editing with the line editor,
// the prompt and its row, scrolling, the history keys, inserting names and
// directories, and the history dialog.
#include "dk/core/command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "dk/core/command_line_commands.h"
#include "dk/core/main_loop.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

// Drives one command line in two ways: type and runLine call it directly, while runKeys sends keys
// through the main loop. Both act on the same program state, so a test can prepare a line directly
// and then press a key on it.
class CommandLineTest : public testing::ProgramOnSim {
 protected:
  CommandLine& line = program.command_line;
  std::unique_ptr<MainLoop> loop;

  void SetUp() override {
    quietMainLoop();
    loop = std::make_unique<MainLoop>(program);
    program.mouse.initialise();
  }
  // Runs the loop over the keys; then F10 and Yes when it is still running.
  Continuation runKeys(std::initializer_list<KeyWord> keys) {
    // The same loop object is run again on each call, so the typed text, the history pointer and
    // the panels carry over from one runKeys to the next.
    display.keys(keys);
    display.keys({keys::f10, keys::enter});
    return loop->run();
  }
  void type(std::string_view text) {
    // A key word has the scan code in its high byte and the character in its low byte, so 'b'
    // becomes 0x1E62. The cast to an unsigned byte matters for codes such as 0x82: where char is
    // signed, sign extension would overwrite the scan code.
    for (char c : text) (void)line.typeKey(static_cast<KeyWord>(0x1E00 | static_cast<std::uint8_t>(c)));
  }
  // Enter on the line as the Enter command does it.
  void runLine(std::string_view text) {
    // run stores the text in the history but leaves it in the line, so clear is needed before a
    // test types something else.
    line.replace(text);
    EXPECT_EQ(line.run(), Continuation::run_command);
    line.clear();
  }
  // Newest entry first, copied into strings so that later commands cannot change a result already
  // taken.
  std::vector<std::string> historyTexts() {
    std::vector<std::string> out;
    for (const auto& entry : line.history().entries()) out.emplace_back(entry.text);
    return out;
  }
  std::string commandRow() { return display.rowText(state.transient.command_line_row); }
};

TEST_F(CommandLineTest, APromptWithAndWithoutThePathOption) {
  os.addDirectory("C:\\WORK");
  startIn("C:\\WORK");
  (void)panels->refreshCurrentDirectory();
  state.options().path_prompt = 1;
  line.draw();
  EXPECT_EQ(commandRow().substr(0, 8), "C:\\WORK>");
  state.options().path_prompt = 0;
  line.draw();
  // The third character shows that the longer prompt drawn before was wiped: that column held a
  // backslash.
  EXPECT_EQ(commandRow().substr(0, 3), "C> ");
}

TEST_F(CommandLineTest, The124thCharacterBeepsAndAFullLineLosesItsLastCharacter) {
  startIn("C:\\");
  // 123 characters, the most the line holds. The last one differs from the rest so that its loss
  // can be seen.
  const std::string full = std::string(122, 'a') + "z";
  type(full);
  EXPECT_EQ(line.typed(), full);
  const int beeps = display.beeps();
  type("b");
  EXPECT_EQ(display.beeps(), beeps + 1);
  EXPECT_EQ(line.typed(), full);
  (void)line.typeKey(keys::home);
  type("X");
  // Typing inside a full line is not refused as it is at the end: X goes in at the front and
  // pushes the z out, 1 + 122 = 123.
  EXPECT_EQ(line.typed(), "X" + std::string(122, 'a'));
  EXPECT_EQ(line.typed().size(), 123u);
}

TEST_F(CommandLineTest, EditingKeysOfTheLineEditor) {
  startIn("C:\\");
  type("copy one two");
  (void)line.typeKey(0x1117);  // Ctrl-W: the word left of the cursor
  // The word goes but the space before it stays.
  EXPECT_EQ(line.typed(), "copy one ");
  (void)line.typeKey(keys::home);
  (void)line.typeKey(0x5300);  // Del
  EXPECT_EQ(line.typed(), "opy one ");
  (void)line.typeKey(0x1011);  // Ctrl-Q, then Ctrl-A goes in as a character
  (void)line.typeKey(0x1E01);
  // Ctrl-Q makes the next key literal, so Ctrl-A is stored as the byte 1 instead of acting as an
  // editing key.
  EXPECT_EQ(line.typed(), std::string("\x01opy one "));
  type("\x82");  // e acute of code page 437
  // The cursor was left behind the inserted byte, so the new character lands between it and the o.
  EXPECT_EQ(line.typed(), std::string("\x01\x82opy one "));
}

TEST_F(CommandLineTest, ScrollingKeepsFiveCharactersBeforeTheCursor) {
  startIn("C:\\");
  state.options().path_prompt = 0;  // "C>": 78 columns of text
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
  type(text);
  line.draw();
  // The cursor stands behind the last character, at 100, and is kept in the last of the 78 text
  // columns, number 77 from zero. That makes the scroll 23.
  EXPECT_EQ(state.transient.command_line_scroll, 100 - 77);
  // 77 characters from offset 23 on, then a blank in the cursor's own column.
  EXPECT_EQ(display.text(2, state.transient.command_line_row, 78), text.substr(23, 77) + " ");
  for (int i = 0; i < 80; ++i) (void)line.typeKey(keys::left);
  EXPECT_EQ(state.transient.command_line_cursor, 20);
  // Moving left, the scroll stays at 23 until fewer than five characters would remain before the
  // cursor. Then it follows, here 20 - 5 = 15.
  EXPECT_EQ(state.transient.command_line_scroll, 15);
  int column = 0;
  int row = 0;
  display.cursorPosition(column, row);
  EXPECT_EQ(column, 2 + 5);
  (void)line.typeKey(keys::home);
  // Near the start there are no five characters to keep, so the scroll stops at 0.
  EXPECT_EQ(state.transient.command_line_scroll, 0);
}

TEST_F(CommandLineTest, TheSameLineTwiceIsStoredOnceDirAndDIRBoth) {
  startIn("C:\\");
  runLine("dir");
  runLine("dir");
  EXPECT_EQ(historyTexts(), (std::vector<std::string>{"dir"}));
  runLine("DIR");
  EXPECT_EQ(historyTexts(), (std::vector<std::string>{"DIR", "dir"}));
  runLine("");
  EXPECT_EQ(historyTexts().size(), 2u);
  // The run line ends with a second zero: it is read as a list of commands.
  line.replace("ver");
  (void)line.run();
  // The explicit length 5 is needed because the literal contains zeros, which would otherwise end
  // the string early.
  EXPECT_EQ(std::string(state.carryOver().command_buffer.data(), 5), std::string("ver\0\0", 5));
}

TEST_F(CommandLineTest, CtrlXAfterTheStartClearsCtrlEStaysAtTheOldest) {
  startIn("C:\\");
  runLine("first");
  runLine("second");
  // Puts the recall position back to where it is before anything has been recalled.
  state.transient.history_pointer = history_sentinel;
  type("typed");
  EXPECT_EQ(runKeys({keys::ctrl_x}), Continuation::quit);
  // Newer than the sentinel is the sentinel itself, whose text is empty, and that text replaces
  // what was typed.
  EXPECT_EQ(line.typed(), "");
  runKeys({keys::ctrl_e});
  EXPECT_EQ(line.typed(), "second");
  EXPECT_EQ(state.transient.command_line_cursor, 6);
  runKeys({keys::ctrl_e, keys::ctrl_e, keys::ctrl_e});
  // The first of the three steps reaches the oldest entry; the other two stay on it.
  EXPECT_EQ(line.typed(), "first");
  runKeys({keys::ctrl_x});
  EXPECT_EQ(line.typed(), "second");
}

TEST_F(CommandLineTest, CtrlEnterStepsThroughTheEntriesStartingWithWhatWasTyped) {
  startIn("C:\\");
  // From newest to oldest the history reads co, cls, copy a b, dir, COPY C D, which is the order
  // the search meets them.
  for (const char* command : {"COPY C D", "dir", "copy a b", "cls", "co"}) runLine(command);
  state.transient.history_pointer = history_sentinel;
  type("co");
  runKeys({keys::ctrl_enter});
  EXPECT_EQ(line.typed(), "co");  // the most recent entry is "co" itself
  runKeys({keys::ctrl_enter});
  EXPECT_EQ(line.typed(), "copy a b");
  runKeys({0x240A});  // Ctrl-J
  // The search still goes by the typed "co", not by the recalled "copy a b", which would not match
  // this entry.
  EXPECT_EQ(line.typed(), "COPY C D");
  runKeys({keys::ctrl_enter});
  EXPECT_EQ(line.typed(), "COPY C D");  // no more: nothing changes
}

TEST_F(CommandLineTest, CtrlEnterOnAnEmptyLineOrAfterASeparatorInsertsTheCurrentName) {
  os.addFile("C:\\README.TXT", "x");
  startIn("C:\\");
  active().head.cursor = 0;
  // The panel holds the file name in lower case, while the command line receives it in upper case.
  for (std::size_t i = 0; i < active().shownCount(); ++i)
    if (active().entries[i].nameView() == "readme.txt") active().head.cursor = static_cast<std::uint16_t>(i);
  runKeys({keys::ctrl_enter});
  EXPECT_EQ(line.typed(), "README.TXT ");
  line.clear();
  type("type ");
  runKeys({keys::ctrl_enter});
  // After a separator there is no started word to complete, so the name is added behind the
  // existing text. Its trailing blank lets another name follow.
  EXPECT_EQ(line.typed(), "type README.TXT ");
}

TEST_F(CommandLineTest, CtrlIInsertsSelectedNamesADirectoryWithItsWildcard) {
  os.addDirectory("C:\\DOCS");
  os.addFile("C:\\A.TXT", "x");
  startIn("C:\\");
  for (FileEntry& entry : active().shownEntries())
    if (entry.nameView() != "..") entry.attributes |= entry_mark::selected;
  runKeys({0x1709});
  EXPECT_EQ(line.typed(), "DOCS\\*.* A.TXT ");
  // Inserting the names uses up the selection: each entry loses its selected mark and carries the
  // restore mark instead.
  for (const FileEntry& entry : active().shownEntries()) {
    EXPECT_FALSE(entry.isSelected()) << entry.nameView();
    if (entry.nameView() != "..") {
      EXPECT_TRUE(entry.hasRestoreMark()) << entry.nameView();
    }
  }
}

TEST_F(CommandLineTest, CtrlIWithNothingSelectedOnTheParentInsertsNothing) {
  os.addDirectory("C:\\SUB");
  os.addDirectory("C:\\SUB\\DOCS");
  startIn("C:\\SUB");
  ASSERT_EQ(cursorName(active()), "..");
  runKeys({0x1709});
  // The parent entry is not a name to insert, even when the cursor is on it.
  EXPECT_EQ(line.typed(), "");
}

TEST_F(CommandLineTest, CtrlBracketsInsertThePanelDirectoryWithOneSeparator) {
  os.addDirectory("C:\\WORK");
  startIn("C:\\");
  panels->left().setPath("C:\\WORK");
  runKeys({0x1A1B});  // Ctrl-[: the left panel
  EXPECT_EQ(line.typed(), "C:\\WORK\\");
  line.clear();
  runKeys({keys::ctrl_right_bracket});  // the right panel on the root
  // The root path already ends in a backslash, so none is added, unlike for C:\WORK.
  EXPECT_EQ(line.typed(), "C:\\");
}

TEST_F(CommandLineTest, TheRowStaysBelowTheActivePanel) {
  startIn("C:\\");
  // A wrong row on purpose: draw must work the row out from the panel and not trust the stored
  // value.
  state.transient.command_line_row = 3;
  line.draw();
  EXPECT_EQ(state.transient.command_line_row, panels->geometry(active()).bottom() + 1);
  EXPECT_EQ(commandRow().substr(0, 4), "C:\\>");
}

TEST_F(CommandLineTest, AltF9AndBackKeepThePromptBelowThePanel) {
  startIn("C:\\");
  state.transient.ega = true;
  const int rows_before = state.transient.screen_rows;
  runKeys({keys::alt_f9});
  ASSERT_GT(state.transient.screen_rows, rows_before);
  EXPECT_EQ(state.transient.command_line_row, panels->geometry(active()).bottom() + 1);
  EXPECT_EQ(commandRow().substr(0, 4), "C:\\>");
  runKeys({keys::alt_f9});
  EXPECT_EQ(state.transient.screen_rows, 25);
  EXPECT_EQ(state.transient.command_line_row, panels->geometry(active()).bottom() + 1);
  EXPECT_EQ(commandRow().substr(0, 4), "C:\\>");
}

TEST_F(CommandLineTest, AResizeDrawsThePromptAtOnce) {
  startIn("C:\\");
  state.transient.ega = true;
  runKeys({keys::alt_f9});
  ASSERT_EQ(state.transient.screen_rows, 50);
  display.resizeTerminal(30);
  EXPECT_TRUE(program.followScreenSize(key_bar_context::panels));
  // 30 rows cannot hold the 50-row screen, so it falls back to 25 rows, not to 30. No draw call
  // stands in between: the prompt below comes from followScreenSize itself.
  EXPECT_EQ(state.transient.screen_rows, 25);
  EXPECT_EQ(commandRow().substr(0, 4), "C:\\>");
}

// A modal part reading keys keeps its screen; the panels read the change.
TEST_F(CommandLineTest, AResizeWaitsForThePanelsToReadKeys) {
  startIn("C:\\");
  state.transient.ega = true;
  runKeys({keys::alt_f9});
  ASSERT_EQ(state.transient.screen_rows, 50);
  display.resizeTerminal(30);
  EXPECT_FALSE(program.followScreenSize(key_bar_context::menus));
  // The refused change is not lost; the next call from the panels picks it up.
  EXPECT_EQ(state.transient.screen_rows, 50);
  EXPECT_TRUE(program.followScreenSize(key_bar_context::panels));
  EXPECT_EQ(state.transient.screen_rows, 25);
  EXPECT_EQ(commandRow().substr(0, 4), "C:\\>");
}

TEST_F(CommandLineTest, HistoryBoxSize) {
  CommandHistory::Entry short_entry{1, "dir"};
  // A short text gets the smallest width, and the line count is one more than the entries because
  // of the empty line at the bottom.
  EXPECT_EQ(historyBoxSize({short_entry}, 25).width, 31);
  EXPECT_EQ(historyBoxSize({short_entry}, 25).lines, 2);
  const std::string long_text(100, 'x');
  EXPECT_EQ(historyBoxSize({{1, long_text}}, 25).width, 66);
  std::vector<CommandHistory::Entry> many(40, short_entry);
  // 40 entries and the empty line need 41 lines, but 25 rows allow only 17. On 50 rows the limit
  // is 42, so all 41 fit.
  EXPECT_EQ(historyBoxSize(many, 25).lines, 25 - 3 - 5);
  EXPECT_EQ(historyBoxSize(many, 50).lines, 41 > 50 - 8 ? 42 : 41);
}

TEST_F(CommandLineTest, TheHistoryDialogsBottomLineIsEmptyAndRunsNothing) {
  startIn("C:\\");
  runLine("dir");
  runLine("ver");
  type("typed");
  EXPECT_EQ(runKeys({keys::alt_f8, keys::end, keys::enter}), Continuation::quit);
  // Enter on the empty line clears what was typed and returns the pointer to the sentinel. The
  // loop goes on, so it takes the added F10 to end it.
  EXPECT_EQ(line.typed(), "");
  EXPECT_EQ(state.transient.history_pointer, history_sentinel);
}

TEST_F(CommandLineTest, TheHistoryDialogRunsTheChosenEntryWithEnter) {
  startIn("C:\\");
  runLine("dir");
  runLine("ver");
  display.keys({keys::alt_f8, keys::up, keys::up});
  // Up from the bottom: "ver", then "dir"; Enter runs it.
  display.keys({keys::enter});
  // Called directly and not through runKeys, since Enter in the dialog must end the loop by
  // itself.
  EXPECT_EQ(loop->run(), Continuation::run_command);
  EXPECT_EQ(line.typed(), "dir");
  // dir is stored a second time because the newest entry was ver.
  EXPECT_EQ(historyTexts(), (std::vector<std::string>{"dir", "ver", "dir"}));
}

TEST_F(CommandLineTest, TheHistoryDialogKeysCtrlEnterPlacesAndEscLeavesTheLine) {
  startIn("C:\\");
  for (const char* command : {"copy a b", "dir", "cls"}) runLine(command);
  type("x");
  runKeys({keys::alt_f8, keys::esc});
  EXPECT_EQ(line.typed(), "x");
  // "d" goes to the next line below starting with d (cyclically).
  runKeys({keys::alt_f8, keys::home, 0x2064 /* d */, keys::ctrl_enter});
  // Home goes to "copy a b" and d moves on to "dir". Ctrl-Enter only places the text; nothing
  // runs.
  EXPECT_EQ(line.typed(), "dir");
  // The bar starts on the entry recalled last; from the bottom Down goes to the top.
  runKeys({keys::alt_f8, keys::down, keys::ctrl_enter});
  EXPECT_EQ(line.typed(), "cls");
  runKeys({keys::alt_f8, keys::end, keys::down, keys::ctrl_enter});
  // End goes to the empty line, and Down wraps from there to the oldest entry at the top.
  EXPECT_EQ(line.typed(), "copy a b");
}

TEST_F(CommandLineTest, ADoubleClickOnAHistoryLineRunsIt) {
  startIn("C:\\");
  runLine("dir");
  runLine("ver");
  display.keys({keys::alt_f8});
  // Three lines ("dir", "ver", the empty one) in a box centred on 25 rows:
  // the first line is on row 10.
  std::uint64_t at = display.scriptEnd() + 200;
  // Press, release, press, release, 60 apart, beginning well after Alt-F8 so that the box is open
  // when the first press arrives.
  for (int buttons : {1, 0, 1, 0}) display.mouseAt(at += 60, 40, 10, static_cast<std::uint8_t>(buttons));
  EXPECT_EQ(loop->run(), Continuation::run_command);
  EXPECT_EQ(line.typed(), "dir");
}

TEST_F(CommandLineTest, AClickOutsideTheHistoryBoxClosesIt) {
  startIn("C:\\");
  runLine("dir");
  type("x");
  display.keys({keys::alt_f8});
  display.mouseAt(display.scriptEnd() + 200, 0, 0, 1);
  display.mouseAt(display.scriptEnd() + 60, 0, 0, 0);
  // Timed behind the mouse events, so that F10 and Enter reach the panels after the click has
  // closed the box.
  display.keyAt(display.scriptEnd() + 60, keys::f10);
  display.keyAt(display.scriptEnd() + 60, keys::enter);
  EXPECT_EQ(loop->run(), Continuation::quit);
  EXPECT_EQ(line.typed(), "x");
}

}  // namespace
}  // namespace dk
