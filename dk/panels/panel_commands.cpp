/*
 * Carries out the commands that move the active panel to another directory, read it again or
 * change its selection. The directory changes share one path: check the diskette, change the
 * directory on the disk, refresh the current directory, then let a common helper read and draw the
 * panel. A refused check or change returns before the panel's path and entries are touched. What
 * the panel's entry list holds just before the read decides what is carried over to the new
 * contents.
 */
#include "dk/panels/panel_commands.h"

#include <string>

namespace dk {

namespace {

bool isVisibleFileList(PanelRecord& panel) { return panel.isVisible() && panel.isFileList(); }

std::string parentPath(std::string_view path) {
  auto slash = path.rfind('\\');
  // The root keeps its backslash: in "C:\DOS" the last one is at index 2, so the parent is "C:\",
  // while "C:\DOS\BIN" gives "C:\DOS".
  if (slash == std::string_view::npos || slash <= 2) return std::string(path.substr(0, 2)) + "\\";
  return std::string(path.substr(0, slash));
}

std::string childPath(std::string_view path, std::string_view name) {
  std::string child(path);
  if (child.empty() || child.back() != '\\') child += '\\';
  child += name;
  return child;
}

// Reads the active panel on its new path and draws it (a failed read is
// left marked for the refresh).
void readAndShow(Panels& panels, PanelRecord& panel, bool sameDirectory) {
  // The path comes from currentDirectory(), so callers must call refreshCurrentDirectory() first.
  panel.setPath(panels.currentDirectory());
  panels.read(panel, sameDirectory);
  panels.markDependent(panel);
  if (!panel.reread_needed) {
    panels.drawPanel(panel);
    panels.showPanel(panel);
  }
}

}  // namespace

bool enterDirectory(Panels& panels) {
  PanelRecord& panel = panels.active();
  if (!isVisibleFileList(panel)) return false;
  const FileEntry* entry = panel.cursorEntry();
  if (entry == nullptr || !entry->isDirectory()) return false;
  const bool parent = entry->isParent();
  const std::string target = parent ? parentPath(panel.path()) : childPath(panel.path(), entry->nameView());
  const auto drive = static_cast<DriveNumber>(panel.driveLetter() - 'A');
  if (!panels.disk().disketteCheck(drive)) return false;
  if (panels.disk().changeDirectory(target) != dos_error::none) return false;
  std::string left;
  // The name must be saved before the read puts the parent's path in the panel; from "C:\DOS\BIN"
  // it is "BIN".
  if (parent) {
    std::string_view path = panel.path();
    left = std::string(path.substr(path.rfind('\\') + 1));
  }
  panels.refreshCurrentDirectory();
  if (parent) {
    // The directory just left, as the one entry to carry: the cursor lands on it.
    FileEntry carried;
    carried.setName(left);
    carried.attributes = attribute::directory;
    panel.entries.assign(1, carried);
    panel.head.shown_end = 1;
    panel.head.cursor = 0;
    panel.head.top = 0;
  }
  readAndShow(panels, panel, parent);
  return true;
}

bool goToParent(Panels& panels) {
  PanelRecord& panel = panels.active();
  // In a root directory the first entry is not "..", so the command reports that nothing was done.
  if (!isVisibleFileList(panel) || panel.shownCount() == 0 || !panel.entries[0].isParent()) return false;
  panel.head.cursor = 0;
  return enterDirectory(panels);
}

bool goToRoot(Panels& panels) {
  PanelRecord& panel = panels.active();
  const DriveNumber drive = panels.disk().currentDrive();
  if (!panels.disk().disketteCheck(drive)) return false;
  if (panels.disk().changeDirectory(std::string{driveLetter(drive)} + ":\\") != dos_error::none) return false;
  panels.refreshCurrentDirectory();
  // A tree or info panel is only marked for a later read; the result is still true because the
  // current directory has changed.
  if (!panel.isFileList()) {
    panel.reread_needed = 1;
    return true;
  }
  // Emptied before the read, so that no marks or cursor position from the old directory reach the
  // root's list.
  forgetContents(panel);
  readAndShow(panels, panel, false);
  return true;
}

void reReadActive(Panels& panels) {
  PanelRecord& panel = panels.active();
  if (!panel.isFileList()) {
    panel.reread_needed = 1;
    return;
  }
  for (FileEntry& entry : panel.entries) entry.attributes &= static_cast<std::uint8_t>(~entry_mark::selected);
  panels.refreshCurrentDirectory();
  // Without the same-directory flag: cursor and window start at the first
  // entry, only the restore marks are carried.
  readAndShow(panels, panel, false);
}

bool insertKey(Panels& panels) {
  PanelRecord& panel = panels.active();
  if (!isVisibleFileList(panel) || panel.cursorEntry() == nullptr) return false;
  toggleCursorSelection(panel);
  // The toggled entry is redrawn while the cursor is still on it, before the optional move down.
  panels.showCursor(panel, true);
  panels.showMiniStatus(panel);
  if (panels.state().options().ins_moves_down != 0) panels.moveKey(panel, MoveKey::down);
  return true;
}

bool restoreSelectionKey(Panels& panels) {
  PanelRecord& panel = panels.active();
  if (!isVisibleFileList(panel)) return false;
  restoreSelection(panel);
  panels.drawPanel(panel);
  panels.showPanel(panel);
  return true;
}

}  // namespace dk
