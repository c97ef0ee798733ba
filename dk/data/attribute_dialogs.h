#pragma once
// Dialog templates of the attribute command.

#include "dk/data/dialog_template.h"

namespace dk::attribute_dialogs {

// The two-column dialog (a selection or a directory): a Set and a Clear
// column of check boxes for read-only, archive, hidden and system, the date
// and time fields, [ Set ] [ Cancel ]. Variables: 0-3 the Set boxes, 4-7 the
// Clear boxes, 8 the date text, 9 the time text, 10 the chosen button.
extern const DialogTemplate two_column;

// The one-column dialog (one file): the file name (argument 1, in double
// quotes), one column of check boxes, the date and time fields and the same
// buttons. Variables: 0-3 the boxes, 4 the date text, 5 the time text, 6 the
// chosen button.
extern const DialogTemplate one_column;

// The width of the date and time fields.
inline constexpr std::uint8_t stamp_field_width = 9;

}  // namespace dk::attribute_dialogs
