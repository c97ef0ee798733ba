/*
 * Maps the keys of panel mode to commands in one ordered table, which panelModeKeys hands to the
 * caller. Order matters because an entry with scan byte 0 looks at the character alone. The exact
 * words for Tab, Enter and Esc therefore stand above 0x0009, 0x000D and 0x001B; placed below them,
 * they would never be reached. For example, ctrl_m is 0x320D: it differs from keys::enter, goes on
 * to 0x000D and gives restore_selection.
 */
#include "dk/data/panel_keys.h"

namespace dk {

namespace {

using C = CommandId;

// The panel-mode key table, tried in this order; an entry with scan byte 0
// matches every key with that character.
constexpr KeyBinding<CommandId> panel_mode_table[] = {
    {keys::up, C::cursor_up},
    {keys::down, C::cursor_down},
    {keys::left, C::cursor_left},
    {keys::right, C::cursor_right},
    {keys::page_up, C::page_up},
    {keys::page_down, C::page_down},
    {keys::home, C::first_entry},
    {keys::end, C::last_entry},
    {keys::insert, C::insert},
    {keys::gray_plus, C::select_group},
    {keys::gray_minus, C::unselect_group},
    {keys::gray_star, C::invert_group},
    {keys::tab, C::switch_panels},
    {keys::enter, C::enter},
    {0x000A, C::complete_or_insert_name},  // any key with character 10
    {keys::esc, C::escape},
    {0x000D, C::restore_selection},        // any other key with character 13 (Ctrl-M)
    {keys::ctrl_o, C::all_panels_on_off},
    {keys::ctrl_p, C::passive_panel_on_off},
    {keys::ctrl_f1, C::left_panel_on_off},
    {keys::ctrl_f2, C::right_panel_on_off},
    {keys::ctrl_u, C::swap_panels},
    {keys::ctrl_b, C::key_bar_on_off},
    {keys::ctrl_r, C::re_read},
    {keys::ctrl_l, C::info_mode},
    {keys::ctrl_z, C::tree_mode},
    {keys::ctrl_page_up, C::parent_directory},
    {keys::ctrl_page_down, C::child_directory},
    {keys::ctrl_backslash, C::root_directory},
    {keys::ctrl_e, C::history_previous},
    {keys::ctrl_x, C::history_next},
    {0x0009, C::insert_selected_names},    // any other key with character 9 (Ctrl-I)
    {0x001B, C::insert_left_directory},    // any other key with character 27 (Ctrl-[)
    {keys::ctrl_right_bracket, C::insert_right_directory},
    {keys::f10, C::quit},
    {keys::f2, C::user_menu},
    {keys::f3, C::view},
    {keys::f4, C::edit},
    {keys::f5, C::copy},
    {keys::f6, C::rename_move},
    {keys::f7, C::make_directory},
    {keys::f8, C::delete_entries},
    {keys::f9, C::menu_bar},
    {keys::shift_f10, C::menu_bar_last},
    {keys::shift_f2, C::user_menu_home},
    {keys::shift_f3, C::view_by_name},
    {keys::shift_f4, C::edit_by_name},
    {keys::shift_f5, C::copy_by_name},
    {keys::shift_f6, C::move_by_name},
    {keys::shift_f7, C::make_directory_plain},
    {keys::shift_f8, C::delete_by_name},
    {keys::shift_f9, C::save_setup},
    {keys::ctrl_f4, C::volume_label},
    {keys::ctrl_f5, C::copy_current},
    {keys::ctrl_f6, C::move_current},
    {keys::ctrl_f8, C::delete_current},
    {keys::alt_f1, C::left_drive},
    {keys::alt_f2, C::right_drive},
    {keys::alt_f3, C::alternative_view},
    {keys::alt_f4, C::alternative_edit},
    {keys::alt_f5, C::memory_information},
    {keys::alt_f6, C::directory_sizes},
    {keys::alt_f7, C::find_file},
    {keys::alt_f8, C::history_dialog},
    {keys::alt_f9, C::screen_lines},
    {keys::alt_f10, C::directory_tree},
    {keys::alt_alone, C::menu_bar},
    {keys::timer_deadline, C::delayed_tree_action},
    {0, C::count},
};

}  // namespace

KeyTable<CommandId> panelModeKeys() { return panel_mode_table; }

}  // namespace dk
