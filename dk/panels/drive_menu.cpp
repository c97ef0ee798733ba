/*
 * Lets the user pick a drive letter for one panel and then moves the panel there. The letters are
 * collected once, on construction. run draws the box and hands each key to handleKey, or to
 * followMouse for mouse events, until the outcome is no longer going_on; then it removes the box
 * and, for a chosen letter, calls putPanelOnDrive. draw also records where the box and the letters
 * stand, and letterAt and followMouse rely on that, so draw must have run before them.
 */
#include "dk/panels/drive_menu.h"

#include <algorithm>

#include "dk/data/key_words.h"
#include "dk/data/panel_texts.h"
#include "dk/screen/box.h"
#include "dk/screen/menu_bar_line.h"

namespace dk {

namespace {

constexpr int box_role = colour_role::dialog;
constexpr int side_role = colour_role::dialog_marked;
constexpr int highlight_role = colour_role::dialog_highlight;
// The menu bar titles of the two panels.
constexpr int left_menu = 1;
constexpr int right_menu = 5;

}  // namespace

std::string availableDrives(DiskCall& disk, bool skipSharedCheck) {
  return disk([&](OsServices& os) {
           const DriveNumber previous = os.getCurrentDrive();
           std::string letters;
           for (DriveNumber drive = 0; drive < drive_count; ++drive) {
             if (os.setCurrentDrive(drive) != dos_error::none || os.getCurrentDrive() != drive) continue;
             if (!skipSharedCheck && drive < 2) {
               // The map value counts from 1: for B (drive 1), a 1 means that the drive now
               // answers as A, so B is left out. A 0 or a failed call keeps the letter.
               auto map = os.getLogicalDriveMap(drive);
               // The physical drive answers to the other letter of the pair now.
               if (map.ok() && map.value != 0 && map.value != drive + 1) continue;
             }
             letters += driveLetter(drive);
           }
           os.setCurrentDrive(previous);
           return DosResult<std::string>{dos_error::none, letters};
         })
      .value;
}

int driveSpacing(std::size_t letters) {
  // The steps keep the row to 27 cells at most: 7 letters with gaps of 3 take 25, 9 with gaps of 2
  // take 25, 14 with gaps of 1 take 27, and 26 without gaps take 26.
  if (letters <= 7) return 3;
  if (letters <= 9) return 2;
  if (letters <= 14) return 1;
  return 0;
}

std::string driveLetterRow(std::string_view letters) {
  const std::string gap(static_cast<std::size_t>(driveSpacing(letters.size())), ' ');
  std::string row;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (i != 0) row += gap;
    row += letters[i];
  }
  return row;
}

DriveMenu::DriveMenu(Panels& panels, PanelRecord& panel) : panels_(panels), panel_(panel) {
  letters_ = availableDrives(panels.disk(), panels.state().options().skip_shared_drive_check != 0);
  auto current = letters_.find(panel.driveLetter());
  highlight_ = current == std::string::npos ? 0 : current;
}

DriveMenu::Outcome DriveMenu::handleKey(KeyWord key) {
  if (letters_.empty()) return Outcome::cancelled;
  const std::size_t last = letters_.size() - 1;
  switch (key) {
    case keys::left:
    case keys::backspace:
      highlight_ = highlight_ == 0 ? last : highlight_ - 1;
      return Outcome::going_on;
    case keys::right:
    case keys::space:
      highlight_ = highlight_ == last ? 0 : highlight_ + 1;
      return Outcome::going_on;
    case keys::home:
      highlight_ = 0;
      return Outcome::going_on;
    case keys::end:
      highlight_ = last;
      return Outcome::going_on;
    case keys::enter:
      return Outcome::chosen;
    case keys::esc:
    case keys::f10:
      return Outcome::cancelled;
    default:
      break;
  }
  // The low byte of the key word is the character. A character that names no drive in the list
  // changes nothing.
  char character = static_cast<char>(key & 0xFF);
  if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
  if (auto found = letters_.find(character); character != 0 && found != std::string::npos) {
    highlight_ = found;
    return Outcome::chosen;
  }
  return Outcome::going_on;
}

