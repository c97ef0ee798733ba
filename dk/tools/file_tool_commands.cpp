/*
 * Ties four file commands and the panels' size hook to the functions that do the work, and turns
 * each command's result into the Continuation handed back to the program. All of them share one
 * FileOpsEnvironment, built on the caller's disk wrapper and OS services. The handlers that
 * install registers capture this object, so it must live as long as they can be called.
 */
#include "dk/tools/file_tool_commands.h"

#include "dk/fileops/attribute_command.h"
#include "dk/tools/directory_sizes.h"

namespace dk {

FileToolCommands::FileToolCommands(PanelContext& context, DiskCall& disk, OsServices& os)
    : context_(context), env_(disk, os, context.state(), context.dialogs) {
  env_.hooks().interrupted = [this] { return context_.keys.pollInterruptKeys(); };
}

void FileToolCommands::install() {
  CommandRegistry& commands = context_.commands;
  commands.add(CommandId::file_attributes, [this] { return attributes(); });
  commands.add(CommandId::volume_label, [this] { return volumeLabel(); });
  commands.add(CommandId::directory_sizes, [this] { return directorySizes(); });
  commands.add(CommandId::compare_directories, [this] { return compare(); });
  context_.panels.hooks.compute_directory_sizes = [this](PanelRecord& panel) {
    computeDirectorySizes(env_, panel, may_enter_);
  };
}

Continuation FileToolCommands::attributes() {
  Panels& panels = context_.panels;
  if (!attributeCommand(env_, FilePanels{panels.active(), panels.passive()})) return Continuation::show_screen;
  return Continuation::refresh_panels;
}

Continuation FileToolCommands::volumeLabel() {
  if (!volumeLabelCommand(env_)) return Continuation::show_screen;
  // Both panels are marked, not just the active one, so that the refresh reads each again.
  context_.panels.active().reread_needed = 1;
  context_.panels.passive().reread_needed = 1;
  return Continuation::refresh_panels;
}

Continuation FileToolCommands::directorySizes() {
  PanelRecord& panel = context_.panels.active();
  if (!directorySizesCommand(env_, panel, may_enter_)) return Continuation::show_screen;
  return Continuation::redraw_panels;
}

Continuation FileToolCommands::compare() {
  Panels& panels = context_.panels;
  PanelRecord& active = panels.active();
  PanelRecord& passive = panels.passive();
  // Comparing needs two visible file lists; a hidden panel or one in another mode ends the command
  // here.
  if (!active.isVisible() || !active.isFileList() || !passive.isVisible() || !passive.isFileList())
    return Continuation::auto_save;
  if (compareDirectories(env_, active, passive) == 0) return Continuation::show_screen;
  return Continuation::redraw_panels;
}

}  // namespace dk
