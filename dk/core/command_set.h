#pragma once
// The command set: the command buffer read as a list of commands. Each
// command is an ASCIIZ string, one after another; an empty command ends the
// set; 998 bytes in all. A command is at most 123 characters when it runs
// (longer ones are cut there). A command that begins with "@" runs without
// being echoed; the others after the first are echoed with the prompt (the
// first one is already shown on the command line).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dk {

inline constexpr std::size_t command_set_size = 998;
inline constexpr std::size_t command_length_maximum = 123;

using CommandSetBytes = std::span<char, command_set_size>;
using ConstCommandSetBytes = std::span<const char, command_set_size>;

struct CommandSet {
  std::array<char, command_set_size> bytes{};

  [[nodiscard]] CommandSetBytes view() { return bytes; }
  [[nodiscard]] ConstCommandSetBytes view() const { return bytes; }
  friend bool operator==(const CommandSet&, const CommandSet&) = default;
};
static_assert(sizeof(CommandSet) == command_set_size);

// Fills a command set command by command, always leaving it well formed
// (the commands so far, then the empty command).
class CommandSetBuilder {
 public:
  // Starts an empty set in `bytes`.
  explicit CommandSetBuilder(CommandSetBytes bytes);
  // Appends one command (the text up to a zero byte, if any). False, and the
  // set unchanged, when it does not fit with the ending empty command.
  bool add(std::string_view command);
  [[nodiscard]] std::size_t bytesUsed() const { return used_ + 1; }

 private:
  CommandSetBytes bytes_;
  std::size_t used_ = 0;
};

struct CommandToRun {
  std::string_view text;  // without the "@", cut at 123 characters
  bool echo = false;      // echoed with the prompt before it runs
  bool silent = false;    // began with "@"
};

// The commands of a set in order, up to the empty command (or the end of
// the 998 bytes, where a last unterminated command ends).
[[nodiscard]] std::vector<CommandToRun> commandsOf(ConstCommandSetBytes bytes);

// The DOS prompt of a command echo: the drive letter, with the path prompt
// ":\" and the directory of that drive ("" for its root), then ">".
[[nodiscard]] std::string commandPrompt(char drive, std::string_view directory, bool path_prompt);
// What is written before a command runs: "\r\n", the prompt, the command, "\r\n".
[[nodiscard]] std::string commandEcho(std::string_view prompt, std::string_view command);

}  // namespace dk
