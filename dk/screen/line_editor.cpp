/*
 * Edits one line in place in a buffer that belongs to the caller. A key word passes three stages:
 * a pending literal flag, the table of editing commands, and plain insertion for what is left.
 * Commands and insertion share the same line record and rely on the cursor lying between 0 and the
 * length, with a zero byte ending the text. The return value tells the caller whether the key was
 * used up here.
 */
#include "dk/screen/line_editor.h"

#include <algorithm>
#include <cstring>

#include "dk/data/key_tables.h"
#include "dk/screen/screen.h"

namespace dk {

std::size_t EditedLine::length() const {
  // Without a zero byte the length is the size of the whole span.
  const auto end = std::find(text.begin(), text.end(), '\0');
  return static_cast<std::size_t>(end - text.begin());
}

bool isWordSeparator(char character) {
  constexpr std::string_view separators = " +:.,><|\\\t";
  return separators.find(character) != std::string_view::npos;
}

namespace {

// Skips separators first and then the word before them. In "copy a.txt" the cursor goes from 10 to
// 7, then to 5, then to 0.
std::uint8_t positionLeftOfWord(const EditedLine& line) {
  std::size_t p = line.cursor;
  while (p > 0 && isWordSeparator(line.text[p - 1])) --p;
  while (p > 0 && !isWordSeparator(line.text[p - 1])) --p;
  return static_cast<std::uint8_t>(p);
}

std::uint8_t positionRightOfWord(const EditedLine& line) {
  const std::size_t length = line.length();
  std::size_t p = line.cursor;
  // One character is always passed before separators are skipped, and the stop is at the end of a
  // word: in "copy a.txt" 0 leads to 4, but 3 leads to 6.
  if (p < length) ++p;
  while (p < length && isWordSeparator(line.text[p])) ++p;
  while (p < length && !isWordSeparator(line.text[p])) ++p;
  return static_cast<std::uint8_t>(p);
}

// Removes the characters from `from` up to (not including) `to`.
void erase(EditedLine& line, std::size_t from, std::size_t to) {
  const std::size_t length = line.length();
  if (to > length) to = length;
  if (from >= to) return;
  // The count includes the zero byte, and the ranges may overlap, hence memmove. Removing 1 to 3
  // from "abcd" moves "d" and the terminator, which leaves "ad".
  std::memmove(line.text.data() + from, line.text.data() + to, length - to + 1);
}

}  // namespace

namespace line_edit {

bool cursorLeft(EditedLine& line) {
  if (line.cursor > 0) --line.cursor;
  return true;
}

bool cursorRight(EditedLine& line) {
  if (line.cursor < line.length()) ++line.cursor;
  return true;
}

bool wordLeft(EditedLine& line) {
  line.cursor = positionLeftOfWord(line);
  return true;
}

bool wordRight(EditedLine& line) {
  line.cursor = positionRightOfWord(line);
  return true;
}

bool lineStart(EditedLine& line) {
  line.cursor = 0;
  return true;
}

bool lineEnd(EditedLine& line) {
  line.cursor = static_cast<std::uint8_t>(line.length());
  return true;
}

bool backspace(EditedLine& line) {
  if (line.cursor > 0) {
    --line.cursor;
    erase(line, line.cursor, line.cursor + 1u);
  }
  return true;
}

bool deleteCharacter(EditedLine& line) {
  erase(line, line.cursor, line.cursor + 1u);
  return true;
}

bool clearLine(EditedLine& line) {
  line.text[0] = '\0';
  line.cursor = 0;
  return true;
}

bool deleteToEnd(EditedLine& line) {
  line.text[line.cursor] = '\0';
  return true;
}

bool deleteWordLeft(EditedLine& line) {
  const std::uint8_t start = positionLeftOfWord(line);
  erase(line, start, line.cursor);
  // The cursor follows to the start of the removed part; left where it was, it could lie beyond
  // the shortened text.
  line.cursor = start;
  return true;
}

bool deleteWordRight(EditedLine& line) {
  erase(line, line.cursor, positionRightOfWord(line));
  return true;
}

bool literalNextKey(EditedLine& line) {
  // The flag outlives this call, so the next key meets it in editLine; a line without a flag
  // ignores the command.
  if (line.next_key_literal != nullptr) *line.next_key_literal = true;
  return false;
}

}  // namespace line_edit

bool insertCharacter(EditedLine& line, char character, Screen& screen) {
  // The cursor decides, not the length: a full line still takes characters before its end.
  if (line.cursor >= line.maximum) {
    screen.beep();
    return false;
  }
  // Everything from the cursor moves one place right within the maximum;
  // a character pushed beyond it is lost.
  const std::size_t end = std::min<std::size_t>(line.length() + 1, line.maximum);
  // Copying runs from the right so that no character is overwritten before it has moved. With
  // maximum 5, "X" at position 2 of "abcde" gives "abXcd"; the "e" lands in the terminator's place
  // and is cleared by the next line.
  for (std::size_t i = end; i > line.cursor; --i) line.text[i] = line.text[i - 1];
  line.text[line.maximum] = '\0';
  line.text[line.cursor++] = character;
  return true;
}

bool runLineEdit(LineEdit command, EditedLine& line) {
  using namespace line_edit;
  switch (command) {
    case LineEdit::cursor_left: return cursorLeft(line);
    case LineEdit::cursor_right: return cursorRight(line);
    case LineEdit::word_left: return wordLeft(line);
    case LineEdit::word_right: return wordRight(line);
    case LineEdit::line_start: return lineStart(line);
    case LineEdit::line_end: return lineEnd(line);
    case LineEdit::backspace: return backspace(line);
    case LineEdit::delete_character: return deleteCharacter(line);
    case LineEdit::clear_line: return clearLine(line);
    case LineEdit::delete_to_end: return deleteToEnd(line);
    case LineEdit::delete_word_left: return deleteWordLeft(line);
    case LineEdit::delete_word_right: return deleteWordRight(line);
    case LineEdit::literal_next_key: return literalNextKey(line);
    case LineEdit::count: break;
  }
  return false;
}

bool editLine(EditedLine& line, KeyWord key, Screen& screen) {
  const auto character = static_cast<char>(characterByte(key));
  // This comes before the command table, so that a control key meant literally is inserted and
  // does not run its command.
  if (line.next_key_literal != nullptr && *line.next_key_literal) {
    *line.next_key_literal = false;
    // A key without a character, such as a function key, still uses up the flag.
    if (character == '\0') return false;
    return insertCharacter(line, character, screen);
  }
  if (const LineEdit* command = findCommand(key, lineEditorKeys())) return runLineEdit(*command, line);
  if (key == 0) return false;
  // A character typed on the numeric keypad with Alt has scan byte 0 and is
  // inserted whatever its code.
  if (scanByte(key) != 0 && characterByte(key) < 32) return false;
  return insertCharacter(line, character, screen);
}

}  // namespace dk
