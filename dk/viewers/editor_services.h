#pragma once
// What the editor needs besides the viewer's services: the capacity W of
// its text and, for DIRINFO in the info panel, the small window.

#include <cstddef>
#include <optional>

#include "dk/core/cell.h"
#include "dk/viewers/viewer_services.h"

namespace dk {

// At least this much text fits on Linux, whatever the DOS memory gives.
inline constexpr std::size_t editor_capacity_minimum = std::size_t{64} << 20;

struct EditorServices : ViewerServices {
  // W in bytes; 0: the work buffer's size, at least editor_capacity_minimum.
  std::size_t capacity = 0;
  // The window inside the info panel (no status line, no hex mode, no
  // New-file question); empty: the full screen.
  std::optional<Rect> small_window{};
};

}  // namespace dk
