#include "dk/data/viewer_texts.h"

namespace dk::viewer_texts {
namespace {

//      ╔════════ View ════════╗
//      ║   Reading the file   ║
//      ║  C:\DOCS\readme.txt  ║
//      ╚══════════════════════╝
constexpr BoxLine reading_lines[] = {"^I", "Reading the file", "^V"};
constexpr BoxLine searching_lines[] = {" View ", "Searching for", "\"^V\""};

}  // namespace

const BoxDescriptor reading = makeBox(box_roles::dialog, SaveAreaId::progress, reading_lines);
const BoxDescriptor searching = makeBox(box_roles::dialog, SaveAreaId::progress, searching_lines);

}  // namespace dk::viewer_texts
