#pragma once
// Boxes and texts of the internal viewer (the loading box and the error box
// also serve the editor, with its own title as the inserted string).

#include <string_view>

#include "dk/data/box_descriptor.h"

namespace dk::viewer_texts {

inline constexpr std::string_view view_title = " View ";
inline constexpr std::string_view cannot_find = "Can't find the file";
inline constexpr std::string_view search_prompt = "Search for the string";
// The typed-name box of F3 without a file list and of Shift-F3.
inline constexpr std::string_view view_file_prompt = "View the file:";
inline constexpr std::string_view not_found = "Could not find the string";
inline constexpr std::string_view quoted_argument = "\"^V\"";

// Status line.
inline constexpr std::string_view status_view = "View";
inline constexpr std::string_view status_column = "Col";
inline constexpr std::string_view bytes = " Bytes";
inline constexpr std::string_view byte = " Byte";

// ^I the title, ^V the file name. Shown while the file is opened.
extern const BoxDescriptor reading;
// ^V the quoted search string.
extern const BoxDescriptor searching;

inline constexpr int name_maximum = 64;
inline constexpr int status_name_maximum = 33;
inline constexpr int help_topic = 3;

}  // namespace dk::viewer_texts
