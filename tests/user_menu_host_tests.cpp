// The user menu and the extension files on host directories: the command
// sets they make from real names, the menu keys, sub-menus, the list file,
// and file names that hold what the shell treats specially.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dk/core/command_set.h"
#include "dk/core/main_loop.h"
#include "dk/core/startup.h"
#include "dk/platform/host/os_codepage.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/sim/sim_display.h"
#include "dk/data/key_words.h"
#include "sim_fixture.h"

namespace dk {
namespace {

// The key's code is in the high byte and the character byte is zero, the form in which a menu
// entry keeps its function key.
constexpr KeyWord f5 = 0x3F00;
// The cast through an unsigned byte keeps a character from 80h up from spreading its sign into the
// high byte, which stays zero here.
KeyWord letter(char c) { return static_cast<KeyWord>(static_cast<std::uint8_t>(c)); }

// A test writes its menu and extension files first, then calls start(), sets the cursor and sends
// keys with run() or runLater(). The result is read in three places: how the loop ended, the
// command line in line(), and the whole set in commandSet(). Until start() has run, the pointers
// are empty and the helpers must not be used.
class UserMenuHost : public ::testing::Test {
 protected:
  UserMenuHost() {
    area.makeDirectory("work");
    area.makeDirectory("home");
    area.makeDirectory("tmp");
  }
  // DK on the host with its home in area/home, started in area/work.
  void start() {
    // The "/" binds tighter than the "+" in the lines below, so the path is joined first and then
    // put behind the variable's name.
    HostSettings s = testing::HostMachine::settings(area, config);
    s.working_directory = area / "work";
    s.environment.push_back("DK=" + area / "home");
    s.environment.push_back("TEMP=" + area / "tmp");
    os = std::make_unique<HostOs>(s);
    display = std::make_unique<SimDisplay>(clock, 25);
    program = std::make_unique<Program>(*os, *display);
    std::uint8_t happened = 0;
    DiskCall disk(*os, happened);
    // A value from firstStart ends start() at this point, and the main loop is then not made.
    ASSERT_EQ(firstStart(*program, computeImageSum(disk, programPath(*os)), hooks), std::nullopt);
    program->state.options().zooming_boxes = 0;
    loop = std::make_unique<MainLoop>(*program);
  }
  PanelRecord& panel() { return program->panels.active(); }
  // The cursor on the entry whose host name is `host`.
  void cursorOn(std::string_view host) {
    // The panel holds DOS names, so each one is turned into its host path and compared with that.
    // D:\WORK is area/work here. An entry without a command path is passed over, and a test that
    // needs such a name looks it up with hostPathOf instead.
    const std::string wanted = area / "work/" + std::string(host);
    auto entries = panel().shownEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto path = os->commandPathOf("D:\\WORK\\" + std::string(entries[i].nameView()));
      if (path.ok() && path.value == wanted) {
        panel().head.cursor = static_cast<std::uint16_t>(i);
        return;
      }
    }
    FAIL() << "no entry " << host;
  }
  // Runs the main loop over `keys`: how it ended, and the command line.
  Continuation run(std::initializer_list<KeyWord> keys) {
    display->keys(keys);
    // F10 and Enter quit DK, so a run in which the keys start no command still ends, with
    // Continuation::quit. That is how the tests see that nothing ran.
    display->keys({keys::f10, keys::enter});
    const Continuation end = loop->run();
    // A run that ends with a command leaves at least the added F10 and Enter unread. They are
    // taken out here, or the next run would begin with them.
    while (display->takeKey()) {
    }
    return end;
  }
  // The same with the keys coming one by one, 60 ms apart (a viewer that
  // looks for waiting interrupt keys as it starts finds none).
  Continuation runLater(std::initializer_list<KeyWord> keys) {
    // The times count on from the end of what is already scripted. With the end at t, F3 and Esc
    // come at t+60 and t+120, F10 and Enter at t+180 and t+240. Unlike run(), this takes no unread
    // keys away afterwards.
    std::uint64_t moment = display->scriptEnd();
    for (KeyWord k : keys) display->keyAt(moment += 60, k);
    display->keyAt(moment += 60, keys::f10);
    display->keyAt(moment += 60, keys::enter);
    return loop->run();
  }
  std::string line() const { return program->command_line.typed(); }
  std::vector<std::string> commandSet() const {
    // The set is read from the buffer in the carry-over state and not from the command line, which
    // holds its first command alone. The silent mark of a command is not reported.
    const auto& buffer = program->state.carryOver().command_buffer;
    std::vector<std::string> out;
    for (const CommandToRun& c : commandsOf(ConstCommandSetBytes(buffer.data(), command_set_size)))
      out.emplace_back(c.text);
    return out;
  }

