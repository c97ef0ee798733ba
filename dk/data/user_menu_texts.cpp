#include "dk/data/user_menu_texts.h"

namespace dk::user_menu_text {

namespace {

//      ╔═══════════ View ═══════════╗
//      ║    Loading the viewer:     ║
//      ║  C:\TOOLS\LIST.COM         ║
//      ╚════════════════════════════╝
constexpr BoxLine loading_lines[] = {"^I", "^W", "^V"};

}  // namespace

const BoxDescriptor loading = makeBox(box_roles::dialog, SaveAreaId::progress, loading_lines);

}  // namespace dk::user_menu_text
