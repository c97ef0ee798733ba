#pragma once
// Where a panel lies on the screen and how many entries its window shows.

#include "dk/panels/panel_record.h"

namespace dk {

// The options and screen facts the layout depends on.
struct PanelLayout {
  int screen_rows = 25;
  bool full_screen = true;       // option 240
  bool menu_bar_always = false;  // option 241
  bool mini_status = true;       // option 246
};

struct PanelGeometry {
  int left = 0;    // column of the left frame: 0 or 40
  int top = 0;     // row of the top frame: 0, or 1 with the menu bar always visible
  int width = 40;
  int height = 15;
  int entry_rows = 10;  // file list: rows of entries
  [[nodiscard]] int centre() const { return left + 20; }
  [[nodiscard]] int bottom() const { return top + height - 1; }
  [[nodiscard]] int firstEntryRow() const { return top + 2; }
};

[[nodiscard]] PanelGeometry panelGeometry(bool rightPanel, const PanelLayout& layout);
// Entries the window shows: the entry rows, times three in brief format.
[[nodiscard]] int entriesPerPage(const PanelRecord& panel, const PanelLayout& layout);

}  // namespace dk
