#pragma once
// The key table of the choose-directory dialog.

#include <cstdint>

#include "dk/data/key_table.h"

namespace dk {

enum class ChooseDirectoryCommand : std::uint8_t {
  line_up,
  line_down,
  page_up,
  page_down,
  first,
  last,
  choose,
  cancel,
  rescan,        // F2, Ctrl-R: the tree file invalidated and the tree built again
  search_back,   // Backspace: the speed-search text loses its last character
};

[[nodiscard]] KeyTable<ChooseDirectoryCommand> chooseDirectoryKeys();

// The help topic of the dialog opened by Alt-F10 and its key-bar context.
inline constexpr int choose_directory_help_topic = 28;
inline constexpr int choose_directory_key_bar_context = 14;

}  // namespace dk
