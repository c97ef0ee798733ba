#include <array>

#include "dk/fileops/file_commands.h"
#include "dk/fileops/target_rules.h"
#include "dk/fileops/tree_source.h"
#include "dk/screen/message_box.h"

namespace dk {

namespace texts = fileop_texts;

namespace {

// The last component as an 8.3 name.
std::string normalised(std::string_view typed) {
  const std::size_t nameAt = namePartStart(typed);
  return std::string(typed.substr(0, nameAt)) + cutToDosName(typed.substr(nameAt));
}

}  // namespace

bool makeDirectoryCommand(FileOpsEnvironment& env, FilePanels panels, bool typedPath) {
  env.dialogs().setHelpTopic(texts::help_make_directory);
  // F7 in the tree takes a bare name for a directory below the one under the
  // tree cursor; Shift-F7 takes a path there too.
  const bool inTree = !typedPath && showsTree(panels.active);
  const std::string parent = inTree ? treePath(env) : std::string();
  if (inTree && parent.empty()) return false;
  std::array<char, 65> buffer{};
  const std::uint8_t width = inTree ? texts::tree_name_width : 64;
  if (inputBox(env.dialogs(), texts::title_make_directory, texts::make_directory_prompt,
               std::span<char>(buffer.data(), width + 1u), width, input_flag::trim, 7, texts::help_make_directory) != 0)
    return false;
  const std::string typed(buffer.data());
  if (typed.empty()) return false;
  if (inTree && typed.find_first_of(":\\") != std::string::npos) {
    env.ask(texts::cant_create_directory, texts::title_make_directory, typed);
    return false;
  }
  const std::string path = inTree ? joinPath(parent, normalised(typed)) : normalised(typed);
  if (namePartStart(path) == path.size()) {
    env.ask(texts::cant_create_directory, texts::title_make_directory, typed);
    return false;
  }
  if (!env.disketteCheck(path)) return false;
  const DosError e = env.disk()([&](OsServices& dos) { return dos.makeDirectory(path); });
  if (e == dos_error::critical_error_failed) return false;
  if (e != dos_error::none) {
    env.ask(texts::cant_create_directory, texts::title_make_directory, typed);
    return false;
  }
  if (inTree) {
    setTreePath(env, path);  // the tree cursor stands on it after the re-read
  } else if (namePartStart(path) == 0 && panels.active.isFileList()) {
    // The cursor stands on the new directory after the re-read.
    FileEntry entry;
    entry.setName(path);
    entry.attributes = attribute::directory;
    auto& entries = panels.active.entries;
    const std::size_t at = panels.active.head.shown_end;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
    panels.active.head.shown_end = static_cast<std::uint16_t>(at + 1);
    panels.active.head.cursor = static_cast<std::uint16_t>(at);
  }
  env.invalidateTreeFile(driveOfPath(path, driveLetter(env.disk().currentDrive())));
  panels.active.reread_needed = 1;
  panels.passive.reread_needed = 1;
  return true;
}

}  // namespace dk
