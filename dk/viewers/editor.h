#pragma once
// The internal editor: one file held wholly in memory, insert-only typing,
// line operations, the deleted-text buffer and its reinsertion, forward
// search, a hex mode that overwrites or appends bytes, and saves that never
// cost the old file (safe_save.h).
//
//   EditorServices services{{state, os, dialogs, keys, search}};
//   EditorOutcome outcome = runEditor(services, "C:\\DOCS\\README.TXT");
//   if (outcome == EditorOutcome::left_after_writing) ...  // re-read both panels
//
// The editor returns once the user leaves it; the screen buffer holds the
// screen as it was before.

#include <cstdint>
#include <string_view>

#include "dk/viewers/editor_services.h"

namespace dk {

enum class EditorOutcome : std::uint8_t {
  not_started,         // the start ended early (or switched to the viewer)
  left,                // edited and left; nothing written
  left_after_writing,  // the file was written: the panels are re-read
};

EditorOutcome runEditor(EditorServices& services, std::string_view dosPath);

}  // namespace dk
