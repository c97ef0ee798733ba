#pragma once
// Running the command set in the command buffer: DK's state goes into the
// save area, the terminal is handed back, the commands run one by one
// through the command runner (echo, "@", the interpreter messages), the
// image is reloaded through loader mode and checked against the image sum
// of the first start, and the restart entry rebuilds everything from the
// save area in the directory the commands left behind.

#include <optional>
#include <string_view>

#include "dk/core/command_runner.h"
#include "dk/core/startup.h"
#include "dk/data/run_texts.h"

namespace dk {


// Where a command set to run comes from.
enum class CommandSetOrigin : std::uint8_t { panels, command_tail };

// Runs the command set and restarts. The exit code when DK ends instead
// (the reload given up), with the terminal handed back.
[[nodiscard]] std::optional<int> runCommandSet(Program& program, CommandRunner& runner, const StartupHooks& hooks,
                                               CommandSetOrigin origin);

}  // namespace dk
