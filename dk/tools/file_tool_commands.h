#pragma once
// The attribute command, the volume label (Ctrl-F4), directory sizes
// (Alt-F6 and the auto directory sizes option) and compare directories, as
// the program's commands.

#include <memory>

#include "dk/fileops/file_operation.h"
#include "dk/panels/panel_context.h"
#include "dk/tools/tree_scan.h"

namespace dk {

class FileToolCommands {
 public:
  // On the program's one disk-call wrapper.
  FileToolCommands(PanelContext& context, DiskCall& disk, OsServices& os);
  FileToolCommands(const FileToolCommands&) = delete;
  FileToolCommands& operator=(const FileToolCommands&) = delete;

  // The entry kinds and which directories the size walk may enter (empty:
  // all), from the host.
  [[nodiscard]] FileOpsHooks& hooks() { return env_.hooks(); }
  void setWalkGuard(WalkGuard mayEnter) { may_enter_ = std::move(mayEnter); }
  // Adds the commands to the registry and the automatic sizes to the panels.
  void install();

  Continuation attributes();
  Continuation volumeLabel();
  Continuation directorySizes();
  Continuation compare();

 private:
  PanelContext& context_;
  FileOpsEnvironment env_;
  WalkGuard may_enter_;
};

}  // namespace dk
