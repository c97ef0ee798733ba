#include "dk/data/key_tables.h"

#include <array>

namespace dk {

namespace {

using namespace line_edit;

constexpr std::array<KeyBinding<LineEditCommand>, 22> line_editor_keys{{
    {0x1F13, cursorLeft},       // Ctrl-S
    {0x4B00, cursorLeft},       // Left
    {0x2004, cursorRight},      // Ctrl-D
    {0x4D00, cursorRight},      // Right
    {0x1E01, wordLeft},         // Ctrl-A
    {0x7300, wordLeft},         // Ctrl-Left
    {0x2106, wordRight},        // Ctrl-F
    {0x7400, wordRight},        // Ctrl-Right
    {0x4700, lineStart},        // Home
    {0x7700, lineStart},        // Ctrl-Home
    {0x4F00, lineEnd},          // End
    {0x7500, lineEnd},          // Ctrl-End
    {0x0E08, backspace},        // Backspace
    {0x2207, deleteCharacter},  // Ctrl-G
    {0x5300, deleteCharacter},  // Del
    {0x1519, clearLine},        // Ctrl-Y
    {0x250B, deleteToEnd},      // Ctrl-K
    {0x1117, deleteWordLeft},   // Ctrl-W
    {0x0E7F, deleteWordLeft},   // Ctrl-Backspace
    {0x1414, deleteWordRight},  // Ctrl-T
    {0x1011, literalNextKey},   // Ctrl-Q
    {0x0000, nullptr},
}};

}  // namespace

KeyTable<LineEditCommand> lineEditorKeys() { return line_editor_keys; }

}  // namespace dk
