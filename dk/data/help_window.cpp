#include "dk/data/help_window.h"

#include "dk/screen/dialog.h"

namespace dk::help_window {

const std::array<KeyBinding<Key>, 16> keys{{
    {key::up, Key::up},
    {key::down, Key::down},
    {key::home, Key::home},
    {key::end, Key::end},
    {key::page_up, Key::page_up},
    {key::page_down, Key::page_down},
    {key::enter, Key::enter},
    {key::escape, Key::close},
    {key::f10, Key::close},
    {key::left, Key::previous_button},
    {key::backspace, Key::previous_button},
    {key::right, Key::next_button},
    {key::space, Key::next_button},
    {key::tab, Key::next_button},
    {key::shift_tab, Key::previous_button},
    {0, Key::close},
}};

}  // namespace dk::help_window
