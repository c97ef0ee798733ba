/*
 * Names the actions the internal editor can take on a key and gives access to the table that binds
 * them; several keys may share one action.
 */
#pragma once
// The internal editor's key table.

#include <cstdint>

#include "dk/data/key_table.h"

namespace dk {

enum class EditorCommand : std::uint8_t {
  tab,
  literal_next,
  left,
  right,
  word_left,
  word_right,
  up,
  down,
  page_up,
  page_down,
  line_home,
  line_end,
  text_start,
  text_end,
  delete_character,
  backspace,
  delete_word_left,
  delete_word_right,
  delete_to_line_end,
  delete_line,
  reinsert,
  save,
  save_as,
  toggle_hex,
  search,
  search_again,
  leave,
  save_and_leave,
};

[[nodiscard]] KeyTable<EditorCommand> editorKeys();

}  // namespace dk
