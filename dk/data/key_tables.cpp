#include "dk/data/key_tables.h"

#include <array>

namespace dk {

namespace {

using E = LineEdit;

constexpr std::array<KeyBinding<LineEdit>, 22> line_editor_keys{{
    {0x1F13, E::cursor_left},        // Ctrl-S
    {0x4B00, E::cursor_left},        // Left
    {0x2004, E::cursor_right},       // Ctrl-D
    {0x4D00, E::cursor_right},       // Right
    {0x1E01, E::word_left},          // Ctrl-A
    {0x7300, E::word_left},          // Ctrl-Left
    {0x2106, E::word_right},         // Ctrl-F
    {0x7400, E::word_right},         // Ctrl-Right
    {0x4700, E::line_start},         // Home
    {0x7700, E::line_start},         // Ctrl-Home
    {0x4F00, E::line_end},           // End
    {0x7500, E::line_end},           // Ctrl-End
    {0x0E08, E::backspace},          // Backspace
    {0x2207, E::delete_character},   // Ctrl-G
    {0x5300, E::delete_character},   // Del
    {0x1519, E::clear_line},         // Ctrl-Y
    {0x250B, E::delete_to_end},      // Ctrl-K
    {0x1117, E::delete_word_left},   // Ctrl-W
    {0x0E7F, E::delete_word_left},   // Ctrl-Backspace
    {0x1414, E::delete_word_right},  // Ctrl-T
    {0x1011, E::literal_next_key},   // Ctrl-Q
    {0x0000, E::count},
}};

// The editing keys of the speed search (Ctrl-Enter searches on instead).
constexpr std::array<KeyBinding<LineEdit>, 13> speed_search_keys{{
    {0x1F13, E::cursor_left},        // Ctrl-S
    {0x2004, E::cursor_right},       // Ctrl-D
    {0x1E01, E::word_left},          // Ctrl-A
    {0x2106, E::word_right},         // Ctrl-F
    {0x0E08, E::backspace},          // Backspace
    {0x2207, E::delete_character},   // Ctrl-G
    {0x5300, E::delete_character},   // Del
    {0x250B, E::delete_to_end},      // Ctrl-K
    {0x1519, E::clear_line},         // Ctrl-Y
    {0x1117, E::delete_word_left},   // Ctrl-W
    {0x0E7F, E::delete_word_left},   // Ctrl-Backspace
    {0x1414, E::delete_word_right},  // Ctrl-T
    {0x1011, E::literal_next_key},   // Ctrl-Q
}};

}  // namespace

KeyTable<LineEdit> lineEditorKeys() { return line_editor_keys; }
KeyTable<LineEdit> speedSearchKeys() { return speed_search_keys; }

}  // namespace dk
