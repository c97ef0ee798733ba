/*
 * Brings the program from its first instruction to the panels, and from there through command runs
 * to the exit. firstStart prepares memory and puts settings and carry-over data into the resident
 * save area; restart then rebuilds the transient state from that area, so it can also serve when
 * nothing else is left. An empty optional means carry on, a value is the exit code. runDk
 * alternates between the main loop and pending command runs until nothing is pending, and then
 * quit puts screen and handlers back.
 */
#include "dk/core/startup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "dk/core/command_run.h"
#include "dk/core/default_options.h"
#include "dk/core/environment.h"
#include "dk/core/setup_file.h"
#include "dk/data/startup_texts.h"
#include "dk/panels/compact_copy.h"
#include "dk/screen/menu_bar_line.h"
#include "dk/screen/message_box.h"

namespace dk {

namespace {


void teletype(Program& p, std::string_view text) { p.display.teletype(text); }


// --- Steps ------------------------------------------------------------------

// The resident block and the image block.
bool layOutMemory(Program& p) {
  OsServices& os = p.os;
  const std::uint16_t psp = os.programSegment();
  const auto both = static_cast<std::uint16_t>(memory_size::resident_block + memory_size::image_block);
  p.state.resident.resident_segment = psp;
  // If the block can grow to hold both parts, it is shrunk again at once, and the image block is
  // then allocated separately. Otherwise the image block has to be found elsewhere before the
  // resident block gets its final size.
  if (os.resizeMemory(psp, both).ok()) {
    // Split the block in two: the resident block stays, the rest becomes the image block.
    (void)os.resizeMemory(psp, memory_size::resident_block);
    const auto image = os.allocateMemory(memory_size::image_block);
    if (!image.ok()) return false;
    p.state.resident.image_segment = image.value.segment;
    return true;
  }
  const auto image = os.allocateMemory(memory_size::image_block);
  if (!image.ok()) return false;
  p.state.resident.image_segment = image.value.segment;
  (void)os.resizeMemory(psp, memory_size::resident_block);
  return true;
}

// DK.EXT into the extension text (up to 511 bytes, then byte 26):
// the home directory's, else the one installed with the program.
std::array<std::uint8_t, extension_text_size> readExtensionText(DiskCall& disk,
                                                                std::span<const std::string> directories) {
  std::array<std::uint8_t, extension_text_size> text{};
  std::size_t got = 0;
  // This start value stands for "nothing opened" when the list of directories is empty.
  DosResult<FileHandle> opened{dos_error::file_not_found, {}};
  for (const std::string& directory : directories) {
    const std::string path = directory + "DK.EXT";
    opened = disk([&](OsServices& os) { return os.open(path, OpenAccess::read_only_deny_none); });
    // The first directory whose file opens wins. Any open error, not just a missing file, moves on
    // to the next one.
    if (opened.ok()) break;
  }
  if (opened.ok()) {
    DosFile file = disk.file(opened.value);
    // One byte stays free, so the end mark below has a place even after a full read.
    while (got < extension_text_size - 1) {
      const auto read = disk([&](OsServices& os) {
        return os.read(opened.value, std::span(text).subspan(got, extension_text_size - 1 - got));
      });
      if (!read.ok()) {
        // A read error drops what was read so far. The fill below then clears it, and the text
        // consists of the end mark alone.
        got = 0;
        break;
      }
      if (read.value == 0) break;
      got += read.value;
    }
  }
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(got), text.end(), std::uint8_t{0});
  text[got] = end_of_file;
  return text;
}

// The settings into the save area, where the panel copies and the
// options copy go; defaults when DK.INI is missing or invalid.
void loadSettings(Program& p, std::string_view home) {
  // Settings of the platform it could not use: each said, then left out.
  for (const std::string& problem : p.os.settingsProblems()) teletype(p, problem + "\r\n");
  const SetupLoadResult loaded = loadSetupFile(p.disk, home);
  SetupContents contents;
  if (loaded.status == SetupLoad::valid) {
    contents = loaded.contents;
  } else {
    // An invalid file is announced, a missing one is not; both lead to the defaults.
    if (loaded.status == SetupLoad::invalid) teletype(p, startup_text::setup_invalid);
    contents.options = defaultOptions();
    contents.left = defaultPanelSettings();
    contents.right = defaultPanelSettings();
    const DriveNumber drive = p.disk.currentDrive();
    const auto directory = p.disk([](OsServices& os) { return os.getCurrentDirectory(0); });
    // Both default panels start in the current directory: drive C with directory "DOCS" gives
    // "C:\DOCS". If the directory can't be read, the root of the drive is used.
    std::string path = std::string(1, driveLetter(drive)) + ":\\" + (directory.ok() ? directory.value : "");
    contents.left.path.assign(path);
    contents.right.path.assign(path);
    contents.left.visible = 0;
  }
  // The settings go to the save area and not to the live panels, because restart builds the panels
  // from there.
  SaveArea& area = p.state.resident.save_area;
  std::memcpy(area.leftPanel().data(), &contents.left, sizeof(PanelSettings));
  std::memcpy(area.rightPanel().data(), &contents.right, sizeof(PanelSettings));
  std::memcpy(area.record().data(), &contents.options, sizeof(OptionsBlock));
}

// The carry-over block of a first start.
void initialiseCarryOver(Program& p, const std::array<std::uint8_t, extension_text_size>& extension_text) {
  SaveArea& area = p.state.resident.save_area;
  OptionsBlock options;
  std::memcpy(&options, area.record().data(), sizeof options);
  // Cursor, top and shown end of both panels at the first entry slot.
  for (auto copy : {area.leftPanel(), area.rightPanel()})
    std::fill(copy.begin() + sizeof(PanelSettings), copy.end(), std::uint8_t{0});

  CarryOverBlock c{};
  c.video_mode = p.display.videoMode();
  c.auto_menu_pending = options.auto_menus;
  c.first_start_marker = first_start;
  c.selection_mask.assign("*.*");
  c.extension_text = extension_text;
  c.last_mouse_x = no_mouse_position;
  c.last_mouse_y = no_mouse_position;
  c.last_menu_choice = 1;
  c.find_file_name.assign("\\*.*");
  // Has to be read before the checking is switched off below; residentExit restores this value.
  c.saved_ctrl_break = p.os.ctrlBreakChecking() ? 1 : 0;
  // The carry-over block lies directly behind the options in the record, and residentExit relies
  // on that when it computes an offset.
  std::memcpy(area.record().data() + sizeof(OptionsBlock), &c, sizeof c);
  p.state.resident.tsr_count = 0;
  p.os.setCtrlBreakChecking(false);
  if (options.track_resident_programs != 0) p.resident.install();
}

// The data area, the largest free block.
bool allocateDataArea(Program& p) {
  OsServices& os = p.os;
  TransientGlobals& t = p.state.transient;
  // The request for 0xFFFF paragraphs is a probe: when it fails, the result carries the largest
  // size the block could have.
  const auto image_growth = os.resizeMemory(p.state.resident.image_segment, 0xFFFF);
  const std::uint16_t largest_image = image_growth.ok() ? 0xFFFF : image_growth.value;
  const auto probe = os.allocateMemory(0xFFFF);
  // The failed probe names the largest free block, which is then requested by its exact size. If
  // even that fails, the size becomes 0 and the function returns false.
  std::uint16_t paragraphs = probe.ok() ? 0xFFFF : probe.value.largest_free;
  if (probe.ok()) {
    t.data_area_segment = probe.value.segment;
  } else {
    const auto area = os.allocateMemory(paragraphs);
    if (!area.ok()) paragraphs = 0;
    t.data_area_segment = area.value.segment;
  }
  t.data_area_paragraphs = paragraphs;
  // The larger of the data area and the size the image block could grow to.
  t.largest_image_paragraphs = std::max(paragraphs, largest_image);
  return paragraphs >= memory_size::minimum_data_area;
}

// The interrupt vectors the program points at itself.
constexpr std::uint8_t divide_error_vector = 0x00;
constexpr std::uint8_t ctrl_break_vector = 0x23;
constexpr std::uint8_t critical_error_vector = 0x24;

// Saves the old vectors before replacing them. A second call needs restoreHandlers in between, or
// the program's own addresses would be recorded as the old ones.
void installHandlers(Program& p) {
  MemoryArena& memory = p.os.memory();
  TransientGlobals& t = p.state.transient;
  t.saved_critical_error_vector = memory.vector(critical_error_vector);
  t.saved_divide_error_vector = memory.vector(divide_error_vector);
  t.saved_ctrl_break_vector = memory.vector(ctrl_break_vector);
  const std::uint16_t image = p.state.resident.image_segment;
  memory.setVector(critical_error_vector, FarPointer{0x0100, image});
  memory.setVector(divide_error_vector, FarPointer{0x0104, image});
  memory.setVector(ctrl_break_vector, FarPointer{0x0104, image});
  p.critical_errors.install();
}


bool textMode(std::uint8_t mode) {
  // Bit 7 is ignored, so 0x83 counts as mode 3.
  mode &= 0x7F;
  return mode == 2 || mode == 3 || mode == 7;
}

// A program left the screen in a graphics mode.
void returnFromGraphicsMode(Program& p) {
  // Relies on the video mode in the carry-over block still being the earlier one, so it has to run
  // before recordVideoMode overwrites it.
  if (textMode(p.display.videoMode())) return;
  p.screen.hideCursor();
  teletype(p, startup_text::press_enter);
  teletype(p, startup_text::to_commander);
  for (;;) {
    const auto key = p.display.takeKey();
    // Compares the low byte of the key with Enter. Other keys are taken and dropped, and the idle
    // step runs only when no key is waiting.
    if (key && (*key & 0xFF) == 13) break;
    if (!key) p.display.idleStep();
  }
  p.display.setVideoMode(p.state.carryOver().video_mode);
}

// The video mode and the cursor shape.
void recordVideoMode(Program& p) {
  p.state.carryOver().video_mode = p.display.videoMode();
  p.state.transient.display_page = 0;
  std::uint16_t shape = p.display.cursorShape();
  // The high byte is the cursor's start line. A value above 15, as in 0x2000, is replaced by the
  // normal underline.
  if ((shape >> 8) > 15 || shape == 0x0067) shape = cursor_shape::colour_underline;
  // Monochrome modes use another underline, so the colour shape is exchanged, including one just
  // put in by the line above.
  if ((p.state.carryOver().video_mode & 0x7F) == monochrome_mode && shape == cursor_shape::colour_underline)
    shape = cursor_shape::mono_underline;
  p.display.setCursorShape(shape);
}

// The country information and the case tables for 128..255.
void buildCaseTables(Program& p) {
  TransientGlobals& t = p.state.transient;
  t.country = p.os.countryInfo();
  for (int c = 128; c < 256; ++c) {
    t.upper_case[static_cast<std::size_t>(c - 128)] = p.os.caseMap(static_cast<std::uint8_t>(c));
    // Each character starts as its own lower case, which stays for those that are no capital of
    // another.
    t.lower_case[static_cast<std::size_t>(c - 128)] = static_cast<std::uint8_t>(c);
  }
  // Turns the upper-case table round: if 0x81 has the capital 0x9A, entry 26 (0x9A - 128) becomes
  // 0x81. This needs its own loop, as the first one would later overwrite that entry with 0x9A.
  // When two characters share a capital, the higher one wins.
  for (int c = 128; c < 256; ++c) {
    const std::uint8_t upper = t.upper_case[static_cast<std::size_t>(c - 128)];
    // A capital below 128 has no entry in this table; without the test the index would fall
    // outside it.
    if (upper != c && upper >= 128) t.lower_case[upper - 128u] = static_cast<std::uint8_t>(c);
  }
}

void resetRunState(Program& p) {
  CarryOverBlock& c = p.state.carryOver();
  // commandOnOwnCommandLine sets this flag for its run, so it must not carry over into the new
  // start.
  p.state.options().exec_flags &= static_cast<std::uint8_t>(~exec_flag::quiet_start);
  p.state.transient.top_of_memory = p.os.topOfMemory();
  p.state.resident.save_area.all()[0] = 0;
  c.command_buffer[0] = '\0';
  c.command_buffer[1] = '\0';
  const std::uint16_t data = p.state.transient.data_area_segment;
  c.load_parameters.environment = 0;
  // A far pointer with the low bytes first, offset 0x5C in the data area: segment 0x2345 gives 5C
  // 00 45 23. The data area has to be allocated before this.
  c.load_parameters.first_fcb = {0x5C, 0x00, static_cast<std::uint8_t>(data & 0xFF), static_cast<std::uint8_t>(data >> 8)};
  c.load_parameters.second_fcb = {0x6C, 0x00, static_cast<std::uint8_t>(data & 0xFF), static_cast<std::uint8_t>(data >> 8)};
}

void findDirectories(Program& p) {
  const EnvironmentLayout env = readEnvironment(p.os);
  CarryOverBlock& c = p.state.carryOver();
  c.comspec_position = static_cast<std::uint16_t>(valueOffset(env, "COMSPEC"));
  c.program_path_position = static_cast<std::uint16_t>(env.program_path);
  TransientGlobals& t = p.state.transient;
  std::string home = findHomeDirectory(p.os);
  // Uses the upper-case table for the characters from 128 up, so buildCaseTables has to run first.
  for (char& ch : home) ch = static_cast<char>(t.upperCase(static_cast<std::uint8_t>(ch)));
  t.home_directory.assign(home);
  t.temporary_directory.assign(findTemporaryDirectory(p.os, home));
}

// Version 4.00 with OEM number 255 is recorded as 4.01.
void recordVersion(Program& p) {
  DosVersion v = p.os.trueVersion();
  // A major number of 0 means the true version is not available, and the reported one is taken.
  if (v.major == 0) v = p.os.version();
  if (v.major == 4 && v.minor == 0 && v.oem == 255) v.minor = 1;
  // The major number is in the low byte: 4.01 is stored as 0x0104.
  p.state.transient.dos_version = static_cast<std::uint16_t>(v.major | v.minor << 8);
}

// The cursor, the DOS text attribute, the command line row, the
// user screen and the mouse.
std::optional<int> captureScreen(Program& p) {
  DisplayServices& display = p.display;
  TransientGlobals& t = p.state.transient;
  const int rows = t.screen_rows;
  int column = 0;
  int row = 0;
  display.cursorPosition(column, row);
  // The position found may lie outside the screen, so it is limited before the line feed below
  // starts from it.
  display.setCursorPosition(std::clamp(column, 0, screen_columns - 1), std::clamp(row, 0, rows - 1));
  display.teletype("\r\n");
  display.cursorPosition(column, row);
  // With the key bar on, the bottom row must stay free. In 25 rows a cursor on row 24 causes one
  // more line feed and is then set to row 23.
  if (p.state.options().key_bar != 0 && row >= rows - 1) {
    display.teletype("\n");
    row = rows - 2;
    display.setCursorPosition(column, row);
  }
  const ScreenStatus status = display.enterScreen();
  if (status != ScreenStatus::ready) {
    const std::string_view message = screenStatusMessage(status);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    // Nothing has been captured yet at this point; restart passes the code to residentExit.
    return exit_code::memory;
  }
  // A terminal knows its size once it is entered: 43 or 50 rows possible or not.
  t.ega = display.hasEga();
  display.captureUserScreen(p.screen.userBuffer());
  // The colour under the cursor is taken as the DOS text colour, and quit later clears the command
  // line row with it.
  t.dos_text_attribute = p.screen.userBuffer().at(column, row).attribute;
  const int below_panel = p.panels.geometry(p.panels.active()).bottom() + 1;
  // The command line goes below the active panel or stays at the cursor if that is lower: row 5
  // with a panel ending on row 12 gives 13. The active panel and the row count have to be set
  // before.
  t.command_line_row = static_cast<std::uint8_t>(std::clamp(std::max(row, below_panel), 0, rows - 1));
  p.mouse.initialise();
  return std::nullopt;
}

// A command on DK's own command line; true when it is to run
// before the panels appear.
bool commandOnOwnCommandLine(Program& p, const StartupHooks& hooks) {
  CarryOverBlock& c = p.state.carryOver();
  if (c.first_start_marker != first_start) return false;
  // Cleared at once, so that a later restart does not run the command a second time.
  c.first_start_marker = 0;
  const std::string command = commandFromTail(p.os.commandTail());
  if (command.empty()) return false;
  // Two bytes are kept for the closing zeros, and a longer command is cut off.
  const std::size_t length = std::min(command.size(), command_buffer_size - 2);
  std::memcpy(c.command_buffer.data(), command.data(), length);
  c.command_buffer[length] = '\0';
  c.command_buffer[length + 1] = '\0';
  // From here the marker field holds the old exec flags while the flags themselves are changed for
  // the run. The path without a runner puts them back below.
  c.first_start_marker = p.state.options().exec_flags;
  p.state.options().exec_flags = exec_flag::quiet_start | 1;
  if (hooks.run_command_line) hooks.run_command_line(p);
  if (hooks.runner != nullptr) {
    // runDk sees the pending run, skips the main loop and goes straight to the command.
    p.pending_run = PendingRun::command_tail;
    return true;
  }
  // Nothing runs commands: the command stays in the command buffer and the
  // start-up goes on to the panels.
  p.state.options().exec_flags = c.first_start_marker;
  c.first_start_marker = 0;
  return false;
}

// The menu bar line, an empty key bar and both panels.
void drawFirstScreen(Program& p) {
  // The user screen comes first because the menu bar, key bar and panels are drawn over it;
  // showScreen follows once they are all in place.
  p.screen.restoreUserScreen();
  drawMenuBarLineWhenVisible(p.screen);
  p.key_bar.show(0);
  p.panels.refresh();
  p.screen.showScreen();
}

}  // namespace

