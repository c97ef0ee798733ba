/*
 * Holds the constant text of the editor's progress boxes and of its two help panels, whose own
 * titles and format lines are completed by one shared legend.
 */
#include "dk/data/editor_texts.h"

namespace dk::editor_texts {
namespace {

//      ╔════════ Edit ════════╗
//      ║   Saving the file    ║
//      ║  C:\DOCS\readme.txt  ║
//      ╚══════════════════════╝
constexpr BoxLine saving_lines[] = {" Edit ", "Saving the file", "^V"};
constexpr BoxLine searching_lines[] = {" Edit ", "Searching for", "\"^V\""};

}  // namespace

const BoxDescriptor saving = makeBox(box_roles::dialog, SaveAreaId::progress, saving_lines);
const BoxDescriptor searching = makeBox(box_roles::dialog, SaveAreaId::progress, searching_lines);

// The empty string is a blank second line and counts among the six; a seventh string would not
// compile.
const HelpPanelText user_menu_help{
    " User Menu Help ",
    {"File format for user defined menus:", "", "' comment       Comment line",
     "m: Menu Label   Appears in the pop-up menu", "     edit !.!   Any DOS command",
     "     cls        Any additional commands"}};

// The \x1E and the \xC0 both stand in column 1, under the middle of txt, so the last line ties the
// words "File extension" to it.
const HelpPanelText extension_help{
    " Extension File Help ",
    {"Format of the extension file:", "", "' comment          Comment line", "txt: edit !.!      Any DOS command",
     " \x1E   cls           Any additional commands",
     " \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 File extension"}};

const std::array<std::string_view, 6> help_legend{
    "\xB3  !.!  Filename with extension", "\xB3  !:   Drive letter", "\xB3  !\\   Path name",
    "\xB3  !!   !",                        "\xB3  !    Filename w/o extension", "\xB3  !@   File list"};

}  // namespace dk::editor_texts
