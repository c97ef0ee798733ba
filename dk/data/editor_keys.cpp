#include "dk/data/editor_keys.h"

#include <array>

namespace dk {

namespace {

using enum EditorCommand;

// Ctrl-Q, Ctrl-T, Ctrl-K, Ctrl-Y and Ctrl-U match by their character alone.
constexpr std::array<KeyBinding<EditorCommand>, 32> editor_keys{{
    {0x0F09, tab},                  // Tab
    {0x0011, literal_next},         // Ctrl-Q
    {0x4B00, left},                 // Left
    {0x4D00, right},                // Right
    {0x7300, word_left},            // Ctrl-Left
    {0x7400, word_right},           // Ctrl-Right
    {0x4800, up},                   // Up
    {0x5000, down},                 // Down
    {0x4900, page_up},              // PgUp
    {0x5100, page_down},            // PgDn
    {0x4700, line_home},            // Home
    {0x4F00, line_end},             // End
    {0x7700, text_start},           // Ctrl-Home
    {0x8400, text_start},           // Ctrl-PgUp
    {0x7500, text_end},             // Ctrl-End
    {0x7600, text_end},             // Ctrl-PgDn
    {0x5300, delete_character},     // Del
    {0x0E08, backspace},            // Backspace
    {0x0E7F, delete_word_left},     // Ctrl-Backspace
    {0x0014, delete_word_right},    // Ctrl-T
    {0x000B, delete_to_line_end},   // Ctrl-K
    {0x0019, delete_line},          // Ctrl-Y
    {0x0015, reinsert},             // Ctrl-U
    {0x3C00, save},                 // F2
    {0x5500, save_as},              // Shift-F2
    {0x3E00, toggle_hex},           // F4
    {0x4100, search},               // F7
    {0x5A00, search_again},         // Shift-F7
    {0x001B, leave},                // Esc
    {0x4400, leave},                // F10
    {0x5D00, save_and_leave},       // Shift-F10
    {0x0000, leave},
}};

}  // namespace

KeyTable<EditorCommand> editorKeys() { return editor_keys; }

}  // namespace dk
