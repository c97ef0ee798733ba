// DK, the Dravik Commander: the host DOS services and the terminal, the
// program around them, and the main loop.

#include <memory>

#include "dk/core/main_loop.h"
#include "dk/core/program.h"
#include "dk/core/startup.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/host/terminal_display.h"
#include "dk/tools/host/host_tree_file.h"
#include "dk/tools/host/host_walk_guard.h"

namespace {

void runMainLoop(dk::Program& program) {
  // Commands cannot run yet: a command line handed to the loop stays where
  // it is and the loop goes on.
  dk::Continuation point = dk::main_loop_entry;
  while ((point = dk::runMainLoop(program, point)) == dk::Continuation::run_command)
    point = dk::Continuation::refresh_panels;
}

}  // namespace

int main(int argc, char** argv) {
  dk::HostOs os(dk::HostSettings::fromProcess(argc, argv));
  dk::TerminalDisplay display;
  auto program = std::make_unique<dk::Program>(os, display);
  program->tree.setHost(dk::hostTreeFileLocator(os, dk::defaultTreeCacheDirectory()), dk::hostWalkGuard(os));
  program->file_tools.setWalkGuard(dk::hostWalkGuard(os));
  program->file_tools.hooks().entry_kind = [&os](std::string_view path) { return dk::hostEntryKind(os, path); };
  dk::StartupHooks hooks;
  hooks.main_loop = runMainLoop;
  return dk::runDk(*program, hooks);
}
