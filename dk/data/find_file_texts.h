#pragma once
// The texts, the layout and the input dialog of find file.

#include <string_view>

#include "dk/data/dialog_template.h"

namespace dk::find_file_texts {

inline constexpr std::string_view title = " Find File ";
inline constexpr std::string_view file_name_label = "File name:";
inline constexpr std::string_view containing_label = "Containing:";
inline constexpr std::string_view scanning = "Scanning: ";
inline constexpr std::string_view files = " files";
inline constexpr std::string_view file = " file";
inline constexpr std::string_view found = " found.";
inline constexpr std::string_view sub_dir = "SUB-DIR";

// The buttons while the search runs and after it.
inline constexpr std::string_view stop = "[ Stop ]";
inline constexpr std::string_view go_to = "[ Go to ]";
inline constexpr std::string_view quit = "[ Quit ]";
inline constexpr std::string_view new_search = "[ New search ]";

inline constexpr std::uint8_t help_topic = 32;
inline constexpr std::uint8_t key_bar_context = 1;

// The box: 76 columns wide, as high as the screen minus 3 rows, its top
// frame on row 1.
inline constexpr int box_width = 76;
inline constexpr int box_left = 2;
inline constexpr int box_top = 1;
inline constexpr int height_less_than_screen = 3;
// Rows counted from the top frame; the labels and inputs at `text_column`.
inline constexpr int text_column = 5;
inline constexpr int file_name_row = 1;
inline constexpr int containing_row = 3;
inline constexpr int upper_separator_row = 5;
inline constexpr int first_list_row = 6;
// Rows counted back from the bottom frame.
inline constexpr int lower_separator_back = 3;
inline constexpr int status_back = 2;
inline constexpr int buttons_back = 1;
// The records of the list start at this column of the screen.
inline constexpr int list_column = 5;
inline constexpr int status_path_maximum = 54;
inline constexpr int text_maximum = 64;

// The two input lines on the drawn box: variable 0 the file-name text,
// variable 1 the containing text. Enter in either starts the search.
extern const DialogTemplate input_dialog;

}  // namespace dk::find_file_texts
