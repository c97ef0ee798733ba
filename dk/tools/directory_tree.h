#pragma once
// The directory tree of the program: the one tree buffer, the tree mode of
// a panel (its lines, cursor keys, mouse, speed search, Enter and the
// delayed tree action, Ctrl-R), and the choose-directory dialog (Alt-F10,
// and F10 in the copy and move dialogs).

#include <functional>
#include <optional>
#include <string>

#include "dk/panels/panel_context.h"
#include "dk/screen/box_display.h"
#include "dk/tools/choose_directory_view.h"
#include "dk/tools/tree_boxes.h"
#include "dk/tools/tree_load.h"

namespace dk {

class DirectoryTree {
 public:
  DirectoryTree(PanelContext& context, Boxes& boxes);
  DirectoryTree(const DirectoryTree&) = delete;
  DirectoryTree& operator=(const DirectoryTree&) = delete;

  // Where the tree file of a drive lives (empty: "X:\TREEINFO.NCD") and
  // which directories a scan may enter (empty: all).
  void setHost(std::function<std::string(char drive)> filePath, WalkGuard mayEnter);
  // Adds the tree's commands to the registry and its hooks to the panels.
  void install();

  // --- The tree panel ---------------------------------------------------------
  bool readPanel(PanelRecord& panel);
  void drawPanel(PanelRecord& panel, bool right);
  void movePanelCursor(PanelRecord& panel, MoveKey key);
  std::optional<KeyWord> speedSearch(PanelRecord& panel, KeyWord first);
  Continuation click(PanelRecord& panel, const MouseReading& pointer);
  // Ctrl-R: the drive's tree file is invalidated and the panel re-read (a scan).
  void rebuildPanel(PanelRecord& panel);
  // Enter in a tree panel and the delayed tree action: the selected
  // directory becomes the current directory.
  Continuation enterSelected();

  // --- The choose-directory dialog ----------------------------------------------
  // The dialog with its box at `column` on the current drive: the chosen
  // full path, or nothing when cancelled.
  std::optional<std::string> chooseDirectory(int column);
  // For the copy and move dialogs: the dialog at column 28 on `drive` (0:
  // the current drive), which is made current for the time of the dialog.
  std::optional<std::string> chooseOnDrive(char drive);
  // Alt-F10: changes to the chosen directory.
  Continuation changeToChosen();

  // What the commands that create, rename or remove directories need to
  // invalidate a tree file.
  [[nodiscard]] TreeFileAccess fileAccess();
  // After a command created, renamed or removed directories on `drive`:
  // the tree file invalidated when the tree-file switch (option 271) is on.
  void invalidateAfterChange(char drive);
  [[nodiscard]] const TreeBuffer& tree() const { return tree_; }
  [[nodiscard]] char drive() const { return drive_; }

 private:
  [[nodiscard]] TreeLoadContext loadContext();
  [[nodiscard]] char currentDrive() const;
  [[nodiscard]] int panelRows(const PanelRecord& panel) const;
  void load(char drive);
  void setHighlighted(std::string_view path);
  [[nodiscard]] std::string highlighted() const;
  void applyPanelView(PanelRecord& panel, TreeView view);
  // The dialog's key loop; `layout` is drawn already.
  std::optional<std::string> runChooser(const ChooseDirectoryLayout& layout, char drive);

  PanelContext& context_;
  TreeBoxes scan_boxes_;
  TreeBuffer tree_;
  char drive_ = 0;  // the drive the buffer holds; 0 before the first load
  TreeView panel_view_;
  std::function<std::string(char drive)> file_path_;
  WalkGuard may_enter_;
  std::string own_path_;  // the highlighted path as the tree last set it
};

}  // namespace dk
