/*
 * Maps the keys of the help window to its commands, with several keys sharing one command.
 */
#include "dk/data/help_window.h"

#include "dk/data/key_words.h"

namespace dk::help_window {

// `findCommand` stops at the entry with key word 0 and returns nullptr, so the `close` beside it
// is never delivered; new entries belong above it, and the size 16 must change here and in the
// header.
const std::array<KeyBinding<Key>, 16> keys{{
    {keys::up, Key::up},
    {keys::down, Key::down},
    {keys::home, Key::home},
    {keys::end, Key::end},
    {keys::page_up, Key::page_up},
    {keys::page_down, Key::page_down},
    {keys::enter, Key::enter},
    {keys::esc, Key::close},
    {keys::f10, Key::close},
    {keys::left, Key::previous_button},
    {keys::backspace, Key::previous_button},
    {keys::right, Key::next_button},
    {keys::space, Key::next_button},
    {keys::tab, Key::next_button},
    {keys::shift_tab, Key::previous_button},
    {0, Key::close},
}};

}  // namespace dk::help_window
