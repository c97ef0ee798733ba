#pragma once
// Texts and boxes of the attribute command, the volume label command, the
// directory sizes and the directory comparison. In the lines "^V" is the
// first argument.

#include <cstdint>
#include <string_view>

#include "dk/data/box_descriptor.h"
#include "dk/data/fileop_texts.h"

namespace dk::attribute_texts {

inline constexpr std::string_view title_attributes = " Attributes ";
inline constexpr std::string_view title_volume_label = " Volume Label ";

namespace detail {
inline constexpr BoxLine illegal_date[] = {"Can't set the attributes.", "Illegal date or time."};
inline constexpr BoxLine cant_find_file[] = {"Can't find the file", "^V"};
inline constexpr BoxLine cant_set[] = {"Can't set attributes", "^V"};
inline constexpr BoxLine delete_label[] = {"Do you wish to delete volume label", "^V ?"};
inline constexpr BoxLine could_not_set_label[] = {"Could not set the volume label", "^V"};
inline constexpr BoxLine identical[] = {"The two directories appear", "to be identical."};
}  // namespace detail

using fileop_texts::Question;
inline constexpr Question illegal_date_or_time = {title_attributes, detail::illegal_date, fileop_texts::ok_only};
inline constexpr Question cant_find_file = {title_attributes, detail::cant_find_file, fileop_texts::ok_cancel};
inline constexpr Question cant_set_attributes = {title_attributes, detail::cant_set, fileop_texts::ok_cancel};
inline constexpr Question delete_label = {title_volume_label, detail::delete_label, "Delete" "\xFF\x03" "Cancel"};
inline constexpr Question could_not_set_label = {title_volume_label, detail::could_not_set_label,
                                                 fileop_texts::ok_only};
inline constexpr Question identical = {" Compare ", detail::identical, fileop_texts::ok_only};

// The progress line of the attribute operation (the path follows).
inline constexpr std::string_view setting_attributes = "Setting attributes:";
// ^I of the one-column dialog's first line.
inline constexpr std::string_view for_file = " for";
// The volume label prompt: ^V is a blank and the label in double quotes.
inline constexpr std::string_view change_label = "Change volume label^V to";
inline constexpr std::uint8_t label_length = 11;

// " Tree " / "Scanning sizes of subdirectories" / "on drive ^V:".
inline constexpr std::string_view title_tree = " Tree ";
inline constexpr std::string_view scanning_sizes = "Scanning sizes of subdirectories";
inline constexpr std::string_view on_drive = "on drive ";

inline constexpr std::uint8_t help_attributes = 24;
inline constexpr std::uint8_t help_volume_label = 29;
inline constexpr std::uint8_t help_directory_sizes = 31;
inline constexpr std::uint8_t help_compare = 37;

}  // namespace dk::attribute_texts
