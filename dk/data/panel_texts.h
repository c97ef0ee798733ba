#pragma once
// The texts of the panels, the drive menu and the speed search (in markup
// where drawn with it: ^r switches roles, ^V ^W ^I are the argument strings).

#include <string_view>

namespace dk::panel_text {

// Panel frames and titles.
inline constexpr std::string_view brief_header = "^rName         Name         Name";
inline constexpr std::string_view full_header = "^rName        Size     Date    Time";
inline constexpr std::string_view tree_title = " Tree ";
inline constexpr std::string_view info_title = " Info ";
inline constexpr std::string_view executables_only = " Progs";
inline constexpr std::string_view parent_size = "UP--DIR";
inline constexpr std::string_view directory_size = "SUB-DIR";
inline constexpr std::string_view selected_byte = " byte";
inline constexpr std::string_view selected_bytes = " bytes";
inline constexpr std::string_view selected_in = " in ";
inline constexpr std::string_view selected_file = " selected file";
inline constexpr std::string_view selected_files = " selected files";

// The info panel.
inline constexpr std::string_view info_heading = "The Dravik Commander, Version 4.0";
inline constexpr std::string_view memory_line = "^r^V^r Bytes ^I";
inline constexpr std::string_view memory_total = "Memory";
inline constexpr std::string_view memory_free = "Free";
inline constexpr std::string_view volume_line = "Volume in drive ^r^W:^r ^I^r^V";
inline constexpr std::string_view volume_has_no_label = "has no label";
inline constexpr std::string_view volume_is = "is ";
inline constexpr std::string_view drive_bytes_line = "^r^V^r ^I on drive ^r^W:";
inline constexpr std::string_view total_bytes = "total bytes";
inline constexpr std::string_view bytes_free = "bytes free";
// The widest rows of the drive figures, for the room their numbers get.
inline constexpr std::string_view total_bytes_row = " total bytes on drive C:";
inline constexpr std::string_view bytes_free_row = " bytes free on drive C:";
inline constexpr std::string_view file_uses = " file uses ";
inline constexpr std::string_view files_use = " files use ";
inline constexpr std::string_view byte_in = " byte in";
inline constexpr std::string_view bytes_in = " bytes in";
inline constexpr std::string_view no_dirinfo = " No `dirinfo' file in this directory";

// The drive menu.
inline constexpr std::string_view drive_menu_title = " Drive letter ";
inline constexpr std::string_view drive_menu_choose = "Choose ";
inline constexpr std::string_view drive_menu_left = "left";
inline constexpr std::string_view drive_menu_right = "right";
inline constexpr std::string_view drive_menu_drive = " drive:";

// The speed search: the prompt and its 12-cell field.
inline constexpr std::string_view speed_search_line = "Search: ^r            ^r";

}  // namespace dk::panel_text
