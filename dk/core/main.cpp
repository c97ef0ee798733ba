// DK, the Dravik Commander: the host DOS services and the terminal, the
// program around them, the command runner, and the main loop.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <span>

#include "dk/core/early_options.h"
#include "dk/core/main_loop.h"
#include "dk/core/program.h"
#include "dk/core/startup.h"
#include "dk/platform/host/command_runner.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/host/resident_processes.h"
#include "dk/platform/host/terminal_display.h"
#include "dk/tools/host/host_tree_file.h"
#include "dk/tools/host/host_walk_guard.h"

// Tries the early exits first, the option text and then loader mode, before it builds the display
// and the program. The os, display, runner and process objects are declared ahead of the program
// and so are destroyed after it.
int main(int argc, char** argv) {
  // With argc 0 there is no argv[1], and argc - 1 would turn into a huge span length.
  if (argc > 0) {
    if (const auto text = dk::earlyOptionText(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)))) {
      std::fwrite(text->data(), 1, text->size(), stdout);
      return 0;
    }
  }
  dk::HostOs os(dk::HostSettings::fromProcess(argc, argv));
  // Loader mode needs neither the terminal nor the program around it.
  if (const auto parent = dk::reloadTailHandle(os)) {
    // No Program exists at this point, so the flag the disk wrapper takes is a local one.
    std::uint8_t critical_error_happened = 0;
    dk::DiskCall disk(os, critical_error_happened);
    ::_exit(dk::runLoaderMode(disk, *parent, dk::computeImageSum(disk, dk::programPath(os))));
  }
  dk::TerminalDisplay display;
  dk::HostCommandRunner runner(STDIN_FILENO, STDOUT_FILENO);
  dk::HostResidentProcesses resident_processes;
  auto program = std::make_unique<dk::Program>(os, display);
  program->resident.setProcesses(&resident_processes);
  // Set before the next two lines, which pass this guard on to the tree and the file tools.
  program->walk_guard = dk::hostWalkGuard(os);
  program->tree.setHost(dk::hostTreeFileLocator(os, dk::defaultTreeCacheDirectory()), program->walk_guard);
  program->file_tools.setWalkGuard(program->walk_guard);
  dk::StartupHooks hooks;
  hooks.main_loop = [](dk::Program& p) { (void)dk::runMainLoop(p, dk::main_loop_entry); };
  hooks.runner = &runner;
  return dk::runDk(*program, hooks);
}
