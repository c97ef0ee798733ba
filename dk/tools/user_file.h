#pragma once
// The text of the user menu DK.MNU and of the extension files DK.EXT,
// DKVIEW.EXT and DKEDIT.EXT: lines, menu entries with their hot keys, the
// entry of an extension, and the command set an entry's commands make with
// every "!" sequence replaced.
//
//   const auto lines = userFileLines(bytes);         // up to the first 1Ah
//   if (auto entry = findExtensionEntry(lines, "README.TXT")) {
//     const auto commands = entryCommands(lines, *entry);
//     const BuiltCommandSet built = buildCommandSet(commands, substitutions, set);
//   }

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/command_set.h"
#include "dk/data/key_table.h"

namespace dk {

enum class UserLineKind : std::uint8_t {
  empty,    // ignored
  comment,  // first character "'": ignored
  command,  // first character blank or tab: belongs to the header above
  header,   // any other first character: a menu entry, or extensions
};

struct UserLine {
  std::string_view text;
  UserLineKind kind = UserLineKind::empty;
};

// The lines of the text: it ends at the end of the data or at the first
// byte 1Ah; a line ends at CR or LF, a CR LF or LF CR pair being one end.
[[nodiscard]] std::vector<UserLine> userFileLines(std::span<const std::uint8_t> bytes);

// A header line of DK.MNU.
struct MenuEntry {
  std::size_t line = 0;   // the header's index among the lines
  std::string prefix;     // the hot-key prefix as shown: upper case, without ":"; empty: none
  std::string label;      // the rest, tabs as blanks
  std::uint8_t hot_character = 0;  // upper case; 0: none
  KeyWord hot_function_key = 0;    // F1 to F12; 0: none
};

// The entries of a menu, at most `maximum`. `upper` upper-cases a character
// (the country's mapping from 128 up).
[[nodiscard]] std::vector<MenuEntry> menuEntries(std::span<const UserLine> lines, std::size_t maximum,
                                                 const std::function<std::uint8_t(std::uint8_t)>& upper);
// Whether `key` is the entry's hot key: a character key compared upper-cased,
// or the function key.
[[nodiscard]] bool isHotKey(const MenuEntry& entry, KeyWord key,
                            const std::function<std::uint8_t(std::uint8_t)>& upper);

// The entry of an extension file that a file name belongs to: the first
// header whose pattern matches the extension (the characters after the
// first "." of the name, at most three, blank-padded).
struct ExtensionEntry {
  std::size_t line = 0;        // the header's index
  std::string_view on_header;  // the text after its ":", the first command when not blank
};
[[nodiscard]] std::optional<ExtensionEntry> findExtensionEntry(std::span<const UserLine> lines,
                                                               std::string_view fileName);
// Whether an extension header matches the extension of `fileName`.
[[nodiscard]] bool extensionHeaderMatches(std::string_view header, std::string_view fileName);

// The commands of the entry whose header is `header`: the text on the
// header line when it is not blank, then every command line up to the next
// header (empty and comment lines skipped), each without its leading blanks.
[[nodiscard]] std::vector<std::string_view> entryCommands(std::span<const UserLine> lines, std::size_t header,
                                                          std::string_view onHeader = {});

// What the "!" sequences are replaced by, each already in the form a
// command takes (quoted where the names are host names).
struct Substitutions {
  std::string drive;      // "!:"
  std::string directory;  // "!\": without the drive, ending with the separator
  std::string name;       // "!.!"
  std::string stem;       // "!" followed by anything else: the name up to its first "."
  // "!@": writes the list file (called once a command set) and gives its path.
  std::function<std::string()> list_file;
};

struct BuiltCommandSet {
  bool quiet = false;       // the first command began with "@"
  bool refused = false;     // a line with a name grew beyond 123 characters: nothing to run
  std::string first;        // the first command, for the command line
};

// Replaces the sequences of one command line; `listPath` holds the list
// file's path once it was written. Tabs become blanks.
[[nodiscard]] std::string substitutedLine(std::string_view line, Substitutions& substitutions,
                                          std::optional<std::string>& listPath, bool& substituted);

// Fills `set` from the commands: each line with its sequences replaced, at
// most 123 characters, until the set is full. A line that grows beyond 123
// characters by a name put into it is not cut (a cut name could name
// another file), nor is one holding a zero byte (it would end the command
// or the set there): the whole set is refused and left empty.
BuiltCommandSet buildCommandSet(std::span<const std::string_view> commands, Substitutions& substitutions,
                                CommandSetBytes set);

// A command that opens another menu: the entry's only command is a single
// word (no blank, no "!") ending with ".MNU".
[[nodiscard]] bool isMenuCommand(std::span<const std::string_view> commands);
// A command that starts a program directly: the only command is a single
// word without "!" whose fourth character from the end is ".".
[[nodiscard]] bool isProgramCommand(std::span<const std::string_view> commands);

}  // namespace dk
