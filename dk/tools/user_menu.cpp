// The pop-up user menu of F2 and Shift-F2, Enter on a file through
// DK.EXT, and the external viewers and editors of DKVIEW.EXT and DKEDIT.EXT.
#include <algorithm>
#include <array>

#include "dk/core/dos_names.h"
#include "dk/data/key_bar_labels.h"
#include "dk/data/user_menu_texts.h"
#include "dk/screen/box.h"
#include "dk/screen/message_box.h"
#include "dk/tools/user_commands.h"

namespace dk {

namespace text = user_menu_text;

namespace {

// Keeps the separator, so that a name can follow directly: "C:\DK\DK.MNU" gives "C:\DK\" and
// "C:DK.MNU" gives "C:".
std::string_view directoryOf(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut + 1);
}

bool hasDirectory(std::string_view name) { return name.find_first_of("\\:") != std::string_view::npos; }

// The first of `directories` holding `name`; "" when none does.
std::string foundIn(DiskCall& disk, const std::vector<std::string>& directories, std::string_view name) {
  // The order of the directories is the order of preference. A directory of that name, or an error
  // on reading the attributes, counts as not found here and the search goes on.
  for (const std::string& directory : directories) {
    const std::string path = pathInDirectory(directory, name);
    const auto attributes = disk([&](OsServices& os) { return os.getAttributes(path); });
    if (attributes.ok() && (attributes.value & attribute::directory) == 0) return path;
  }
  return {};
}

void cannotFindMenu(Dialogs& dialogs, std::string_view path) {
  dialogs.boxes().setArgument(1, path);
  const std::array<BoxLine, 2> lines{text::no_menu_file, "^V"};
  BoxTexts texts;
  texts.title = text::menu_title;
  texts.lines = lines;
  texts.help_topic = text::menu_help_topic;
  (void)messageBox(dialogs, texts);
}

// The chosen entry of the pop-up menu, or nothing after Esc.
std::optional<std::size_t> chooseEntry(PanelContext& context, const std::vector<MenuEntry>& entries) {
  // Needs at least one entry, which menuAt checks: the bar starts on entry 0 and wraps by the
  // count. The box is first shown with blank lines, draw() paints the entries over them, and the
  // loop then reads keys and mouse until an entry is chosen or the menu is closed.
  Screen& screen = context.screen();
  const TransientGlobals& t = context.state().transient;
  auto upper = [&t](std::uint8_t c) { return t.upperCase(c); };
  std::size_t widest_prefix = 0;
  std::size_t longest_label = 0;
  for (const MenuEntry& entry : entries) {
    widest_prefix = std::max(widest_prefix, entry.prefix.size());
    longest_label = std::max(longest_label, entry.label.size());
  }
  const int inner = std::clamp(static_cast<int>(longest_label + widest_prefix), text::menu_width_minimum,
                               text::menu_width_maximum);
  const int count = static_cast<int>(entries.size());
  std::vector<std::string> texts;
  texts.emplace_back(text::menu_title);
  // Two columns more than the clamped width, which leaves room for the blank between prefix and
  // label.
  for (int i = 0; i < count; ++i) texts.emplace_back(static_cast<std::size_t>(inner + 2), ' ');
  const std::vector<BoxLine> lines(texts.begin(), texts.end());
  BoxDescriptor box;
  box.roles = {static_cast<std::uint8_t>(text::menu_role), 0, 0, 0};
  box.line_count = static_cast<std::uint8_t>(lines.size());
  box.save_area = SaveAreaId::dialog;
  box.lines = lines;
  const int rows = screen.rows();
  const int height = count + 5;
  // A quarter of the free rows stays above the box: with 25 rows and 5 entries the height is 10
  // and the top is row 3. The inner max keeps the upper bound of the clamp from falling below 0
  // when the box is higher than the screen.
  const int top = std::clamp((rows - height) / 4, 0, std::max(0, rows - height));
  Boxes& boxes = context.dialogs.boxes();
  const BoxGeometry geometry = boxes.showBox(box, screen_columns / 2, top);
  const std::uint8_t normal = screen.attributeOfRole(text::menu_role);
  const std::uint8_t chosen = screen.attributeOfRole(text::menu_bar_role);
  const Rect inside{geometry.frameLeft() + 1, geometry.lineRow(1), inner + 4, count};
  const int first_column = geometry.frameLeft() + 2;
  int bar = 0;
  // Repaints all entries, so moving the bar means no more than changing `bar` and calling this.
  auto draw = [&] {
    for (int i = 0; i < count; ++i) {
      const MenuEntry& entry = entries[static_cast<std::size_t>(i)];
      const int row = geometry.lineRow(1 + i);
      const std::uint8_t attribute = i == bar ? chosen : normal;
      screen.fill(Rect{inside.column, row, inside.width, 1}, Cell{' ', attribute});
      std::string shown = entry.prefix;
      // Pads every prefix to the widest so that the labels line up: beside "F10", the prefix "A"
      // takes three columns too.
      shown.resize(widest_prefix, ' ');
      if (widest_prefix > 0) shown += ' ';
      shown += entry.label;
      // The min keeps resize from lengthening a short text; a long one is cut at the width of the
      // box.
      shown.resize(std::min<std::size_t>(shown.size(), static_cast<std::size_t>(inner + 2)));
      screen.writeText(first_column, row, shown, attribute);
    }
    screen.showRectangle(geometry.area());
  };
  draw();
  std::optional<std::size_t> result;
  bool done = false;
  while (!done) {
    context.dialogs.setHelpTopic(text::menu_help_topic);
    const KeyWord key = context.keys.readKey(key_bar_context::clear).key;
    if (scanByte(key) == keys::mouse_scan) {
      const Dialogs::ListPress press = context.dialogs.pressOnList(inside, geometry.area());
      if (!press.row) {
        // A press that hits no entry closes the menu when it was outside the box; otherwise the
        // loop waits for the next key.
        done = press.outside;
        continue;
      }
      bar = *press.row - inside.row;
      draw();
      const MouseReading released = context.dialogs.followMouse([&](const MouseReading& p) {
        // The column is not tested, so while the button is held the bar follows the mouse beside
        // the list as well. The last test saves a redraw when the row has not changed.
        if (p.row >= inside.row && p.row < inside.row + count && p.row - inside.row != bar) {
          bar = p.row - inside.row;
          draw();
        }
      });
      // Let go on an entry: that entry is chosen.
      if (pointInRectangle(released.column, released.row, inside)) {
        // Letting go elsewhere chooses nothing: the menu stays open with the bar where the drag
        // left it.
        result = static_cast<std::size_t>(bar);
        done = true;
      }
      continue;
    }
    // An entry's hot key comes before every key of the menu, F1 and F10 too.
    const auto hot = std::find_if(entries.begin(), entries.end(),
                                  [&](const MenuEntry& e) { return isHotKey(e, key, upper); });
    // When two entries share a hot key, the first in the file is taken.
    if (hot != entries.end()) {
      result = static_cast<std::size_t>(hot - entries.begin());
      break;
    }
    if (key == keys::f1) {
      if (context.keys.hooks().help) context.keys.hooks().help(text::menu_help_topic);
      continue;
    }
    const auto* command = findCommand(key, KeyTable<text::MenuKey>(text::menu_keys));
    if (command == nullptr) continue;
    switch (*command) {
      // Wraps at both ends: with 5 entries, up from entry 0 goes to entry 4, and down from 4 goes
      // to 0.
      case text::MenuKey::up: bar = bar == 0 ? count - 1 : bar - 1; break;
      case text::MenuKey::down: bar = bar == count - 1 ? 0 : bar + 1; break;
      case text::MenuKey::first: bar = 0; break;
      case text::MenuKey::last: bar = count - 1; break;
      case text::MenuKey::run:
        result = static_cast<std::size_t>(bar);
        done = true;
        break;
      // Leaves `result` empty, which the caller takes as no choice.
      case text::MenuKey::close: done = true; break;
    }
    if (!done) draw();
  }
  // Every way out of the loop must pass here, or the box would stay on the screen; hence break and
  // `done` rather than a return inside the loop.
  boxes.closeBox(SaveAreaId::dialog);
  return result;
}

}  // namespace

