/*
 * Draws the title row into the screen buffer; showing it is left to the caller. Highlighting uses
 * only the columns and lengths in titles, so that table must be kept in step with menu_bar_text.
 */
#include "dk/screen/menu_bar_line.h"

#include <array>
#include <string_view>

namespace dk {

namespace {

// Four blanks before each title.
constexpr std::string_view menu_bar_text = "    Left    Files    Commands    Options    Right";
// Columns count from 0: the first title starts at 4, the second at 4 + 4 + 4 = 12.
constexpr std::array<MenuTitle, 5> titles{{{4, 4}, {12, 5}, {21, 8}, {33, 7}, {44, 5}}};

}  // namespace

MenuTitle menuTitle(int menu) { return titles[static_cast<std::size_t>(menu - 1)]; }

void drawMenuBarLine(Screen& screen, int highlighted) {
  const std::uint8_t plain = screen.attributeOfRole(colour_role::menu_bar);
  screen.fill(Rect{0, 0, screen_columns, 1}, Cell{' ', plain});
  screen.writeText(0, 0, menu_bar_text, plain);
  if (highlighted >= 1 && highlighted <= 5) {
    const MenuTitle title = menuTitle(highlighted);
    const std::uint8_t selected = screen.attributeOfRole(colour_role::menu_bar_selected);
    // Title 2 at column 12 with length 5 recolours columns 10 to 18.
    for (int c = title.column - 2; c < title.column + title.length + 2; ++c) screen.buffer().at(c, 0).attribute = selected;
  }
}

void drawMenuBarLineWhenVisible(Screen& screen) {
  if (screen.state().options().menu_bar_always_visible != 0) drawMenuBarLine(screen, 0);
}

}  // namespace dk