void DriveMenu::draw() {
  Screen& screen = panels_.screen();
  CellBuffer& buffer = screen.buffer();
  const int rows = screen.rows();
  const bool right = panels_.isRight(panel_);
  const int left = right ? 40 : 0;
  const std::string row = driveLetterRow(letters_);
  const int widest = std::max(static_cast<int>(row.size()), right ? 19 : 18);
  // Taller screens push the box down by half the extra rows: 25 rows give 5, 43 give 14.
  const int top = 5 + (rows > 25 ? (rows - 25) / 2 : 0);
  BoxGeometry g = boxGeometry(left + 21, top, widest, 3);
  box_ = g.area();
  const std::uint8_t normal = screen.attributeOfRole(box_role);
  const BoxLine lines[] = {"", "", ""};
  RoleAttributes roles{normal, normal, normal, normal};
  drawBox(buffer, g, lines, roles, {}, shadowStyleOf(screen.attributeOfRole(colour_role::box_shadow)), rows);
  screen.writeText(left + 13, g.lineRow(0), panel_text::drive_menu_title, normal);
  int column = screen.writeText(right ? 50 : 11, g.lineRow(1), panel_text::drive_menu_choose, normal);
  column = screen.writeText(column, g.lineRow(1), right ? panel_text::drive_menu_right : panel_text::drive_menu_left,
                            screen.attributeOfRole(side_role));
  screen.writeText(column, g.lineRow(1), panel_text::drive_menu_drive, normal);
  letter_row_ = g.lineRow(2);
  letter_column_ = centredStart(left + 20, static_cast<int>(row.size()));
  screen.writeText(letter_column_, letter_row_, row, normal);
  const int spacing = driveSpacing(letters_.size());
  // Letters stand spacing + 1 cells apart: index 2 with gaps of 3 is 8 cells in. With gaps the
  // highlight also takes the blank on either side. The whole row was just written in the normal
  // colour, so the old highlight is gone.
  const int at = letter_column_ + static_cast<int>(highlight_) * (spacing + 1);
  const int from = spacing > 0 ? at - 1 : at;
  const int width = spacing > 0 ? 3 : 1;
  for (int i = 0; i < width; ++i) buffer.at(from + i, letter_row_).attribute = screen.attributeOfRole(highlight_role);
  screen.showRectangle(clipToScreen(box_, rows));
}

std::optional<std::size_t> DriveMenu::letterAt(int column, int row) const {
  if (row != letter_row_) return std::nullopt;
  // Reverses the layout of draw and accepts only the letter's own cell: with a step of 4, offset 8
  // is index 2 and offset 9 is none.
  const int step = driveSpacing(letters_.size()) + 1;
  const int offset = column - letter_column_;
  if (offset < 0 || offset % step != 0) return std::nullopt;
  const auto index = static_cast<std::size_t>(offset / step);
  if (index >= letters_.size()) return std::nullopt;
  return index;
}

