/*
 * Turns the screen options into a panel's position, height and entry rows.
 */
#include "dk/panels/panel_geometry.h"

namespace dk {

PanelGeometry panelGeometry(bool rightPanel, const PanelLayout& layout) {
  PanelGeometry g;
  const int rows = layout.screen_rows;
  g.left = rightPanel ? 40 : 0;
  g.top = layout.menu_bar_always ? 1 : 0;
  if (layout.full_screen)
    g.height = layout.menu_bar_always ? rows - 3 : rows - 2;
  else
    g.height = rows / 2 + 3 + (rows > 25 ? 1 : 0);
  // At 25 rows, full screen without a fixed menu bar, the height is 23: 18 entry rows with the
  // mini status, else 20.
  g.entry_rows = g.height - (layout.mini_status ? 5 : 3);
  return g;
}

int entriesPerPage(const PanelRecord& panel, const PanelLayout& layout) {
  return entriesPerPage(panel, panelGeometry(false, layout).entry_rows);
}

}  // namespace dk