// Tries the menu of the current directory first unless the main one is asked for, then the
// read-only directories in their order.
Continuation UserCommands::showMenu(bool mainOnly) {
  PanelContext& context = services_.context;
  DiskCall& disk = context.panels.disk();
  if (!mainOnly) {
    const std::string& current = context.panels.currentDirectory();
    if (services_.diskette_check && !services_.diskette_check(current)) return Continuation::auto_save;
    const std::string local = pathInDirectory(current, text::menu_file);
    // With a limit of 0 this just tries whether the file can be opened; menuAt reads its text.
    const auto opened = readUserFile(disk, local, 0);
    if (opened.ok()) return menuAt(local);
    // These three errors lead on to the main menu. Any other error ends the command without a
    // message.
    if (opened.error != dos_error::file_not_found && opened.error != dos_error::path_not_found &&
        opened.error != dos_error::access_denied)
      return Continuation::auto_save;
  }
  const std::vector<std::string> directories = services_.read_only_directories();
  const std::string main = foundIn(disk, directories, text::menu_file);
  if (main.empty()) {
    // Names the path in the first directory, the one searched first.
    cannotFindMenu(context.dialogs, pathInDirectory(directories.empty() ? std::string{} : directories.front(), text::menu_file));
    return Continuation::redraw_panels;
  }
  return menuAt(main);
}

