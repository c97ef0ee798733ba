#pragma once
// Start-up, loader mode, the restart entry after a command, and quitting.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dk/core/command_runner.h"
#include "dk/core/environment.h"
#include "dk/core/image_sum.h"
#include "dk/core/loader_mode.h"
#include "dk/core/program.h"

namespace dk {

// Exit codes of DK.
namespace exit_code {
inline constexpr int quit = 0;
inline constexpr int memory = 1;   // memory too small, reload given up, no usable terminal
inline constexpr int version = 2;  // operating system older than 3.20
}  // namespace exit_code


// Memory in paragraphs.
namespace memory_size {
inline constexpr std::uint16_t resident_block = 788;    // 12,608 bytes
inline constexpr std::uint16_t image_block = 3959;      // 63,344 bytes
inline constexpr std::uint16_t minimum_data_area = 5000;  // 80,000 bytes
inline constexpr std::uint32_t fixed_data = 58'464;     // options to the end of the fixed buffers
inline constexpr std::uint32_t panel_record = 6'768;    // each, at start-up
}  // namespace memory_size

// The parts around the frame that the start-up hands over to. Empty: not
// there yet.
struct StartupHooks {
  // Sees the command line in the command buffer before it runs.
  std::function<void(Program&)> run_command_line;
  // The main loop; returns when the user quits (after the confirmation) or
  // when a command set is to run (Program::pending_run).
  std::function<void(Program&)> main_loop;
  // What runs commands; without it a command set is never run.
  CommandRunner* runner = nullptr;
  // Redraws the command line (after the number of screen lines changed).
  std::function<void(Program&)> draw_command_line;
};

// The whole life of DK from its entry to its exit code.
[[nodiscard]] int runDk(Program& program, const StartupHooks& hooks);

// The pieces, in the order they run (the image sum and the loader mode first).
// The first start after the image sum and the loader-mode check; the exit code
// when DK ends before the main loop.
[[nodiscard]] std::optional<int> firstStart(Program& program, const ImageSum& image, const StartupHooks& hooks);
// The restart entry (from the data area on), also the tail of the first start; the exit
// code when the start-up cannot go on.
[[nodiscard]] std::optional<int> restart(Program& program, const StartupHooks& hooks);

// The resident part's exit path: the operating system's Ctrl-Break state
// comes back (from the copy in the save area: the data area may not hold
// the record yet); returns `code`.
[[nodiscard]] int residentExit(Program& program, int code);
// The critical-error, divide-error and Ctrl-Break vectors saved at start-up go back.
void restoreHandlers(Program& program);
// Points the critical-error, divide-error and Ctrl-Break vectors at DK's
// handlers again (the vectors they replace saved anew).
void reinstallHandlers(Program& program);

// Quitting (after the confirmation): puts the user screen back with the
// command line area cleared, hands the terminal back; returns exit code 0.
[[nodiscard]] int quit(Program& program);

// Screen rows: 25 without EGA; else the BIOS row count, 25 to 50.
[[nodiscard]] int screenRows(DisplayServices& display);

// A command given on DK's own command line: the command in the tail, without leading blanks
// and tabs, tabs turned into blanks, up to the end (zero, CR or LF); empty
// when nothing but blanks is there.
[[nodiscard]] std::string commandFromTail(std::string_view tail);

}  // namespace dk
