#pragma once
// The two panels of the program: their records, the current directory
// string, reading and refreshing them, drawing them onto the screen, and
// the commands that act on them as a pair.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "dk/core/continuation.h"
#include "dk/core/program_state.h"
#include "dk/panels/directory_reader.h"
#include "dk/panels/panel_draw.h"
#include "dk/panels/panel_navigation.h"
#include "dk/screen/mouse.h"
#include "dk/screen/screen.h"

namespace dk {

// Services of parts above the panels that the panels call; each has a safe
// default while its part is missing.
struct PanelHooks {
  // The command line prompt (redrawn after the current directory changes).
  std::function<void()> draw_command_prompt;
  // Tree panels: reading (true = read) and drawing their lines inside the frame.
  std::function<bool(PanelRecord&)> read_tree;
  std::function<void(PanelRecord&, bool right)> draw_tree;
  // Tree panels: the move keys, the speed search from its first key (the
  // key that ended it, none after Esc), a mouse click or drag step, and
  // Ctrl-R (the tree built again).
  std::function<void(PanelRecord&, MoveKey)> move_tree;
  std::function<std::optional<KeyWord>(PanelRecord&, KeyWord first)> tree_speed_search;
  std::function<Continuation(PanelRecord&, const MouseReading&)> tree_click;
  std::function<void(PanelRecord&)> rebuild_tree;
  // Directory sizes of a panel (auto directory sizes option).
  std::function<void(PanelRecord&)> compute_directory_sizes;
};

// The mouse drag state of a panel click.
namespace drag_bit {
inline constexpr std::uint8_t button_down = 0x01;
inline constexpr std::uint8_t first_handled = 0x02;
inline constexpr std::uint8_t selects = 0x04;
}  // namespace drag_bit

class Panels {
 public:
  Panels(ProgramState& state, DiskCall& disk, Screen& screen);
  Panels(const Panels&) = delete;
  Panels& operator=(const Panels&) = delete;

  PanelHooks hooks;

  [[nodiscard]] PanelRecord& left() { return records_[0]; }
  [[nodiscard]] PanelRecord& right() { return records_[1]; }
  [[nodiscard]] PanelRecord& active() { return *state_.transient.active_panel; }
  [[nodiscard]] PanelRecord& passive() { return *state_.transient.passive_panel; }
  [[nodiscard]] PanelRecord& passiveOf(const PanelRecord& panel) { return &panel == &left() ? right() : left(); }
  [[nodiscard]] bool isRight(const PanelRecord& panel) const { return &panel == &records_[1]; }
  [[nodiscard]] bool isActive(const PanelRecord& panel) const { return &panel == state_.transient.active_panel; }
  // Makes the left or right panel active (option 268 follows).
  void setActive(bool rightPanel);

  [[nodiscard]] ProgramState& state() { return state_; }
  [[nodiscard]] DiskCall& disk() { return disk_; }
  [[nodiscard]] Screen& screen() { return screen_; }

  // --- Current directory ---------------------------------------------------
  [[nodiscard]] const std::string& currentDirectory() const { return current_directory_; }
  [[nodiscard]] bool currentDirectoryUnreadable() const { return current_directory_unreadable_; }
  // Asks the operating system for the current drive and its current
  // directory (after the diskette check); the unreadable flag stays set while this fails.
  bool refreshCurrentDirectory();
  // Changes drive and directory to a panel path: true on success or error 3.
  DosError changeToPath(std::string_view path);

  // --- Layout and drawing --------------------------------------------------
  [[nodiscard]] PanelLayout layout() const;
  [[nodiscard]] PanelGeometry geometry(const PanelRecord& panel) const;
  [[nodiscard]] int entriesPerPage(const PanelRecord& panel) const;
  [[nodiscard]] PanelPainter painter();
  // Frame, title and contents of one panel into the screen buffer (the
  // user screen when it is switched off); not shown.
  void drawPanel(PanelRecord& panel);
  void drawBoth();
  void showPanel(const PanelRecord& panel);
  void drawAndShowTitle(PanelRecord& panel);
  // Redraws and shows the cursor cells of the active panel, on or off.
  void showCursor(PanelRecord& panel, bool on);
  void showMiniStatus(PanelRecord& panel);

  // --- Reading ---------------------------------------------------------------
  [[nodiscard]] PanelServices services(const PanelRecord& panel);
  ReadResult read(PanelRecord& panel, bool sameDirectory);
  // The main loop's first continuation point: re-reads what needs it, in
  // order, with the failed-drive memory and the drive retry prompt, and
  // draws both panels.
  void refresh();
  // Marks the other panel for re-reading when its mode number is higher.
  void markDependent(PanelRecord& panel);

  // --- Cursor ----------------------------------------------------------------
  // Stores, clamps and redraws what changed (one-entry scroll, cursor cells, whole panel).
  void applyMove(PanelRecord& panel, CursorView view);
  void moveKey(PanelRecord& panel, MoveKey key);

  // --- Panel state commands --------------------------------------------------
  void makePassiveActive();  // Tab
  void setFormatAndSort(PanelRecord& panel, std::uint8_t format, std::uint8_t sort);
  void setMode(PanelRecord& panel, std::uint8_t mode);
  void switchOnOff(PanelRecord& panel);
  // Ctrl-U: the two records change sides, each keeping its contents; the
  // active panel stays the same record.
  void swapSides();

  // Right-button drag state (drag_bit).
  std::uint8_t drag_state = 0;
  // Set whenever the cursor of a tree panel changes; cleared at continuation point (4).
  bool tree_cursor_moved = false;

 private:
  ProgramState& state_;
  DiskCall& disk_;
  Screen& screen_;
  std::array<PanelRecord, 2> records_;
  std::string current_directory_ = "C:\\";
  bool current_directory_unreadable_ = false;
};

}  // namespace dk
