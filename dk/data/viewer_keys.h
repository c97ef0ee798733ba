#pragma once
// The internal viewer's key table.

#include <cstdint>

#include "dk/data/key_table.h"

namespace dk {

enum class ViewerCommand : std::uint8_t {
  leave,
  column_left,
  column_right,
  columns_left,   // 40 columns
  columns_right,
  line_up,
  line_down,
  page_up,
  page_down,
  file_start,
  file_end,
  toggle_wrap,
  toggle_hex,
  search,
  search_again,
};

[[nodiscard]] KeyTable<ViewerCommand> viewerKeys();

}  // namespace dk
