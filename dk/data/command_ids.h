#pragma once
// The commands a key can name. A subsystem registers the handlers of its
// commands with the command registry; a command nobody registered does
// nothing.

#include <cstddef>
#include <cstdint>

namespace dk {

enum class CommandId : std::uint8_t {
  // The panels.
  cursor_up,
  cursor_down,
  cursor_left,
  cursor_right,
  page_up,
  page_down,
  first_entry,
  last_entry,
  insert,
  select_group,
  unselect_group,
  invert_group,
  switch_panels,
  enter,
  escape,
  restore_selection,
  all_panels_on_off,
  passive_panel_on_off,
  left_panel_on_off,
  right_panel_on_off,
  swap_panels,
  key_bar_on_off,
  re_read,
  info_mode,
  tree_mode,
  parent_directory,
  child_directory,
  root_directory,
  quit,
  left_drive,
  right_drive,
  delayed_tree_action,
  // The command line and its history.
  complete_or_insert_name,  // character 10 (Ctrl-Enter, Ctrl-J)
  history_previous,         // Ctrl-E
  history_next,             // Ctrl-X
  insert_selected_names,    // character 9 (Ctrl-I)
  insert_left_directory,    // character 27 (Ctrl-[)
  insert_right_directory,   // Ctrl-]
  history_dialog,           // Alt-F8
  // The user menu and the menu bar.
  user_menu,       // F2
  user_menu_home,  // Shift-F2
  menu_bar,        // F9, Alt alone, a click on the menu bar line
  menu_bar_last,   // Shift-F10
  // Viewer and editor.
  view,              // F3
  edit,              // F4
  view_by_name,      // Shift-F3
  edit_by_name,      // Shift-F4
  alternative_view,  // Alt-F3
  alternative_edit,  // Alt-F4
  // File operations.
  copy,                  // F5
  rename_move,           // F6
  make_directory,        // F7
  delete_entries,        // F8
  copy_by_name,          // Shift-F5
  move_by_name,          // Shift-F6
  make_directory_plain,  // Shift-F7
  delete_by_name,        // Shift-F8
  volume_label,          // Ctrl-F4
  copy_current,          // Ctrl-F5
  move_current,          // Ctrl-F6
  delete_current,        // Ctrl-F8
  // Tools.
  memory_information,  // Alt-F5
  directory_sizes,     // Alt-F6
  find_file,           // Alt-F7
  directory_tree,      // Alt-F10
  tree_enter,          // Enter in a tree panel, the delayed tree action
  edit_dirinfo,        // a click into the info panel's DIRINFO text
  run_by_extension,    // Enter on a file that is not a program
  // The setup and the screen.
  save_setup,       // Shift-F9
  auto_save_setup,  // at the end of every command
  screen_lines,     // Alt-F9
  // The menu bar's commands for the panel of one side (the Left menu's
  // first, the Right menu's in the same order).
  left_brief,
  left_full,
  left_info,
  left_tree,
  left_sort_name,
  left_sort_extension,
  left_sort_time,
  left_sort_size,
  left_unsorted,
  left_re_read,
  left_filter,
  right_brief,
  right_full,
  right_info,
  right_tree,
  right_sort_name,
  right_sort_extension,
  right_sort_time,
  right_sort_size,
  right_unsorted,
  right_re_read,
  right_filter,
  // The rest of the menu bar's items.
  help,
  file_attributes,
  compare_directories,
  edit_menu_file,
  configuration_dialog,
  advanced_options_dialog,
  edit_extension_file,
  edit_viewers_file,
  edit_editors_file,
  toggle_auto_menus,
  toggle_path_prompt,
  toggle_full_screen,
  toggle_auto_directory_sizes,
  toggle_mini_status,
  toggle_clock,
  toggle_memory_allocation,
  count
};

inline constexpr std::size_t command_count = static_cast<std::size_t>(CommandId::count);

}  // namespace dk
