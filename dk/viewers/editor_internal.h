#pragma once
// What the pieces of the internal editor share: the editor with its text,
// cursor, window and deleted-text buffer. Drawing, the text edits, hex mode,
// the mouse, search and the save questions are each in a file of their own
// (editor_drawing.cpp, editor_editing.cpp, editor_hex.cpp, editor_mouse.cpp,
// editor_search.cpp, editor_save.cpp); editor.cpp starts the editor and
// runs its key loop.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/cell.h"
#include "dk/core/path_text.h"
#include "dk/data/editor_keys.h"
#include "dk/screen/mouse.h"
#include "dk/screen/screen.h"
#include "dk/viewers/editor_services.h"
#include "dk/viewers/editor_text.h"

namespace dk::editing {

// The cursor stays left of this column of a line.
inline constexpr std::size_t cursor_column_limit = 3900;
inline constexpr std::array<std::uint8_t, 2> line_break{'\r', '\n'};

// The help panel below the text of DK.MNU and the extension files.
enum class HelpKind : std::uint8_t { none, user_menu, extension };

// One file open in the editor, from the first drawing to leaving it.
class Editor {
 public:
  Editor(EditorServices& services, std::string_view path, std::size_t capacity)
      : services_(services), screen_(services.screen()), path_(path), text_(capacity) {}

  EditorText& text() { return text_; }
  void setWindow(Rect window, bool small) {
    window_ = window;
    small_ = small;
    has_status_ = window.width >= 79;
  }
  void setHelpKind(HelpKind kind) { help_kind_ = kind; }
  [[nodiscard]] bool written() const { return written_; }
  void run();

 private:
  [[nodiscard]] bool hex() const { return services_.search.hex_mode; }
  [[nodiscard]] int height() const { return window_.height; }
  [[nodiscard]] std::size_t column() const { return displayColumn(text_.line(), cursor_); }
  static std::size_t displayColumn(std::span<const std::uint8_t> line, std::size_t upto);
  [[nodiscard]] std::size_t indexAtColumn(std::size_t wanted) const;

  void drawStatusFrame();
  void drawHelpPanel();
  void updateStatus();
  void drawWindow();
  void drawTextRow(int row, std::span<const std::uint8_t> first, std::span<const std::uint8_t> rest);
  void drawHexRow(int row, std::size_t from);
  void placeCursor();
  void keepVisible(bool vertical);

  // Text-mode movement and edits.
  void storeLine();
  void goToLine(std::size_t start, std::size_t number);
  bool lineDown();
  bool lineUp();
  void moveLeft();
  void moveRight();
  void wordLeft();
  void wordRight();
  [[nodiscard]] std::size_t wordLeftOf(std::size_t at) const;
  [[nodiscard]] std::size_t wordRightOf(std::size_t at) const;
  void pageUp();
  void pageDown();
  void textEnd();
  bool roomFor(std::size_t bytes);
  void insertCharacter(std::uint8_t c);
  void splitLine();
  void remember(std::span<const std::uint8_t> removed);
  void eraseRange(std::size_t from, std::size_t to);
  void joinNext();
  void deleteCharacter();
  void backspace();
  void deleteLine();
  void reinsert();

  // Hex mode.
  void toggleHex();
  void hexCommand(EditorCommand command);
  void hexType(std::uint8_t c);
  [[nodiscard]] std::size_t hexRows() const { return text_.length() / 16 + 1; }

  // A mouse event while a button is held; true when it moved the cursor
  // line vertically.
  bool mouse(const MouseReading& pointer);
  void pointAtText(int row, int column);
  void pointAtHex(int row, int column);

  void search(bool askFirst);
  bool save();
  bool saveAs();
  // False when the editor is to be left.
  bool command(EditorCommand command);
  bool leave();

  EditorServices& services_;
  Screen& screen_;
  std::string path_;
  EditorText text_;
  Rect window_{0, 1, screen_columns, 23};
  bool small_ = false;
  bool has_status_ = true;
  HelpKind help_kind_ = HelpKind::none;

  std::size_t line_number_ = 0;
  std::size_t cursor_ = 0;
  std::size_t desired_column_ = 0;
  std::size_t top_line_ = 0;
  std::size_t top_start_ = 0;
  std::size_t column_offset_ = 0;
  // Hex mode: the cursor's offset in the text and the top row.
  std::size_t hex_offset_ = 0;
  std::size_t hex_top_row_ = 0;
  bool hex_column_ = false;  // the character column
  bool low_nibble_ = false;
  bool written_ = false;
  bool literal_ = false;
  std::vector<std::uint8_t> deleted_;
  std::string shown_status_;
  bool mouse_held_ = false;  // a button is held since an earlier pass
  bool mouse_acts_ = false;  // that press began inside the window
};

}  // namespace dk::editing