// Runs until no button is down. held gathers the buttons seen on the way, and column and row keep
// the place of release, because they are updated before the loop ends.
DriveMenu::Outcome DriveMenu::followMouse() {
  DisplayServices& display = panels_.screen().display();
  std::uint8_t held = 0;
  int column = 0;
  int row = 0;
  for (;;) {
    MouseState mouse = display.mouseState();
    std::uint8_t buttons = mouse.buttons;
    // Swaps bits 0 and 1 and keeps the others, so 1 becomes 2 and 2 becomes 1.
    if (panels_.state().options().left_handed_mouse != 0)
      buttons = static_cast<std::uint8_t>((buttons & ~3u) | ((buttons & 1u) << 1) | ((buttons & 2u) >> 1));
    column = mouse.x / 8;
    row = mouse.y / 8;
    if (buttons == 0) break;
    held |= buttons;
    if ((buttons & mouse_button::left) != 0) {
      if (auto index = letterAt(column, row); index && *index != highlight_) {
        highlight_ = *index;
        draw();
      }
    }
    display.idleStep();
  }
  // Middle is tested before right, and both before the position, so they work anywhere on the
  // screen. Otherwise a release outside the box cancels, one on the highlighted letter chooses,
  // and one elsewhere in the box leaves the menu up.
  if ((held & mouse_button::middle) != 0) return Outcome::cancelled;
  if ((held & mouse_button::right) != 0) return Outcome::chosen;
  const bool inside = column >= box_.column && column < box_.column + box_.width && row >= box_.row &&
                      row < box_.row + box_.height;
  if (!inside) return Outcome::cancelled;
  if (auto index = letterAt(column, row); index && *index == highlight_) return Outcome::chosen;
  return Outcome::going_on;
}

void DriveMenu::putPanelOnDrive(char letter) {
  DiskCall& disk = panels_.disk();
  auto drive = static_cast<DriveNumber>(letter - 'A');
  disk([&](OsServices& dos) { return dos.setLogicalDriveMap(drive); });
  std::optional<std::string> directory;
  for (int attempt = 0; attempt < 27 && !directory; ++attempt) {
    // getCurrentDirectory counts from 1, hence drive + 1. On failure the letter from the prompt is
    // tried next; with no letter the panel keeps its path and contents.
    auto current =
        disk.quietly([&](OsServices& dos) { return dos.getCurrentDirectory(static_cast<std::uint8_t>(drive + 1)); });
    if (current.ok()) {
      directory = current.value;
      break;
    }
    std::optional<char> other = disk.driveRetryPrompt(letter);
    if (!other) return;
    letter = *other;
    drive = static_cast<DriveNumber>(letter - 'A');
  }
  if (!directory) return;
  panel_.setPath(std::string{letter} + ":\\" + *directory);
  PanelRecord& other = panels_.passiveOf(panel_);
  // The current drive stays as it is when this panel is inactive and the other one is a visible
  // file list.
  const bool keepCurrent = !panels_.isActive(panel_) && other.isVisible() && other.isFileList();
  if (!keepCurrent) {
    disk.setCurrentDrive(drive);
    panels_.refreshCurrentDirectory();
  }
  if (!panel_.isFileList()) {
    panel_.settings().previous_mode = panel_.mode();
    panel_.settings().mode = panel_mode::file_list;
  }
  panel_.reread_needed = 1;
  forgetContents(panel_);
  panels_.markDependent(panel_);
  // Cleared so that switchOnOff meets a panel that is off.
  panel_.settings().visible = 0;
  panels_.switchOnOff(panel_);
}

bool DriveMenu::run(const std::function<KeyWord()>& readKey) {
  if (letters_.empty()) return false;
  Screen& screen = panels_.screen();
  // The panel's title on the menu bar line is highlighted while the menu is up.
  drawMenuBarLine(screen, panels_.isRight(panel_) ? right_menu : left_menu);
  screen.showRectangle({0, 0, screen_columns, 1});
  draw();
  Outcome outcome = Outcome::going_on;
  while (outcome == Outcome::going_on) {
    KeyWord key = readKey();
    if ((key >> 8) == keys::mouse_scan)
      outcome = followMouse();
    else
      outcome = handleKey(key);
    if (outcome == Outcome::going_on) draw();
  }
  // Removing the box: the panels under it and the menu bar line are drawn again.
  panels_.drawBoth();
  drawMenuBarLineWhenVisible(screen);
  screen.showScreen();
  if (outcome != Outcome::chosen) return false;
  putPanelOnDrive(chosenLetter());
  return true;
}

}  // namespace dk
