#pragma once
// The boxes and texts of the directory tree: the scan and save progress
// boxes and the choose-directory dialog.

#include <string_view>

#include "dk/data/box_descriptor.h"

namespace dk::tree_texts {

// " Tree " / "Scanning the directory" / "structure on drive ^V:" / the
// count line (blanks that the scan overwrites with the number found).
extern const BoxDescriptor scanning_box;
inline constexpr int scanning_count_line = 3;
// " Tree " / "Saving the" / "directory information...".
extern const BoxDescriptor saving_box;

inline constexpr std::string_view choose_title = " Choose Directory ";
inline constexpr std::string_view reading = "Reading directory tree...";

}  // namespace dk::tree_texts
