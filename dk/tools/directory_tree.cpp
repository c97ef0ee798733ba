/*
 * Connects the directory tree to the tree panel and to the choose-directory dialog. install() puts
 * the panel functions into the panel hooks and registers two commands, through which control then
 * comes in. Panel and dialog share one tree_ buffer, so loading it for the dialog means that a
 * tree panel must be read again. The highlighted path is kept in the program state, where other
 * code can change it, and own_path_ remembers the value last set here to notice that. The panel's
 * cursor moves through applyPanelView(), while the dialog has a view of its own.
 */
#include "dk/tools/directory_tree.h"

#include <algorithm>
#include <vector>

#include "dk/data/colour_roles.h"
#include "dk/data/tree_keys.h"
#include "dk/panels/panel_navigation.h"
#include "dk/panels/speed_search.h"

namespace dk {

namespace {

constexpr int speed_search_key_bar_context = 11;

char upperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isRootPath(std::string_view path) { return path.size() <= 3; }

}  // namespace

DirectoryTree::DirectoryTree(PanelContext& context, Boxes& boxes)
    : context_(context), scan_boxes_(boxes, context.keys) {}

void DirectoryTree::setHost(std::function<std::string(char drive)> filePath, WalkGuard mayEnter) {
  file_path_ = std::move(filePath);
  may_enter_ = std::move(mayEnter);
}

// The lambdas hold this, so the object must stay in place as long as the hooks and commands can be
// called.
void DirectoryTree::install() {
  PanelHooks& hooks = context_.panels.hooks;
  hooks.read_tree = [this](PanelRecord& panel) { return readPanel(panel); };
  hooks.draw_tree = [this](PanelRecord& panel, bool right) { drawPanel(panel, right); };
  hooks.move_tree = [this](PanelRecord& panel, MoveKey key) { movePanelCursor(panel, key); };
  hooks.tree_speed_search = [this](PanelRecord& panel, KeyWord first) { return speedSearch(panel, first); };
  hooks.tree_click = [this](PanelRecord& panel, const MouseReading& pointer) { return click(panel, pointer); };
  hooks.rebuild_tree = [this](PanelRecord& panel) { rebuildPanel(panel); };
  context_.commands.add(CommandId::tree_enter, [this] { return enterSelected(); });
  context_.commands.add(CommandId::directory_tree, [this] { return changeToChosen(); });
}

TreeFileAccess DirectoryTree::fileAccess() {
  return TreeFileAccess{context_.panels.disk(), context_.state().transient.critical_error_suppressed,
                        [this] { context_.screen().beep(); }, file_path_};
}

void DirectoryTree::invalidateAfterChange(char drive) {
  invalidateTreeFileAfterChange(fileAccess(), context_.state().options().keep_tree_file,
                                std::string{upperLetter(drive), ':', '\\'});
}

TreeLoadContext DirectoryTree::loadContext() {
  DiskCall& disk = context_.panels.disk();
  return TreeLoadContext{fileAccess(), scan_boxes_, context_.state().options().hidden_directories_in_tree != 0,
                         may_enter_, [&disk](std::string_view path) {
                           return disk.disketteCheck(static_cast<DriveNumber>(upperLetter(path[0]) - 'A'));
                         }};
}

char DirectoryTree::currentDrive() const { return driveLetter(context_.panels.disk().currentDrive()); }

// Four rows of the panel are not tree lines, among them the top frame and the path row, so a
// height of 22 leaves 18 lines. The minimum of 1 keeps the row count positive in a very low panel.
int DirectoryTree::panelRows(const PanelRecord& panel) const {
  return std::max(context_.panels.geometry(panel).height - 4, 1);
}

// Replaces the tree for panel and dialog alike; drawPanel() takes a drive_ of 0 as nothing loaded
// yet.
void DirectoryTree::load(char drive) {
  drive_ = drive;
  loadTree(loadContext(), drive, tree_);
}

void DirectoryTree::setHighlighted(std::string_view path) {
  context_.state().carryOver().tree_path.assign(path);
  // Reads the path back instead of copying the argument, so own_path_ has the form in which the
  // state holds it and a later difference means a change from outside.
  own_path_ = highlighted();
}

std::string DirectoryTree::highlighted() const {
  return std::string(context_.panels.state().carryOver().tree_path.text());
}

// --- The tree panel ------------------------------------------------------------

bool DirectoryTree::readPanel(PanelRecord& panel) {
  const std::string& current = context_.panels.currentDirectory();
  if (current.size() < 2) return false;
  load(upperLetter(current[0]));
  setHighlighted(panel_view_.placeCursor(tree_, drive_, highlighted(), current, panelRows(panel)));
  return true;
}

void DirectoryTree::drawPanel(PanelRecord& panel, bool right) {
  if (tree_.count == 0 || drive_ == 0) return;
  const PanelGeometry g = context_.panels.geometry(panel);
  const int rows = panelRows(panel);
  panel_view_.clamp(tree_, rows);
  Screen& screen = context_.screen();
  TreeDrawStyle style{screen.attributeOfRole(colour_role::panel), screen.attributeOfRole(colour_role::panel_header),
                      screen.attributeOfRole(colour_role::panel_cursor), context_.panels.isActive(panel)};
  (void)right;
  const Rect area{g.left + 1, g.top + 1, g.width - 2, rows};
  const Rect pathAt{g.left + 1, g.bottom() - 1, g.width - 2, 1};
  const std::string cursorPath =
      drawTree(screen.buffer(), area, pathAt, tree_, panel_view_, drive_, context_.panels.currentDirectory(), style);
  // A panel about to be read again shows the old tree: a highlighted path set
  // from outside (a directory made, renamed or deleted in the tree) is kept
  // for the new one.
  if (panel.reread_needed != 0 && highlighted() != own_path_) return;
  setHighlighted(cursorPath);
}

void DirectoryTree::applyPanelView(PanelRecord& panel, TreeView view) {
  view.clamp(tree_, panelRows(panel));
  // Compared after clamping, so a key that cannot move the cursor further causes no redraw.
  if (view.cursor == panel_view_.cursor && view.top == panel_view_.top) return;
  panel_view_ = view;
  context_.panels.drawPanel(panel);
  context_.panels.showPanel(panel);
  context_.panels.tree_cursor_moved = true;
}

void DirectoryTree::movePanelCursor(PanelRecord& panel, MoveKey key) {
  if (tree_.count == 0) return;
  const int rows = panelRows(panel);
  const CursorView moved = moveCursor(key, {static_cast<int>(panel_view_.cursor), static_cast<int>(panel_view_.top)},
                                      tree_.count, rows, false);
  applyPanelView(panel, TreeView{static_cast<std::size_t>(std::max(moved.cursor, 0)),
                                 static_cast<std::size_t>(std::max(moved.top, 0))});
}

std::optional<KeyWord> DirectoryTree::speedSearch(PanelRecord& panel, KeyWord first) {
  auto finder = [this, &panel](std::string_view text, bool next) {
    if (tree_.count == 0) return false;
    TreeView from = panel_view_;
    // The next match is looked for from one entry on, or the present one would be found again;
    // with 10 entries, index 9 wraps to 0.
    if (next) from.cursor = (from.cursor + 1) % tree_.count;
    const auto found = from.findByName(tree_, text);
    if (!found) return false;
    TreeView moved = panel_view_;
    moved.moveTo(tree_, *found, panelRows(panel));
    applyPanelView(panel, moved);
    return true;
  };
  SpeedSearch search(context_.panels, panel, finder);
  return search.run(first, [this] { return context_.keys.readKeyWithHelp(speed_search_key_bar_context).key; });
}

// Turns the pointer's row into an entry index. With top 5 and 18 rows in a long tree, a pointer
// above the list gives entry 4, one below it entry 23, and one on the third line entry 7. Only a
// left double click on an entry goes on to enterSelected(); the other cases at most move the
// cursor.
Continuation DirectoryTree::click(PanelRecord& panel, const MouseReading& pointer) {
  if (tree_.count == 0) return Continuation::auto_save;
  const PanelGeometry g = context_.panels.geometry(panel);
  const int rows = panelRows(panel);
  const int count = tree_.count;
  const int top = static_cast<int>(panel_view_.top);
  const int firstRow = g.top + 1;
  const int lastRow = firstRow + rows - 1;
  int index = 0;
  bool edge = false;
  if (pointer.row < firstRow) {
    index = std::max(top - 1, 0);  // one above the top: scrolls up while held
    edge = true;
  } else if (pointer.row > lastRow) {
    index = std::min(top + rows, count - 1);  // one below the last line shown
    edge = true;
  } else {
    const int column = pointer.column - g.left;
    if (column <= 0 || column >= g.width - 1) return Continuation::auto_save;
    index = top + pointer.row - firstRow;
  }
  TreeView moved = panel_view_;
  // A pointer on the blank lines below a short tree takes the last entry and cannot start a double
  // click.
  if (edge || index > count - 1) {
    moved.cursor = static_cast<std::size_t>(std::min(index, count - 1));
    applyPanelView(panel, moved);
    return Continuation::auto_save;
  }
  moved.cursor = static_cast<std::size_t>(index);
  const Rect line{g.left + 1, pointer.row, g.width - 2, 1};
  const bool left = (pointer.buttons & mouse_button::left) != 0;
  const ClickKind kind = left ? context_.mouse.doubleClick(static_cast<std::uint16_t>(index), line) : ClickKind::single;
  if (kind == ClickKind::none) return Continuation::auto_save;
  // Must come before enterSelected(), which takes its path from the highlighted path and not from
  // the view.
  applyPanelView(panel, moved);
  if (kind != ClickKind::double_click) return Continuation::auto_save;
  context_.panels.drag_state = 0;
  return enterSelected();
}

// Only invalidates and marks: the old tree stays in memory until the panel is read again. The root
// is made from the first two characters, C:\WORK giving C:\.
void DirectoryTree::rebuildPanel(PanelRecord& panel) {
  const std::string& current = context_.panels.currentDirectory();
  const std::string root = current.size() >= 2 ? current.substr(0, 2) + "\\" : std::string{};
  invalidateTreeFile(fileAccess(), root);
  panel.reread_needed = 1;
}

// The tree can be older than the disk, so the path is checked before the change: first the drive,
// then whether the path still exists and is a directory. A failed check returns before the
// directory is changed or a panel marked.
Continuation DirectoryTree::enterSelected() {
  Panels& panels = context_.panels;
  PanelRecord& active = panels.active();
  if (active.mode() != panel_mode::tree || tree_.count == 0) return Continuation::auto_save;
  const std::string path = highlighted();
  if (path.size() < 3) return Continuation::auto_save;
  DiskCall& disk = panels.disk();
  if (!disk.disketteCheck(static_cast<DriveNumber>(upperLetter(path[0]) - 'A'))) return Continuation::auto_save;
  if (!isRootPath(path)) {
    const auto attributes = disk([&](OsServices& dos) { return dos.getAttributes(path); });
    if (!attributes.ok() || (attributes.value & attribute::directory) == 0) return Continuation::auto_save;
  }
  if (panels.changeToPath(path) != dos_error::none) return Continuation::auto_save;
  PanelRecord& other = panels.passiveOf(active);
  if (other.isFileList()) other.reread_needed = 1;
  return Continuation::refresh_panels;
}

// --- The choose-directory dialog -------------------------------------------------

std::optional<std::string> DirectoryTree::chooseDirectory(int column) {
  Panels& panels = context_.panels;
  for (PanelRecord* panel : {&panels.left(), &panels.right()})
    if (panel->mode() == panel_mode::tree) panel->reread_needed = 1;  // the buffer is loaded again
  // The dialog empties the highlighted path, which belongs to the panel; it is put back
  // afterwards, whatever was chosen.
  const std::string saved = highlighted();
  Screen& screen = context_.screen();
  const ChooseDirectoryLayout layout = chooseDirectoryLayout(screen.rows(), column);
  // The covered cells are kept as a copy, 50 x 22 = 1100 on a 25-row screen.
  std::vector<Cell> under(cellCount(layout.box));
  screen.saveRectangle(layout.box, under);
  std::optional<std::string> chosen = runChooser(layout, currentDrive());
  setHighlighted(saved);
  screen.restoreRectangle(under, layout.box);
  screen.showRectangle(layout.box);
  return chosen;
}

// Each pass draws the whole box from the state and waits for one key or mouse event, so the
// branches below only change the state and go round again. The result is the full path of the
// cursor's entry, or nothing on cancel. The drive passed in must be the current one, because
// loadNow() asks for the directory of drive 0, the default drive.
std::optional<std::string> DirectoryTree::runChooser(const ChooseDirectoryLayout& layout, char drive) {
  Screen& screen = context_.screen();
  DiskCall& disk = context_.panels.disk();
  const int rows = layout.visibleRows();
  const ChooseDirectoryColours colours{
      screen.attributeOfRole(colour_role::dialog),
      TreeDrawStyle{screen.attributeOfRole(colour_role::dialog), screen.attributeOfRole(colour_role::dialog_marked),
                    screen.attributeOfRole(colour_role::dialog_highlight), true}};
  std::string current = std::string{drive, ':', '\\'};
  ChooseDirectoryState state;

  auto loadNow = [&] {
    drawChooseDirectoryFrame(screen.buffer(), layout, colours.frame);
    drawReadingDirectoryTree(screen.buffer(), layout, colours.frame);
    screen.showRectangle(layout.box);
    const auto directory = disk.quietly([](OsServices& dos) { return dos.getCurrentDirectory(0); });
    // The call returns the directory without drive and leading backslash, so WORK\A becomes
    // C:\WORK\A; on failure the root is taken.
    current = std::string{drive, ':', '\\'} + (directory.ok() ? directory.value : std::string{});
    load(drive);
    setHighlighted("");
    state.clearSearch();
    state.view.placeCursor(tree_, drive, "", current, rows);
  };
  loadNow();

  for (;;) {
    drawChooseDirectory(screen.buffer(), layout, tree_, state, drive, current, colours);
    screen.showRectangle(layout.box);
    screen.hideCursor();
    const KeyWord key = context_.keys.readKeyWithHelp(choose_directory_key_bar_context).key;
    if ((key >> 8) == keys::mouse_scan) {
      context_.keys.idleStep();  // a held button comes back at once: give time away
      const MouseReading pointer = context_.mouse.state();
      const Rect& list = layout.list;
      if (pointer.buttons == 0 || pointer.column < layout.box.column ||
          pointer.column >= layout.box.column + layout.box.width)
        continue;
      if (pointer.row < list.row && pointer.row > layout.box.row) {
        state.view.moveCursor(tree_, -1, rows);
      } else if (pointer.row >= list.row + list.height && pointer.row < layout.separator_row) {
        state.view.moveCursor(tree_, 1, rows);
      } else if (pointer.row >= list.row && pointer.row < list.row + list.height) {
        const std::size_t index = state.view.top + static_cast<std::size_t>(pointer.row - list.row);
        if (index >= tree_.count) continue;
        const ClickKind kind =
            context_.mouse.doubleClick(static_cast<std::uint16_t>(index), Rect{list.column, pointer.row, list.width, 1});
        // A click leaves the entry the typed text belongs to, so the text is dropped.
        state.clearSearch();
        state.view.moveTo(tree_, index, rows);
        if (kind == ClickKind::double_click) return tree_.fullPath(drive, state.view.cursor);
      }
      continue;
    }
    if (const ChooseDirectoryCommand* command = findCommand(key, chooseDirectoryKeys())) {
      using enum ChooseDirectoryCommand;
      // A break leads to clearSearch() below, so moving the cursor ends the speed search. A
      // continue goes to the next pass of the loop and skips that: rescan has cleared the text in
      // loadNow(), and search_back keeps what is left of it.
      switch (*command) {
        case line_up: state.view.moveCursor(tree_, -1, rows); break;
        case line_down: state.view.moveCursor(tree_, 1, rows); break;
        case page_up: state.view.moveCursor(tree_, -(rows - 1), rows); break;
        case page_down: state.view.moveCursor(tree_, rows - 1, rows); break;
        case first: state.view.home(); break;
        case last: state.view.end(tree_, rows); break;
        case choose: return tree_.fullPath(drive, state.view.cursor);
        case cancel: return std::nullopt;
        case rescan:
          invalidateTreeFile(fileAccess(), std::string{drive, ':', '\\'});
          loadNow();
          continue;
        case search_back:
          if (!state.search.empty()) state.search.pop_back();
          continue;
      }
      state.clearSearch();
      continue;
    }
    // Alt with a character counts as that character. Otherwise the low byte is used, and codes
    // below 32 are ignored without a beep.
    const auto alt = keys::altKeyCharacter(key);
    const auto character = static_cast<std::uint8_t>(key & 0xFF);
    if (!alt && character < 32) continue;
    if (!state.typeSearchCharacter(tree_, alt ? *alt : static_cast<char>(character), rows)) screen.beep();
  }
}

std::optional<std::string> DirectoryTree::chooseOnDrive(char drive) {
  DiskCall& disk = context_.panels.disk();
  const DriveNumber previous = disk.currentDrive();
  if (drive != 0) {
    const auto number = static_cast<DriveNumber>(upperLetter(drive) - 'A');
    if (!disk.disketteCheck(number)) return std::nullopt;
    // Drive numbers start at 0 but this call counts from 1, with 0 as the default drive: D is 3
    // and passes 4. A failure returns before the current drive has been switched and would need
    // putting back.
    const auto directory = disk.quietly([&](OsServices& dos) {
      return dos.getCurrentDirectory(static_cast<std::uint8_t>(number + 1));
    });
    if (!directory.ok()) return std::nullopt;
    // chooseDirectory() works on the current drive, so the switch has to last until the dialog is
    // closed.
    disk.setCurrentDrive(number);
  }
  std::optional<std::string> chosen = chooseDirectory(choose_column_copy);
  disk.setCurrentDrive(previous);
  return chosen;
}

Continuation DirectoryTree::changeToChosen() {
  TransientGlobals& transient = context_.state().transient;
  const std::uint8_t savedTopic = transient.help_topic;
  transient.help_topic = choose_directory_help_topic;
  const std::optional<std::string> chosen = chooseDirectory(choose_column_alt_f10);
  transient.help_topic = savedTopic;
  // A refresh is needed even after cancel, since chooseDirectory() marked the tree panels to be
  // read again.
  if (!chosen) return Continuation::refresh_panels;
  Panels& panels = context_.panels;
  if (panels.changeToPath(*chosen) != dos_error::none) return Continuation::refresh_panels;
  PanelRecord& active = panels.active();
  // The active panel is read again if it lists files, otherwise the passive one if that does.
  PanelRecord& target = active.isFileList() ? active : panels.passive();
  if (target.isFileList()) target.reread_needed = 1;
  return Continuation::refresh_panels;
}

}  // namespace dk
