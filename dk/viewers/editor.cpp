/*
 * Opens one file in the editor, runs the key loop until the user leaves, and then puts the panels'
 * screen and options back. runEditor decides whether the file is new, reads an existing one into
 * memory and sets up the window before it calls run(). In run() a key is turned into a command, a
 * typed character or a mouse action, and keepVisible() then scrolls and redraws. command() reports
 * through its result whether the loop goes on. Screen, options and search state are shared with
 * the caller, so the order of saving, changing and restoring them matters.
 */
#include "dk/viewers/editor.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dk/data/colour_roles.h"
#include "dk/data/editor_keys.h"
#include "dk/data/editor_texts.h"
#include "dk/data/viewer_texts.h"
#include "dk/screen/message_box.h"
#include "dk/viewers/editor_internal.h"
#include "dk/viewers/file_start.h"
#include "dk/viewers/viewer.h"

namespace dk {

namespace editing {

namespace {

constexpr int hex_context = 6;
constexpr int text_context = 7;
constexpr int small_context = 10;

}  // namespace

// Returns false to end the loop in run(). A true result from leave() or save() is therefore turned
// round, and a save_and_leave whose save() returns false keeps the editor open. The first switch
// holds the commands that work in both modes; what is left goes to the hex or the text commands.
bool Editor::command(EditorCommand command) {
  using enum EditorCommand;
  switch (command) {
    case literal_next: literal_ = true; return true;
    case save: (void)this->save(); return true;
    case save_as: (void)saveAs(); return true;
    case toggle_hex: toggleHex(); return true;
    case search: this->search(true); return true;
    case search_again: this->search(false); return true;
    case leave: return !this->leave();
    case save_and_leave: return !this->save();
    default: break;
  }
  if (hex()) {
    hexCommand(command);
    return true;
  }
  switch (command) {
    case tab: insertCharacter('\t'); break;
    case EditorCommand::left: moveLeft(); break;
    case EditorCommand::right: moveRight(); break;
    case word_left: wordLeft(); break;
    case word_right: wordRight(); break;
    case up: {
      // The column wanted is the one from before the vertical moves began, not the present one. On
      // a shorter line indexAtColumn() gives the line's end, and a later longer line brings the
      // cursor back out.
      if (lineUp()) cursor_ = std::min(indexAtColumn(desired_column_), text_.lineLength());
      break;
    }
    case down: {
      if (lineDown()) cursor_ = std::min(indexAtColumn(desired_column_), text_.lineLength());
      break;
    }
    case page_up: pageUp(); break;
    case page_down: pageDown(); break;
    case line_home: cursor_ = 0; break;
    // A line can run past the column limit, so the end reached here is the character at that limit
    // if it comes first.
    case line_end: cursor_ = std::min(text_.lineLength(), indexAtColumn(cursor_column_limit)); break;
    case text_start:
      goToLine(0, 0);
      cursor_ = 0;
      break;
    case text_end: textEnd(); break;
    case delete_character: deleteCharacter(); break;
    case backspace: this->backspace(); break;
    // At the start of a line both ends of the range are 0, and eraseRange() leaves the deleted
    // text alone.
    case delete_word_left: eraseRange(wordLeftOf(cursor_), cursor_); break;
    case delete_word_right: {
      const std::size_t from = cursor_;
      eraseRange(from, wordRightOf(from));
      break;
    }
    case delete_to_line_end: eraseRange(cursor_, text_.lineLength()); break;
    case delete_line: deleteLine(); break;
    case reinsert: this->reinsert(); break;
    default: break;
  }
  return true;
}

// The status frame and help panel are drawn once here; the window itself is redrawn by
// keepVisible() after each key.
void Editor::run() {
  drawStatusFrame();
  drawHelpPanel();
  keepVisible(false);
  Dialogs& dialogs = services_.dialogs;
  for (;;) {
    if (mouse_held_ && dialogs.pointer().buttons == 0) mouse_held_ = false;
    dialogs.setHelpTopic(editor_texts::help_topic);
    // The small window's context wins over hex and text.
    const int context = small_ ? small_context : hex() ? hex_context : text_context;
    const KeyWord key = dialogs.readKey(static_cast<std::uint8_t>(context));
    screen_.hideCursor();
    // Mouse events arrive as keys with their own scan code. They skip the key handling below, so a
    // pending literal_ survives them.
    if (scanByte(key) == keys::mouse_scan) {
      keepVisible(mouse(dialogs.pointer()));
      continue;
    }
    mouse_held_ = false;
    bool vertical = false;
    // After literal_next the key is taken as a character before the command table is searched. A
    // key with no character byte just ends the literal state.
    if (literal_) {
      literal_ = false;
      if (characterByte(key) != 0) {
        if (hex())
          hexType(characterByte(key));
        else
          insertCharacter(characterByte(key));
      }
    } else if (const EditorCommand* found = findCommand(key, editorKeys())) {
      // Up and down alone keep the desired column; another key makes the column it ends on the new
      // one.
      vertical = *found == EditorCommand::up || *found == EditorCommand::down;
      if (!command(*found)) break;
    } else if (hex()) {
      if (characterByte(key) != 0) hexType(characterByte(key));
    } else if (characterByte(key) == '\r' && scanByte(key) != 0) {
      // A carriage return with a scan code splits the line. One without a scan code falls through
      // to the next branch and is inserted as a character.
      splitLine();
    } else if (scanByte(key) == 0 || characterByte(key) >= 0x20) {
      // Control characters that carry a scan code and belong to no command are dropped here.
      if (key != 0) insertCharacter(characterByte(key));
    }
    keepVisible(vertical);
  }
}

}  // namespace editing

namespace {

using editing::Editor;
using editing::HelpKind;

// Interrupt keys are polled between pieces, so this bounds how much is read before the user can
// break off. A file of 100000 bytes is read as 65280 and then 34720.
constexpr std::size_t read_piece = 65280;

// Compares the last path component in upper case, so neither the directory nor the case of the
// name matters.
HelpKind helpKindOf(std::string_view path) {
  const std::string name = upperCased(lastDosComponent(path));
  if (name == "DK.MNU") return HelpKind::user_menu;
  if (name == "DK.EXT" || name == "DKVIEW.EXT" || name == "DKEDIT.EXT") return HelpKind::extension;
  return HelpKind::none;
}

}  // namespace

EditorOutcome runEditor(EditorServices& services, std::string_view dosPath) {
  Screen& screen = services.screen();
  ProgramState& state = services.state;
  // A copy taken before any box or window is drawn; it is written back once the editor is left.
  const CellBuffer panel_screen = screen.buffer();
  const std::size_t capacity = services.capacity != 0
                                   ? services.capacity
                                   : std::max(state.transient.work_buffer.size(), editor_capacity_minimum);
  const bool small = services.small_window.has_value();
  const HelpKind help = small ? HelpKind::none : helpKindOf(dosPath);

  // The start shared with the viewer; a missing file is a new one.
  bool is_new = false;
  {
    DiskCall disk(services.os, state.transient.critical_error_happened);
    const auto attributes = disk([&](OsServices& os) { return os.getAttributes(dosPath); });
    // Just the file-not-found error makes a new file. Other errors go on to startReading(), and a
    // diskette_check, where one is set, must agree as well.
    is_new = !attributes.ok() && attributes.error == dos_error::file_not_found &&
             (!services.diskette_check || services.diskette_check(dosPath));
  }
  const std::uint8_t saved_clock = state.options().clock;
  const std::uint8_t saved_key_bar = state.options().key_bar;
  Editor editor(services, dosPath, capacity);
  if (!is_new) {
    auto started = startReading(services, dosPath, editor_texts::edit_title);
    if (!started) return EditorOutcome::not_started;
    // A file of exactly the capacity is refused too. Button 0 hands it to the viewer, after the
    // file is closed here; either answer ends as not_started.
    if (started->size >= capacity) {
      closeLoadingBox(services);
      services.dialogs.boxes().setArgument(1, shownName(services, dosPath, editor_texts::name_maximum));
      const std::array<BoxLine, 2> lines{editor_texts::too_large_name, editor_texts::too_large};
      BoxTexts texts;
      texts.title = editor_texts::edit_title;
      texts.lines = lines;
      texts.buttons = editor_texts::too_large_buttons;
      if (questionBox(services.dialogs, texts) == 0) {
        started->file.close();
        (void)runViewer(services, dosPath);
      }
      return EditorOutcome::not_started;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(started->size));
    std::size_t total = 0;
    while (total < bytes.size()) {
      const std::size_t want = std::min(read_piece, bytes.size() - total);
      std::size_t got = 0;
      // The poll runs after a successful read. A failed read or an interrupt key gives up the
      // start before the text or the options are touched.
      if (started->file.readAt(total, std::span(bytes).subspan(total, want), &got) != ViewedFile::ReadResult::read ||
          services.keys.pollInterruptKeys()) {
        closeLoadingBox(services);
        return EditorOutcome::not_started;
      }
      total += got;
      // A short read means the file ended earlier than its size said; the resize below then drops
      // the unread tail.
      if (got < want) break;
    }
    bytes.resize(total);
    started->file.close();
    closeLoadingBox(services);
    editor.text().assign(bytes);
  } else if (help == HelpKind::none && !small) {
    // Asks before starting a new file, except for the menu and extension files and in the small
    // window. An answer other than button 0 gives up.
    services.dialogs.boxes().setArgument(1, shownName(services, dosPath, editor_texts::name_maximum));
    const std::array<BoxLine, 2> lines{viewer_texts::cannot_find, "^V"};
    BoxTexts texts;
    texts.title = editor_texts::edit_title;
    texts.lines = lines;
    texts.buttons = editor_texts::new_file_buttons;
    if (questionBox(services.dialogs, texts) != 0) return EditorOutcome::not_started;
  }

  // The full window leaves the top and bottom rows free: on 25 rows it covers rows 1 to 23.
  Rect window = services.small_window.value_or(Rect{0, 1, screen_columns, screen.rows() - 2});
  // drawHelpPanel() starts right below the window, so the panel's rows are taken off its height.
  if (help != HelpKind::none) window.height -= editor_texts::help_panel_rows;
  editor.setWindow(window, small);
  editor.setHelpKind(help);
  if (small && window.row > 0)
    screen.writeText(window.column + editor_texts::dirinfo_title_column, window.row - 1, editor_texts::edit_title,
                     screen.attributeOfRole(colour_role::panel_cursor));
  services.search.hex_mode = false;
  // Changed after the last early return, so those returns have nothing to restore.
  state.options().clock = 0;
  state.options().key_bar = 1;
  state.transient.key_bar_drawn_set = key_bar_not_drawn;
  editor.run();
  // toggleHex() sets this flag in the caller's search state, and the user may leave while in hex
  // mode.
  services.search.hex_mode = false;
  screen.hideCursor();
  screen.buffer() = panel_screen;
  state.options().clock = saved_clock;
  state.options().key_bar = saved_key_bar;
  state.transient.key_bar_drawn_set = key_bar_not_drawn;
  screen.showScreen();
  return editor.written() ? EditorOutcome::left_after_writing : EditorOutcome::left;
}

}  // namespace dk