// --- Public pieces --------------------------------------------------------------

int residentExit(Program& p, int code) {
  // The value is read from the raw record in the save area, since restart can fail before
  // loadRecord has filled the live carry-over block.
  constexpr std::size_t saved_ctrl_break = sizeof(OptionsBlock) + offsetof(CarryOverBlock, saved_ctrl_break);
  p.os.setCtrlBreakChecking(p.state.resident.save_area.record()[saved_ctrl_break] != 0);
  p.resident.releaseAllAndRemove();
  return code;
}

void reinstallHandlers(Program& p) { installHandlers(p); }

// Puts back two of the three vectors. The critical-error handler has its own restore call, which
// quit makes right after this.
void restoreHandlers(Program& p) {
  MemoryArena& memory = p.os.memory();
  const TransientGlobals& t = p.state.transient;
  memory.setVector(divide_error_vector, t.saved_divide_error_vector);
  memory.setVector(ctrl_break_vector, t.saved_ctrl_break_vector);
}

int screenRows(DisplayServices& display) {
  if (!display.hasEga()) return 25;
  return std::clamp(display.biosRows(), 25, max_screen_rows);
}

// Skips leading blanks and tabs, stops at a zero, CR or LF and turns tabs into blanks, so "
// dir\t/w\r" becomes "dir /w". Blanks at the end stay.
std::string commandFromTail(std::string_view tail) {
  std::size_t start = 0;
  while (start < tail.size() && (tail[start] == ' ' || tail[start] == '\t')) ++start;
  std::string command;
  for (std::size_t i = start; i < tail.size(); ++i) {
    const char ch = tail[i];
    if (ch == '\0' || ch == '\r' || ch == '\n') break;
    command.push_back(ch == '\t' ? ' ' : ch);
  }
  return command;
}