  // The order of these members matters: they are destroyed from the last to the first, so the loop
  // goes before the program, the program before the display and the host, and those before the
  // clock and the directories.
  testing::TempDirectory area;
  testing::TempDirectory config;
  SimClock clock;
  std::unique_ptr<HostOs> os;
  std::unique_ptr<SimDisplay> display;
  std::unique_ptr<Program> program;
  std::unique_ptr<MainLoop> loop;
  StartupHooks hooks;
};

TEST_F(UserMenuHost, AnExtensionEntryGivesTheHostNameAndTheFullHostPath) {
  area.write("home/dk.ext", "txt: edit !.!\r\n cat !:!\\!.!\r\n echo !! !\r\n");
  area.write("work/readme.txt", "hello");
  start();
  cursorOn("readme.txt");
  EXPECT_EQ(run({keys::enter}), Continuation::run_command);
  EXPECT_EQ(line(), "edit readme.txt");
  // "!:" and "!\" together give the host directory with its final slash, not D:\WORK\, because the
  // command is meant for the host's shell.
  EXPECT_EQ(commandSet(), (std::vector<std::string>{"edit readme.txt", "cat " + area / "work/readme.txt",
                                                    "echo ! readme"}));
}

TEST_F(UserMenuHost, ALocalExtensionFileHidesTheMainOneAndNoEntryRunsNothing) {
  area.write("home/dk.ext", "txt: cat !.!\r\n");
  area.write("work/dk.ext", "doc: cat !.!\r\n:\r\n echo no extension\r\n");
  area.write("work/readme.txt", "hello");
  area.write("work/makefile", "all:");
  start();
  cursorOn("readme.txt");
  // The local file has no entry for txt. The one in the home directory is not tried after it, so
  // Enter does nothing and the F10 and Enter added by run() quit.
  EXPECT_EQ(run({keys::enter}), Continuation::quit);
  EXPECT_EQ(line(), "");
  // A name without an extension is caught by the header that is a bare colon.
  cursorOn("makefile");
  EXPECT_EQ(run({keys::enter}), Continuation::run_command);
  EXPECT_EQ(line(), "echo no extension");
}

TEST_F(UserMenuHost, MenuHotKeysFunctionKeysAndTheHighlight) {
  area.write("home/dk.mnu",
             "' the menu\r\na: First\r\n echo first !.!\r\nF5: Compile\r\n make !\r\nEmpty entry\r\n'nothing\r\n"
             "x: Last\r\n @echo last\r\n");
  area.write("work/prog.c", "int main;");
  start();
  cursorOn("prog.c");
  // The cursor is on prog.c, so "make !" gets the stem "prog". The hot key runs the entry at once,
  // without Enter.
  EXPECT_EQ(run({keys::f2, f5}), Continuation::run_command);
  EXPECT_EQ(line(), "make prog");
  EXPECT_EQ(run({keys::f2, letter('A')}), Continuation::run_command);
  EXPECT_EQ(line(), "echo first prog.c");
  // Up from the first entry wraps to the last; End and Home.
  EXPECT_EQ(run({keys::f2, keys::up, keys::enter}), Continuation::run_command);
  // The "@" of "@echo last" has become a blank, and the quiet_start flag checked next carries its
  // meaning.
  EXPECT_EQ(line(), " echo last");
  EXPECT_NE(program->state.options().exec_flags & exec_flag::quiet_start, 0);
  // The flag is still set after the run, so it is cleared here for the runs that follow.
  program->state.options().exec_flags = 0;
  // End goes to the fourth entry, Home back to the first and Down to the second, which is Compile.
  EXPECT_EQ(run({keys::f2, keys::end, keys::home, keys::down, keys::enter}), Continuation::run_command);
  EXPECT_EQ(line(), "make prog");
  // An entry without commands and Esc do nothing.
  program->command_line.clear();
  // Two steps down is "Empty entry", which has just a comment under it. Enter there starts
  // nothing, the second F2 opens the menu again and Esc closes it. The command line was cleared
  // before, since it still held "make prog".
  EXPECT_EQ(run({keys::f2, keys::down, keys::down, keys::enter, keys::f2, keys::esc}), Continuation::quit);
  EXPECT_EQ(line(), "");
}

TEST_F(UserMenuHost, AHotKeyComesBeforeF1AndF10) {
  area.write("home/dk.mnu", "F10: Ten\r\n echo ten\r\nF1: One\r\n echo one\r\n");
  start();
  // This F10 chooses the entry instead of leaving the menu. The F10 and Enter that run() adds are
  // not reached and are taken out at its end.
  EXPECT_EQ(run({keys::f2, keys::f10}), Continuation::run_command);
  EXPECT_EQ(line(), "echo ten");
  EXPECT_EQ(run({keys::f2, keys::f1}), Continuation::run_command);
  EXPECT_EQ(line(), "echo one");
}

TEST_F(UserMenuHost, TheEditCommandsAskForTheMainOrTheLocalFile) {
  area.write("home/dk.ext", "txt: cat !.!\r\n");
  start();
  const KeyWord f2_save = 0x3C00;
  // The command with keys coming one by one.
  auto edit = [&](CommandId id, std::initializer_list<KeyWord> keys) {
    // The command is run directly, without the main loop, so no F10 and Enter are added. The keys
    // given must themselves close every box and the editor, or the call has no input left to
    // return on.
    std::uint64_t moment = display->scriptEnd();
    for (KeyWord k : keys) display->keyAt(moment += 60, k);
    return program->commands.run(id);
  };
  // Main: the home directory's file, and the extension text follows at once.
  (void)edit(CommandId::edit_extension_file,
             {keys::enter, letter('d'), letter(':'), letter(' '), letter('x'), keys::enter, f2_save, keys::esc});
  // The first Enter takes Main, the choice already marked. The typed text lands in front of the
  // old text, and the Enter within it is stored as CR LF.
  EXPECT_EQ(area.read("home/dk.ext"), "d: x\r\ntxt: cat !.!\r\n");
  // The copy in memory must match the new file at once: 6 bytes for the typed line, 14 for the old
  // one and the 1Ah that ends the text make 21.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(program->state.carryOver().extension_text.data()), 21),
            std::string("d: x\r\ntxt: cat !.!\r\n\x1A", 21));
  // Local: the current directory's, a new file.
  (void)edit(CommandId::edit_menu_file, {keys::right, keys::enter, letter('m'), letter(':'), f2_save, keys::esc});
  // Right moves from Main to Local. The text is saved as typed, with no line end added.
  EXPECT_EQ(area.read("work/dk.mnu"), "m:");
  // Esc: nothing.
  (void)edit(CommandId::edit_menu_file, {keys::esc});
  (void)edit(CommandId::edit_viewers_file, {keys::right, keys::right, keys::enter});
  // Neither Esc nor the third choice, reached with Right twice, may create a file in either
  // directory.
  EXPECT_FALSE(area.exists("home/dk.mnu"));
  EXPECT_FALSE(area.exists("home/dkview.ext"));
  EXPECT_FALSE(area.exists("work/dkview.ext"));
}

