/*
 * Fills the command line from the history and from the panels in response to commands. The history
 * commands share the pointer in the transient state: stepping, completion and the dialog each
 * start from the entry another one left there, and they replace the whole line. The panel commands
 * insert at the cursor instead and keep the rest of the line. The returned Continuation tells the
 * caller what follows, such as redrawing the panels after marks have changed or running the line
 * picked in the dialog.
 */
#include "dk/core/command_line_commands.h"

#include <algorithm>

#include "dk/data/command_line_texts.h"
#include "dk/data/key_bar_labels.h"
#include "dk/screen/box.h"
#include "dk/screen/line_editor.h"

namespace dk {

namespace command_line_command {

namespace {

void typeEntry(CommandLine& line, HistoryPosition position) {
  line.panels().state().transient.history_pointer = position;
  line.replace(line.history().entryAt(position));
}

// The name under the cursor of the active panel followed by a blank, at the
// command line cursor.
void insertCurrentName(CommandLine& line) {
  PanelRecord& panel = line.panels().active();
  if (!panel.isVisible() || !panel.isFileList()) return;
  const FileEntry* entry = panel.cursorEntry();
  if (entry == nullptr) return;
  const std::string name = line.commandNameOf(panel.path(), entry->nameView());
  // The blank counts towards the line maximum, so a name that would fit only without it is refused
  // with a beep and the line stays as it was.
  if (name.empty() || !line.insert(name + ' ')) {
    line.panels().screen().beep();
    return;
  }
  line.draw();
}

}  // namespace

// At the oldest entry the position stays the same, but the entry is typed again, which discards
// changes made to the line.
Continuation historyPrevious(CommandLine& line) {
  typeEntry(line, line.history().older(line.panels().state().transient.history_pointer));
  return Continuation::auto_save;
}

// Stepping on from the most recent entry reaches the sentinel, whose empty text clears the line.
Continuation historyNext(CommandLine& line) {
  typeEntry(line, line.history().newer(line.panels().state().transient.history_pointer));
  return Continuation::auto_save;
}

// An empty line, or a cursor just behind a word separator, means a new word is starting, so the
// panel name is inserted. Otherwise the line is completed from the history.
Continuation completeOrInsertName(CommandLine& line) {
  const EditedLine edited = line.line();
  if (edited.length() == 0 || (edited.cursor > 0 && isWordSeparator(edited.text[edited.cursor - 1u]))) {
    insertCurrentName(line);
    return Continuation::auto_save;
  }
  const std::string before = line.typed();
  line.complete();
  // The cursor in this view is a copy from before the completion, while typed() reads the current
  // buffer. The name is the fallback only when completion changed nothing and the cursor was at
  // the start of the line.
  if (line.typed() == before && edited.cursor == 0) insertCurrentName(line);
  return Continuation::auto_save;
}

Continuation insertSelectedNames(CommandLine& line) {
  Panels& panels = line.panels();
  PanelRecord& panel = panels.active();
  if (!panel.isVisible() || !panel.isFileList()) return Continuation::auto_save;
  const std::span<FileEntry> entries = panel.shownEntries();
  const bool any_selected = std::any_of(entries.begin(), entries.end(), [](const FileEntry& e) { return e.isSelected(); });
  const FileEntry* cursor = panel.cursorEntry();
  if (!any_selected && (cursor == nullptr || cursor->isParent())) return Continuation::auto_save;
  // Old restore marks are removed from the whole panel, not just the shown entries, so that
  // afterwards only names inserted by this call carry one.
  for (FileEntry& entry : panel.entries) entry.attributes &= static_cast<std::uint8_t>(~entry_mark::restore);
  auto text_of = [&](const FileEntry& entry) {
    std::string text = line.commandNameOf(panel.path(), entry.nameView());
    if (entry.isDirectory()) text += line.hostNames() ? shell_text::all_files_host : shell_text::all_files_dos;
    return text + ' ';
  };
  if (any_selected) {
    for (FileEntry& entry : entries) {
      if (!entry.isSelected()) continue;
      // Stops at the first name that does not fit. Names already inserted have lost their
      // selection, while this one and those after it stay selected, so a later call can carry on
      // with them.
      if (!line.insert(text_of(entry))) break;
      entry.attributes = static_cast<std::uint8_t>((entry.attributes & ~entry_mark::selected) | entry_mark::restore);
    }
  } else {
    (void)line.insert(text_of(*cursor));
  }
  line.draw();
  return Continuation::redraw_panels;
}

// Unlike the name commands this does not ask whether the panel is visible, so a hidden panel's
// directory can be inserted too. No blank is added, as the path ends in a separator and a file
// name may follow.
Continuation insertDirectory(CommandLine& line, bool right) {
  Panels& panels = line.panels();
  PanelRecord& panel = right ? panels.right() : panels.left();
  if (!panel.isFileList() && panel.mode() != panel_mode::tree) return Continuation::auto_save;
  const std::string text = line.commandPathOf(panel.path());
  if (text.empty() || !line.insert(text)) {
    panels.screen().beep();
    return Continuation::auto_save;
  }
  line.draw();
  return Continuation::auto_save;
}

Continuation historyDialog(PanelContext& context, CommandLine& line) {
  Screen& screen = context.screen();
  // The texts are views into the history bytes, so no line may be added while they are in use.
  // That is why running the chosen line comes last.
  const std::vector<CommandHistory::Entry> entries = line.history().entries();
  const int rows = screen.rows();
  const HistoryBoxSize size = historyBoxSize(entries, rows);
  // Line i from the top; the bottom line is the sentinel, above it the most
  // recent entry and so on.
  const int count = size.lines;
  // With three entries and four lines, index 3 is the sentinel, index 2 the most recent entry and
  // index 0 the oldest.
  auto position_of = [&](int index) -> HistoryPosition {
    const int from_bottom = count - 1 - index;
    return from_bottom == 0 ? history_sentinel : entries[static_cast<std::size_t>(from_bottom - 1)].position;
  };
  auto text_of = [&](int index) -> std::string_view {
    const int from_bottom = count - 1 - index;
    return from_bottom == 0 ? std::string_view{} : entries[static_cast<std::size_t>(from_bottom - 1)].text;
  };
  // The bar starts on the entry last recalled. If that entry is too old to be shown, it stays on
  // the empty bottom line.
  int bar = count - 1;
  for (int i = 0; i < count; ++i)
    if (position_of(i) == screen.state().transient.history_pointer) bar = i;

  std::vector<std::string> texts;
  texts.emplace_back(shell_text::history_title);
  // Blank lines of the full width go into the box; draw() paints the entries over them.
  for (int i = 0; i < count; ++i) texts.emplace_back(static_cast<std::size_t>(size.width), ' ');
  std::vector<BoxLine> lines(texts.begin(), texts.end());
  BoxDescriptor box;
  box.roles = {static_cast<std::uint8_t>(shell_text::history_role), 0, 0, 0};
  box.line_count = static_cast<std::uint8_t>(lines.size());
  box.save_area = SaveAreaId::dialog;
  box.lines = lines;
  const int height = count + 5;
  int top = std::max(0, (rows - height) / 2);
  if (rows > 25) top -= (rows - 25) / 2;
  Boxes& boxes = context.dialogs.boxes();
  const BoxGeometry geometry = boxes.showBox(box, screen_columns / 2, top);
  const int first_column = geometry.frameLeft() + 2;
  const std::uint8_t normal = screen.attributeOfRole(shell_text::history_role);
  const std::uint8_t chosen = screen.attributeOfRole(shell_text::history_bar_role);
  const Rect inside{geometry.frameLeft() + 1, geometry.lineRow(1), size.width + 2, count};

  auto draw = [&] {
    for (int i = 0; i < count; ++i) {
      const int row = geometry.lineRow(1 + i);
      const std::uint8_t attribute = i == bar ? chosen : normal;
      screen.fill(Rect{inside.column, row, inside.width, 1}, Cell{' ', attribute});
      screen.writeText(first_column, row, text_of(i).substr(0, static_cast<std::size_t>(size.width)), attribute);
    }
    screen.showRectangle(geometry.area());
  };
  draw();

  enum class Close { none, enter, place, cancel };
  Close close = Close::none;
  const TransientGlobals& t = screen.state().transient;
  while (close == Close::none) {
    context.dialogs.setHelpTopic(shell_text::history_help_topic);
    const KeyWord key = context.dialogs.readKey(static_cast<std::uint8_t>(key_bar_context::clear));
    if (scanByte(key) == keys::mouse_scan) {
      const Dialogs::ListPress press = context.dialogs.pressOnList(inside, geometry.area());
      if (!press.row) {
        // A press outside the box cancels; one inside it but not on a list line is ignored.
        if (press.outside) close = Close::cancel;
        continue;
      }
      bar = *press.row - inside.row;
      draw();
      if (context.mouse.doubleClick(static_cast<std::uint16_t>(bar), inside) == ClickKind::double_click) {
        context.dialogs.followMouse({});
        close = Close::enter;
        continue;
      }
      context.dialogs.followMouse([&](const MouseReading& p) {
        // While the mouse is followed, the bar moves only over list lines, and the list is
        // repainted only when the row changes.
        if (p.row >= inside.row && p.row < inside.row + count && p.row - inside.row != bar) {
          bar = p.row - inside.row;
          draw();
        }
      });
      continue;
    }
    const auto* command = findCommand(key, KeyTable<shell_text::HistoryKey>(shell_text::history_keys));
    using shell_text::HistoryKey;
    if (command != nullptr) {
      switch (*command) {
        case HistoryKey::up: bar = bar == 0 ? count - 1 : bar - 1; break;
        case HistoryKey::down: bar = bar == count - 1 ? 0 : bar + 1; break;
        case HistoryKey::top: bar = 0; break;
        case HistoryKey::bottom: bar = count - 1; break;
        case HistoryKey::run: close = Close::enter; break;
        case HistoryKey::place: close = Close::place; break;
        case HistoryKey::cancel: close = Close::cancel; break;
      }
    } else if (const std::uint8_t character = characterByte(key); character >= 32) {
      // The next line below (cyclically) starting with the character.
      const std::uint8_t wanted = t.upperCase(character);
      // With four lines and the bar on 2, the order is 3, 0, 1, 2: the current line comes last, so
      // repeating a letter steps through its matches. The empty sentinel line cannot match.
      for (int step = 1; step <= count; ++step) {
        const int i = (bar + step) % count;
        const std::string_view text = text_of(i);
        if (!text.empty() && t.upperCase(static_cast<std::uint8_t>(text.front())) == wanted) {
          bar = i;
          break;
        }
      }
    }
    if (close == Close::none) draw();
  }
  // The box is closed before replace() draws the command line. Cancelling then returns with both
  // the line and the history pointer unchanged.
  boxes.closeBox(SaveAreaId::dialog);
  if (close == Close::cancel) return Continuation::auto_save;
  screen.state().transient.history_pointer = position_of(bar);
  line.replace(text_of(bar));
  // Choosing the empty bottom line clears the command line and runs nothing.
  if (close == Close::enter && !line.empty()) return line.run();
  return Continuation::auto_save;
}

}  // namespace command_line_command

// One line is added for the sentinel. With 25 rows at most 17 lines fit, the 16 most recent
// entries and the sentinel; older ones are left out. A longest entry of 40 characters gives width
// 41, and text beyond the limit of 66 is cut when drawn.
HistoryBoxSize historyBoxSize(const std::vector<CommandHistory::Entry>& entries, int rows) {
  std::size_t longest = 0;
  for (const CommandHistory::Entry& entry : entries) longest = std::max(longest, entry.text.size() + 1);
  HistoryBoxSize size;
  size.width = std::clamp(static_cast<int>(longest), 31, 66);
  size.lines = std::min(static_cast<int>(entries.size()) + 1, std::max(1, rows - 3 - 5));
  return size;
}

// The handlers keep references to the context and the line, so both must outlive the registered
// commands.
void registerCommandLineCommands(CommandRegistry& commands, PanelContext& context, CommandLine& line) {
  using namespace command_line_command;
  commands.add(CommandId::history_previous, [&line] { return historyPrevious(line); });
  commands.add(CommandId::history_next, [&line] { return historyNext(line); });
  commands.add(CommandId::complete_or_insert_name, [&line] { return completeOrInsertName(line); });
  commands.add(CommandId::insert_selected_names, [&line] { return insertSelectedNames(line); });
  commands.add(CommandId::insert_left_directory, [&line] { return insertDirectory(line, false); });
  commands.add(CommandId::insert_right_directory, [&line] { return insertDirectory(line, true); });
  commands.add(CommandId::history_dialog, [&context, &line] { return historyDialog(context, line); });
}

}  // namespace dk
