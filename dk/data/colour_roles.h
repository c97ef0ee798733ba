#pragma once
// The colour roles: every attribute DK draws with is the attribute of a role
// in the colour table of the options block (6 bytes a role, 39 roles).

namespace dk::colour_role {

// The panels.
inline constexpr int panel = 0;                  // frame, normal entries, the passive panel's title
inline constexpr int panel_cursor = 1;           // the cursor bar, the active panel's title
inline constexpr int panel_selected = 2;         // selected entries, the selection summary
inline constexpr int panel_selected_cursor = 3;  // a selected entry under the cursor
inline constexpr int panel_header = 4;           // column headers, the highlighted numbers of the info panel
// The key bar and the menu bar line.
inline constexpr int key_bar_digits = 5;
inline constexpr int key_bar_labels = 6;
inline constexpr int menu_bar = 7;
inline constexpr int menu_bar_selected = 8;
// The pull-down menus.
inline constexpr int menu_box = 9;
inline constexpr int menu_item = 10;
inline constexpr int menu_item_hot = 11;
inline constexpr int menu_item_selected = 12;
inline constexpr int menu_item_selected_hot = 13;
inline constexpr int menu_item_disabled = 14;
inline constexpr int menu_item_disabled_mark = 15;
// Dialogs and the boxes of the panels (drive menu, speed search).
inline constexpr int dialog = 16;
inline constexpr int dialog_marked = 17;     // "^u"; the side word of the drive menu
inline constexpr int dialog_highlight = 18;  // "^r": input lines, the focused button, highlighted letters
inline constexpr int configuration = 19;
inline constexpr int configuration_highlight = 20;
inline constexpr int configuration_chosen = 21;
// Error boxes.
inline constexpr int list = 23;           // the history list
inline constexpr int list_bar = 24;       // its selection bar
inline constexpr int error = 31;
inline constexpr int error_highlight = 32;
inline constexpr int error_marked = 33;
// The idle work.
inline constexpr int clock = 34;
inline constexpr int saver_background = 36;
inline constexpr int saver_stars = 37;
inline constexpr int box_shadow = 38;  // not an attribute: the shadow style of boxes

}  // namespace dk::colour_role
