#pragma once
// Start-up, loader mode, the restart entry after a command, and quitting.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dk/core/program.h"

namespace dk {

// Exit codes of DK.
namespace exit_code {
inline constexpr int quit = 0;
inline constexpr int memory = 1;   // memory too small, reload given up, no usable terminal
inline constexpr int version = 2;  // operating system older than 3.20
}  // namespace exit_code

inline constexpr std::string_view version_message = "\r\nThis program requires DOS 3.20 or later.\r\n";
inline constexpr std::string_view memory_message = "Program too big to fit in memory\r\n";
inline constexpr std::string_view setup_invalid_message = "DK.INI is not correct.\r\n";

// Memory in paragraphs.
namespace memory_size {
inline constexpr std::uint16_t resident_block = 788;    // 12,608 bytes
inline constexpr std::uint16_t image_block = 3959;      // 63,344 bytes
inline constexpr std::uint16_t minimum_data_area = 5000;  // 80,000 bytes
inline constexpr std::uint32_t fixed_data = 58'464;     // options to the end of the fixed buffers
inline constexpr std::uint32_t panel_record = 6'768;    // each, at start-up
}  // namespace memory_size

// Where the image of a start-up ends, counted as in the program's segment
// (the image starts at offset 256): the loader compares the parent's word
// with its own.
[[nodiscard]] std::uint16_t imageEnd(std::uint64_t imageSize);

// The parts around the frame that the start-up hands over to. Empty: not
// there yet.
struct StartupHooks {
  // Step 29: runs the command line in the command buffer (running commands).
  std::function<void(Program&)> run_command_line;
  // The main loop; returns when the user quits (after the confirmation).
  std::function<void(Program&)> main_loop;
  // Redraws the command line (after the number of screen lines changed).
  std::function<void(Program&)> draw_command_line;
};

// The whole life of DK from its entry to its exit code.
[[nodiscard]] int runDk(Program& program, const StartupHooks& hooks);

// The pieces, in the order they run.
struct ImageSum {
  std::uint16_t sum = 0;
  std::uint64_t size = 0;
};
// The 16-bit wrapping sum of the bytes.
[[nodiscard]] std::uint16_t byteSum(std::span<const std::uint8_t> bytes);
// Step 1: the 16-bit sum of the program file's bytes.
[[nodiscard]] ImageSum computeImageSum(OsServices& os);
// Step 2: the parent's handle when the command tail is the reload tail
// (length byte 10, "QZX", five zero bytes, the handle, a carriage return).
[[nodiscard]] std::optional<std::uint16_t> reloadTailHandle(OsServices& os);
// Loader mode: hands the image sum to the parent through its handle and
// takes the parent's end offset from it; exit code 0 when the end offsets agree.
[[nodiscard]] int runLoaderMode(OsServices& os, std::uint16_t parentHandle, const ImageSum& image);

// The first start from step 3 on; the exit code when DK ends before the main loop.
[[nodiscard]] std::optional<int> firstStart(Program& program, const ImageSum& image, const StartupHooks& hooks);
// The restart entry (step 12 on), also the tail of the first start; the exit
// code when the start-up cannot go on.
[[nodiscard]] std::optional<int> restart(Program& program, const StartupHooks& hooks);

// Quitting (after the confirmation): puts the user screen back with the
// command line area cleared, hands the terminal back; returns exit code 0.
[[nodiscard]] int quit(Program& program);

// The home directory: DK= with "\" appended when missing, else the
// program's default home directory.
[[nodiscard]] std::string findHomeDirectory(OsServices& os);
// TEMP=, else TMPDIR=, else the home directory.
[[nodiscard]] std::string findTemporaryDirectory(OsServices& os, std::string_view home);
// The value of NAME= in the environment block, if present.
[[nodiscard]] std::optional<std::string> environmentValue(OsServices& os, std::string_view name);

// Screen rows: 25 without EGA; else the BIOS row count, 25 to 50.
[[nodiscard]] int screenRows(DisplayServices& display);

// Step 29's recognition: the command in the tail, without leading blanks
// and tabs, tabs turned into blanks, up to the end (zero, CR or LF); empty
// when nothing but blanks is there.
[[nodiscard]] std::string commandFromTail(std::string_view tail);

}  // namespace dk
