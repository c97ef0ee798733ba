#pragma once
// F3 and F4 from the panels: the file under the cursor, or a name typed in
// the " View " / " Edit " box, opened in the internal viewer or editor; and
// the DIRINFO text of a visible info panel edited in a window inside it.
//
//   ViewerCommands viewers{{panel_context, os, search, disketteCheck}};
//   viewers.registerCommands(program.commands);

#include <functional>
#include <string_view>

#include "dk/core/command_registry.h"
#include "dk/core/os_services.h"
#include "dk/panels/panel_context.h"
#include "dk/viewers/editor.h"
#include "dk/viewers/search_pattern.h"

namespace dk {

struct ViewerCommandServices {
  PanelContext& context;
  OsServices& os;
  SearchMemory& search;  // lives as long as the program
  // The diskette check for a path; false when the user cancelled.
  std::function<bool(std::string_view)> diskette_check{};
};

class ViewerCommands {
 public:
  explicit ViewerCommands(ViewerCommandServices services) : services_(std::move(services)) {}
  ViewerCommands(const ViewerCommands&) = delete;
  ViewerCommands& operator=(const ViewerCommands&) = delete;

  // F3, F4, Shift-F3, Shift-F4, Alt-F3, Alt-F4 and the DIRINFO click.
  void registerCommands(CommandRegistry& registry);

  Continuation view(bool typedName);
  Continuation edit(bool typedName);
  // The DIRINFO file of the current directory, in the active info panel.
  Continuation editDirinfo();
  // The name to open, kept as the typed name: the cursor's file, a typed
  // name, or nothing (false).
  [[nodiscard]] bool chooseName(bool typedName, bool editing);
  // The file in the internal viewer or editor.
  Continuation viewFile(std::string_view name);
  Continuation editFile(std::string_view name);

 private:
  Continuation afterEditor(EditorOutcome outcome);

  ViewerCommandServices services_;
};

}  // namespace dk
