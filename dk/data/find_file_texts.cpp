#include "dk/data/find_file_texts.h"

namespace dk::find_file_texts {
namespace {

constexpr int input_row = box_top + 1;
//                 kind                   up down left right col          row                         var detail
constexpr Control input_controls[] = {
    {ControlKind::input_line, 1, 1, 0, 0, text_column, input_row + file_name_row, 0,
     inputDetail(text_maximum, input_flag::trim)},
    {ControlKind::input_line, 0, 0, 1, 1, text_column, input_row + containing_row, 1,
     inputDetail(text_maximum, input_flag::second_edit_buffer)},
};

}  // namespace

//                                  box      col row check    bar              menu              help        flags
const DialogTemplate input_dialog = {nullptr, 0, 0, nullptr, key_bar_context, menu_title_leave, help_topic,
                                     dialog_flag::no_box, input_controls, {}};

}  // namespace dk::find_file_texts
