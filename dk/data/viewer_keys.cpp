#include "dk/data/viewer_keys.h"

#include <array>

namespace dk {

namespace {

using enum ViewerCommand;

// Control letters match by their character alone, whatever scan code the
// keyboard gives with them.
constexpr std::array<KeyBinding<ViewerCommand>, 29> viewer_keys{{
    {0x001B, leave},          // Esc
    {0x4400, leave},          // F10
    {0x4B00, column_left},    // Left
    {0x0013, column_left},    // Ctrl-S
    {0x4D00, column_right},   // Right
    {0x0004, column_right},   // Ctrl-D
    {0x7300, columns_left},   // Ctrl-Left
    {0x0001, columns_left},   // Ctrl-A
    {0x7400, columns_right},  // Ctrl-Right
    {0x0006, columns_right},  // Ctrl-F
    {0x4800, line_up},        // Up
    {0x0005, line_up},        // Ctrl-E
    {0x5000, line_down},      // Down
    {0x0018, line_down},      // Ctrl-X
    {0x4900, page_up},        // PgUp
    {0x0012, page_up},        // Ctrl-R
    {0x5100, page_down},      // PgDn
    {0x0003, page_down},      // Ctrl-C
    {0x4700, file_start},     // Home
    {0x7700, file_start},     // Ctrl-Home
    {0x8400, file_start},     // Ctrl-PgUp
    {0x4F00, file_end},       // End
    {0x7500, file_end},       // Ctrl-End
    {0x7600, file_end},       // Ctrl-PgDn
    {0x3C00, toggle_wrap},    // F2
    {0x3E00, toggle_hex},     // F4
    {0x4100, search},         // F7
    {0x5A00, search_again},   // Shift-F7
    {0x0000, leave},
}};

}  // namespace

KeyTable<ViewerCommand> viewerKeys() { return viewer_keys; }

}  // namespace dk
