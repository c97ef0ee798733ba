/*
 * Prepares user-defined commands for running. The substitution functions collect the place, file
 * name and list file a command may refer to; runEntryCommands has the command set built from them
 * and leaves it in the carry-over block, its return value asking for the run. Names take one of
 * two forms, depending on what the command path lookup returns: quoted host paths or DOS names.
 * The list file is written through a callback held in the substitutions, so the panel context must
 * outlive them. The rest reads user files and settles which copy of one to edit.
 */
#include "dk/tools/user_commands.h"

#include <algorithm>
#include <array>

#include "dk/core/dos_names.h"
#include "dk/core/shell_quoting.h"
#include "dk/data/user_menu_texts.h"
#include "dk/screen/message_box.h"

namespace dk {

namespace text = user_menu_text;

namespace {

// The leading slash is what tells, throughout this code, that commands take host paths and not DOS
// names.
bool isHostPath(std::string_view path) { return path.starts_with('/'); }

// A piece of a command as the shell takes it: nothing for nothing, else quoted.
std::string piece(std::string_view text) { return text.empty() ? std::string{} : shellQuoted(text); }

std::string_view upToFirstDot(std::string_view name) { return name.substr(0, name.find('.')); }

DosResult<std::string> commandPath(DiskCall& disk, std::string_view dosPath) {
  return disk([&](OsServices& os) { return os.commandPathOf(dosPath); });
}

// "!:" and "!\" for the current directory of the panels.
void currentPlace(PanelContext& context, Substitutions& s) {
  Panels& panels = context.panels;
  const std::string& current = panels.currentDirectory();
  if (current.size() < 2) return;
  const std::string root = current.substr(0, 2) + "\\";
  const auto host_root = commandPath(panels.disk(), root);
  if (host_root.ok() && isHostPath(host_root.value)) {
    // Trailing slashes come off so that the two pieces join without doubling one: with the root at
    // /srv/c/ and the current directory at /srv/c/docs, the drive piece is /srv/c and the
    // directory piece /docs/. A root of / leaves an empty base, for which piece adds nothing to
    // the command.
    std::string base = host_root.value;
    while (!base.empty() && base.back() == '/') base.pop_back();
    s.drive = piece(base);
    // The drive piece is set by now; an unreadable directory leaves just the directory piece
    // unset.
    if (panels.currentDirectoryUnreadable()) return;
    const auto host = commandPath(panels.disk(), current);
    if (!host.ok() || !host.value.starts_with(base)) return;
    std::string below = host.value.substr(base.size());
    if (!below.starts_with('/')) below.insert(0, "/");
    if (!below.ends_with('/')) below += '/';
    s.directory = piece(below);
    return;
  }
  s.drive = current.substr(0, 2);
  if (panels.currentDirectoryUnreadable()) return;
  s.directory = current.substr(2);
  if (s.directory.empty() || s.directory.back() != '\\') s.directory += '\\';
}

// "!.!" and "!" for a file: its host name (or `wholePath`: its host path),
// or its DOS name where DOS runs the commands.
void fileName(PanelContext& context, std::string_view dosPath, std::string_view dosName, bool wholePath,
              Substitutions& s) {
  const auto host = commandPath(context.panels.disk(), dosPath);
  if (host.ok() && isHostPath(host.value)) {
    const std::string_view name = lastPathComponent(host.value);
    const std::string_view shown = wholePath ? std::string_view(host.value) : name;
    s.name = piece(shown);
    // Cuts at the first dot of the last component, so dots in directory names do not count:
    // /srv/v1.2/a.tar.gz gives the stem /srv/v1.2/a.
    s.stem = piece(shown.substr(0, shown.size() - name.size() + upToFirstDot(name).size()));
    return;
  }
  // Where DOS runs the commands its names go in as they are; a host name
  // without a code page 437 form cannot be typed: its alias, quoted.
  const bool alias = !host.ok();
  if (alias && host.error != dos_error::critical_error_failed) context.screen().beep();
  const std::string_view shown = host.ok() && wholePath ? std::string_view(host.value) : dosName;
  const std::string_view last = lastPathComponent(shown);
  const std::string_view stem = shown.substr(0, shown.size() - last.size() + upToFirstDot(last).size());
  s.name = alias ? piece(shown) : std::string(shown);
  s.stem = alias ? piece(stem) : std::string(stem);
}

bool shownFileList(PanelRecord& panel) { return panel.isVisible() && panel.isFileList(); }

// The home directory's copy of a file that is only in a directory DK reads
// files from (the installed defaults) starts as that file, so that editing
// the main one edits what F2 or Enter use. Any failure leaves it absent:
// the editor then opens it empty, as for a file found nowhere.
void seedHomeCopy(DiskCall& disk, const std::vector<std::string>& directories, std::string_view homePath,
                  std::string_view fileName) {
  constexpr std::size_t largest_copy = 65536;
  // Going on needs the answer that the file was not found. A copy that opens is kept as it is, and
  // another error, which does not prove the file absent, also ends the attempt.
  if (const auto present = disk.open(homePath, OpenAccess::read_only_deny_none); present.ok()) {
    (void)disk([&](OsServices& os) { return os.close(present.value); });
    return;
  } else if (present.error != dos_error::file_not_found) {
    return;
  }
  for (const std::string& directory : directories) {
    // Plain joining, so each directory must already end in its separator. The first one whose file
    // can be read is used.
    const std::string source = directory + std::string(fileName);
    if (source == homePath) continue;
    const auto bytes = readUserFile(disk, source, largest_copy);
    if (!bytes.ok()) continue;
    const auto handle = disk([&](OsServices& os) { return os.createNew(homePath, 0x20); });
    if (!handle.ok()) return;
    const auto written = disk([&](OsServices& os) { return os.write(handle.value, bytes.value); });
    (void)disk([&](OsServices& os) { return os.close(handle.value); });
    // A partial copy is removed; left in place it would pass for a present file in the check above
    // and no longer be replaced.
    if (!written.ok() || written.value != bytes.value.size())
      (void)disk([&](OsServices& os) { return os.deleteFile(homePath); });
    return;
  }
}

}  // namespace

// Reads on until the limit is reached or a read returns 0, since one read may deliver less than
// asked for. An error on the way discards what was read; the handle is closed in either case. A
// file longer than the limit yields its first limit bytes without an error.
DosResult<std::vector<std::uint8_t>> readUserFile(DiskCall& disk, std::string_view path, std::size_t limit) {
  using Result = DosResult<std::vector<std::uint8_t>>;
  const auto handle = disk.open(path, OpenAccess::read_only_deny_none);
  if (!handle.ok()) return Result::failure(handle.error);
  std::vector<std::uint8_t> bytes(limit);
  std::size_t got = 0;
  DosError error = dos_error::none;
  while (got < limit) {
    const auto read = disk([&](OsServices& os) { return os.read(handle.value, std::span(bytes).subspan(got)); });
    if (!read.ok()) {
      error = read.error;
      break;
    }
    if (read.value == 0) break;
    got += read.value;
  }
  (void)disk([&](OsServices& os) { return os.close(handle.value); });
  if (error != dos_error::none) return Result::failure(error);
  bytes.resize(got);
  return {dos_error::none, std::move(bytes)};
}

Substitutions panelSubstitutions(PanelContext& context) {
  Substitutions s;
  currentPlace(context, s);
  PanelRecord& panel = context.panels.active();
  if (shownFileList(panel)) {
    if (const FileEntry* entry = panel.cursorEntry(); entry != nullptr) {
      const std::string name(entry->nameView());
      // The parent entry skips the path lookup, and its stem is set directly because cutting at
      // the first dot would leave nothing.
      if (name == "..")
        s.name = s.stem = "..";
      else
        fileName(context, pathInDirectory(panel.path(), name), name, false, s);
    }
  }
  s.list_file = [&context] { return writeListFile(context); };
  return s;
}

Substitutions typedFileSubstitutions(PanelContext& context, std::string_view typedName) {
  Substitutions s;
  currentPlace(context, s);
  // A typed A.TXT is replaced by the bare host name, while C:\DOCS\A.TXT, having separators,
  // brings the whole host path. If no canonical path can be had, the typed text itself is looked
  // up.
  const bool with_directory = typedName.find_first_of("\\/:") != std::string_view::npos;
  const auto full = context.panels.disk()([&](OsServices& os) { return os.canonicalPath(typedName); });
  fileName(context, full.ok() ? std::string_view(full.value) : typedName, typedName, with_directory, s);
  s.list_file = [&context] { return writeListFile(context); };
  return s;
}

// Returns the list file's name in the form commands need, even when the panel shows no file list
// or the writing failed. Selected entries are listed, else the one under the cursor unless it is
// the parent. It also clears the selection, so a second call would list the cursor entry instead.
std::string writeListFile(PanelContext& context) {
  Panels& panels = context.panels;
  DiskCall& disk = panels.disk();
  const std::string path = pathInDirectory(context.state().transient.temporary_directory.text(), text::list_file);
  const auto host_path = commandPath(disk, path);
  const bool host = host_path.ok() && isHostPath(host_path.value);
  const std::string shown = host ? piece(host_path.value) : path;

  (void)disk([&](OsServices& os) { return os.setAttributes(path, 0); });
  (void)disk([&](OsServices& os) { return os.deleteFile(path); });
  // The deletion comes before this return so that a list from an earlier command is not taken for
  // a new one.
  PanelRecord& panel = panels.active();
  if (!shownFileList(panel)) return shown;

  std::vector<FileEntry*> listed;
  for (FileEntry& entry : panel.shownEntries())
    if (entry.isSelected()) listed.push_back(&entry);
  const bool selection = !listed.empty();
  if (!selection) {
    FileEntry* cursor = panel.cursorEntry();
    if (cursor != nullptr && !cursor->isParent()) listed.push_back(cursor);
  }
  std::string list;
  for (const FileEntry* entry : listed) {
    const std::string name(entry->nameView());
    std::string line = name;
    // Host lines carry the host name, a slash after a directory, and a line feed; DOS lines read
    // DOCS\*.* or A.TXT and end in CR LF. An entry whose host path cannot be had keeps its DOS
    // name. The names are not quoted, each having a line to itself.
    if (host) {
      const auto entry_host = commandPath(disk, pathInDirectory(panel.path(), name));
      if (entry_host.ok())
        line = disk([&](OsServices& os) {
                 return DosResult<std::string>{dos_error::none, os.hostTextOf(lastPathComponent(entry_host.value))};
               }).value;
      if (entry->isDirectory()) line += '/';
      line += '\n';
    } else {
      if (entry->isDirectory()) line += "\\*.*";
      line += "\r\n";
    }
    list += line;
  }
  bool written = false;
  if (const auto handle = disk([&](OsServices& os) { return os.create(path, 0); }); handle.ok()) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(list.data()), list.size());
    const auto wrote = disk([&](OsServices& os) { return os.write(handle.value, bytes); });
    const DosError closed = disk([&](OsServices& os) { return os.close(handle.value); });
    // A short write or a failed close counts as a failure too.
    written = wrote.ok() && wrote.value == bytes.size() && closed == dos_error::none;
  }
  if (!written) context.screen().beep();
  if (selection) {
    // Old restore marks go first, so that among the shown entries the mark ends up on just this
    // selection and not on a mix with an earlier one. This happens even after a failed write.
    for (FileEntry& entry : panel.shownEntries())
      entry.attributes &= static_cast<std::uint8_t>(~entry_mark::restore);
    for (FileEntry* entry : listed)
      entry->attributes = static_cast<std::uint8_t>((entry->attributes & ~entry_mark::selected) | entry_mark::restore);
  }
  return shown;
}

