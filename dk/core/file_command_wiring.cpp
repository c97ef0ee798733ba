/*
 * Binds each file command id to a command function and a form, and sends them down one path.
 * registerFileCommands() gives the registry one handler per table row; a handler that runs goes to
 * runFileCommand(), which builds an environment for that run alone, passes the two panels and
 * turns the command's bool into a continuation. The handlers keep a pointer to the Program, so it
 * has to stay at its address as long as its commands can run.
 */
#include "dk/core/file_command_wiring.h"

#include "dk/core/program.h"
#include "dk/fileops/file_commands.h"

namespace dk {

namespace {

FileOpsHooks fileOpsHooks(Program& p) {
  FileOpsHooks hooks;
  hooks.interrupted = [&p] { return p.key_reader.pollInterruptKeys(); };
  hooks.invalidate_tree_file = [&p](char drive) { p.tree.invalidateAfterChange(drive); };
  hooks.choose_directory = [&p](char drive) { return p.tree.chooseOnDrive(drive); };
  // The entry number is not used: the active panel is drawn whole and then shown.
  hooks.show_entry = [&p](std::size_t) {
    p.panels.drawPanel(p.panels.active());
    p.panels.showPanel(p.panels.active());
  };
  return hooks;
}

template <class Command>
Continuation runFileCommand(Program& p, Command command) {
  FileOpsEnvironment env(p.disk, p.os, p.state, p.dialogs, fileOpsHooks(p));
  const bool changed = command(env, FilePanels{p.panels.active(), p.panels.passive()});
  if (!changed) return Continuation::redraw_panels;  // marks may have changed
  // Both panels are marked before returning, because the refresh that refresh_panels leads to runs
  // after this function ends.
  p.panels.left().reread_needed = 1;
  p.panels.right().reread_needed = 1;
  return Continuation::refresh_panels;
}

// F7 takes a path on a file list, Shift-F7 a typed path on any panel.
bool makeDirectory(FileOpsEnvironment& env, FilePanels panels, CommandForm form) {
  return makeDirectoryCommand(env, panels, form == CommandForm::typed_name);
}

}  // namespace

void registerFileCommands(Program& program) {
  struct Binding {
    CommandId id;
    bool (*command)(FileOpsEnvironment&, FilePanels, CommandForm);
    CommandForm form;
  };
  static constexpr Binding bindings[] = {
      {CommandId::copy, copyCommand, CommandForm::selection},
      {CommandId::copy_current, copyCommand, CommandForm::current_only},
      {CommandId::copy_by_name, copyCommand, CommandForm::typed_name},
      {CommandId::rename_move, moveCommand, CommandForm::selection},
      {CommandId::move_current, moveCommand, CommandForm::current_only},
      {CommandId::move_by_name, moveCommand, CommandForm::typed_name},
      {CommandId::delete_entries, deleteCommand, CommandForm::selection},
      {CommandId::delete_current, deleteCommand, CommandForm::current_only},
      {CommandId::delete_by_name, deleteCommand, CommandForm::typed_name},
      {CommandId::make_directory, makeDirectory, CommandForm::selection},
      {CommandId::make_directory_plain, makeDirectory, CommandForm::typed_name},
  };
  Program* p = &program;
  for (const Binding& b : bindings)
    program.commands.add(b.id, [p, b] {
      // b may be captured by reference here because runFileCommand() calls this inner lambda
      // before it returns; the outer one outlives the loop and holds a copy.
      return runFileCommand(*p, [&b](FileOpsEnvironment& env, FilePanels panels) {
        return b.command(env, panels, b.form);
      });
    });
}

}  // namespace dk
