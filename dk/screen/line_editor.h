#pragma once
// The one line editor for every single-line input: the command line, the
// input lines of dialogs, the command building of the user menu.

#include <cstdint>
#include <span>
#include <string_view>

#include "dk/screen/display_services.h"
#include "dk/data/key_tables.h"

namespace dk {

class Screen;

// The line being edited: an ASCIIZ buffer of at least maximum + 1 bytes, the
// cursor (0 .. length) and the maximum length the caller allows (the
// command line uses 123). The next-key-is-literal flag is the program's
// (Ctrl-Q sets it, the next key consumes it).
struct EditedLine {
  std::span<char> text;
  std::uint8_t cursor = 0;
  std::uint8_t maximum = 0;
  bool* next_key_literal = nullptr;

  [[nodiscard]] std::size_t length() const;
  [[nodiscard]] std::string_view view() const { return {text.data(), length()}; }
};

// Blank, "+", ":", ".", ",", ">", "<", "|", "\" and tab.
[[nodiscard]] bool isWordSeparator(char character);

// Applies one key. Returns true when the key changed the line or the cursor;
// false when it was refused or is not an editing key (the caller treats it).
bool editLine(EditedLine& line, KeyWord key, Screen& screen);

// The commands of the editing key tables; each reports whether it changed
// the line (Ctrl-Q does not).
bool runLineEdit(LineEdit command, EditedLine& line);
namespace line_edit {
bool cursorLeft(EditedLine& line);
bool cursorRight(EditedLine& line);
bool wordLeft(EditedLine& line);
bool wordRight(EditedLine& line);
bool lineStart(EditedLine& line);
bool lineEnd(EditedLine& line);
bool backspace(EditedLine& line);
bool deleteCharacter(EditedLine& line);
bool clearLine(EditedLine& line);
bool deleteToEnd(EditedLine& line);
bool deleteWordLeft(EditedLine& line);
bool deleteWordRight(EditedLine& line);
bool literalNextKey(EditedLine& line);
}  // namespace line_edit

// Inserts one character at the cursor (see editLine); beeps and refuses at the maximum.
bool insertCharacter(EditedLine& line, char character, Screen& screen);

}  // namespace dk
