/*
 * Turns drive and device failures into questions for the user and the answers into what the disk
 * access does next. install hands handle to the disk layer as its callback; the callback and its
 * callers share the flags in the transient globals. The two drive checks, driveRetryPrompt and
 * disketteCheck, work apart from it and move the logical drive map once the user has settled on a
 * drive.
 */
#include "dk/core/critical_error.h"

#include "dk/data/dialogs.h"
#include "dk/data/messages.h"
#include "dk/data/key_table.h"

namespace dk {
namespace {

constexpr std::uint8_t key_bar_critical = 2;
constexpr int drive_prompt_row = 7;

// Gives 0 for anything but a letter, which the callers use as their test.
char upperLetter(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c);
  return 0;
}

DosError setLogicalDriveMap(DiskCall& disk, DriveNumber drive) {
  return disk([&](OsServices& os) { return os.setLogicalDriveMap(drive); });
}

}  // namespace

CriticalErrors::CriticalErrors(Dialogs& dialogs, DiskCall& disk) : dialogs_(dialogs), disk_(disk) {}

// The callback captures this object, so the object must outlive the installed handler.
void CriticalErrors::install() {
  auto& globals = dialogs_.boxes().screen().state().transient;
  globals.saved_critical_error_handler =
      disk_.setCriticalErrorHandler([this](const CriticalError& error) { return handle(error); });
}

void CriticalErrors::restore() {
  auto& globals = dialogs_.boxes().screen().state().transient;
  disk_.setCriticalErrorHandler(std::move(globals.saved_critical_error_handler));
  // A moved-from handler has no dependable content, so the slot is emptied explicitly.
  globals.saved_critical_error_handler = {};
}

std::string CriticalErrors::firstLine(const CriticalError& error) {
  std::string line(messages::error_prefix);
  if (error.character_device) {
    line += messages::on_device;
    for (char c : error.device_name) {
      // The name may be padded: "PRN" followed by blanks comes out as "PRN:".
      if (c == ' ' || c == '\0') break;
      line += c;
    }
    line += ':';
  } else {
    std::string drive(messages::on_drive);
    // The last character of the prefix is a placeholder that the drive letter replaces.
    drive.back() = driveLetter(error.drive);
    line += drive;
  }
  return line;
}

std::string_view CriticalErrors::message(const CriticalError& error) {
  if (!error.character_device && error.allocation_table) return messages::allocation_table_bad;
  return messages::criticalErrorText(error.error_code);
}

CriticalAnswer CriticalErrors::handle(const CriticalError& error) {
  ProgramState& state = dialogs_.boxes().screen().state();
  auto& globals = state.transient;
  // Once a failure has been answered, further errors fail without a dialog until the happened flag
  // is cleared, which nothing in this class does.
  if (globals.critical_error_happened || globals.critical_error_suppressed) return CriticalAnswer::fail;

  OptionsBlock& options = state.options();
  const std::uint8_t clock = options.clock;
  const std::uint8_t blankDelay = options.screen_blank_delay;
  const std::uint8_t helpTopic = dialogs_.helpTopic();
  // Zero only while the dialog is up; the values are put back before the answer is weighed, so
  // retry and fail both leave the user's settings intact.
  options.clock = 0;
  options.screen_blank_delay = 0;
  globals.deadline_hours_minutes = no_deadline;

  Boxes& boxes = dialogs_.boxes();
  boxes.setArgument(1, firstLine(error));
  boxes.setArgument(2, message(error));
  const std::uint8_t result =
      dialogs_.run(error.retry_allowed ? dialogs::critical_error_retry : dialogs::critical_error_ok);

  options.clock = clock;
  options.screen_blank_delay = blankDelay;
  dialogs_.setHelpTopic(helpTopic);

  // The Ok box can end with 0 too, hence the test of retry_allowed. Retry leaves the happened flag
  // clear, so a repeated error asks again.
  if (error.retry_allowed && result == 0) return CriticalAnswer::retry;
  globals.critical_error_happened = 1;
  return CriticalAnswer::fail;
}

