#pragma once
// Boxes, questions and texts of the internal editor.

#include <array>
#include <string_view>

#include "dk/data/box_descriptor.h"

namespace dk::editor_texts {

inline constexpr std::string_view edit_title = " Edit ";
// The typed-name box of F4 without a file list and of Shift-F4.
inline constexpr std::string_view edit_file_prompt = "Edit the file:";
// The directory description an info panel shows and edits.
inline constexpr std::string_view dirinfo_name = "DIRINFO";
inline constexpr int dirinfo_title_column = 15;
inline constexpr std::string_view too_large_name = "The file ^V";
inline constexpr std::string_view too_large = "is too large for Edit.";
inline constexpr std::string_view too_large_buttons = "View" "\xFF\x03" "Cancel";
inline constexpr std::string_view new_file_buttons = "New-file" "\xFF\x03" "Cancel";
inline constexpr std::string_view read_only = "is a read-only file.";
inline constexpr std::string_view overwrite = "Do you still wish to overwrite it?";
inline constexpr std::string_view write_error = "There was an error writing the file";
inline constexpr std::string_view save_as_prompt = "Save this file as";
inline constexpr std::string_view changed = "You've made changes since the last save.";
inline constexpr std::string_view leave_buttons = "Save" "\xFF\x03" "Don't save" "\xFF\x03" "Continue editing";

// Status line.
inline constexpr std::string_view status_edit = "Edit";
inline constexpr std::string_view status_line = "Line";
inline constexpr std::string_view status_column = "Col";
inline constexpr std::string_view status_free = "Free";

// ^V the file name. Shown while the file is written.
extern const BoxDescriptor saving;
// ^V the quoted search string.
extern const BoxDescriptor searching;

// The help panel below the window for the user menu file and the
// extension files: its title, six format lines and the six legend lines.
struct HelpPanelText {
  std::string_view title;
  std::array<std::string_view, 6> format;
};
extern const HelpPanelText user_menu_help;
extern const HelpPanelText extension_help;
extern const std::array<std::string_view, 6> help_legend;

inline constexpr int name_maximum = 64;
inline constexpr int status_name_maximum = 31;
inline constexpr int help_topic = 5;
inline constexpr int help_panel_rows = 10;
inline constexpr int help_panel_edge_role = 25;
inline constexpr int help_panel_role = 26;

}  // namespace dk::editor_texts
