#pragma once
// Dialog templates of copy and move: the target dialogs.

#include "dk/data/dialog_template.h"

namespace dk::fileop_dialogs {

// ^W title (" Copy " or " Rename ") / ^V the prompt line / a 64-column input
// line for the target / separator / [^I] [ F10-Tree ] [ Cancel ], ^I being
// " Copy " or " Move ". F10 and Alt-F10 accept with result 1, as the tree
// button does. Variables: 0 the target text, 1 the chosen button.
extern const DialogTemplate copy_target;
extern const DialogTemplate move_target;

// The typed-name form: ^W title / ^V the prompt ("Copy file") / an input line
// for the source name or pattern / "to" / an input line for the target /
// separator / the same buttons. Variables: 0 the source, 1 the target, 2 the
// chosen button.
extern const DialogTemplate copy_typed;
extern const DialogTemplate move_typed;

// Button indices of the target dialogs.
inline constexpr std::uint8_t accept_button = 0;
inline constexpr std::uint8_t tree_button = 1;

}  // namespace dk::fileop_dialogs
