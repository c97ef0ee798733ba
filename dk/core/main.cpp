// DK, the Dravik Commander: the host DOS services and the terminal, the
// program around them, and the main loop.

#include <memory>

#include "dk/core/main_loop.h"
#include "dk/core/program.h"
#include "dk/core/startup.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/host/terminal_display.h"
#include "dk/screen/ega_lines.h"

namespace {

void runMainLoop(dk::Program& program) {
  dk::MainLoop loop(program.panels, program.key_reader, program.mouse, program.dialogs);
  loop.hooks.later[static_cast<std::size_t>(dk::LaterCommand::screen_lines)] = [&program](dk::MainLoop& l) {
    if (!dk::toggleEgaLines(program.screen, program.mouse, program.key_bar)) return dk::Continuation::auto_save;
    l.drawCommandLine();
    return program.panels.active().isVisible() ? dk::Continuation::refresh_panels : dk::Continuation::show_screen;
  };
  dk::Continuation point = dk::Continuation::refresh_panels;
  // Commands cannot run yet: a command line handed to the loop stays where
  // it is and the loop goes on.
  while ((point = loop.run(point)) == dk::Continuation::run_command) point = dk::Continuation::refresh_panels;
}

}  // namespace

int main(int argc, char** argv) {
  dk::HostOs os(dk::HostSettings::fromProcess(argc, argv));
  dk::TerminalDisplay display;
  auto program = std::make_unique<dk::Program>(os, display);
  dk::StartupHooks hooks;
  hooks.main_loop = runMainLoop;
  return dk::runDk(*program, hooks);
}
