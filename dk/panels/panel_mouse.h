#pragma once
// The mouse over the panels: the Ctrl-O corner, the menu bar line, the
// other panel, the info panel's text, clicks, double clicks and the
// right-button drag that selects the entries it passes.

#include "dk/panels/panel_context.h"

namespace dk {

class PanelMouse {
 public:
  explicit PanelMouse(PanelContext& context) : context_(context) {}

  // A mouse button is down (or the drag goes on): by the position where it went down.
  Continuation handle();
  // A button went down in a panel and has not been seen released: the main
  // loop hands the mouse back here until it is, which ends the drag.
  [[nodiscard]] bool dragging() const { return (context_.panels.drag_state & drag_bit::button_down) != 0; }

 private:
  Continuation panelClick(PanelRecord& panel, const MouseReading& pointer);

  PanelContext& context_;
  int drag_index_ = 0;  // the entry the right-button drag handled last
  int drag_column_ = 0;
  int drag_row_ = 0;
};

}  // namespace dk
