// libFuzzer target: any bytes as DK.MNU, DK.EXT, DKVIEW.EXT or DKEDIT.EXT.
// The first byte picks the screen rows and the file name looked up; the
// rest is the text. Whatever it holds, the lines lie inside the text, the
// menu has at most rows - 6 entries, every entry's command set is well
// formed (commands of at most 123 characters in 998 bytes), the list file
// is written at most once, and a name holding what the shell treats
// specially is never cut.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "dk/core/command_set.h"
#include "dk/tools/user_file.h"

namespace {

const char* const names[] = {"README.TXT", "MAKEFILE", "A.C", "ARCHIVE.TAR.GZ", "X.", ".HIDDEN", "A.BCDEF"};

std::uint8_t upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

void checkSet(const dk::CommandSet& set, const dk::BuiltCommandSet& built) {
  const auto commands = dk::commandsOf(set.view());
  std::size_t used = 0;
  for (const auto& command : commands) {
    if (command.text.size() > dk::command_length_maximum) std::abort();
    used += command.text.size() + 1 + (command.silent ? 1 : 0);
  }
  if (used + 1 > dk::command_set_size) std::abort();
  if (built.refused && !commands.empty()) std::abort();
  if (!commands.empty() && built.first.substr(0, dk::command_length_maximum) !=
                               std::string(commands.front().silent ? "@" : "") + std::string(commands.front().text))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int rows = 25 + data[0] % 26;
  const char* name = names[(data[0] >> 5) % (sizeof names / sizeof names[0])];
  const std::span<const std::uint8_t> text(data + 1, size - 1);
  const auto lines = dk::userFileLines(text);
  const auto* begin = reinterpret_cast<const char*>(text.data());
  for (const dk::UserLine& line : lines) {
    if (line.text.data() < begin || line.text.data() + line.text.size() > begin + text.size()) std::abort();
    if (line.text.find_first_of("\r\n\x1A") != std::string_view::npos) std::abort();
  }
  int writes = 0;
  dk::Substitutions substitutions;
  substitutions.drive = "'/srv/my data'";
  substitutions.directory = "'/a;b/'";
  substitutions.name = "'$(rm -rf ~)'\\'''";
  substitutions.stem = "'$(rm'";
  substitutions.list_file = [&writes] {
    ++writes;
    return std::string("/tmp/dk.lst");
  };
  const auto entries = dk::menuEntries(lines, static_cast<std::size_t>(rows - 6), upper);
  if (entries.size() > static_cast<std::size_t>(rows - 6)) std::abort();
  for (const dk::MenuEntry& entry : entries) {
    if (entry.line >= lines.size() || lines[entry.line].kind != dk::UserLineKind::header) std::abort();
    const auto commands = dk::entryCommands(lines, entry.line);
    (void)dk::isMenuCommand(commands);
    (void)dk::isProgramCommand(commands);
    dk::CommandSet set;
    writes = 0;
    checkSet(set, dk::buildCommandSet(commands, substitutions, set.view()));
    if (writes > 1) std::abort();
  }
  if (const auto found = dk::findExtensionEntry(lines, name)) {
    if (!dk::extensionHeaderMatches(lines[found->line].text, name)) std::abort();
    const auto commands = dk::entryCommands(lines, found->line, found->on_header);
    dk::CommandSet set;
    writes = 0;
    checkSet(set, dk::buildCommandSet(commands, substitutions, set.view()));
    if (writes > 1) std::abort();
  }
  return 0;
}
