/*
 * Owns the two panel records and carries out what happens to them: reading, drawing, cursor moves,
 * mode changes and switching sides. The records stay in place as left and right, while setActive
 * decides which one is active. Commands change the settings and set reread_needed; refresh then
 * reads what is marked and asks for another drive when a read fails. Drawing goes into the screen
 * buffer first, and a separate show call brings the rectangle to the display. The current
 * directory text and its unreadable flag are shared by all of this, and they steer both refresh
 * and makePassiveActive.
 */
#include "dk/panels/panels.h"

#include <algorithm>

#include "dk/panels/panel_sort.h"

namespace dk {

Panels::Panels(ProgramState& state, DiskCall& disk, Screen& screen) : state_(state), disk_(disk), screen_(screen) {
  // The shared state points into records_, so this object must stay at the same address for as
  // long as that state is used.
  state_.transient.left_panel = &records_[0];
  state_.transient.right_panel = &records_[1];
  setActive(state_.options().right_panel_active != 0);
}

void Panels::setActive(bool rightPanel) {
  // Both pointers and the saved option change together here, so the roles cannot disagree with the
  // stored setting.
  state_.transient.active_panel = rightPanel ? &records_[1] : &records_[0];
  state_.transient.passive_panel = rightPanel ? &records_[0] : &records_[1];
  state_.options().right_panel_active = rightPanel ? 1 : 0;
}

// --- Current directory --------------------------------------------------------

bool Panels::refreshCurrentDirectory() {
  const DriveNumber drive = disk_.currentDrive();
  // On failure current_directory_ keeps its old text, so the flag has to be checked before the
  // text is relied on.
  if (!disk_.disketteCheck(drive)) {
    current_directory_unreadable_ = true;
    return false;
  }
  // A drive that stopped answering shows no critical-error box here: the
  // unreadable flag makes the refresh offer the drive retry prompt.
  auto directory = disk_.quietly([](OsServices& dos) { return dos.getCurrentDirectory(0); });
  if (!directory.ok()) {
    current_directory_unreadable_ = true;
    return false;
  }
  current_directory_ = std::string{driveLetter(drive)} + ":\\" + directory.value;
  current_directory_unreadable_ = false;
  return true;
}

DosError Panels::changeToPath(std::string_view path) {
  if (path.size() < 2) return dos_error::path_not_found;
  // The drive number counts from 0, so "C:\WORK" gives 2. The path has to start with a capital
  // letter.
  const auto drive = static_cast<DriveNumber>(path[0] - 'A');
  if (!disk_.disketteCheck(drive)) return dos_error::critical_error_failed;
  DosError error = disk_.changeDirectory(path);
  // A missing directory still means that the drive answered, so the program moves to that drive
  // and takes over whatever directory is current there. Callers likewise treat path_not_found as
  // good enough to go on.
  if (error == dos_error::none || error == dos_error::path_not_found) {
    disk_.setCurrentDrive(drive);
    refreshCurrentDirectory();
  }
  return error;
}

// --- Layout and drawing -------------------------------------------------------

PanelLayout Panels::layout() const {
  const OptionsBlock& options = state_.options();
  return PanelLayout{state_.transient.screen_rows, options.full_screen != 0, options.menu_bar_always_visible != 0,
                     options.mini_status != 0};
}

PanelGeometry Panels::geometry(const PanelRecord& panel) const { return panelGeometry(isRight(panel), layout()); }

int Panels::entriesPerPage(const PanelRecord& panel) const {
  return dk::entriesPerPage(panel, geometry(panel).entry_rows);
}

PanelPainter Panels::painter() {
  PanelPainter p{screen_.buffer(), [this](int role) { return screen_.attributeOfRole(role); }};
  p.country = state_.transient.country;
  p.layout = layout();
  p.clock_on = state_.options().clock != 0;
  p.laptop_colours = state_.options().colour_set == colour_set::laptop;
  p.upper = &state_.transient.upper_case;
  p.lower = &state_.transient.lower_case;
  // Memory sizes are held in 16-byte paragraphs: 40,960 of them make 655,360 bytes.
  p.memory.total = static_cast<std::uint32_t>(state_.transient.top_of_memory) * 16;
  // Without the memory allocation flag both arguments are the data area, so the largest image
  // counts only when the flag is set and it is bigger.
  p.memory.free = static_cast<std::uint32_t>(std::max(state_.transient.data_area_paragraphs,
                                                      (state_.options().exec_flags & exec_flag::memory_allocation) != 0
                                                          ? state_.transient.largest_image_paragraphs
                                                          : state_.transient.data_area_paragraphs)) *
                  16;
  return p;
}

void Panels::drawPanel(PanelRecord& panel) {
  PanelPainter p = painter();
  if (!panel.isVisible()) {
    screen_.showUserScreenInRectangle(panelRect(p, isRight(panel)));
    return;
  }
  PanelView view{panel, isRight(panel), isActive(panel)};
  // The clamp has to precede the drawing, since the format, the layout or the number of entries
  // may have changed since top was last set.
  clampView(panel, entriesPerPage(panel));
  drawFrame(p, view);
  drawContents(p, view, passiveOf(panel));
  if (panel.mode() == panel_mode::tree && hooks.draw_tree) hooks.draw_tree(panel, isRight(panel));
}

void Panels::drawBoth() {
  drawPanel(left());
  drawPanel(right());
}

void Panels::showPanel(const PanelRecord& panel) {
  PanelPainter p = painter();
  screen_.showRectangle(panelRect(p, isRight(panel)));
}

void Panels::drawAndShowTitle(PanelRecord& panel) {
  if (!panel.isVisible()) return;
  PanelPainter p = painter();
  PanelView view{panel, isRight(panel), isActive(panel)};
  drawTitle(p, view);
  PanelGeometry g = geometry(panel);
  screen_.showRectangle({g.left, g.top, g.width, 1});
}

void Panels::showCursor(PanelRecord& panel, bool on) {
  if (!panel.isVisible() || !panel.isFileList()) return;
  PanelPainter p = painter();
  PanelView view{panel, isRight(panel), isActive(panel)};
  Rect cells = drawCursor(p, view, on);
  if (cells.width > 0) screen_.showRectangle(cells);
}

void Panels::showMiniStatus(PanelRecord& panel) {
  if (!panel.isVisible() || !panel.isFileList() || state_.options().mini_status == 0) return;
  PanelPainter p = painter();
  PanelView view{panel, isRight(panel), isActive(panel)};
  drawMiniStatus(p, view);
  screen_.showRectangle(miniStatusRow(p, view));
}

// --- Reading ------------------------------------------------------------------

PanelServices Panels::services(const PanelRecord& panel) {
  PanelServices s{disk_};
  s.upper = &state_.transient.upper_case;
  s.lower = &state_.transient.lower_case;
  s.main_extension_text = state_.carryOver().extension_text;
  s.beep = [this] { screen_.beep(); };
  s.compute_directory_sizes = hooks.compute_directory_sizes;
  s.auto_directory_sizes = state_.options().auto_directory_sizes != 0;
  s.read_tree = hooks.read_tree;
  // At least 333 entries are kept, however small the work buffer is.
  s.kept_entries = std::max(kept_previous_entries, state_.transient.work_buffer.size() / sizeof(FileEntry));
  // The callback holds a reference to this panel and ignores its argument, so the returned
  // services must not outlive the panel.
  s.entries_per_page = [this, &panel](const PanelRecord&) { return entriesPerPage(panel); };
  s.current_directory = current_directory_;
  return s;
}

ReadResult Panels::read(PanelRecord& panel, bool sameDirectory) {
  // Until the tree exists, a tree panel shows its frame only.
  if (panel.mode() == panel_mode::tree && !hooks.read_tree) {
    panel.reread_needed = 0;
    return ReadResult::read;
  }
  PanelServices s = services(panel);
  if (!panel.isFileList()) return readDirectory(panel, sameDirectory, s);
  // The flag is raised for file lists only and has to be lowered again after the read, or later
  // disk errors would be suppressed as well.
  state_.transient.critical_error_suppressed = true;
  ReadResult result = readDirectory(panel, sameDirectory, s);
  state_.transient.critical_error_suppressed = false;
  return result;
}

void Panels::markDependent(PanelRecord& panel) {
  PanelRecord& other = passiveOf(panel);
  // A panel with a higher mode number depends on one with a lower number, so it has to be read
  // again when the lower one changes. Equal modes do not affect each other.
  if (other.mode() > panel.mode()) other.reread_needed = 1;
}

void Panels::refresh() {
  screen_.hideCursor();                                                       // 1
  PanelRecord* first = &active();
  PanelRecord* second = &passive();
  // The panel with the lower mode goes first, because the other one may depend on it.
  if (second->mode() < first->mode()) std::swap(first, second);
  char failedDrive = 0;  // 0 = none remembered
  auto retry = [this](char letter) { return disk_.driveRetryPrompt(letter); };

  for (int round = 0; round < 27; ++round) {
    if (first->reread_needed) refreshCurrentDirectory();                      // 2
    if (hooks.draw_command_prompt) hooks.draw_command_prompt();               // 3
    if (!first->isVisible()) break;
    drawPanel(*first);                                                        // 4
    if (!first->reread_needed) break;
    screen_.showScreen();
    bool unchanged = true;
    if (first->isFileList()) {
      // The list follows the current directory. If its path differed, or a drive has failed in
      // this refresh, the read is told that the directory is not the same.
      unchanged = first->path() == current_directory_;
      first->setPath(current_directory_);
    }
    ReadResult result = ReadResult::failed;                                   // 5
    if (current_directory_unreadable_)
      forgetContents(*first);
    else
      result = read(*first, unchanged && failedDrive == 0);
    drawPanel(*first);                                                        // 6
    if (result == ReadResult::read) {
      // A success on another drive leaves the failed one remembered. If A: fails and the user
      // picks C:, the second panel must still not try A: below.
      if (failedDrive == first->driveLetter()) failedDrive = 0;
      break;
    }
    const char letter = first->isFileList() ? first->driveLetter() : current_directory_[0];
    // The first drive to fail is kept, even if later choices fail too.
    if (failedDrive == 0) failedDrive = letter;                                   // 7
    screen_.showScreen();
    if (!first->isFileList()) break;
    std::optional<char> chosen = retry(letter);
    if (!chosen) break;
    disk_.setCurrentDrive(static_cast<DriveNumber>(*chosen - 'A'));
    
  }

  bool sameDirectory = true;
  for (int round = 0; round < 27 && second->isVisible(); ++round) {            // 8
    drawPanel(*second);
    if (!second->reread_needed) break;
    screen_.showScreen();
    ReadResult result = ReadResult::failed;
    // The second list is on the drive that has just failed, so it is emptied and set to the root
    // without another read, and the prompt follows directly.
    if (second->isFileList() && failedDrive != 0 && failedDrive == second->driveLetter()) {
      second->setPath(std::string{failedDrive} + ":\\");
      forgetContents(*second);
    } else if (!second->isFileList() && current_directory_unreadable_) {
      forgetContents(*second);
    } else {
      result = read(*second, sameDirectory);
    }
    drawPanel(*second);                                                       // 9
    if (result == ReadResult::read || !second->isFileList()) break;
    screen_.showScreen();
    std::optional<char> chosen = retry(second->driveLetter());
    if (!chosen) break;
    std::string path = std::string{*chosen} + ":\\";
    // getCurrentDirectory counts drives from 1 and uses 0 for the current one, while DriveNumber
    // counts from 0. For C: this is 2, and 3 is passed below.
    const auto drive = static_cast<DriveNumber>(*chosen - 'A');
    bool known = disk_.disketteCheck(drive);
    if (known) {
      auto directory = disk_.quietly(
          [&](OsServices& dos) { return dos.getCurrentDirectory(static_cast<std::uint8_t>(drive + 1)); });
      known = directory.ok();
      if (known) path += directory.value;
    }
    // If the chosen drive gives no directory, it becomes the failed drive, so the next round skips
    // the read and prompts again.
    failedDrive = known ? 0 : *chosen;
    second->setPath(path);
    // Without this the next round could stop at the reread test before reading the new path.
    second->reread_needed = 1;
    sameDirectory = false;
  }
}                                                                             // 10

// --- Cursor ---------------------------------------------------------------------

void Panels::applyMove(PanelRecord& panel, CursorView view) {
  // A tree panel counts as empty here, which makes the clamp return top 0.
  const int count = panel.mode() == panel_mode::tree ? 0 : static_cast<int>(panel.shownCount());
  view = clampCursorView(view, count, entriesPerPage(panel));
  const CursorView old{panel.head.cursor, panel.head.top};
  if (view == old) return;
  // With the same top only two cursor positions change. The old one must be redrawn before
  // head.cursor moves, because the drawing takes its position from there.
  if (view.top == old.top) {
    showCursor(panel, false);
    panel.head.cursor = static_cast<std::uint16_t>(view.cursor);
    showCursor(panel, true);
  } else {
    panel.head.cursor = static_cast<std::uint16_t>(view.cursor);
    panel.head.top = static_cast<std::uint16_t>(view.top);
    PanelPainter p = painter();
    PanelView panelView{panel, isRight(panel), isActive(panel)};
    // The window has scrolled, so the whole entry area is redrawn, but the frame is not.
    drawEntries(p, panelView);
    screen_.showRectangle(entryArea(p, panelView));
  }
  showMiniStatus(panel);
}

void Panels::moveKey(PanelRecord& panel, MoveKey key) {
  const int count = static_cast<int>(panel.shownCount());
  const int rows = geometry(panel).entry_rows;
  // The result of moveCursor may lie outside the window rules; applyMove clamps it before storing
  // it.
  applyMove(panel, moveCursor(key, {panel.head.cursor, panel.head.top}, count, rows, panel.isBrief()));
}

// --- Panel state commands -----------------------------------------------------------

void Panels::makePassiveActive() {
  // These references stay bound to the two records while setActive below changes their roles back
  // and forth.
  PanelRecord& oldActive = active();
  PanelRecord& newActive = passive();
  if (!newActive.isVisible()) return;
  setActive(!isRight(oldActive));  // drawn as passive from here on
  drawPanel(oldActive);
  showPanel(oldActive);
  // The old panel becomes active again until the directory change and the command prompt are done;
  // the final switch comes after them.
  setActive(isRight(oldActive));
  const bool bothLists = oldActive.isFileList() && newActive.isFileList();
  if ((bothLists && oldActive.path() != newActive.path()) || current_directory_unreadable_) {
    if (newActive.isFileList()) {
      DosError error = changeToPath(newActive.path());
      if (error != dos_error::none && error != dos_error::path_not_found) {
        const char letter = newActive.driveLetter();
        // The drive did not answer, so its root stands in as the directory. The unreadable flag
        // and the reread mark leave it to the next refresh to offer the drive prompt. The switch
        // of panels still goes ahead.
        current_directory_ = std::string{letter} + ":\\";
        current_directory_unreadable_ = true;
        newActive.reread_needed = 1;
        disk_.setCurrentDrive(static_cast<DriveNumber>(letter - 'A'));
      }
    } else if (current_directory_unreadable_) {
      refreshCurrentDirectory();
    }
  } else if (current_directory_unreadable_) {
    refreshCurrentDirectory();
  }
  if (hooks.draw_command_prompt) hooks.draw_command_prompt();
  setActive(!isRight(oldActive));
  // A panel waiting for a reread is not drawn here, since refresh draws it before and after
  // reading.
  if (!newActive.reread_needed) {
    drawPanel(newActive);
    showPanel(newActive);
  }
}

void Panels::setFormatAndSort(PanelRecord& panel, std::uint8_t format, std::uint8_t sort) {
  const bool sortChanged = panel.settings().sort != sort;
  panel.settings().format = format;
  panel.settings().sort = sort;
  if (!panel.isFileList()) {
    // An active panel that turns into a list needs its own directory to be current, because
    // refresh gives the first list the current directory as its path.
    if (isActive(panel)) {
      DosError error = changeToPath(panel.path());
      if (error != dos_error::none && error != dos_error::path_not_found) return;
    }
    panel.settings().previous_mode = panel.mode();
    panel.settings().mode = panel_mode::file_list;
    panel.reread_needed = 1;
    // This has to follow the mode change, as the comparison uses the panel's new mode.
    markDependent(panel);
  } else if (sortChanged && !panel.reread_needed) {
    resortKeepingView(panel, state_.transient.upper_case);
  }
  if (!panel.isVisible()) {
    switchOnOff(panel);
    return;
  }
  if (!panel.reread_needed) {
    drawPanel(panel);
    showPanel(panel);
  }
}

void Panels::setMode(PanelRecord& panel, std::uint8_t mode) {
  PanelRecord& other = passiveOf(panel);
  // The active panel takes over the directory of the other visible list first. If that drive
  // fails, the mode stays as it was.
  if (isActive(panel) && other.isVisible() && other.isFileList()) {
    DosError error = changeToPath(other.path());
    if (error != dos_error::none && error != dos_error::path_not_found) return;
  }
  // Choosing the same mode again only rereads the panel, and previous_mode keeps its value.
  if (panel.mode() != mode) {
    panel.settings().previous_mode = panel.mode();
    panel.settings().mode = mode;
    forgetContents(panel);
    if (mode == panel_mode::tree) state_.carryOver().tree_path.assign("");  // no selected directory yet
  }
  panel.reread_needed = 1;
  markDependent(panel);
  if (!panel.isVisible()) switchOnOff(panel);
}

void Panels::switchOnOff(PanelRecord& panel) {
  if (panel.isVisible()) {
    panel.settings().visible = 0;
    drawPanel(panel);
    showPanel(panel);
    // If the other panel is hidden too, this one stays active although it is not visible.
    if (isActive(panel) && passiveOf(panel).isVisible()) makePassiveActive();
    return;
  }
  panel.settings().visible = 1;
  // If the active panel is hidden, the one being shown takes over the role.
  if (!active().isVisible() && &active() != &panel) setActive(isRight(panel));
  // Dependents must be marked before refresh, so that a single pass reads both panels.
  if (panel.reread_needed) markDependent(panel);
  refresh();
  drawBoth();
  screen_.showScreen();
}

}  // namespace dk

namespace dk {

void Panels::swapSides() {
  const bool activeWasRight = isRight(active());
  // The contents change places but the addresses do not, so the active side is flipped to keep the
  // same contents active. References taken earlier now see the other panel's data.
  std::swap(records_[0], records_[1]);
  setActive(!activeWasRight);
  PanelPainter p = painter();
  // Both areas are left showing the user screen; drawing the swapped panels is up to the caller.
  for (bool right : {false, true}) screen_.showUserScreenInRectangle(panelRect(p, right));
}

}  // namespace dk
