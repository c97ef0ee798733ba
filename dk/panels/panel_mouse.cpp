/*
 * Turns mouse readings into panel actions, one step for each call of handle(). A new press is
 * routed by position: the top left corner, the rest of the top row, the area outside the panels,
 * the other half of the screen, the info text, or the active panel itself, which panelClick()
 * deals with. During a drag that routing is skipped and panelClick() gets each fresh reading for
 * the active panel. The drag bits kept in Panels and the last handled index link these calls, and
 * releasing the buttons clears the bits.
 */
#include "dk/panels/panel_mouse.h"

#include <algorithm>

#include "dk/panels/panel_key_commands.h"

namespace dk {

namespace {

// The pointer shape over the Ctrl-O corner while the button is held.
constexpr std::uint8_t ctrl_o_pointer = 254;

}  // namespace

Continuation PanelMouse::handle() {
  MouseReading pointer = context_.mouse.state();
  // Released: the drag and its mode end. No button event, so the keys
  // typed meanwhile stay.
  if (dragging() && pointer.buttons == 0) {
    context_.panels.drag_state = 0;
    return Continuation::auto_save;
  }
  if (context_.state().options().clear_keyboard_buffer != 0) context_.keys.clearKeyboardBuffer();
  if (dragging()) {
    context_.keys.idleStep();
    return panelClick(context_.panels.active(), pointer);
  }
  if (pointer.buttons == 0) return Continuation::auto_save;
  // The corner acts on release: sliding off it before letting go cancels the command.
  if (pointer.row == 0 && pointer.column <= 1) {
    bool inside = true;
    while (pointer.buttons != 0) {
      inside = pointer.row == 0 && pointer.column <= 1;
      context_.mouse.setPointer(inside ? ctrl_o_pointer : 0);
      context_.keys.idleStep();
      pointer = context_.mouse.state();
    }
    context_.mouse.setPointer(0);
    // The loop ends on a reading taken after `inside` was last set, so the release position is
    // tested again.
    inside = pointer.row == 0 && pointer.column <= 1;
    return inside ? panel_command::allPanelsOnOff(context_) : Continuation::auto_save;
  }
  if (pointer.row == 0) return context_.commands.run(CommandId::menu_bar);
  const PanelGeometry geometry = context_.panels.geometry(context_.panels.active());
  const bool panelsShown = context_.panels.left().isVisible() || context_.panels.right().isVisible();
  // The press is waited out before returning, so the next call does not see it as a new one.
  if (!panelsShown || pointer.row > geometry.bottom()) {
    while (context_.mouse.state().buttons != 0) context_.keys.idleStep();
    return Continuation::auto_save;
  }
  // Column 39 is the left panel's last, column 40 the right panel's first. A press in the other
  // half only switches panels; waiting for the release keeps it from moving the cursor there as
  // well.
  const bool rightHalf = pointer.column >= 40;
  if (rightHalf != context_.panels.isRight(context_.panels.active())) {
    while (context_.mouse.state().buttons != 0) context_.keys.idleStep();
    return panel_command::switchPanels(context_);
  }
  PanelRecord& active = context_.panels.active();
  // The pointer is in the active panel's half, but that panel may be off while the other one is
  // shown.
  if (!active.isVisible()) {
    while (context_.mouse.state().buttons != 0) context_.keys.idleStep();
    return Continuation::auto_save;
  }
  if (active.mode() == panel_mode::info) {
    // Judged from the press, before the wait, so moving away with the button held does not cancel
    // the edit. The frame columns are left out: a right panel accepts columns 41 to 78.
    const bool inText = pointer.row >= geometry.top + 11 && pointer.row < geometry.bottom() &&
                        pointer.column >= geometry.left + 1 && pointer.column < geometry.left + 39;
    while (context_.mouse.state().buttons != 0) context_.keys.idleStep();
    return inText ? context_.commands.run(CommandId::edit_dirinfo) : Continuation::auto_save;
  }
  return panelClick(active, pointer);
}

Continuation PanelMouse::panelClick(PanelRecord& panel, const MouseReading& pointer) {
  // Set before the early returns below, so a press on the frame also counts as held until the
  // release.
  context_.panels.drag_state |= drag_bit::button_down;                                        // 1
  drag_column_ = pointer.column;
  drag_row_ = pointer.row;
  const PanelGeometry g = context_.panels.geometry(panel);
  if (pointer.column < g.left || pointer.column >= g.left + g.width) return Continuation::auto_save;
  if (panel.mode() == panel_mode::tree) {
    if (!context_.panels.hooks.tree_click) return Continuation::auto_save;
    return context_.panels.hooks.tree_click(panel, pointer);
  }
  if (!panel.isFileList()) return Continuation::auto_save;
  const int count = static_cast<int>(panel.shownCount());
  if (count == 0) return Continuation::auto_save;
  const int perPage = context_.panels.entriesPerPage(panel);
  const int firstRow = g.firstEntryRow();                                            // 2
  const int lastRow = firstRow + g.entry_rows - 1;
  const int top = panel.head.top;
  int index = -1;
  bool edge = false;
  if (pointer.row < firstRow) {
    index = std::max(top - 1, 0);  // one above the top: scrolls up while held
    edge = true;
  } else if (pointer.row > lastRow) {
    index = std::min(top + perPage, count - 1);  // one below the last visible entry
    edge = true;
  }
  if (!edge) {                                                                        // 3
    const int column = pointer.column - g.left;
    if (column == 0 || column == g.width - 1) return Continuation::auto_save;
    int slot = pointer.row - firstRow;
    if (panel.isBrief()) {
      // Brief format has three 12-cell columns parted by lines at 13 and 26. With 18 entry rows,
      // column 15 in the third row gives slot 2 + 1 * 18 = 20.
      if (column == 13 || column == 26) return Continuation::auto_save;
      slot += column / 13 * g.entry_rows;
    }
    index = top + slot;
  }
  // Noted before the clamp hides it. With 5 entries, a click at index 8 becomes index 4 but must
  // not count as a click on that entry.
  const bool beyond = index > count - 1;
  index = std::min(index, count - 1);
  const bool right = (pointer.buttons & mouse_button::right) != 0;
  if (!right) context_.panels.drag_state &= static_cast<std::uint8_t>(~(drag_bit::first_handled | drag_bit::selects));
  if (right) {                                                                        // 4
    const int from = (context_.panels.drag_state & drag_bit::first_handled) != 0 ? drag_index_ : index;
    context_.panels.applyMove(panel, {index, panel.head.top});
    FileEntry& first = panel.entries[static_cast<std::size_t>(from)];
    // The first entry other than the parent fixes the direction for the whole drag: if it was
    // selected the drag unselects, otherwise it selects. A drag that begins on the parent entry
    // leaves this open until it reaches another one.
    if ((context_.panels.drag_state & drag_bit::first_handled) == 0 && !first.isParent()) {
      context_.panels.drag_state |= drag_bit::first_handled;
      if (first.isSelected())
        context_.panels.drag_state &= static_cast<std::uint8_t>(~drag_bit::selects);
      else
        context_.panels.drag_state |= drag_bit::selects;
    }
    // The pointer is read, not followed: every entry between the last one
    // handled and this one is one the cursor moved over.
    if ((context_.panels.drag_state & drag_bit::first_handled) != 0) {
      const bool select = (context_.panels.drag_state & drag_bit::selects) != 0;
      bool changed = false;
      for (int i = std::min(from, index); i <= std::max(from, index); ++i) {
        FileEntry& entry = panel.entries[static_cast<std::size_t>(i)];
        // Entries already in the wanted state are skipped, which is what makes the toggle below
        // correct. It also lets the last handled entry be visited again: going from 3 to 7 covers
        // 3 to 7 and leaves 3 as it was.
        if (entry.isParent() || entry.isSelected() == select) continue;
        entry.attributes ^= entry_mark::selected;
        changed = true;
      }
      if (changed) {
        context_.panels.drawPanel(panel);
        context_.panels.showPanel(panel);
      }
    }
    drag_index_ = index;
    return Continuation::auto_save;
  }
  // No double-click test here: the cursor just moves, so a button held past an edge keeps
  // scrolling.
  if (edge || beyond) {                                                               // 5
    context_.panels.applyMove(panel, {index, panel.head.top});
    return Continuation::auto_save;
  }
  const int slot = index - panel.head.top;
  // The reverse of the hit test above: slot 20 with 18 entry rows lies 14 columns right of the
  // frame, in the third entry row.
  Rect cell{};
  if (panel.isBrief())
    cell = {g.left + 1 + slot / g.entry_rows * 13, firstRow + slot % g.entry_rows, 12, 1};
  else
    cell = {g.left + 1, firstRow + slot, 38, 1};
  switch (context_.mouse.doubleClick(static_cast<std::uint16_t>(index), cell)) {
    case ClickKind::single:
      context_.panels.applyMove(panel, {index, panel.head.top});
      return Continuation::auto_save;
    case ClickKind::double_click:
      // Cleared before enter() runs, as that may change the directory and a button still held must
      // not go on dragging in the new list.
      context_.panels.drag_state = 0;
      context_.panels.applyMove(panel, {index, panel.head.top});
      return panel_command::enter(context_);
    default:
      return Continuation::auto_save;
  }
}

}  // namespace dk