// Each turn of the loop shows one menu; an entry that opens another menu replaces `path` and
// starts the next turn. The lines and commands view the bytes read in the same turn, so none of
// them may be kept beyond it.
Continuation UserCommands::menuAt(std::string path) {
  PanelContext& context = services_.context;
  DiskCall& disk = context.panels.disk();
  const TransientGlobals& t = context.state().transient;
  for (;;) {
    const auto read = readUserFile(disk, path, text::menu_file_limit);
    if (!read.ok()) {
      if (read.error == dos_error::file_not_found || read.error == dos_error::path_not_found)
        cannotFindMenu(context.dialogs, path);
      return Continuation::redraw_panels;
    }
    const std::vector<UserLine> lines = userFileLines(read.value);
    // The max keeps a negative difference from becoming a huge unsigned limit.
    const std::size_t maximum = static_cast<std::size_t>(std::max(0, t.screen_rows - text::menu_rows_kept));
    const std::vector<MenuEntry> entries =
        menuEntries(lines, maximum, [&t](std::uint8_t c) { return t.upperCase(c); });
    if (entries.empty()) return Continuation::auto_save;
    const std::optional<std::size_t> chosen = chooseEntry(context, entries);
    if (!chosen) return Continuation::redraw_panels;
    // No header text is passed on: in a menu the rest of the header is the label, not a command.
    const std::vector<std::string_view> commands = entryCommands(lines, entries[*chosen].line);
    if (commands.empty()) return Continuation::redraw_panels;
    if (isMenuCommand(commands)) {
      std::string_view word = commands.front();
      while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
      // A bare name is looked for beside the menu that names it, not in the current directory:
      // "TOOLS.MNU" in C:\DK\DK.MNU means C:\DK\TOOLS.MNU. The new path is complete before it is
      // assigned, which matters because directoryOf views the old one.
      path = hasDirectory(word) ? std::string(word) : pathInDirectory(directoryOf(path), word);
      continue;
    }
    Substitutions substitutions = panelSubstitutions(context);
    const Continuation next = runEntryCommands(context, commands, substitutions);
    // The flag is set only when a command set is really to be run, so a refused set leaves it
    // alone.
    if (next == Continuation::run_command && context.state().options().auto_menus != 0)
      context.state().carryOver().auto_menu_pending = 1;
    return next;
  }
}

// Uses the extension text held in the panel's record, so no file is read here. A panel that is
// hidden or no file list, a directory under the cursor, no matching header or an entry without
// commands all end in auto_save with nothing run.
Continuation UserCommands::runByExtension() {
  PanelContext& context = services_.context;
  PanelRecord& panel = context.panels.active();
  if (!panel.isVisible() || !panel.isFileList()) return Continuation::auto_save;
  const FileEntry* entry = panel.cursorEntry();
  if (entry == nullptr || entry->isDirectory()) return Continuation::auto_save;
  const auto& local = panel.local_extension_text;
  // The last byte of the buffer is left out of the text, which ends there at the latest, or
  // earlier at a 1Ah.
  const std::vector<UserLine> lines = userFileLines(std::span<const std::uint8_t>(local.data(), local.size() - 1));
  const auto found = findExtensionEntry(lines, entry->nameView());
  if (!found) return Continuation::auto_save;
  const std::vector<std::string_view> commands = entryCommands(lines, found->line, found->on_header);
  if (commands.empty()) return Continuation::auto_save;
  Substitutions substitutions = panelSubstitutions(context);
  return runEntryCommands(context, commands, substitutions);
}

// `next` is written only when the result is Kind::commands; for the other kinds the caller must
// not rely on it. No extension file, a failed read, no matching entry or an entry without commands
// all give the internal program.
ExternalProgram UserCommands::external(bool editing, std::string_view name, Continuation& next) {
  PanelContext& context = services_.context;
  DiskCall& disk = context.panels.disk();
  const std::string_view file = editing ? text::editors_file : text::viewers_file;
  // The current directory goes first, so an extension file there takes the place of the one in the
  // read-only directories.
  std::vector<std::string> directories{context.panels.currentDirectory()};
  for (std::string& directory : services_.read_only_directories()) directories.push_back(std::move(directory));
  const std::string path = foundIn(disk, directories, file);
  if (path.empty()) return {};
  const auto read = readUserFile(disk, path, text::menu_file_limit);
  if (!read.ok()) return {};
  const std::vector<UserLine> lines = userFileLines(read.value);
  // The directory is taken off because the match looks for the first ".": for "C:\A.B\README" it
  // would otherwise find the extension "B\R".
  const std::string_view bare = name.substr(directoryOf(name).size());
  const auto found = findExtensionEntry(lines, bare);
  if (!found) return {};
  const std::vector<std::string_view> commands = entryCommands(lines, found->line, found->on_header);
  if (commands.empty()) return {};
  if (isProgramCommand(commands)) {
    std::string_view word = commands.front();
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
    // A bare program name is taken from the directory of the extension file, as with sub-menus.
    const std::string program = hasDirectory(word) ? std::string(word) : pathInDirectory(directoryOf(path), word);
    const auto attributes = disk([&](OsServices& os) { return os.getAttributes(program); });
    // When the program is not there, or is a directory, the word goes on as an ordinary command
    // below.
    if (attributes.ok() && (attributes.value & attribute::directory) == 0)
      return ExternalProgram{ExternalProgram::Kind::direct_start, program};
  }
  Substitutions substitutions = typedFileSubstitutions(context, name);
  // Kind::commands is returned even when the set was refused, so the caller has to go by `next`.
  next = runEntryCommands(context, commands, substitutions);
  return ExternalProgram{ExternalProgram::Kind::commands, {}};
}

}  // namespace dk
