#pragma once
// The commands of the user menu and the extension files: F2 and Shift-F2
// (the pop-up menu of DK.MNU, sub-menus by ".MNU" commands), Enter on a
// file that is not a program (DK.EXT), the external viewers and editors of
// DKVIEW.EXT and DKEDIT.EXT, the list file of "!@", and the choice of the
// main or a local file for the four edit commands. A chosen entry fills
// the command buffer and ends at the run of the command set.
//
// Names and paths put into commands are those of the system that runs
// them: on the host, host names and paths, each quoted for the shell when
// it holds a character the shell treats specially.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/continuation.h"
#include "dk/core/disk_call.h"
#include "dk/panels/panel_context.h"
#include "dk/tools/user_file.h"

namespace dk {

struct UserCommandServices {
  PanelContext& context;
  // The directories files DK only reads are looked for in, the home first.
  std::function<std::vector<std::string>()> read_only_directories;
  // The diskette check for a path; false when the user cancelled. Empty:
  // every drive passes.
  std::function<bool(std::string_view)> diskette_check{};
};

// Up to `limit` bytes of a file; the error when it cannot be opened or read.
[[nodiscard]] DosResult<std::vector<std::uint8_t>> readUserFile(DiskCall& disk, std::string_view path,
                                                                std::size_t limit);

// The replacements of the "!" sequences for the current entry of the
// active panel (panel context), or for a typed or chosen file name with
// any directory part typed with it (typed-file context).
[[nodiscard]] Substitutions panelSubstitutions(PanelContext& context);
[[nodiscard]] Substitutions typedFileSubstitutions(PanelContext& context, std::string_view typedName);

// "!@": writes the list file (the selected entries of the active panel, or
// the current one) into the temporary directory, unselects the selected
// entries with their restore marks, and gives its path as a command takes it.
[[nodiscard]] std::string writeListFile(PanelContext& context);

// Fills the command buffer from an entry's commands and hands the set to
// be run (Continuation::run_command); a refused set beeps and runs nothing.
Continuation runEntryCommands(PanelContext& context, std::span<const std::string_view> commands,
                              Substitutions& substitutions);

// What F3 or F4 uses for a file when the external program is wanted.
struct ExternalProgram {
  enum class Kind : std::uint8_t { internal, direct_start, commands } kind = Kind::internal;
  std::string program;  // direct start: the program file's DOS path
};

class UserCommands {
 public:
  explicit UserCommands(UserCommandServices services) : services_(std::move(services)) {}

  // F2 (`mainOnly` false) and Shift-F2 (true).
  Continuation showMenu(bool mainOnly);
  // Enter on a file that is not a program.
  Continuation runByExtension();
  // F3/F4 with an external program wanted, on `name` (a cursor file's name
  // or a typed name): the direct start to make, the command set (then
  // `next` holds the continuation), or the internal viewer or editor.
  ExternalProgram external(bool editing, std::string_view name, Continuation& next);
  // The four edit commands: the DOS path of the main or the local file
  // `fileName`, nothing after Cancel or Esc.
  std::optional<std::string> chooseFileToEdit(std::string_view fileName, bool menu, std::uint8_t helpTopic);

 private:
  // The menu at `path`; the next menu to show when an entry opened one.
  Continuation menuAt(std::string path);
  UserCommandServices services_;
};

}  // namespace dk
