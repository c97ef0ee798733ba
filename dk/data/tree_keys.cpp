/*
 * Maps the keys of the choose-directory dialog to its commands; several keys may share one, as Esc
 * and F10 both cancel.
 */
#include "dk/data/tree_keys.h"

#include <array>

#include "dk/data/key_words.h"

namespace dk {

namespace {

using enum ChooseDirectoryCommand;

// The size must equal the number of rows, or empty bindings would fill the rest.
constexpr std::array<KeyBinding<ChooseDirectoryCommand>, 12> choose_directory_keys{{
    {keys::up, line_up},
    {keys::down, line_down},
    {keys::page_up, page_up},
    {keys::page_down, page_down},
    {keys::home, first},
    {keys::end, last},
    {keys::enter, choose},
    {keys::esc, cancel},
    {keys::f10, cancel},
    {keys::f2, rescan},
    {0x0012, rescan},  // Ctrl-R, whatever scan code comes with it
    {keys::backspace, search_back},
}};

}  // namespace

KeyTable<ChooseDirectoryCommand> chooseDirectoryKeys() { return choose_directory_keys; }

}  // namespace dk
