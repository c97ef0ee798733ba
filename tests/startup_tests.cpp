/*
 * Drives the program's start-up on a simulated machine and display, and checks the state, screen
 * text and exit code it leaves. A test first puts files, environment, DOS version or memory layout
 * on the machine, then calls start(), which takes the image sum and runs firstStart; no value back
 * means the start-up went through to the main loop. The hooks let a test watch the command runner
 * and the main loop. Restart tests need a completed first start and a stored record before they
 * call restart. Loader tests go through runDk, which ends early when the command tail is a valid
 * reload tail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "dk/core/setup_file.h"
#include "dk/core/startup.h"
#include "dk/core/default_options.h"
#include "dk/platform/sim/sim_display.h"
#include "mock_display.h"
#include "sim_fixture.h"

namespace dk {
namespace {

// The image sum of the program on `os`, as the start-up takes it.
ImageSum imageSumOf(OsServices& os) {
  std::uint8_t happened = 0;
  DiskCall disk(os, happened);
  return computeImageSum(disk, programPath(os));
}


// Holds one machine, one display and one program per test. The members are built in declaration
// order, and later ones use earlier ones: display needs clock, program needs display, and state is
// a reference into program.
class StartupTest : public testing::SimMachineTest {
 protected:
  // The program file has to exist before start(), because the image sum is computed from the disk
  // at the program's path. Its 14 bytes also give the loader test a known sum.
  StartupTest() {
    os.setTimeSource([this] { return clock.timeOfDay(); });
    os.addFile("C:\\DK\\DK.EXE", "MZ image bytes");
  }

  // Runs the start-up up to the main loop; the exit code when it ended before.
  std::optional<int> start() {
    const ImageSum image = imageSumOf(os);
    return firstStart(program, image, hooks);
  }
  // Environment and tail rebuild the machine's memory: set them first.
  void environment(std::vector<std::string> variables) { os.setEnvironment(std::move(variables)); }

  std::string setupFile(bool clock_on) {
    OptionsBlock o = defaultOptions();
    o.clock = clock_on ? 1 : 0;
    PanelSettings l = defaultPanelSettings();
    l.path.assign("C:\\WORK");
    PanelSettings r = defaultPanelSettings();
    r.path.assign("C:\\");
    r.format = panel_format::full;
    const SetupImage bytes = buildSetupImage(l, r, o);
    return {bytes.begin(), bytes.end()};
  }

  SimClock clock{{10, 0, 0, 0}};
  SimDisplay display{clock, 50};
  Program program{os, display};
  StartupHooks hooks;
  ProgramState& state = program.state;
};

TEST_F(StartupTest, WithoutSetupFileOnlyTheRightPanelIsOnBothOnTheCurrentDirectory) {
  os.addDirectory("C:\\WORK");
  ASSERT_EQ(os.changeDirectory("C:\\WORK"), dos_error::none);
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(program.panels.left().settings().visible, 0);
  EXPECT_EQ(program.panels.right().settings().visible, 1);
  EXPECT_EQ(program.panels.left().path(), "C:\\WORK");
  EXPECT_EQ(program.panels.right().path(), "C:\\WORK");
  EXPECT_EQ(state.transient.active_panel, &program.panels.right());
  EXPECT_EQ(state.options(), defaultOptions());
  // A missing setup file is no error: the defaults are taken without the message that a rejected
  // file gives.
  EXPECT_EQ(display.teletypeText().find("DK.INI"), std::string::npos);
  EXPECT_TRUE(display.inScreen());
}

TEST_F(StartupTest, AValidSetupFileGivesItsSettings) {
  os.addDirectory("C:\\WORK");
  os.addFile("C:\\DK\\DK.INI", setupFile(true));
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(state.options().clock, 1);
  EXPECT_EQ(program.panels.left().path(), "C:\\WORK");
  EXPECT_EQ(program.panels.right().settings().format, panel_format::full);
  // The left panel is visible here because the file carries the visible flag of
  // defaultPanelSettings(); without a file the start-up hides that panel.
  EXPECT_EQ(program.panels.left().settings().visible, 1);
}

TEST_F(StartupTest, EachRejectedSetupFileSaysSoAndTakesTheDefaults) {
  const std::string good = setupFile(true);
  std::string changed = good;
  // The length stays right, so only a check of the contents can reject this file. The other two
  // cases have the wrong length: one cut to 460 bytes, one a single byte too long.
  changed[100] = static_cast<char>(changed[100] + 1);
  for (const std::string& bad : {changed, good.substr(0, 460), good + std::string(1, '\0')}) {
    // Each case gets its own machine, screen and program, so a message or setting from the case
    // before cannot satisfy the checks.
    SimOs machine;
    machine.addFile("C:\\DK\\DK.EXE", "x");
    machine.addFile("C:\\DK\\DK.INI", bad);
    SimDisplay screen{clock, 50};
    Program p{machine, screen};
    EXPECT_EQ(firstStart(p, imageSumOf(machine), hooks), std::nullopt);
    EXPECT_NE(screen.teletypeText().find("DK.INI is not correct.\r\n"), std::string::npos) << bad.size();
    EXPECT_EQ(p.state.options(), defaultOptions());
    EXPECT_EQ(p.panels.left().settings().visible, 0);
  }
}

// Both spellings must give exactly one closing backslash, so that a file name can be appended
// directly.
TEST_F(StartupTest, HomeDirectoryFromDkWithAndWithoutTheBackslash) {
  for (const char* value : {"DK=C:\\HOME", "DK=C:\\HOME\\"}) {
    SimOs machine;
    machine.setEnvironment({"COMSPEC=C:\\COMMAND.COM", value});
    EXPECT_EQ(findHomeDirectory(machine), "C:\\HOME\\") << value;
  }
}

TEST_F(StartupTest, HomeDirectoryHoldsTheSetupFileAndIsUpperCase) {
  environment({"DK=c:\\home"});
  os.addFile("C:\\DK\\DK.EXE", "x");
  // The only DK.INI lies in the home directory and not beside the program, so a clock of 1 shows
  // that it was read from there.
  os.addFile("C:\\HOME\\DK.INI", setupFile(true));
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(state.transient.home_directory.text(), "C:\\HOME\\");
  EXPECT_EQ(state.options().clock, 1);
}

TEST_F(StartupTest, WithoutDkTheHomeIsTheProgramsDirectory) {
  environment({"COMSPEC=C:\\COMMAND.COM"});
  os.addFile("C:\\DK\\DK.EXE", "x");
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(state.transient.home_directory.text(), "C:\\DK\\");
}

TEST_F(StartupTest, TemporaryDirectoryFromTempElseTheHome) {
  environment({"DK=C:\\HOME"});
  EXPECT_EQ(findTemporaryDirectory(os, "C:\\HOME\\"), "C:\\HOME\\");
  environment({"DK=C:\\HOME", "TEMP=C:\\TMP"});
  // The value of TEMP comes back as written, without a closing backslash, while the home used as
  // the fallback has one.
  EXPECT_EQ(findTemporaryDirectory(os, "C:\\HOME\\"), "C:\\TMP");
  os.addFile("C:\\DK\\DK.EXE", "x");
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(state.transient.temporary_directory.text(), "C:\\TMP");
}

TEST_F(StartupTest, ExtensionTextIsAtMost511BytesAndTheEndOfFileByte) {
  // The file is longer than the text kept: bytes 0 to 510 hold the first 511 characters, and byte
  // 511 is the end-of-file byte.
  os.addFile("C:\\DK\\DK.EXT", std::string(600, 'e'));
  EXPECT_EQ(start(), std::nullopt);
  const auto& text = state.carryOver().extension_text;
  EXPECT_EQ(text[510], 'e');
  EXPECT_EQ(text[511], end_of_file);
}

TEST_F(StartupTest, MissingExtensionFileGivesJustTheEndOfFileByte) {
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(state.carryOver().extension_text[0], end_of_file);
}

TEST_F(StartupTest, CarryOverOfAFirstStart) {
  os.setCtrlBreakChecking(true);
  EXPECT_EQ(start(), std::nullopt);
  const CarryOverBlock& c = state.carryOver();
  EXPECT_EQ(c.selection_mask.text(), "*.*");
  EXPECT_EQ(c.find_file_name.text(), "\\*.*");
  EXPECT_EQ(c.last_menu_choice, 1);
  EXPECT_EQ(c.last_mouse_x, no_mouse_position);
  EXPECT_EQ(c.history[0], 0);
  // The state found at the start is saved as 1 before checking is switched off, so that the exit
  // can put it back.
  EXPECT_EQ(c.saved_ctrl_break, 1);
  EXPECT_FALSE(os.ctrlBreakChecking());
  EXPECT_EQ(c.first_start_marker, 0);  // the command-line check looked at the (empty) tail
  EXPECT_EQ(c.recordedDrive(), 2);
  EXPECT_NE(c.comspec_position, 0);
  EXPECT_EQ(c.mouse_present, 1);
  EXPECT_EQ(state.resident.save_area.all()[0], 0);
}

TEST_F(StartupTest, VersionBelow320PrintsAndEndsWithCode2) {
  // 3.19 is the last version refused and 3.20 the first accepted. The same program object can be
  // started again after the refusal.
  os.setVersion({3, 19, 0}, {3, 19, 0});
  EXPECT_EQ(start(), exit_code::version);
  EXPECT_EQ(display.teletypeText(), "\r\nThis program requires DOS 3.20 or later.\r\n");
  EXPECT_FALSE(display.inScreen());
  os.setVersion({3, 20, 0}, {3, 20, 0});
  EXPECT_EQ(start(), std::nullopt);
}

TEST_F(StartupTest, ProgramTooBigForTheImageBlock) {
  MemoryLayout small;
  // Segments count paragraphs of 16 bytes, so this leaves 4000 * 16 = 64,000 bytes above the first
  // block.
  small.conventional_top = static_cast<std::uint16_t>(small.first_block + 4000);
  small.upper_start = 0;
  os.setMemoryLayout(small);
  EXPECT_EQ(start(), exit_code::memory);
  EXPECT_EQ(display.teletypeText(), "Program too big to fit in memory\r\n");
}

TEST_F(StartupTest, DataAreaBelow80000BytesLeavesThroughTheResidentExit) {
  MemoryLayout small;
  // The top is 4948 paragraphs higher than in the test before, so the start-up gets further and
  // fails at the data area instead. The last 4000 paragraphs are 64,000 bytes, less than the
  // 80,000 needed.
  small.conventional_top = static_cast<std::uint16_t>(small.first_block + 4748 + 200 + 4000);
  small.upper_start = 0;
  os.setMemoryLayout(small);
  os.setCtrlBreakChecking(true);
  EXPECT_EQ(start(), exit_code::memory);
  EXPECT_EQ(display.teletypeText(), "Program too big to fit in memory\r\n");
  EXPECT_TRUE(os.ctrlBreakChecking());  // restored by the resident exit path
}

TEST_F(StartupTest, MemoryLayoutAndWorkBuffer) {
  EXPECT_EQ(start(), std::nullopt);
  const std::uint16_t psp = os.programSegment();
  // DOS keeps a block's header in the paragraph just below its memory, so the lookup takes the
  // segment minus one.
  const auto resident = os.memory().blockAt(static_cast<std::uint16_t>(psp - 1));
  ASSERT_TRUE(resident.ok());
  EXPECT_EQ(resident.value.paragraphs, memory_size::resident_block);
  const auto image = os.memory().blockAt(static_cast<std::uint16_t>(state.resident.image_segment - 1));
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.value.paragraphs, memory_size::image_block);
  EXPECT_GE(state.transient.data_area_paragraphs, memory_size::minimum_data_area);
  // The work buffer gets what is left after the fixed parts, 58,464 + 13,536 = 72,000 bytes. A
  // data area of 5,000 paragraphs, 80,000 bytes, would leave 8,000.
  EXPECT_EQ(state.transient.work_buffer.size(),
            state.transient.data_area_paragraphs * 16u - 58'464u - 2 * 6'768u);
}

TEST_F(StartupTest, ScreenRowsFollowTheDisplay) {
  display.setSmallFont(true);  // 50 rows
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(state.transient.screen_rows, 50);
  SimOs machine;
  machine.addFile("C:\\DK\\DK.EXE", "x");
  SimDisplay ega43{clock, 43};
  ega43.setSmallFont(true);
  Program p{machine, ega43};
  EXPECT_EQ(firstStart(p, imageSumOf(machine), hooks), std::nullopt);
  EXPECT_EQ(p.state.transient.screen_rows, 43);
}

TEST(ScreenRows, AReportOf60RowsGives50AndNoEgaGives25) {
  ::testing::NiceMock<MockDisplay> display;
  ON_CALL(display, hasEga()).WillByDefault(::testing::Return(true));
  ON_CALL(display, biosRows()).WillByDefault(::testing::Return(60));
  EXPECT_EQ(screenRows(display), 50);
  // The newest ON_CALL for a method wins, so each line replaces the row count set before it.
  ON_CALL(display, biosRows()).WillByDefault(::testing::Return(0));
  EXPECT_EQ(screenRows(display), 25);
  ON_CALL(display, biosRows()).WillByDefault(::testing::Return(43));
  EXPECT_EQ(screenRows(display), 43);
  // The row count still reports 43 here, so the result of 25 shows that it is ignored without an
  // EGA.
  ON_CALL(display, hasEga()).WillByDefault(::testing::Return(false));
  EXPECT_EQ(screenRows(display), 25);
}

TEST(ImageSum, ByteSumWrapsAt16BitsWhateverTheLength) {
  std::vector<std::uint8_t> bytes(100'003);
  std::uint32_t expected = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The values run from 255 down to 249, so the sum passes 16 bits after some 260 bytes. All
    // 100,003 bytes add up to 25,200,759, of which the low 16 bits are 34,935.
    bytes[i] = static_cast<std::uint8_t>(255 - i % 7);
    expected += bytes[i];
  }
  // The lengths lie on both sides of 8 and 1024, where a sum taken in blocks could lose or repeat
  // a byte, and include the empty range.
  for (std::size_t length : {0u, 1u, 7u, 8u, 1023u, 1024u, 1025u, 100'003u}) {
    std::uint32_t e = 0;
    for (std::size_t i = 0; i < length; ++i) e += bytes[i];
    EXPECT_EQ(byteSum(std::span(bytes).first(length)), e & 0xFFFF) << length;
  }
  EXPECT_EQ(byteSum(bytes), expected & 0xFFFF);
}

TEST(CommandTail, BlanksOnlyIsIgnoredTabsBecomeBlanks) {
  EXPECT_EQ(commandFromTail("   "), "");
  EXPECT_EQ(commandFromTail(" \t \r"), "");
  // Leading blanks go, the tab turns into one blank, and the carriage return ends the command, so
  // the text after it is dropped.
  EXPECT_EQ(commandFromTail("  dir\t/w\rignored"), "dir /w");
  EXPECT_EQ(commandFromTail("\tcopy a b\n"), "copy a b");
}

TEST_F(StartupTest, ACommandOnTheCommandLineIsHandedToTheCommandRunnerQuietly) {
  os.setCommandTail("  dir\t/w");
  std::string ran;
  std::uint8_t flags = 0;
  std::uint8_t marker = 0;
  // The values are copied inside the hook because they have to be checked as they stand while the
  // command runs.
  hooks.run_command_line = [&](Program& p) {
    ran = p.state.carryOver().command_buffer.data();
    flags = p.state.options().exec_flags;
    marker = p.state.carryOver().first_start_marker;
  };
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(ran, "dir /w");
  // 129 is the default exec flags value 1 with bit 128 added; the marker keeps the 1.
  EXPECT_EQ(flags, 129);
  EXPECT_EQ(marker, 1);  // the exec flags of before
  EXPECT_EQ(state.carryOver().command_buffer[7], '\0');
}

TEST_F(StartupTest, ABlanksOnlyTailRunsNothing) {
  os.setCommandTail("   ");
  bool ran = false;
  hooks.run_command_line = [&](Program&) { ran = true; };
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_FALSE(ran);
  EXPECT_EQ(state.options().exec_flags, 1);
}

TEST_F(StartupTest, CaseTablesFromTheCountry) {
  // The country supplies only the upper-case direction. The lower-case table has to be its
  // inverse: 81h maps to 9Ah, so 9Ah goes back to 81h, while A0h, which no other byte maps to,
  // stays itself.
  os.setCaseMap([](std::uint8_t c) -> std::uint8_t { return c == 0x81 ? 0x9A : c == 0x84 ? 0x8E : c; });
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(state.transient.upperCase(0x81), 0x9A);
  EXPECT_EQ(state.transient.lowerCase(0x9A), 0x81);
  EXPECT_EQ(state.transient.lowerCase(0x8E), 0x84);
  EXPECT_EQ(state.transient.lowerCase(0xA0), 0xA0);
}

TEST_F(StartupTest, DosVersion400WithOem255IsRecordedAs401) {
  os.setVersion({4, 0, 255}, {4, 0, 255});
  EXPECT_EQ(start(), std::nullopt);
  // The minor version is in the high byte and the major in the low byte, as DOS returns them: 4.01
  // is 01h and 04h.
  EXPECT_EQ(state.transient.dos_version, 0x0104);
}

TEST_F(StartupTest, FirstScreenShowsAnEmptyKeyBar) {
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(display.rowText(24).substr(0, 18), "1       2       3 ");
  // Each key takes 8 columns, so the tenth starts at column 9 * 8 = 72.
  EXPECT_EQ(display.rowText(24).substr(72, 8), "10      ");
  EXPECT_EQ(display.cell(1, 24).attribute, program.screen.attributeOfRole(6));
}

TEST_F(StartupTest, MenuBarLineWhenAlwaysVisible) {
  OptionsBlock o = defaultOptions();
  o.menu_bar_always_visible = 1;
  const SetupImage bytes = buildSetupImage(defaultPanelSettings(), defaultPanelSettings(), o);
  os.addFile("C:\\DK\\DK.INI", std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(display.rowText(0).substr(0, 50), "    Left    Files    Commands    Options    Right ");
  EXPECT_EQ(display.cell(0, 0).attribute, program.screen.attributeOfRole(7));
}

TEST_F(StartupTest, QuitRestoresTheCtrlBreakStateAndTheTerminal) {
  os.setCtrlBreakChecking(true);
  EXPECT_EQ(start(), std::nullopt);
  EXPECT_EQ(quit(program), exit_code::quit);
  EXPECT_TRUE(os.ctrlBreakChecking());
  EXPECT_FALSE(display.inScreen());
}

TEST_F(StartupTest, RunDkQuitsWithCodeZeroAfterTheMainLoop) {
  bool looped = false;
  hooks.main_loop = [&](Program&) { looped = true; };
  EXPECT_EQ(runDk(program, hooks), 0);
  EXPECT_TRUE(looped);
}

TEST_F(StartupTest, RestartRebuildsTheTransientStateFromTheSaveArea) {
  EXPECT_EQ(start(), std::nullopt);
  state.options().clock = 1;
  state.carryOver().history[0] = 'x';
  state.carryOver().first_start_marker = 1;
  state.storeRecord();
  // This flag and the stale directory below are planted in the transient state. Restart must
  // rebuild that state, so neither may survive.
  state.transient.next_key_literal = true;
  state.transient.home_directory.assign("stale");
  // What the command run leaves: the data area given back.
  ASSERT_EQ(os.freeMemory(state.transient.data_area_segment), dos_error::none);
  // Wiping the live record after storeRecord() means that the clock and history checked below can
  // only come from the save area.
  state.record = ProgramRecord{};
  EXPECT_EQ(restart(program, hooks), std::nullopt);
  EXPECT_EQ(state.options().clock, 1);
  EXPECT_EQ(state.carryOver().history[0], 'x');
  EXPECT_FALSE(state.transient.next_key_literal);
  EXPECT_EQ(state.transient.home_directory.text(), "C:\\DK\\");
  EXPECT_EQ(program.panels.left().reread_needed, 1);
}

TEST_F(StartupTest, RestartAfterAGraphicsModeWaitsForEnter) {
  EXPECT_EQ(start(), std::nullopt);
  state.storeRecord();
  ASSERT_EQ(os.freeMemory(state.transient.data_area_segment), dos_error::none);
  display.setVideoMode(0x13);
  // The first key is the letter a and the second is Enter. The wait must discard the a, and the
  // empty queue at the end shows that both were taken.
  display.keys({0x1E61, 0x1C0D});
  EXPECT_EQ(restart(program, hooks), std::nullopt);
  EXPECT_NE(display.teletypeText().find("\r\nPress ENTER to return to the Dravik Commander"), std::string::npos);
  EXPECT_EQ(display.videoMode(), 3);
  EXPECT_EQ(display.peekKey(), std::nullopt);
}

// --- Loader mode ---------------------------------------------------------------

class LoaderTest : public StartupTest {
 protected:
  // The parent's side: a file holding its image end word at the start.
  FileHandle parentHandle(std::uint16_t end) {
    // The word is stored low byte first: 1234 is 04D2h and becomes D2h, 04h.
    const std::string word{static_cast<char>(end & 0xFF), static_cast<char>(end >> 8)};
    os.addFile("C:\\PARENT.BUF", word);
    return os.open("C:\\PARENT.BUF", OpenAccess::read_write).value;
  }
  void reloadTail(FileHandle handle) {
    // The length 8 is given explicitly because the text holds zero bytes; without it the string
    // would stop after QZX. With the two handle bytes, low byte first, the tail is 10 bytes long.
    os.setCommandTail(std::string("QZX\0\0\0\0\0", 8) + static_cast<char>(handle & 0xFF) +
                      static_cast<char>(handle >> 8));
  }
};

TEST_F(LoaderTest, TheLoaderHandsTheImageSumBackAndEndsWithZero) {
  const ImageSum image = imageSumOf(os);
  std::uint32_t sum = 0;
  // The 14 bytes add up to 1297, or 0511h, so the loader must leave 11h, 05h at the start of the
  // parent's file, over the image end that stood there.
  for (char c : std::string("MZ image bytes")) sum += static_cast<std::uint8_t>(c);
  EXPECT_EQ(image.sum, sum);
  const FileHandle handle = parentHandle(imageEnd(image.size));
  reloadTail(handle);
  EXPECT_EQ(reloadTailHandle(os), handle);
  EXPECT_EQ(runDk(program, hooks), 0);
  EXPECT_FALSE(display.inScreen());  // nothing is shown
  EXPECT_EQ(display.teletypeText(), "");
  os.close(handle);
  const std::string back = *os.fileContent("C:\\PARENT.BUF");
  EXPECT_EQ(static_cast<std::uint8_t>(back[0]) | static_cast<std::uint8_t>(back[1]) << 8, sum);
}

TEST_F(LoaderTest, ADifferentImageEndGivesOne) {
  // 1234 does not match the end computed from the 14-byte image, so the loader refuses with 1
  // instead of handing back a sum.
  const FileHandle handle = parentHandle(1234);
  reloadTail(handle);
  EXPECT_EQ(runDk(program, hooks), 1);
}

TEST_F(LoaderTest, AReloadTailWithAWrongTerminatorStartsNormally) {
  const FileHandle handle = parentHandle(0);
  reloadTail(handle);
  // The tail's text starts at 81h in the program segment, so its 10 bytes fill 81h to 8Ah and the
  // terminator is at 8Bh. With another byte there the tail is no reload request, and runDk goes on
  // to the main loop.
  os.memory().setByte(os.programSegment(), 0x8B, 'X');
  EXPECT_EQ(reloadTailHandle(os), std::nullopt);
  bool looped = false;
  hooks.main_loop = [&](Program&) { looped = true; };
  EXPECT_EQ(runDk(program, hooks), 0);
  EXPECT_TRUE(looped);
}

}  // namespace
}  // namespace dk
