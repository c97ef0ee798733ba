/*
 * Keeps the highlighted tree path in the program state and renames the directory it names.
 * renameInTree asks for the name, notes the drive's current directory, hands the rename to
 * CopyEngine through the operation state, and then moves the current directory and the highlighted
 * path to the new name. Paths are upper-cased when stored and when read, so they can be compared
 * as plain text.
 */
#include <array>

#include "dk/fileops/copy_engine.h"
#include "dk/fileops/target_rules.h"
#include "dk/fileops/tree_source.h"
#include "dk/screen/message_box.h"

namespace dk {

namespace texts = fileop_texts;

std::string treePath(FileOpsEnvironment& env) { return upperCased(env.state().carryOver().tree_path.text()); }

void setTreePath(FileOpsEnvironment& env, std::string_view path) {
  env.state().carryOver().tree_path.assign(upperCased(path));
}

namespace {

// The current directory of the drive of `path` as a full path ("C:\DATA").
std::string currentDirectoryOf(FileOpsEnvironment& env, std::string_view path) {
  const char letter = driveOfPath(path, driveLetter(env.disk().currentDrive()));
  const auto drive = static_cast<std::uint8_t>(letter - 'A' + 1);
  auto directory = env.disk().quietly([&](OsServices& dos) { return dos.getCurrentDirectory(drive); });
  // An empty answer matches no source path, so after a failure here the rename does not try to
  // follow the current directory.
  if (!directory.ok()) return {};
  return upperCased(std::string{letter, ':', '\\'} + directory.value);
}

}  // namespace

bool renameInTree(FileOpsEnvironment& env, OperationState& state) {
  const std::string source = treePath(env);
  if (isTreeRoot(source)) return false;
  const std::string oldName = source.substr(namePartStart(source));
  std::array<char, texts::tree_name_width + 1> buffer{};
  // The copy is capped one short of the zero-filled buffer, which keeps the text terminated.
  oldName.copy(buffer.data(), std::min<std::size_t>(oldName.size(), texts::tree_name_width));
  env.dialogs().boxes().setArgument(1, oldName);
  if (inputBox(env.dialogs(), texts::title_rename, texts::rename_in_tree_prompt, buffer, texts::tree_name_width,
               input_flag::trim, 7, texts::help_move) != 0)
    return false;
  std::string typed(buffer.data());
  std::erase(typed, ' ');
  if (typed.empty()) return false;
  const std::string target = joinPath(parentOf(source), cutToDosName(typed));
  // The separator test looks at the typed text, because target contains separators of its own from
  // the parent path.
  if (typed.find_first_of(":\\") != std::string::npos || target.size() > target_spec_maximum) {
    env.ask(texts::cant_create_directory, texts::title_rename, typed);
    return false;
  }

  // Taken before the rename: afterwards the old name no longer leads anywhere.
  const std::string current = currentDirectoryOf(env, source);
  state.reset();
  state.mode = OperationMode::rename;
  state.target_spec = target;
  CopyEngine engine(env, state);
  if (engine(source, attribute::directory) != EntryResult::done || !state.changed) return state.changed;
  // The added backslash keeps C:\DATA from matching C:\DATA2. If C:\OLD becomes C:\NEW while
  // C:\OLD\SUB is current, the directory followed is C:\NEW\SUB.
  if (current == source || current.starts_with(source + "\\")) {
    const std::string followed = target + current.substr(source.size());
    (void)env.disk()([&](OsServices& dos) { return dos.changeDirectory(followed); });
  }
  setTreePath(env, target);
  return true;
}

}  // namespace dk