TEST_F(UserMenuHost, AClickChoosesAnEntryAndAClickOutsideClosesTheMenu) {
  area.write("home/dk.mnu", "a: First\r\n echo first\r\nb: Second\r\n echo second\r\n");
  start();
  program->mouse.initialise();
  // Two entries on 25 rows: the box's top margin on row 4, its lines on rows 6 and 7.
  std::uint64_t moment = display->scriptEnd();
  display->keyAt(moment += 60, keys::f2);
  // The click is a press with button 1 followed by a release at the same place. Row 7 is the
  // second line of the box, so it chooses "Second".
  display->mouseAt(moment += 60, 40, 7, 1);
  display->mouseAt(moment += 60, 40, 7, 0);
  EXPECT_EQ(loop->run(), Continuation::run_command);
  EXPECT_EQ(line(), "echo second");
  program->command_line.clear();
  // The clock may have run past the last scripted event while the loop was running. Taking the
  // later of the two keeps the new events from lying in the past.
  moment = std::max(display->scriptEnd(), clock.now());
  display->keyAt(moment += 60, keys::f2);
  // Column 2 on row 20 is outside the box, so this click just closes the menu. F10 and Enter are
  // scripted by hand below because loop->run() is called without the helper.
  display->mouseAt(moment += 60, 2, 20, 1);
  display->mouseAt(moment += 60, 2, 20, 0);
  display->keyAt(moment += 60, keys::f10);
  display->keyAt(moment += 60, keys::enter);
  EXPECT_EQ(loop->run(), Continuation::quit);
  EXPECT_EQ(line(), "");
}

