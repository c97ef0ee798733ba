/*
 * Edits a command line in place in the carry-over block's buffer and paints it on one screen row.
 * The text lives in that buffer, while its cursor, scroll offset and row live in the transient
 * state. line() builds a new view of both for each operation, so a moved cursor has to be written
 * back to the transient state or it is lost. insert() changes the buffer without painting; its
 * callers draw afterwards. Running a line only records it in the history and returns a
 * Continuation that asks for it to be run.
 */
#include "dk/core/command_line.h"

#include <algorithm>
#include <cstring>

#include "dk/core/dos_names.h"
#include "dk/core/shell_quoting.h"

namespace dk {

EditedLine CommandLine::line() const {
  ProgramState& state = panels_.state();
  EditedLine edited;
  // A command set's first command can be longer than a line: the line is
  // what fits.
  edited.text = std::span<char>(state.carryOver().command_buffer).first(command_line_maximum + 1);
  // This is a copy, clamped to the text length, so a cursor left over from a longer text cannot
  // point behind the end.
  edited.cursor = std::min<std::uint8_t>(state.transient.command_line_cursor,
                                         static_cast<std::uint8_t>(edited.length()));
  edited.maximum = static_cast<std::uint8_t>(command_line_maximum);
  edited.next_key_literal = &state.transient.next_key_literal;
  return edited;
}

CommandHistory CommandLine::history() const { return CommandHistory(HistoryBytes(panels_.state().carryOver().history)); }

bool CommandLine::empty() const { return panels_.state().carryOver().command_buffer[0] == '\0'; }

// For "C:\DOS" this gives "C:\DOS>" with the path option and "C>" without it. An unknown directory
// is shown as drive C.
std::string CommandLine::prompt() const {
  const std::string& directory = panels_.currentDirectory();
  std::string out(1, directory.empty() ? 'C' : directory.front());
  if (panels_.state().options().path_prompt != 0 && directory.size() > 1) out += directory.substr(1);
  if (panels_.currentDirectoryUnreadable()) out += '?';
  out += '>';
  return out;
}

// Moves the row down when the active panel would cover it, never up to close a gap. A panel bottom
// of 22 turns row 10 into 23; the last screen row is the limit.
void CommandLine::keepRowBelowPanel() {
  TransientGlobals& t = panels_.state().transient;
  PanelRecord& active = panels_.active();
  int row = t.command_line_row;
  if (active.isVisible()) row = std::max(row, panels_.geometry(active).bottom() + 1);
  t.command_line_row = static_cast<std::uint8_t>(std::clamp(row, 0, t.screen_rows - 1));
}

void CommandLine::draw() {
  keepRowBelowPanel();
  Screen& s = panels_.screen();
  TransientGlobals& t = panels_.state().transient;
  const int row = t.command_line_row;
  const std::uint8_t attribute = t.dos_text_attribute;
  // Cutting the prompt to 79 columns leaves at least one column for the text and the cursor.
  const std::string shown_prompt = prompt().substr(0, screen_columns - 1);
  const int prompt_length = static_cast<int>(shown_prompt.size());
  const int width = screen_columns - prompt_length;
  const EditedLine edited = line();
  const int cursor = edited.cursor;
  int scroll = t.command_line_scroll;
  // Scroll back first, then forward, so that the cursor stays on screen even when a long prompt
  // leaves less room than the margin. With "C>" the width is 78: cursor 100 gives scroll 23 and
  // screen column 79; moving back to cursor 25 then lowers the scroll to 20.
  scroll = std::min(scroll, std::max(0, cursor - command_line_scroll_margin));
  if (cursor - scroll > width - 1) scroll = cursor - (width - 1);
  t.command_line_scroll = static_cast<std::uint8_t>(scroll);

  s.fill({0, row, screen_columns, 1}, Cell{' ', attribute});
  s.writeText(0, row, shown_prompt, attribute);
  const std::string_view text = edited.view().substr(0, command_line_maximum);
  if (static_cast<std::size_t>(scroll) < text.size())
    s.writeText(prompt_length, row, text.substr(static_cast<std::size_t>(scroll), static_cast<std::size_t>(width)),
                attribute);
  s.showRectangle({0, row, screen_columns, 1});
  s.setCursorPosition(prompt_length + cursor - scroll, row);
}

void CommandLine::clear() {
  EditedLine edited = line();
  line_edit::clearLine(edited);
  panels_.state().transient.command_line_cursor = 0;
  draw();
}

Continuation CommandLine::typeKey(KeyWord key) {
  EditedLine edited = line();
  edited.text[command_line_maximum] = '\0';
  // The old text has to be copied, because the editor changes the buffer that the view points to.
  const std::string before(edited.view());
  const std::uint8_t cursor_before = edited.cursor;
  editLine(edited, key, panels_.screen());
  panels_.state().transient.command_line_cursor = edited.cursor;
  if (edited.view() != before || edited.cursor != cursor_before) draw();
  return Continuation::auto_save;
}

Continuation CommandLine::run() {
  CarryOverBlock& c = panels_.state().carryOver();
  const std::size_t length = line().length();
  // A second zero follows the line's own terminator, so leftovers of a longer earlier text do not
  // come directly behind it.
  c.command_buffer[length + 1] = '\0';
  if (length > 0) history().add(std::string_view(c.command_buffer.data(), length));
  return Continuation::run_command;
}

Continuation CommandLine::runProgram(std::string_view name) {
  const std::string typed = commandNameOf(panels_.active().path(), name);
  if (typed.empty()) return Continuation::auto_save;
  // A host path names a file the shell would look for on its PATH: the
  // program in the panel's directory is named with "./".
  replace(hostNames() ? "./" + typed : typed);
  return run();
}

bool CommandLine::hostNames() {
  return panels_.disk()([](OsServices& os) { return DosResult<std::string>{0, os.hostCurrentDirectory()}; })
      .value.starts_with('/');
}

// The text must not point into the command buffer, which is cleared before the insertion. A text
// longer than the maximum is not inserted and leaves the line empty.
void CommandLine::replace(std::string_view text) {
  EditedLine edited = line();
  line_edit::clearLine(edited);
  panels_.state().transient.command_line_cursor = 0;
  insert(text);
  draw();
}

bool CommandLine::insert(std::string_view text) {
  EditedLine edited = line();
  edited.text[command_line_maximum] = '\0';
  const std::size_t length = edited.length();
  if (length + text.size() > command_line_maximum) return false;
  if (text.empty()) return true;
  char* at = edited.text.data() + edited.cursor;
  // The count includes the terminator. Inserting "abc" at cursor 3 of "cd x" moves two bytes, "x"
  // and its zero, from 3 to 6; the line becomes "cd abcx" with the cursor at 6.
  std::memmove(at + text.size(), at, length - edited.cursor + 1);
  std::memcpy(at, text.data(), text.size());
  panels_.state().transient.command_line_cursor = static_cast<std::uint8_t>(edited.cursor + text.size());
  return true;
}

std::string CommandLine::commandNameOf(std::string_view directory, std::string_view name) {
  if (name == "..") return "..";
  const auto host = panels_.disk()([&](OsServices& os) { return os.commandPathOf(pathInDirectory(directory, name)); });
  if (!host.ok()) {
    // A host name without a code page 437 form cannot be typed: its alias.
    panels_.screen().beep();
    return shellQuoted(name);
  }
  const std::string_view component = lastPathComponent(host.value);
  return host.value.starts_with('/') ? shellQuoted(component) : std::string(component);
}

std::string CommandLine::commandPathOf(std::string_view directory) {
  const auto host = panels_.disk()([&](OsServices& os) { return os.commandPathOf(directory); });
  if (!host.ok()) return {};
  const char separator = host.value.starts_with('/') ? '/' : '\\';
  std::string path = host.value;
  const bool ends = !path.empty() && path.back() == separator;
  // The separator is taken off and put back outside the quotes, so a name can be typed directly
  // behind it. The root "/" becomes empty here and comes out as "/" again.
  if (ends) path.pop_back();
  std::string out = path.empty() || separator != '/' ? path : shellQuoted(path);
  return out + separator;
}

void CommandLine::complete() {
  const std::string now = typed();
  // The prefix is kept while the line is still what the last completion left. After "d" was
  // completed to "dir", the next call searches for "d" again and can reach "del"; an edited line
  // starts a new prefix.
  if (now != completed_ || completion_prefix_.empty()) completion_prefix_ = now;
  TransientGlobals& t = panels_.state().transient;
  const UpperCaseTable upper(t.upper_case);
  const auto found = history().findStartingWith(t.history_pointer, completion_prefix_, upper);
  if (!found) {
    completed_.clear();
    return;
  }
  t.history_pointer = *found;
  replace(history().entryAt(*found));
  // Read back from the buffer, so that the comparison in the next call is with what the line
  // really holds.
  completed_ = typed();
}

}  // namespace dk
