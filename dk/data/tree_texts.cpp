/*
 * Defines the two progress boxes shown while the directory tree is scanned and saved.
 */
#include "dk/data/tree_texts.h"

namespace dk::tree_texts {

namespace {

// The blank line must stay at index 3, scanning_count_line; its six blanks hold the count.
constexpr BoxLine scanning_lines[] = {
    " Tree ",
    "Scanning the directory",
    "structure on drive ^V:",
    "      ",
};
constexpr BoxLine saving_lines[] = {
    " Tree ",
    "Saving the",
    "directory information...",
};

}  // namespace

const BoxDescriptor scanning_box = makeBox(box_roles::progress, SaveAreaId::progress, scanning_lines);
const BoxDescriptor saving_box = makeBox(box_roles::progress, SaveAreaId::progress, saving_lines);

}  // namespace dk::tree_texts
