/*
 * Packs commands into a fixed buffer, reads them back in order and builds the text echoed before
 * one runs. The texts from commandsOf point into the caller's buffer and last only as long as it
 * does.
 */
#include "dk/core/command_set.h"

#include <algorithm>
#include <cstring>

namespace dk {

CommandSetBuilder::CommandSetBuilder(CommandSetBytes bytes) : bytes_(bytes) { std::ranges::fill(bytes_, '\0'); }

bool CommandSetBuilder::add(std::string_view command) {
  command = command.substr(0, std::min(command.find('\0'), command.size()));
  // The command, its zero, and the empty command that ends the set.
  if (used_ + command.size() + 2 > command_set_size) return false;
  std::memcpy(bytes_.data() + used_, command.data(), command.size());
  used_ += command.size();
  // used_ stops on the closing zero, which the next add overwrites. After "dir" in an empty set,
  // bytes 3 and 4 are zero, used_ is 4 and bytesUsed gives 5.
  bytes_[used_++] = '\0';
  bytes_[used_] = '\0';
  return true;
}

std::vector<CommandToRun> commandsOf(ConstCommandSetBytes bytes) {
  std::vector<CommandToRun> commands;
  std::size_t at = 0;
  while (at < command_set_size && bytes[at] != '\0') {
    std::size_t end = at;
    while (end < command_set_size && bytes[end] != '\0') ++end;
    // The cut at 123 counts from the command's first byte, "@" included.
    std::string_view text(bytes.data() + at, std::min(end - at, command_length_maximum));
    CommandToRun command;
    // front is valid here, as the loop condition has just seen a nonzero byte.
    command.silent = text.front() == '@';
    if (command.silent) text.remove_prefix(1);
    command.text = text;
    // Tested before push_back, so the list is empty for the first command only.
    command.echo = !command.silent && !commands.empty();
    commands.push_back(command);
    at = end + 1;
  }
  return commands;
}

std::string commandPrompt(char drive, std::string_view directory, bool path_prompt) {
  std::string prompt(1, drive);
  if (path_prompt) {
    prompt += ":\\";
    prompt += directory;
  }
  prompt += '>';
  return prompt;
}

std::string commandEcho(std::string_view prompt, std::string_view command) {
  std::string echo = "\r\n";
  echo += prompt;
  echo += command;
  echo += "\r\n";
  return echo;
}

}  // namespace dk