std::optional<int> firstStart(Program& p, const ImageSum& image, const StartupHooks& hooks) {
  OsServices& os = p.os;
  p.state.resident.image_sum = image.sum;
  p.state.resident.image_end = imageEnd(image.size);

  const DosVersion version = os.version();
  // Versions below 3.20 are refused before any memory is changed.
  if (version.major < 3 || (version.major == 3 && version.minor < 20)) {
    teletype(p, startup_text::version);
    return exit_code::version;
  }

  if (!layOutMemory(p)) {
    teletype(p, startup_text::memory);
    return exit_code::memory;
  }
  (void)os.memory().setStrategy(allocation_strategy::first_fit);
  (void)os.memory().setUpperMemoryLink(false);
  if (!textMode(p.display.videoMode())) p.display.setVideoMode(3);

  // The home directory is needed for both the extension text and the settings. loadSettings has to
  // come before initialiseCarryOver, which reads the options from the save area.
  const std::string home = findHomeDirectory(os);
  const auto extension_text = readExtensionText(p.disk, readOnlyFileDirectories(os, home));
  loadSettings(p, home);
  initialiseCarryOver(p, extension_text);
  return restart(p, hooks);
}

std::optional<int> restart(Program& p, const StartupHooks& hooks) {
  // Discards the whole transient state. What must survive a restart has to be in the resident
  // part, as the save area is.
  p.state.transient = TransientGlobals{};
  TransientGlobals& t = p.state.transient;

  if (!allocateDataArea(p)) {
    teletype(p, startup_text::memory);
    return residentExit(p, exit_code::memory);
  }
  // The two panel records and the work buffer behind the fixed data.
  const std::uint32_t data_bytes = std::uint32_t{t.data_area_paragraphs} * 16;
  // A paragraph is 16 bytes. The fixed data and the two panel records are taken off and the rest
  // is the work buffer; allocateDataArea has checked the minimum size beforehand.
  t.work_buffer.assign(data_bytes - memory_size::fixed_data - 2 * memory_size::panel_record, 0);
  t.left_panel = &p.panels.left();
  t.right_panel = &p.panels.right();

  // Has to come before the steps below, which use the options and the carry-over block.
  p.state.loadRecord();
  SaveArea& area = p.state.resident.save_area;
  CompactCopy copy{};
  std::copy(area.leftPanel().begin(), area.leftPanel().end(), copy.begin());
  // The second half of this pair reuses the same buffer, so the left panel must be built before
  // the right copy overwrites it.
  buildFromCompactCopy(copy, p.panels.left());
  std::copy(area.rightPanel().begin(), area.rightPanel().end(), copy.begin());
  buildFromCompactCopy(copy, p.panels.right());
  area.lastSetupCopy()[0] = 0;  // not compared before the main loop has filled it once

  installHandlers(p);
  returnFromGraphicsMode(p);
  recordVideoMode(p);
  buildCaseTables(p);
  resetRunState(p);
  findDirectories(p);
  // The command line, literal, critical-error, multitasker and EGA
  // flags, the history pointer and the key bar start cleared with the
  // transient globals.
  p.state.carryOver().recordDrive(p.disk.currentDrive());
  t.ega = p.display.hasEga();
  // captureScreen limits its rows by this value, so it is set before that call.
  t.screen_rows = screenRows(p.display);
  // A terminal has no retrace to wait for and no multitasker's
  // shadow buffer. no DESQview.
  t.retrace_synchronisation = false;
  t.multitasker_screen = false;
  t.desqview_present = false;
  recordVersion(p);

  p.panels.left().reread_needed = 1;
  p.panels.right().reread_needed = 1;
  // Must precede captureScreen, which places the command line by the active panel.
  p.panels.setActive(p.state.options().right_panel_active != 0);

  if (auto failed = captureScreen(p)) return residentExit(p, *failed);
  // With a command to run, the panels are not drawn yet; the empty result lets runDk go on to the
  // pending run.
  if (commandOnOwnCommandLine(p, hooks)) return std::nullopt;
  drawFirstScreen(p);
  return std::nullopt;
}