TEST_F(UserMenuHost, TheLocalMenuFirstShiftF2TheMainOne) {
  area.write("home/dk.mnu", "m: Main\r\n echo main\r\n");
  area.write("work/dk.mnu", "m: Local\r\n echo local\r\n");
  start();
  // Both files use the same hot key, so the text of the command tells which menu was open.
  EXPECT_EQ(run({keys::f2, letter('m')}), Continuation::run_command);
  EXPECT_EQ(line(), "echo local");
  EXPECT_EQ(run({keys::shift_f2, letter('m')}), Continuation::run_command);
  EXPECT_EQ(line(), "echo main");
}

TEST_F(UserMenuHost, SubMenusAreFoundBesideTheMenuShownAndMayOpenThemselves) {
  area.write("home/dk.mnu", "s: Sub menu\r\n tools.mnu\r\n");
  area.write("home/tools.mnu", "t: Again\r\n TOOLS.MNU\r\nq: Quit\r\n echo from tools\r\n");
  start();
  // The keys open tools.mnu from the main menu, then twice more from itself, and the last one runs
  // the entry. The file is in the home directory and not in area/work, where DK was started, so it
  // is found through the menu that names it. TOOLS.MNU finds the file written in small letters.
  EXPECT_EQ(run({keys::f2, letter('s'), letter('t'), letter('t'), letter('q')}), Continuation::run_command);
  EXPECT_EQ(line(), "echo from tools");
}

TEST_F(UserMenuHost, AutoMenusOpenTheMenuAgainAfterTheCommands) {
  area.write("home/dk.mnu", "a: Again\r\n echo again\r\n");
  start();
  program->state.options().auto_menus = 1;
  // Cleared first, so that the 1 seen after the run is known to come from the command just chosen.
  program->state.carryOver().auto_menu_pending = 0;
  EXPECT_EQ(run({keys::f2, letter('a')}), Continuation::run_command);
  EXPECT_EQ(program->state.carryOver().auto_menu_pending, 1);
  // The main loop opens it before reading a key.
  program->command_line.clear();
  // There is no F2 among the keys: the pending mark opens the menu, and the letter chooses the
  // entry instead of being typed on the command line.
  EXPECT_EQ(run({letter('a')}), Continuation::run_command);
  EXPECT_EQ(line(), "echo again");
}

