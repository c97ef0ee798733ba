#pragma once
// Find file (Alt-F7): the box with the file-name and containing texts, the
// search with its result list shown as it grows, and Go to, which hands
// back the directory (now current) and the file a panel is to show.

#include <string>

#include "dk/fileops/file_operation.h"
#include "dk/panels/panel_record.h"
#include "dk/screen/key_reader.h"
#include "dk/tools/tree_scan.h"
#include "dk/viewers/search_pattern.h"

namespace dk {

struct FindFileServices {
  FileOpsEnvironment& env;  // disk calls, diskette check, entry kinds, dialogs, the work buffer
  KeyReader& keys;          // help on F1 during the search
  SearchMemory& search;     // the compiled search string the viewer shares
  WalkGuard may_enter;      // empty: every directory is searched
};

enum class FindFileEnd : std::uint8_t { quit, go_to };

struct FindFileOutcome {
  FindFileEnd end = FindFileEnd::quit;
  std::string directory;  // go_to: "C:\DOCS", now the current directory of the current drive
  std::string file;       // go_to: the found name, "" for a directory header
};

FindFileOutcome findFileCommand(FindFileServices& services);

// Puts `panel` on the outcome's directory with the single entry named by
// the found file, so that the re-read keeps the cursor on it.
void showFoundInPanel(PanelRecord& panel, const FindFileOutcome& outcome);

}  // namespace dk