Continuation runEntryCommands(PanelContext& context, std::span<const std::string_view> commands,
                              Substitutions& substitutions) {
  ProgramState& state = context.state();
  CarryOverBlock& carry = state.carryOver();
  CommandSet set;
  // The set is built in a local buffer, so a refusal leaves the carry-over block and the command
  // line state unchanged.
  const BuiltCommandSet built = buildCommandSet(commands, substitutions, set.view());
  if (built.refused) {
    context.screen().beep();
    return Continuation::redraw_panels;
  }
  // Zeroed in full first, so that no tail of a longer earlier set follows the new one. The buffer
  // must have room for the whole of set.bytes.
  std::fill(carry.command_buffer.begin(), carry.command_buffer.end(), '\0');
  std::copy(set.bytes.begin(), set.bytes.end(), carry.command_buffer.begin());
  // Puts the cursor behind the first command, but not beyond the line's maximum, which has to fit
  // into a byte.
  state.transient.command_line_cursor =
      static_cast<std::uint8_t>(std::min(built.first.size(), command_line_maximum));
  state.transient.command_line_scroll = 0;
  if (built.quiet) state.options().exec_flags |= exec_flag::quiet_start;
  return Continuation::run_command;
}

// --- The edit commands -------------------------------------------------------

std::optional<std::string> UserCommands::chooseFileToEdit(std::string_view fileName, bool menu,
                                                          std::uint8_t helpTopic) {
  PanelContext& context = services_.context;
  const std::array<BoxLine, 2> lines{text::edit_question_first, text::edit_question_second};
  BoxTexts texts;
  texts.title = menu ? text::edit_menu_title : text::edit_extension_title;
  texts.lines = lines;
  texts.buttons = text::edit_buttons;
  texts.inserted = menu ? text::edit_menu_kind : text::edit_extension_kind;
  texts.help_topic = helpTopic;
  const std::uint8_t answer = questionBox(context.dialogs, texts);
  if (answer == 0) {
    // Joined without a separator, so the home directory text must already end in one. Seeding runs
    // before the path is handed out, so that an editor opening it finds the installed text.
    const std::string home_path = std::string(context.state().transient.home_directory.text()) + std::string(fileName);
    seedHomeCopy(context.panels.disk(), services_.read_only_directories(), home_path, fileName);
    return home_path;
  }
  if (answer == 1) return pathInDirectory(context.panels.currentDirectory(), fileName);
  return std::nullopt;
}

}  // namespace dk