TEST_F(UserMenuHost, TheListFileIsWrittenOnceAndTheSelectionCanBeRestored) {
  area.write("home/dk.mnu", "l: List\r\n cat !@ !@\r\n wc -l !@\r\n");
  area.write("work/a.txt", "");
  area.write("work/b.txt", "");
  area.write("work/c.txt", "");
  area.makeDirectory("work/docs");
  // An old list that is write-protected stands in the way, and the new one must replace its
  // content all the same.
  area.write("tmp/dk.lst", "old");
  ::chmod((area / "tmp/dk.lst").c_str(), 0444);
  start();
  for (const char* name : {"a.txt", "c.txt", "DOCS"}) {
    const auto at = findEntryByName(panel(), name);
    ASSERT_TRUE(at.has_value()) << name;
    // The mark is set directly in the entry, without keys, so the test does not depend on how
    // entries are selected.
    panel().entries[*at].attributes |= entry_mark::selected;
  }
  // The selected entries in panel order.
  std::vector<std::string> order;
  std::string expected;
  for (const FileEntry& entry : panel().shownEntries()) {
    if (!entry.isSelected()) continue;
    order.emplace_back(entry.nameView());
    // The list holds host names, one to a line, and a directory ends in a slash: DOCS in the panel
    // is "docs/" in the file. For the two text files both names are the same.
    expected += entry.isDirectory() ? "docs/\n" : std::string(entry.nameView()) + "\n";
  }
  EXPECT_EQ(run({keys::f2, letter('l')}), Continuation::run_command);
  const std::string list = area / "tmp/dk.lst";
  // The three "!@" in two commands all stand for one path, because the set has a single list file.
  EXPECT_EQ(commandSet(), (std::vector<std::string>{"cat " + list + " " + list, "wc -l " + list}));
  EXPECT_EQ(area.read("tmp/dk.lst"), expected);
  // Choosing the entry has used up the selection. restore_selection must then bring back just the
  // same entries, in the same panel order.
  for (const FileEntry& entry : panel().shownEntries()) EXPECT_FALSE(entry.isSelected()) << entry.nameView();
  (void)program->commands.run(CommandId::restore_selection);
  std::vector<std::string> selected;
  for (const FileEntry& entry : panel().shownEntries())
    if (entry.isSelected()) selected.emplace_back(entry.nameView());
  EXPECT_EQ(selected, order);
  // Without a selection: the current entry alone.
  program->command_line.clear();
  // The operator ~ works on an int, so its result is cut back to a byte. Just the selection mark
  // is cleared and the other attributes stay.
  for (FileEntry& entry : panel().entries) entry.attributes &= static_cast<std::uint8_t>(~entry_mark::selected);
  cursorOn("b.txt");
  EXPECT_EQ(run({keys::f2, letter('l')}), Continuation::run_command);
  EXPECT_EQ(area.read("tmp/dk.lst"), "b.txt\n");
}

TEST_F(UserMenuHost, WithoutAMenuFileTheBoxSaysSoAndNothingRuns) {
  start();
  // F2 opens a message instead of a menu. Enter closes it, and the added F10 and Enter then quit.
  EXPECT_EQ(run({keys::f2, keys::enter}), Continuation::quit);
  EXPECT_EQ(line(), "");
}

