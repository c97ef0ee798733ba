#pragma once
// The host DOS services with the file operations' environment on a
// simulated screen (no questions are expected), for the benchmarks.

#include <cstddef>
#include <memory>

#include "dk/core/default_options.h"
#include "dk/fileops/file_operation.h"
#include "dk/platform/host/os_host.h"
#include "dk/platform/sim/sim_display.h"
#include "dk/platform/sim/sim_os.h"
#include "dk/screen/dialog.h"

namespace dk::bench {

struct HostMachine {
  HostMachine(HostSettings settings, std::size_t workBuffer) : os(std::move(settings)) {
    state->options() = defaultOptions();
    state->options().zooming_boxes = 0;
    state->transient.work_buffer.resize(workBuffer);
  }

  HostOs os;
  SimClock clock;
  SimDisplay display{clock};
  std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
  Screen screen{display, *state};
  SimOs input_os;
  Mouse mouse{screen, input_os};
  KeyReader keys{screen, mouse, input_os};
  Boxes boxes{screen};
  Dialogs dialogs{boxes, keys, mouse};
  FileOpsEnvironment env{os, *state, dialogs};
};

}  // namespace dk::bench
