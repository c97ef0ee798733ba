#pragma once
// DK as one object: the two platform services, the program state, the disk
// calls and the parts of the frame that every other part reaches through it.
// It is put together once: the disk calls get their prompts from the
// critical-error handler, and every subsystem adds its commands to the
// command registry here.

#include "dk/core/command_line.h"
#include "dk/core/command_registry.h"
#include "dk/core/command_runner.h"
#include "dk/core/critical_error.h"
#include "dk/core/disk_call.h"
#include "dk/core/os_services.h"
#include "dk/core/program_state.h"
#include "dk/core/resident_part.h"
#include "dk/panels/panel_context.h"
#include "dk/panels/panel_mouse.h"
#include "dk/panels/panels.h"
#include "dk/screen/box_display.h"
#include "dk/screen/dialog.h"
#include "dk/screen/display_services.h"
#include "dk/screen/key_bar.h"
#include "dk/screen/key_reader.h"
#include "dk/screen/mouse.h"
#include "dk/screen/screen.h"
#include "dk/viewers/search_pattern.h"
#include "dk/viewers/viewer_commands.h"
#include "dk/tools/directory_tree.h"
#include "dk/tools/file_tool_commands.h"

namespace dk {

// A command set waiting to run when the main loop returns.
enum class PendingRun : std::uint8_t { none, panels, command_tail };

struct Program {
  Program(OsServices& os_services, DisplayServices& display_services);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  OsServices& os;
  DisplayServices& display;
  ProgramState state;
  DiskCall disk{os, state.transient};
  // The resident part's tracking of programs that stay resident.
  ResidentPart resident{os, state.resident};
  Screen screen{display, state};
  Mouse mouse{screen, os};
  KeyBar key_bar{screen};
  KeyReader key_reader{screen, mouse, os};
  Boxes boxes{screen};
  Dialogs dialogs{boxes, key_reader, mouse};
  CriticalErrors critical_errors{dialogs, disk};
  Panels panels{state, disk, screen};
  CommandLine command_line{panels};
  CommandRegistry commands;
  PanelContext panel_context{panels, key_reader, mouse, dialogs, command_line, commands};
  PanelMouse panel_mouse{panel_context};
  FileToolCommands file_tools{panel_context, disk, os};
  // The search string compiled for the viewer, the editor and find file.
  SearchMemory search;
  ViewerCommands viewer_commands{
      {panel_context, os, search, [this](std::string_view path) { return critical_errors.disketteCheck(path); }}};
  DirectoryTree tree{panel_context, boxes};
  // Which directories a drive-wide walk may enter (empty: every one).
  WalkGuard walk_guard;
  PendingRun pending_run = PendingRun::none;
  // What runs commands (the start-up sets it; none in some tests).
  const CommandRunner* command_runner = nullptr;

  // After a terminal resize: the new number of rows, the panels drawn for
  // it, the whole screen shown. A change of the number of rows waits while
  // a modal part (a box, a menu, the viewer) reads keys, since drawing the
  // panels would cover it while its keys still count; false then.
  bool followScreenSize(int context);
  // F1: the help window on `topic`, from DK.HLP.
  void openHelpWindow(int topic);
  // The key-bar context of the panels: 0 with EGA or better, 9 without.
  [[nodiscard]] int panelKeyBarContext() const;
};

}  // namespace dk
