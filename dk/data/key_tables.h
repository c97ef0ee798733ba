#pragma once
// The key tables of the line editor: the command line, the input lines of
// dialogs, and the speed search.

#include <cstdint>

#include "dk/data/key_table.h"

namespace dk {

// The editing commands a key can name.
enum class LineEdit : std::uint8_t {
  cursor_left,
  cursor_right,
  word_left,
  word_right,
  line_start,
  line_end,
  backspace,
  delete_character,
  clear_line,
  delete_to_end,
  delete_word_left,
  delete_word_right,
  literal_next_key,
  count
};

[[nodiscard]] KeyTable<LineEdit> lineEditorKeys();
// The editing keys of the speed search (Ctrl-Enter searches on instead).
[[nodiscard]] KeyTable<LineEdit> speedSearchKeys();

}  // namespace dk
