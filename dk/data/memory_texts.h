/*
 * Holds the captions, owner names and box measures of the memory information display as constants.
 */
#pragma once
// The texts of memory information.

#include <string_view>

namespace dk::memory_text {

inline constexpr std::string_view title = " Memory Info ";
// The spacing is part of the text: the captions start at offsets 0, 8, 17, 25 and 40, and rows
// printed beneath have to keep to them.
inline constexpr std::string_view header = "Address Blocks   Size    Program        Hooked vectors";
inline constexpr std::string_view release_button = "^r[ Release ]^r";
inline constexpr std::string_view free_memory = "free memory";
inline constexpr std::string_view system = "system";
inline constexpr std::string_view unknown = "unknown";
inline constexpr std::string_view command_com = "COMMAND.COM";
// Ends in a space so that more text can be appended directly.
inline constexpr std::string_view dos_prefix = "DOS ";
inline constexpr std::string_view more_vectors = "...";
inline constexpr int help_topic = 30;
inline constexpr int box_width = 76;
inline constexpr int rows_less_than_screen = 3;

}  // namespace dk::memory_text
