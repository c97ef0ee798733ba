#include "dk/data/panel_keys.h"

#include "dk/core/main_loop.h"

namespace dk {

namespace {

using namespace panel_command;
using L = LaterCommand;

// The panel-mode key table, tried in this order; an entry with scan byte 0
// matches every key with that character.
constexpr KeyBinding<PanelCommand> panel_mode_table[] = {
    {keys::up, cursorUp},
    {keys::down, cursorDown},
    {keys::left, cursorLeft},
    {keys::right, cursorRight},
    {keys::page_up, pageUp},
    {keys::page_down, pageDown},
    {keys::home, firstEntry},
    {keys::end, lastEntry},
    {keys::insert, insert},
    {keys::gray_plus, selectGroup},
    {keys::gray_minus, unselectGroup},
    {keys::gray_star, invertGroup},
    {keys::tab, switchPanels},
    {keys::enter, enter},
    {0x000A, later<L::complete_or_insert_name>},  // any key with character 10
    {keys::esc, escape},
    {0x000D, restoreSelection},                   // any other key with character 13 (Ctrl-M)
    {keys::ctrl_o, allPanelsOnOff},
    {keys::ctrl_p, passivePanelOnOff},
    {keys::ctrl_f1, leftPanelOnOff},
    {keys::ctrl_f2, rightPanelOnOff},
    {keys::ctrl_u, swapPanels},
    {keys::ctrl_b, keyBarOnOff},
    {keys::ctrl_r, reRead},
    {keys::ctrl_l, infoMode},
    {keys::ctrl_z, treeMode},
    {keys::ctrl_page_up, parentDirectory},
    {keys::ctrl_page_down, childDirectory},
    {keys::ctrl_backslash, rootDirectory},
    {keys::ctrl_e, later<L::history_previous>},
    {keys::ctrl_x, later<L::history_next>},
    {0x0009, later<L::insert_selected_names>},    // any other key with character 9 (Ctrl-I)
    {0x001B, later<L::insert_left_directory>},    // any other key with character 27 (Ctrl-[)
    {keys::ctrl_right_bracket, later<L::insert_right_directory>},
    {keys::f10, quit},
    {keys::f2, later<L::user_menu>},
    {keys::f3, later<L::view>},
    {keys::f4, later<L::edit>},
    {keys::f5, later<L::copy>},
    {keys::f6, later<L::rename_move>},
    {keys::f7, later<L::make_directory>},
    {keys::f8, later<L::delete_entries>},
    {keys::f9, later<L::menu_bar>},
    {keys::shift_f10, later<L::menu_bar_last>},
    {keys::shift_f2, later<L::user_menu_home>},
    {keys::shift_f3, later<L::view_by_name>},
    {keys::shift_f4, later<L::edit_by_name>},
    {keys::shift_f5, later<L::copy_by_name>},
    {keys::shift_f6, later<L::move_by_name>},
    {keys::shift_f7, later<L::make_directory_plain>},
    {keys::shift_f8, later<L::delete_by_name>},
    {keys::shift_f9, later<L::save_setup>},
    {keys::ctrl_f4, later<L::volume_label>},
    {keys::ctrl_f5, later<L::copy_current>},
    {keys::ctrl_f6, later<L::move_current>},
    {keys::ctrl_f8, later<L::delete_current>},
    {keys::alt_f1, leftDrive},
    {keys::alt_f2, rightDrive},
    {keys::alt_f3, later<L::alternative_view>},
    {keys::alt_f4, later<L::alternative_edit>},
    {keys::alt_f5, later<L::memory_information>},
    {keys::alt_f6, later<L::directory_sizes>},
    {keys::alt_f7, later<L::find_file>},
    {keys::alt_f8, later<L::history_dialog>},
    {keys::alt_f9, later<L::screen_lines>},
    {keys::alt_f10, later<L::directory_tree>},
    {keys::open_menu_bar, later<L::menu_bar>},
    {keys::tree_deadline, delayedTreeAction},
    {0, nullptr},
};

}  // namespace

KeyTable<PanelCommand> panelModeKeys() { return panel_mode_table; }

}  // namespace dk
