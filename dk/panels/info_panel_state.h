#pragma once
// What the info panel read about the current drive and directory.

#include <cstdint>
#include <string>

#include "dk/core/dos_types.h"

namespace dk {

inline constexpr std::size_t max_dirinfo_bytes = 1406;

struct InfoPanelState {
  FreeSpace free_space{};
  std::string label;          // "" = no label
  std::string dirinfo;        // the text of DIRINFO, at most 1,406 bytes
  bool has_dirinfo = false;
  char drive = 'C';
};

}  // namespace dk