int quit(Program& p) {
  // Stores the live options and carry-over block first, as residentExit reads the saved Ctrl-Break
  // setting from the stored record.
  p.state.storeRecord();
  restoreHandlers(p);
  p.critical_errors.restore();
  TransientGlobals& t = p.state.transient;
  p.screen.restoreUserScreen();
  const int row = t.command_line_row;
  // Blanks the command line row in the DOS text colour; the cursor then goes to the row above, or
  // to row 0 if there is none.
  p.screen.fill(Rect{0, row, screen_columns, 1}, Cell{' ', t.dos_text_attribute});
  p.screen.showScreen();
  p.mouse.hidePointer();
  p.display.setCursorPosition(0, std::max(0, row - 1));
  p.display.leaveScreen();
  return residentExit(p, exit_code::quit);
}

int runDk(Program& p, const StartupHooks& hooks) {
  p.command_runner = hooks.runner;
  // Computed before the branch because both the loader mode and the normal start need it.
  const ImageSum image = computeImageSum(p.disk, programPath(p.os));
  // A handle in the command tail means this copy was started as a loader, and it ends without
  // setting up the panels.
  if (const auto parent = reloadTailHandle(p.os)) return runLoaderMode(p.disk, *parent, image);
  if (const auto code = firstStart(p, image, hooks)) return *code;
  for (;;) {
    if (p.pending_run == PendingRun::none && hooks.main_loop) hooks.main_loop(p);
    // Takes the request and clears it in one step, so the same run can't be started twice and the
    // main loop gets its turn next time.
    const PendingRun run = std::exchange(p.pending_run, PendingRun::none);
    // Quits when the main loop ends without a request, and also when no runner exists to carry one
    // out.
    if (run == PendingRun::none || hooks.runner == nullptr) return quit(p);
    const auto origin = run == PendingRun::command_tail ? CommandSetOrigin::command_tail : CommandSetOrigin::panels;
    // Without an exit code the loop goes round again, back to the main loop unless another run is
    // already pending.
    if (const auto code = runCommandSet(p, *hooks.runner, hooks, origin)) return *code;
  }
}

}  // namespace dk