TEST_F(UserMenuHost, GarbageAndHugeMenuFilesShowAtMostTheRowsLessSix) {
  std::string menu;
  // Each entry's command carries its own number, so the command line shows which entry End
  // reached. Numbers start at 0, so the 19th (25 rows less 6) is "echo 18".
  for (int i = 0; i < 200; ++i) menu += "Entry " + std::to_string(i) + "\r\n echo " + std::to_string(i) + "\r\n";
  menu += std::string(100'000, 'z');
  area.write("home/dk.mnu", menu);
  start();
  // 19 entries on 25 rows: End goes to the 19th.
  EXPECT_EQ(run({keys::f2, keys::end, keys::enter}), Continuation::run_command);
  EXPECT_EQ(line(), "echo 18");
  std::string garbage;
  // The factor is odd, so each 256 steps in a row run through all 256 byte values, zero and 1Ah
  // among them. The bytes are the same on every run.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  area.write("home/dk.mnu", garbage);
  program->command_line.clear();
  EXPECT_NE(run({keys::f2, keys::esc, keys::esc}), Continuation::run_command);
}

TEST_F(UserMenuHost, OnlyTheFirst3999BytesOfAMenuAnd511OfADkExtAreRead) {
  std::string menu = "a: A\r\n echo a\r\n";
  while (menu.size() < 3990) menu += "'" + std::string(40, '-') + "\r\n";
  // The filler lines are 43 bytes long. From 15 bytes, 93 of them bring the text to 4014, so this
  // entry starts after the 3999 bytes that are read and its hot key does nothing.
  menu += "z: Z\r\n echo z\r\n";
  area.write("home/dk.mnu", menu);
  std::string extension;
  while (extension.size() < 500) extension += "'" + std::string(20, '-') + "\r\n";
  // Here 22 lines of 23 bytes make 506, so 511 bytes reach just past "txt: " and the command
  // behind it is lost. Enter on readme.txt therefore runs nothing.
  area.write("work/dk.ext", extension + "txt: cat !.!\r\n");
  area.write("work/readme.txt", "x");
  start();
  EXPECT_EQ(run({keys::f2, letter('z'), keys::esc}), Continuation::quit);
  EXPECT_EQ(run({keys::f2, letter('a')}), Continuation::run_command);
  EXPECT_EQ(line(), "echo a");
  program->command_line.clear();
  cursorOn("readme.txt");
  EXPECT_EQ(run({keys::enter}), Continuation::quit);
}

TEST_F(UserMenuHost, ViewersAndEditorsFromTheirExtensionFiles) {
  area.write("home/dkview.ext", "txt: less !.!\r\ndoc: nothere.exe\r\n");
  area.write("work/dkedit.ext", "txt:\r\n vi !:!\\!.!\r\n");
  area.write("work/readme.txt", "x");
  area.write("work/letter.doc", "x");
  area.write("work/plain.dat", "x");
  start();
  program->state.options().alternative_viewer = 0;
  program->state.options().alternative_editor = 0;
  cursorOn("readme.txt");
  // Alt-F3 takes the external viewer while the option is off, F3 while it is on.
  EXPECT_EQ(run({keys::alt_f3}), Continuation::run_command);
  EXPECT_EQ(line(), "less readme.txt");
  program->command_line.clear();
  program->state.options().alternative_viewer = 1;
  EXPECT_EQ(run({keys::f3}), Continuation::run_command);
  EXPECT_EQ(line(), "less readme.txt");
  program->command_line.clear();
  // A typed name in the typed-file context: its host path.
  program->state.carryOver().typed_name.assign("");
  EXPECT_EQ(run({keys::shift_f3, letter('.'), letter('.'), letter('\\'), letter('w'), letter('o'), letter('r'), letter('k'),
                 letter('\\'), letter('r'), letter('e'), letter('a'), letter('d'), letter('m'), letter('e'),
                 letter('.'), letter('t'), letter('x'), letter('t'), keys::enter}),
            Continuation::run_command);
  // The typed name is ..\work\readme.txt. For a typed file "!.!" gives the full host path, where
  // the file under the cursor gave its bare name.
  EXPECT_EQ(line(), "less " + area / "work/readme.txt");
  program->command_line.clear();
  // The editor's file in the current directory wins over the home's.
  EXPECT_EQ(run({keys::alt_f4}), Continuation::run_command);
  EXPECT_EQ(line(), "vi " + area / "work/readme.txt");
  program->command_line.clear();
  // A program that is not there is a command like any other.
  cursorOn("letter.doc");
  EXPECT_EQ(run({keys::f3}), Continuation::run_command);
  // The entry is a lone .exe name, the form that is otherwise started directly. With no such
  // program found, it goes to the command line unchanged.
  EXPECT_EQ(line(), "nothere.exe");
  program->command_line.clear();
  // No entry: the internal viewer (Esc leaves it).
  cursorOn("plain.dat");
  EXPECT_EQ(runLater({keys::f3, keys::esc}), Continuation::quit);
  EXPECT_EQ(line(), "");
}

TEST_F(UserMenuHost, ADirectStartGetsTheHostPathAndTheParameterBlock) {
  // The script records its first argument and the parameter block in area/started and then ends
  // itself with a signal, so the test can check both the start and DK's return.
  area.write("home/show.exe", "#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$DK_PARAMETERS\" > " + area / "started" +
                                  "\nkill -SEGV $$\n");
  ::chmod((area / "home/show.exe").c_str(), 0755);
  area.write("home/dkview.ext", "txt: show.exe\r\n");
  area.write("work/my notes.txt", "x");
  start();
  program->state.options().colour_set = 1;
  program->state.options().left_handed_mouse = 1;
  // The expected block below includes mouse data, so the test makes sense only with a mouse
  // present.
  ASSERT_NE(program->state.carryOver().mouse_present, 0);
  cursorOn("my notes.txt");
  // F3 takes the external viewer by default. The program ends by a signal:
  // DK goes on with its panels re-read.
  EXPECT_EQ(runLater({keys::f3}), Continuation::quit);
  // Bytes 1-5 "Kelvo", 7-8 1Fh 01h, 9 the colour set, 11-13 the mouse.
  std::string expected_block = "004B656C766F001F010100FF0101";
  // Two digits stand for one byte: the 28 above are bytes 0 to 13, and these 62 zeros are bytes 14
  // to 44, so the block has 45 bytes.
  expected_block += std::string(62, '0');
  // The path with its blank arrives as one argument, because the program is started directly and
  // no shell splits it.
  EXPECT_EQ(area.read("started"), area / "work/my notes.txt" + "\n" + expected_block + "\n");
}

// --- Names that hold what the shell treats specially -------------------------

// A program that writes its argument count and arguments, each ended by a
// zero byte, into the file $ARGS_OUT.
constexpr const char* argument_dump = "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > \"$ARGS_OUT\"\n";

// Runs `command` (code page 437 text, as the command runner takes it) through /bin/sh in area/work.
std::vector<std::string> argumentsOf(const testing::TempDirectory& area, const std::string& command) {
  // Commands are kept in code page 437, but host names are UTF-8, so the text must be converted
  // before the shell sees it.
  area.write("command.sh", codePage437ToUtf8(command) + "\n");
  // The result of the command before is removed, so a command that writes nothing cannot pass with
  // old arguments.
  const std::string out = area / "args";
  ::unlink(out.c_str());
  const std::string run = "cd " + area / "work" + " && ARGS_OUT=" + out + " /bin/sh " + area / "command.sh" +
                          " </dev/null >/dev/null 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0) << command;
  std::vector<std::string> arguments;
  const std::string bytes = area.read("args");
  std::size_t at = 0;
  // Splitting at zero bytes keeps a name with a line break in one piece. "1", zero, "two
  // words.txt", zero gives two strings, and the first is dropped below. The loop relies on the
  // zero that the script puts after each argument.
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\0', at);
    arguments.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the count, checked by the size
  return arguments;
}

const std::vector<std::string>& hostileNames() {
  // Each name holds something the shell would act on if it were not quoted: blanks, quotes,
  // expansions, separators, redirections, patterns, a leading dash or tilde. Those that could run
  // or redirect something would leave a file called pwned or pwned.txt, which the test looks for.
  static const std::vector<std::string> names = {
      "two words.txt",  "it's.txt",          "say \"hi\".txt",     "$HOME.txt",        "$(touch pwned).txt",
      "`touch pwned`.txt", "a;touch pwned;.txt", "a&touch pwned&.txt", "a|touch pwned|.txt", "<in.txt",
      ">pwned.txt",     "star*.txt",         "what?.txt",          "[ab].txt",         "#hash.txt",
      "~tilde.txt",     "bang!.txt",         "{a,b}.txt",          "-rf.txt",          "new\nline.txt",
      "bad\xff\xfe.txt", "caf\xc3\xa9.txt", "back\\slash.txt",  "tab\there.txt",      "x=1.txt",          "a.b.c"};
  return names;
}

TEST_F(UserMenuHost, HostileNamesReachEachCommandAsOneArgumentAndRunNothing) {
  area.write("work/args.sh", argument_dump);
  ::chmod((area / "work/args.sh").c_str(), 0755);
  const std::string dump = area / "work/args.sh";
  for (const std::string& name : hostileNames()) area.write("work/" + name, "x");
  // Three commands for every name, to check the whole name, the stem and the list file, each
  // quoted on its own.
  area.write("home/dk.ext", "*: " + dump + " !.!\r\n " + dump + " !\r\n " + dump + " !@\r\n");
  start();
  for (const std::string& name : hostileNames()) {
    SCOPED_TRACE(name);
    auto entries = panel().shownEntries();
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::string host;
      // Looked up with hostPathOf and not through cursorOn(): some of these names have a host path
      // but no command path, and cursorOn() would not find them.
      if (const auto p = os->hostPathOf("D:\\WORK\\" + std::string(entries[i].nameView())); p.ok()) host = p.value;
      if (host == area / "work/" + name) index = i;
    }
    ASSERT_TRUE(index.has_value());
    panel().head.cursor = static_cast<std::uint16_t>(*index);
    const std::string dos_name(panel().entries[*index].nameView());
    // A name the command line cannot hold (a control character, bytes that
    // are no UTF-8) is given by its DOS name.
    const bool typeable = os->commandPathOf("D:\\WORK\\" + dos_name).ok();
    // The same choice holds for all the checks below, the list file included: where the host name
    // cannot be typed, the DOS name must come out everywhere.
    const std::string expected = typeable ? name : dos_name;
    program->command_line.clear();
    ASSERT_EQ(run({keys::enter}), Continuation::run_command);
    const std::vector<std::string> set = commandSet();
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(argumentsOf(area, set[0]), std::vector<std::string>{expected});
    // The stem ends at the first dot, so "a.b.c" gives "a" and "$HOME.txt" gives "$HOME", still
    // unexpanded.
    EXPECT_EQ(argumentsOf(area, set[1]), std::vector<std::string>{expected.substr(0, expected.find('.'))});
    EXPECT_EQ(argumentsOf(area, set[2]), std::vector<std::string>{area / "tmp/dk.lst"});
    // Nothing is selected, so the list has the entry under the cursor alone. Its name is written
    // as it is, without quoting, since no shell reads this file.
    EXPECT_EQ(area.read("tmp/dk.lst"), expected + "\n");
    // Ctrl-Enter puts in the same name.
    program->command_line.replace(dump + " ");
    (void)program->commands.run(CommandId::complete_or_insert_name);
    // The shell itself judges the inserted name, so the check does not depend on which way of
    // quoting was used.
    EXPECT_EQ(argumentsOf(area, line()), std::vector<std::string>{expected});
    // The commands ran in area/work, so a file made by a part of a name that was executed would
    // turn up there.
    EXPECT_FALSE(area.exists("work/pwned")) << "a command ran";
    EXPECT_FALSE(area.exists("work/pwned.txt")) << "a redirection ran";
  }
}

}  // namespace
}  // namespace dk
