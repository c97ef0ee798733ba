#include "dk/core/find_file_wiring.h"

#include "dk/core/program.h"
#include "dk/tools/find_file_command.h"

namespace dk {

namespace {

Continuation findFile(Program& p) {
  FileOpsHooks hooks;
  hooks.interrupted = [&p] { return p.key_reader.pollInterruptKeys(); };
  FileOpsEnvironment env(p.disk, p.os, p.state, p.dialogs, std::move(hooks));
  FindFileServices services{env, p.key_reader, p.search, p.walk_guard};
  const FindFileOutcome outcome = findFileCommand(services);
  if (outcome.end != FindFileEnd::go_to) return Continuation::auto_save;
  // The active panel takes the directory, or the other one when the active
  // panel is not a file list; a panel showing neither stays as it is.
  PanelRecord* panel = &p.panels.active();
  if (!panel->isFileList()) panel = &p.panels.passive();
  if (!panel->isFileList()) return Continuation::redraw_panels;
  showFoundInPanel(*panel, outcome);  // re-read with the cursor on the file
  return Continuation::refresh_panels;
}

}  // namespace

void registerFindFileCommand(Program& program) {
  program.commands.add(CommandId::find_file, [p = &program] { return findFile(*p); });
}

}  // namespace dk
