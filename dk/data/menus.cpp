/*
 * Builds the pull-down menus at compile time and hands them out by number. The items of four menus
 * are written out; those of the Right menu are derived from left_items by rightItems, which passes
 * each command through rightSideOf, so a row added on the left also appears on the right. The
 * menus table joins title, place, help topic and a span over the item array, and menuOf picks an
 * entry from it.
 */
#include "dk/data/menus.h"

namespace dk {

namespace {

using C = CommandId;

// The capital in a text is its hot letter, since hotLetter takes the first A-Z it meets: " tiMe"
// gives M because T already belongs to " Tree". Keep the letters different within a menu. An entry
// {} has an empty text and so is a separator.
constexpr MenuItem left_items[] = {
    {" Brief", "", 8, C::left_brief},
    {" Full", "", 8, C::left_full},
    {" Info", "", 9, C::left_info},
    {" Tree", "", 10, C::left_tree},
    {" On/Off", "Ctrl-F1", 11, C::left_panel_on_off, no_command, no_command, keys::ctrl_f1},
    {},
    {" Name", "", 12, C::left_sort_name},
    {" eXtension", "", 12, C::left_sort_extension},
    {" tiMe", "", 12, C::left_sort_time},
    {" Size", "", 12, C::left_sort_size},
    {" Unsorted", "", 12, C::left_unsorted},
    {},
    {" Re-read", "", 13, C::left_re_read},
    {" fiLter...", "", 14, C::left_filter},
    {" Drive...", "Alt-F1", 15, C::left_drive, no_command, no_command, keys::alt_f1},
};

// The Right menu: the Left menu's items for the right panel, the digit of
// their function-key labels and shortcuts shown as 2.
constexpr CommandId rightSideOf(CommandId command) {
  // The on/off and drive commands are mapped by name, so their place in CommandId does not matter
  // here.
  if (command == C::left_panel_on_off) return C::right_panel_on_off;
  if (command == C::left_drive) return C::right_drive;
  // One distance serves the whole block from left_brief to left_filter, so the right_ commands
  // must be declared in the same order as the left_ ones.
  const int offset = static_cast<int>(C::right_brief) - static_cast<int>(C::left_brief);
  if (command >= C::left_brief && command <= C::left_filter)
    return static_cast<CommandId>(static_cast<int>(command) + offset);
  return command;
}

constexpr std::array<MenuItem, std::size(left_items)> rightItems() {
  std::array<MenuItem, std::size(left_items)> items{};
  for (std::size_t i = 0; i < items.size(); ++i) {
    MenuItem item = left_items[i];
    item.command = rightSideOf(item.command);
    // The label is mere text and the shortcut is the key that works, so both change together.
    // Items without a shortcut hold 0 and keep what they were copied with.
    if (item.shortcut == keys::ctrl_f1) {
      item.shortcut = keys::ctrl_f2;
      item.key = "Ctrl-F2";
    } else if (item.shortcut == keys::alt_f1) {
      item.shortcut = keys::alt_f2;
      item.key = "Alt-F2";
    }
    items[i] = item;
  }
  return items;
}
constexpr std::array<MenuItem, std::size(left_items)> right_items = rightItems();
// Row 4 checks a command mapped by name, row 13 the far end of the block moved by the offset. The
// indexes count separators too, so a row inserted above them in left_items means changing them
// here.
static_assert(right_items[4].command == C::right_panel_on_off && right_items[13].command == C::right_filter);

// The rows down to Delete also name a Shift and a Ctrl command: Copy runs copy, copy_by_name with
// Shift and copy_current with Ctrl. Where a modifier has no command of its own the plain one is
// repeated, as for View with Ctrl.
constexpr MenuItem files_items[] = {
    {"Help", "F1", 0, C::help, C::help, C::help, keys::f1},
    {"User menu", "F2", 17, C::user_menu, C::user_menu_home, C::user_menu, keys::f2},
    {"View", "F3", 18, C::view, C::view_by_name, C::view, keys::f3},
    {"Edit", "F4", 19, C::edit, C::edit_by_name, C::edit, keys::f4},
    {"Copy", "F5", 20, C::copy, C::copy_by_name, C::copy_current, keys::f5},
    {"Rename or move", "F6", 21, C::rename_move, C::move_by_name, C::move_current, keys::f6},
    {"Make directory", "F7", 22, C::make_directory, C::make_directory_plain, C::make_directory, keys::f7},
    {"Delete", "F8", 23, C::delete_entries, C::delete_by_name, C::delete_current, keys::f8},
    {},
    {"file Attributes", "", 24, C::file_attributes},
    {},
    {"select Group", "Gray +", 25, C::select_group, no_command, no_command, keys::gray_plus},
    {"uNselect group", "Gray -", 25, C::unselect_group, no_command, no_command, keys::gray_minus},
    {"Invert group", "Gray *", 25, C::invert_group, no_command, no_command, keys::gray_star},
    {"resTore selection ^M", "", 25, C::restore_selection, no_command, no_command, ctrl_m},
    {},
    {"Quit", "F10", 26, C::quit, no_command, no_command, keys::f10},
};

// These shortcuts also stand in panel_mode_table with the same commands, so moving one to another
// key means changing the label, the shortcut and that table.
constexpr MenuItem commands_items[] = {
    {"Tree", "Alt-F10", 28, C::directory_tree, no_command, no_command, keys::alt_f10},
    {"Volume label", "Ctrl-F4", 29, C::volume_label, no_command, no_command, keys::ctrl_f4},
    {"memory Info", "Alt-F5", 30, C::memory_information, no_command, no_command, keys::alt_f5},
    {"Directory sizes", "Alt-F6", 31, C::directory_sizes, no_command, no_command, keys::alt_f6},
    {"Find file", "Alt-F7", 32, C::find_file, no_command, no_command, keys::alt_f7},
    {"History", "Alt-F8", 33, C::history_dialog, no_command, no_command, keys::alt_f8},
    {"EGA lines", "Alt-F9", 34, C::screen_lines, no_command, no_command, keys::alt_f9},
    {},
    {"Swap panels", "Ctrl-U", 35, C::swap_panels, no_command, no_command, keys::ctrl_u},
    {"Panels on/off", "Ctrl-O", 36, C::all_panels_on_off, no_command, no_command, keys::ctrl_o},
    {"Compare directories", "", 37, C::compare_directories},
    {},
    {"Menu file edit", "", 38, C::edit_menu_file},
};

constexpr MenuItem options_items[] = {
    {" Configuration...", "", 40, C::configuration_dialog},
    {" advanced Options...", "", 41, C::advanced_options_dialog},
    {" eXtension file edit...", "", 42, C::edit_extension_file},
    {" Viewers...", "", 43, C::edit_viewers_file},
    {" Editors...", "", 44, C::edit_editors_file},
    {},
    {" Auto menus", "", 45, C::toggle_auto_menus},
    {" Path prompt", "", 46, C::toggle_path_prompt},
    {" Key bar", "Ctrl-B", 47, C::key_bar_on_off, no_command, no_command, keys::ctrl_b},
    {" Full screen", "", 48, C::toggle_full_screen},
    {" auto Directory sizes", "", 49, C::toggle_auto_directory_sizes},
    {" miNi status", "", 50, C::toggle_mini_status},
    {" cLock", "", 51, C::toggle_clock},
    {" Memory allocation", "", 52, C::toggle_memory_allocation},
    {},
    {" Save setup", "Shift-F9", 53, C::save_setup, no_command, no_command, keys::shift_f9},
};

// The order must follow menu_number, because menuOf indexes by number minus one. Column and width
// give the right frame: Options starts at 31 and is 34 wide, so it ends at column 64.
constexpr std::array<Menu, menu_count> menus{{
    {"Left", 2, 27, 7, left_items},
    {"Files", 10, 30, 16, files_items},
    {"Commands", 19, 35, 27, commands_items},
    {"Options", 31, 34, 39, options_items},
    {"Right", 42, 27, 7, right_items},
}};

}  // namespace

const Menu& menuOf(int number) {
  // The check comes before the subtraction, as 0 would otherwise become -1 and wrap to a huge
  // index. Both 0 and 6 end up at menus[0].
  if (number < 1 || number > menu_count) number = 1;
  return menus[static_cast<std::size_t>(number - 1)];
}

}  // namespace dk