char CriticalErrors::driveRetryPrompt(char letter) {
  Boxes& boxes = dialogs_.boxes();
  Screen& screen = boxes.screen();
  DisplayServices& display = screen.display();
  const std::uint16_t cursorShape = display.cursorShape();

  boxes.setArgument(1, std::string(1, letter));
  const BoxDescriptor& box = dialogs::drive_retry;
  const BoxGeometry geometry = boxes.showBox(box, 40, drive_prompt_row);
  screen.showRectangle(clipToScreen(geometry.area(), screen.rows()));
  dialogs_.clearKeyboardBuffer();
  screen.beep();

  // The letter in the last line: "or enter a different drive letter here ^r^V^r:".
  const RoleAttributes attributes = boxes.attributesOf(box);
  auto redrawLetter = [&] {
    for (std::size_t i = 1; i < box.lines.size(); ++i) {
      const MarkupStrings strings = boxes.strings({});
      const int row = geometry.lineRow(static_cast<int>(i));
      drawText(screen.buffer(), centredStart(geometry.centre, textWidth(box.lines[i], strings)), row, box.lines[i],
               attributes, strings);
    }
    screen.showRectangle(clipToScreen(geometry.body(), screen.rows()));
  };
  const BoxLine last = box.lines.back();
  // The line's centred start plus the width of the text before the letter's marker. Each letter
  // takes one cell, so the column stays right after redrawLetter.
  const int letterColumn = centredStart(geometry.centre, textWidth(last, boxes.strings({}))) +
                           textWidth(last.substr(0, last.find("^r^V")));
  screen.setCursorShape();
  screen.setCursorPosition(letterColumn, geometry.lineRow(static_cast<int>(box.lines.size()) - 1));

  char answer = 0;
  for (;;) {
    const KeyWord k = dialogs_.readKey(key_bar_critical);
    if (scanByte(k) == keys::mouse_scan) {
      const Dialogs::Pointer released = dialogs_.followMouse({});
      const Rect body = geometry.body();
      const bool inside = released.column >= body.column && released.column < body.column + body.width &&
                          released.row >= body.row && released.row < body.row + body.height;
      // The right button accepts the shown letter wherever it is released. A left release inside
      // the box is ignored; any other ends the prompt with 0, like Esc.
      if (released.buttons == mouse_button::right) {
        answer = letter;
        break;
      }
      if (released.buttons == mouse_button::left && inside) continue;
      break;
    }
    if (k == keys::enter) {
      answer = letter;
      break;
    }
    if (k == keys::esc || k == keys::f10) break;
    const char typed = upperLetter(characterByte(k));
    if (typed == 0) continue;
    const DriveNumber drive = static_cast<DriveNumber>(typed - 'A');
    const DriveNumber previous = disk_.currentDrive();
    // A successful switch isn't taken as proof: the drive must also read back as current. For "c",
    // typed is 'C' and drive is 2. The previous drive is selected again either way, and an unknown
    // letter leaves the prompt as it was.
    const bool exists = disk_.setCurrentDrive(drive) == dos_error::none && disk_.currentDrive() == drive;
    disk_.setCurrentDrive(previous);
    if (!exists) continue;
    letter = typed;
    boxes.setArgument(1, std::string(1, letter));
    redrawLetter();
  }

  screen.hideCursor();
  boxes.closeBox(box.save_area);
  display.setCursorShape(cursorShape);
  // Giving up leaves the drive map untouched.
  if (answer != 0) setLogicalDriveMap(disk_, static_cast<DriveNumber>(answer - 'A'));
  return answer;
}

bool CriticalErrors::disketteCheck(std::string_view path) {
  DriveNumber drive = disk_.currentDrive();
  if (path.size() >= 2 && path[1] == ':' && upperLetter(static_cast<std::uint8_t>(path[0])) != 0)
    drive = static_cast<DriveNumber>(upperLetter(static_cast<std::uint8_t>(path[0])) - 'A');

  // 1. Which letter the physical drive answers to now.
  const auto map = disk_([&](OsServices& os) { return os.getLogicalDriveMap(drive); });
  // The map counts letters from 1, drive from 0. For B: drive is 1, so 2 means B: already answers,
  // while 1 means A: does and the check goes on.
  if (!map.ok() || map.value == 0 || map.value == drive + 1) return true;
  // 2. A shared drive answering to another letter: can it be switched?
  if (setLogicalDriveMap(disk_, drive) != dos_error::none) return true;
  // The switch above was only a trial. Undoing it keeps the map unchanged if the user cancels; the
  // real switch follows the answer.
  setLogicalDriveMap(disk_, static_cast<DriveNumber>(map.value - 1));
  // 3. Ask for the diskette.
  dialogs_.boxes().setArgument(1, std::string(1, driveLetter(drive)));
  if (dialogs_.run(dialogs::change_drive) != 0) return false;
  setLogicalDriveMap(disk_, drive);
  return true;
}

}  // namespace dk
