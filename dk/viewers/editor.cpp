#include "dk/viewers/editor.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dk/core/safe_save.h"
#include "dk/data/colour_roles.h"
#include "dk/data/editor_keys.h"
#include "dk/data/editor_texts.h"
#include "dk/data/viewer_texts.h"
#include "dk/screen/markup.h"
#include "dk/screen/message_box.h"
#include "dk/viewers/editor_text.h"
#include "dk/viewers/file_start.h"
#include "dk/viewers/search_dialog.h"
#include "dk/viewers/viewer.h"
#include "dk/viewers/viewer_format.h"

namespace dk {

namespace {

constexpr std::size_t read_piece = 65280;
constexpr std::size_t cursor_column_limit = 3900;
constexpr std::size_t deleted_maximum = 4002;
constexpr std::uint8_t right_arrow = 0x1A;
constexpr std::uint8_t left_arrow = 0x1B;
constexpr std::array<std::uint8_t, 2> line_break{'\r', '\n'};
constexpr int hex_context = 6;
constexpr int text_context = 7;
constexpr int small_context = 10;

bool isSeparator(std::uint8_t c) {
  constexpr std::string_view separators = " +:.,><|\\\t";
  return separators.find(static_cast<char>(c)) != std::string_view::npos;
}

int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string upperCased(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string_view lastComponent(std::string_view path) {
  const auto cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

enum class HelpKind : std::uint8_t { none, user_menu, extension };

HelpKind helpKindOf(std::string_view path) {
  const std::string name = upperCased(lastComponent(path));
  if (name == "DK.MNU") return HelpKind::user_menu;
  if (name == "DK.EXT" || name == "DKVIEW.EXT" || name == "DKEDIT.EXT") return HelpKind::extension;
  return HelpKind::none;
}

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

std::size_t Editor::displayColumn(std::span<const std::uint8_t> line, std::size_t upto) {
  std::size_t c = 0;
  for (std::size_t i = 0; i < upto && i < line.size(); ++i) c = line[i] == '\t' ? (c | 7) + 1 : c + 1;
  return c;
}

std::size_t Editor::indexAtColumn(std::size_t wanted) const {
  const auto line = text_.line();
  std::size_t c = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::size_t next = line[i] == '\t' ? (c | 7) + 1 : c + 1;
    if (next > wanted) return i;
    c = next;
  }
  return line.size();
}

// --- Drawing -------------------------------------------------------------------

void Editor::drawStatusFrame() {
  if (!has_status_) return;
  const std::uint8_t a = screen_.attributeOfRole(viewer_role::status);
  screen_.fill(Rect{0, 0, screen_columns, 1}, Cell{' ', a});
  screen_.writeText(0, 0, editor_texts::status_edit, a);
  screen_.writeText(4, 0, ":", a);
  screen_.writeText(6, 0, shownName(services_, path_, editor_texts::status_name_maximum), a);
  screen_.writeText(41, 0, editor_texts::status_line, a);
  screen_.writeText(52, 0, editor_texts::status_column, a);
  screen_.writeText(70, 0, editor_texts::status_free, a);
  shown_status_.clear();
}

void Editor::drawHelpPanel() {
  if (help_kind_ == HelpKind::none) return;
  const auto& help = help_kind_ == HelpKind::user_menu ? editor_texts::user_menu_help : editor_texts::extension_help;
  const int top = window_.row + window_.height;
  const std::uint8_t edge = screen_.attributeOfRole(editor_texts::help_panel_edge_role);
  const std::uint8_t a = screen_.attributeOfRole(editor_texts::help_panel_role);
  screen_.fill(Rect{0, top, screen_columns, 1}, Cell{0xDC, edge});
  screen_.fill(Rect{0, top + 1, screen_columns, 8}, Cell{' ', a});
  screen_.fill(Rect{2, top + 1, 76, 1}, Cell{0xCD, a});
  screen_.fill(Rect{2, top + 8, 76, 1}, Cell{0xCD, a});
  CellBuffer& cells = screen_.buffer();
  cells.at(1, top + 1) = Cell{0xC9, a};
  cells.at(78, top + 1) = Cell{0xBB, a};
  cells.at(1, top + 8) = Cell{0xC8, a};
  cells.at(78, top + 8) = Cell{0xBC, a};
  for (int r = 2; r <= 7; ++r) {
    cells.at(1, top + r) = Cell{0xBA, a};
    cells.at(78, top + r) = Cell{0xBA, a};
    screen_.writeText(3, top + r, help.format[static_cast<std::size_t>(r - 2)], a);
    screen_.writeText(46, top + r, editor_texts::help_legend[static_cast<std::size_t>(r - 2)], a);
  }
  screen_.writeText(40 - static_cast<int>(help.title.size()) / 2, top + 1, help.title, a);
  screen_.fill(Rect{0, top + 9, screen_columns, 1}, Cell{0xDF, edge});
  screen_.showRectangle(Rect{0, top, screen_columns, editor_texts::help_panel_rows});
}

void Editor::updateStatus() {
  if (!has_status_) return;
  const std::uint8_t a = screen_.attributeOfRole(viewer_role::status);
  const CountryInfo& country = services_.state.transient.country;
  auto left5 = [](std::size_t value) {
    std::string s = std::to_string(value);
    s.resize(5, ' ');
    return s.substr(0, 5);
  };
  const std::size_t line = hex() ? hex_offset_ / 16 : line_number_;
  const std::size_t col = hex() ? hex_offset_ % 16 : column();
  std::int64_t free = hex() ? static_cast<std::int64_t>(text_.capacity()) - static_cast<std::int64_t>(text_.length())
                            : text_.freeSpace();
  if (free < 0) free = 0;
  std::string status;
  status += text_.modified ? '*' : ' ';
  status += literal_ ? '"' : ' ';
  const std::string free_text = rightAligned(groupedNumber(static_cast<std::uint64_t>(free), country), 13);
  const std::string fields = left5(line + 1) + "|" + left5(col + 1) + "|" + free_text.substr(free_text.size() - 7);
  status += fields;
  if (status == shown_status_) return;
  shown_status_ = status;
  screen_.writeText(38, 0, status.substr(0, 2), a);
  screen_.writeText(46, 0, left5(line + 1), a);
  screen_.writeText(56, 0, left5(col + 1), a);
  screen_.writeText(62, 0, free_text.substr(free_text.size() - 7), a);
  screen_.showRectangle(Rect{0, 0, screen_columns, 1});
}

void Editor::drawTextRow(int row, std::span<const std::uint8_t> first, std::span<const std::uint8_t> rest) {
  const std::uint8_t normal = screen_.attributeOfRole(viewer_role::text);
  const std::uint8_t arrow = screen_.attributeOfRole(viewer_role::arrow);
  CellBuffer& cells = screen_.buffer();
  const int width = window_.width;
  std::size_t c = 0;
  bool cut = false;
  auto lay = [&](std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) {
      const std::size_t next = byte == '\t' ? (c | 7) + 1 : c + 1;
      for (; c < next; ++c) {
        if (c < column_offset_) continue;
        const std::size_t shown = c - column_offset_;
        if (shown >= static_cast<std::size_t>(width)) {
          cells.at(window_.column + width - 1, row) = Cell{right_arrow, arrow};
          cut = true;
          return;
        }
        cells.at(window_.column + static_cast<int>(shown), row) = Cell{byte == '\t' ? std::uint8_t{' '} : byte, normal};
      }
    }
  };
  lay(first);
  if (!cut) lay(rest);
  if (column_offset_ != 0) cells.at(window_.column, row) = Cell{left_arrow, arrow};
}

void Editor::drawHexRow(int row, std::size_t from) {
  const auto bytes = text_.bytes();
  if (from > bytes.size()) return;
  const std::uint8_t normal = screen_.attributeOfRole(viewer_role::text);
  CellBuffer& cells = screen_.buffer();
  const std::string position = hexPosition(from);
  const int x = window_.column;
  screen_.writeText(x + 9 - static_cast<int>(std::min<std::size_t>(position.size(), 9)), row, position, normal);
  static constexpr char digits[] = "0123456789ABCDEF";
  const std::size_t to = std::min(bytes.size(), from + 16);
  for (std::size_t i = from; i < to; ++i) {
    const int k = static_cast<int>(i - from);
    const std::uint8_t byte = bytes[i];
    const int col = x + 11 + 3 * k + k / 4;
    cells.at(col, row) = Cell{static_cast<std::uint8_t>(digits[byte >> 4]), normal};
    cells.at(col + 1, row) = Cell{static_cast<std::uint8_t>(digits[byte & 15]), normal};
    cells.at(x + 63 + k, row) = Cell{byte == 0 ? std::uint8_t{'.'} : byte, normal};
  }
}

void Editor::drawWindow() {
  screen_.fill(window_, Cell{' ', screen_.attributeOfRole(viewer_role::text)});
  if (hex()) {
    for (int r = 0; r < height(); ++r) {
      const std::size_t row = hex_top_row_ + static_cast<std::size_t>(r);
      if (row * 16 > text_.length() || (row * 16 == text_.length() && row != 0 && row * 16 != hex_offset_ - hex_offset_ % 16)) break;
      drawHexRow(window_.row + r, row * 16);
    }
  } else {
    std::size_t start = top_start_;
    for (int r = 0; r < height(); ++r) {
      const std::size_t number = top_line_ + static_cast<std::size_t>(r);
      if (number == line_number_) {
        std::span<const std::uint8_t> rest;
        if (!text_.lineComplete()) {
          const std::size_t end = text_.lineEnd(text_.loadedEnd());
          rest = text_.bytes().subspan(text_.loadedEnd(), end - text_.loadedEnd());
        }
        drawTextRow(window_.row + r, text_.line(), rest);
      } else {
        const std::size_t end = text_.lineEnd(start);
        drawTextRow(window_.row + r, text_.bytes().subspan(start, end - start), {});
      }
      std::optional<std::size_t> next;
      if (number == line_number_) {
        // The current line's start in the text may have moved with its edits.
        const std::size_t end = text_.lineComplete() ? text_.loadedEnd() : text_.lineEnd(text_.loadedEnd());
        if (end < text_.length()) next = end + 2;
        if (!text_.lineChanged()) next = text_.nextLine(text_.lineStart());
      } else {
        next = text_.nextLine(start);
      }
      if (!next) break;
      start = *next;
    }
  }
  screen_.showRectangle(window_);
}

void Editor::placeCursor() {
  if (hex()) {
    const int byte = static_cast<int>(hex_offset_ % 16);
    const int row = window_.row + static_cast<int>(hex_offset_ / 16 - hex_top_row_);
    const int col = hex_column_ ? 63 + byte : 11 + 3 * byte + byte / 4 + (low_nibble_ ? 1 : 0);
    screen_.setCursorPosition(window_.column + col, row);
    return;
  }
  screen_.setCursorPosition(window_.column + static_cast<int>(column() - column_offset_),
                            window_.row + static_cast<int>(line_number_ - top_line_));
}

void Editor::keepVisible(bool vertical) {
  const auto h = static_cast<std::size_t>(height());
  if (hex()) {
    const std::size_t row = hex_offset_ / 16;
    if (row < hex_top_row_) hex_top_row_ = row;
    if (row >= hex_top_row_ + h) hex_top_row_ = row - (h - 1);
    desired_column_ = vertical ? desired_column_ : hex_offset_ % 16;
  } else {
    const std::size_t c = column();
    if (!vertical) desired_column_ = c;
    if (c < column_offset_ || (c == column_offset_ && column_offset_ > 0)) column_offset_ = c == 0 ? 0 : c - 1;
    if (c >= column_offset_ + static_cast<std::size_t>(window_.width) - 1)
      column_offset_ = c - static_cast<std::size_t>(window_.width) + 2;
    if (line_number_ < top_line_) {
      top_line_ = line_number_;
      top_start_ = text_.lineStart();
    } else if (line_number_ >= top_line_ + h) {
      // Step back from the cursor line, which is nearer than the old top.
      std::size_t start = text_.lineStart();
      const std::size_t wanted = line_number_ - (h - 1);
      for (std::size_t n = line_number_; n > wanted; --n) start = text_.previousLine(start);
      top_line_ = wanted;
      top_start_ = start;
    }
  }
  drawWindow();
  updateStatus();
  placeCursor();
}

// --- Lines -----------------------------------------------------------------------

void Editor::storeLine() {
  if (hex()) return;
  if (!text_.storeLine()) {
    screen_.beep();
    drawWindow();
  }
}

void Editor::goToLine(std::size_t start, std::size_t number) {
  storeLine();
  text_.loadLine(start);
  line_number_ = number;
  if (line_number_ < top_line_ || top_start_ > text_.length()) {
    top_line_ = line_number_;
    top_start_ = start;
  }
}

bool Editor::lineDown() {
  storeLine();
  auto next = text_.nextLine(text_.lineStart());
  if (!next) return false;
  goToLine(*next, line_number_ + 1);
  return true;
}

bool Editor::lineUp() {
  if (line_number_ == 0) return false;
  storeLine();
  goToLine(text_.previousLine(text_.lineStart()), line_number_ - 1);
  return true;
}

void Editor::moveLeft() {
  if (cursor_ > 0) {
    --cursor_;
  } else if (lineUp()) {
    cursor_ = std::min(text_.lineLength(), indexAtColumn(cursor_column_limit));
  }
}

void Editor::moveRight() {
  if (cursor_ < text_.lineLength() && column() < cursor_column_limit) {
    ++cursor_;
  } else if (cursor_ >= text_.lineLength() && lineDown()) {
    cursor_ = 0;
  }
}

std::size_t Editor::wordLeftOf(std::size_t at) const {
  const auto line = text_.line();
  while (at > 0 && isSeparator(line[at - 1])) --at;
  while (at > 0 && !isSeparator(line[at - 1])) --at;
  return at;
}

std::size_t Editor::wordRightOf(std::size_t at) const {
  const auto line = text_.line();
  if (at < line.size()) ++at;
  while (at < line.size() && isSeparator(line[at])) ++at;
  while (at < line.size() && !isSeparator(line[at]) && displayColumn(line, at) < cursor_column_limit) ++at;
  return at;
}

void Editor::wordLeft() { cursor_ = wordLeftOf(cursor_); }
void Editor::wordRight() { cursor_ = wordRightOf(cursor_); }

void Editor::pageUp() {
  const std::size_t before = line_number_;
  if (line_number_ != top_line_) {
    while (line_number_ > top_line_) lineUp();
  } else {
    for (int k = 0; k < height() - 1 && lineUp(); ++k) {
    }
    top_line_ = line_number_;
    top_start_ = text_.lineStart();
  }
  if (line_number_ != before) cursor_ = 0;
}

void Editor::pageDown() {
  const std::size_t before = line_number_;
  const std::size_t bottom = top_line_ + static_cast<std::size_t>(height()) - 1;
  if (line_number_ != bottom) {
    while (line_number_ < bottom && lineDown()) {
    }
  } else {
    std::size_t moved = 0;
    for (int k = 0; k < height() - 1 && lineDown(); ++k) ++moved;
    std::size_t start = top_start_;
    for (std::size_t k = 0; k < moved; ++k) start = *text_.nextLine(start);
    top_line_ += moved;
    top_start_ = start;
  }
  if (line_number_ != before) cursor_ = 0;
}

void Editor::textEnd() {
  storeLine();
  const auto last = text_.lineHolding(text_.length());
  goToLine(last.start, last.number);
  cursor_ = std::min(text_.lineLength(), indexAtColumn(cursor_column_limit));
}

// Typing into a full text is refused, so that storing the line never has
// to drop the end of it.
bool Editor::roomFor(std::size_t bytes) {
  if (text_.freeSpace() >= static_cast<std::int64_t>(bytes)) return true;
  screen_.beep();
  return false;
}

void Editor::insertCharacter(std::uint8_t c) {
  if (!roomFor(1)) return;
  if (text_.lineLength() >= line_buffer_size) {
    storeLine();
    text_.loadLine(text_.lineStart());
    cursor_ = std::min(cursor_, text_.lineLength());
  }
  const std::array<std::uint8_t, 1> one{c};
  if (!text_.insertInLine(cursor_, one)) return;
  if (column() < cursor_column_limit - 1 || displayColumn(text_.line(), cursor_ + 1) < cursor_column_limit)
    ++cursor_;
}

void Editor::splitLine() {
  if (!roomFor(2)) return;
  if (text_.lineLength() >= line_buffer_size - 1) {
    storeLine();
    text_.loadLine(text_.lineStart());
    cursor_ = std::min(cursor_, text_.lineLength());
  }
  (void)text_.insertInLine(cursor_, line_break);
  const std::size_t next = text_.lineStart() + cursor_ + 2;
  storeLine();
  goToLine(next, line_number_ + 1);
  cursor_ = 0;
}

void Editor::remember(std::span<const std::uint8_t> removed) {
  deleted_.assign(removed.begin(), removed.begin() + static_cast<std::ptrdiff_t>(std::min(removed.size(), deleted_maximum)));
}

void Editor::eraseRange(std::size_t from, std::size_t to) {
  if (to <= from) return;
  remember(text_.line().subspan(from, to - from));
  text_.eraseInLine(from, to - from);
  cursor_ = from;
}

void Editor::joinNext() {
  storeLine();
  const std::size_t end = text_.lineEnd(text_.lineStart());
  if (end >= text_.length()) return;
  remember(line_break);
  // Removing the pair joins the two lines in the text.
  const std::size_t start = text_.lineStart();
  std::vector<std::uint8_t> all(text_.bytes().begin(), text_.bytes().end());
  all.erase(all.begin() + static_cast<std::ptrdiff_t>(end), all.begin() + static_cast<std::ptrdiff_t>(end + 2));
  const bool modified = text_.modified;
  text_.assign(all);
  text_.modified = modified || true;
  text_.loadLine(start);
}

void Editor::deleteCharacter() {
  if (cursor_ < text_.lineLength()) {
    eraseRange(cursor_, cursor_ + 1);
    return;
  }
  if (!text_.lineComplete()) return;
  joinNext();
}

void Editor::backspace() {
  if (cursor_ > 0) {
    eraseRange(cursor_ - 1, cursor_);
    return;
  }
  if (line_number_ == 0) return;
  lineUp();
  cursor_ = text_.lineLength();
  if (!text_.lineComplete()) return;
  joinNext();
}

void Editor::deleteLine() {
  storeLine();
  const std::size_t start = text_.lineStart();
  const std::size_t end = text_.lineEnd(start);
  const bool has_break = end < text_.length();
  std::vector<std::uint8_t> removed(text_.bytes().begin() + static_cast<std::ptrdiff_t>(start),
                                    text_.bytes().begin() + static_cast<std::ptrdiff_t>(end));
  if (removed.size() > deleted_maximum - 2) removed.resize(deleted_maximum - 2);
  removed.insert(removed.end(), line_break.begin(), line_break.end());
  deleted_ = removed;
  std::vector<std::uint8_t> all(text_.bytes().begin(), text_.bytes().end());
  all.erase(all.begin() + static_cast<std::ptrdiff_t>(start),
            all.begin() + static_cast<std::ptrdiff_t>(has_break ? end + 2 : end));
  text_.assign(all);
  text_.modified = true;
  text_.loadLine(start);
  cursor_ = 0;
}

void Editor::reinsert() {
  if (deleted_.empty()) return;
  const bool ends_with_break =
      deleted_.size() >= 2 && isLineBreakPair(deleted_[deleted_.size() - 2], deleted_.back());
  if (!roomFor(deleted_.size())) return;
  if (!ends_with_break && text_.lineLength() + deleted_.size() <= line_buffer_size) {
    (void)text_.insertInLine(cursor_, deleted_);
    cursor_ += deleted_.size();
    return;
  }
  storeLine();
  const std::size_t at = text_.lineStart() + cursor_;
  if (!text_.insertIntoText(at, deleted_)) {
    screen_.beep();
    return;
  }
  const std::size_t behind = at + deleted_.size();
  const auto place = text_.lineHolding(behind);
  text_.loadLine(place.start);
  line_number_ = place.number;
  cursor_ = behind - place.start;
  if (cursor_ > text_.lineLength()) cursor_ = text_.lineLength();
}

// --- Hex mode ----------------------------------------------------------------------

void Editor::toggleHex() {
  if (window_.width < screen_columns || small_) return;
  storeLine();
  column_offset_ = 0;
  if (!hex()) {
    services_.search.hex_mode = true;
    hex_offset_ = std::min(text_.lineStart() + cursor_, text_.length());
    hex_column_ = false;
    low_nibble_ = false;
    hex_top_row_ = hex_offset_ / 16;
  } else {
    services_.search.hex_mode = false;
    const auto place = text_.lineHolding(hex_offset_);
    text_.loadLine(place.start);
    line_number_ = place.number;
    cursor_ = std::min(hex_offset_ - place.start, text_.lineLength());
    top_line_ = place.number;
    top_start_ = place.start;
  }
}

void Editor::hexCommand(EditorCommand command) {
  const std::size_t length = text_.length();
  const auto h = static_cast<std::size_t>(height());
  switch (command) {
    case EditorCommand::tab:
      hex_column_ = !hex_column_;
      low_nibble_ = false;
      break;
    case EditorCommand::left:
      if (!hex_column_ && low_nibble_) {
        low_nibble_ = false;
      } else if (hex_offset_ > 0) {
        --hex_offset_;
        low_nibble_ = !hex_column_;
      }
      break;
    case EditorCommand::right:
      if (!hex_column_ && !low_nibble_ && hex_offset_ < length) {
        low_nibble_ = true;
      } else if (hex_offset_ < length) {
        ++hex_offset_;
        low_nibble_ = false;
      }
      break;
    case EditorCommand::up:
      if (hex_offset_ >= 16) hex_offset_ -= 16;
      break;
    case EditorCommand::down:
      if (hex_offset_ / 16 < length / 16) hex_offset_ = std::min(hex_offset_ + 16, length);
      break;
    case EditorCommand::page_up: {
      const std::size_t row = hex_offset_ / 16;
      const std::size_t target = row != hex_top_row_ ? hex_top_row_ : (row > h - 1 ? row - (h - 1) : 0);
      if (target != row) hex_offset_ = target * 16, low_nibble_ = false;
      break;
    }
    case EditorCommand::page_down: {
      const std::size_t row = hex_offset_ / 16;
      const std::size_t last = length / 16;
      const std::size_t bottom = hex_top_row_ + h - 1;
      const std::size_t target = std::min(row != bottom ? bottom : row + (h - 1), last);
      if (target != row) hex_offset_ = target * 16, low_nibble_ = false;
      break;
    }
    case EditorCommand::line_home:
      hex_offset_ -= hex_offset_ % 16;
      low_nibble_ = false;
      break;
    case EditorCommand::line_end: {
      const std::size_t row_start = hex_offset_ - hex_offset_ % 16;
      if (row_start + 16 <= length && row_start / 16 != length / 16) {
        hex_offset_ = row_start + 15;
        low_nibble_ = !hex_column_;
      } else {
        hex_offset_ = length;
        low_nibble_ = false;
      }
      break;
    }
    case EditorCommand::text_start:
      hex_offset_ = 0;
      low_nibble_ = false;
      break;
    case EditorCommand::text_end:
      hex_offset_ = length;
      low_nibble_ = false;
      break;
    case EditorCommand::backspace:
      if (hex_offset_ == length && length > 0) {
        text_.removeLastByte();
        hex_offset_ = text_.length();
        low_nibble_ = false;
      } else {
        hexCommand(EditorCommand::left);
      }
      break;
    default: break;
  }
}

void Editor::hexType(std::uint8_t c) {
  const std::size_t length = text_.length();
  std::uint8_t value = c;
  if (!hex_column_) {
    const int digit = hexValue(c);
    if (digit < 0) return;
    const std::uint8_t old = hex_offset_ < length ? text_.bytes()[hex_offset_] : 0;
    value = low_nibble_ ? static_cast<std::uint8_t>((old & 0xF0) | digit)
                        : static_cast<std::uint8_t>((digit << 4) | (old & 0x0F));
  }
  if (hex_offset_ >= length) {
    if (!text_.appendByte(value)) {
      screen_.beep();
      return;
    }
  } else {
    text_.putByte(hex_offset_, value);
    text_.modified = true;
  }
  hexCommand(EditorCommand::right);
}

// --- Mouse ----------------------------------------------------------------------

bool Editor::mouse(const MouseReading& pointer) {
  if (!mouse_held_) {
    mouse_held_ = true;
    mouse_acts_ = pointInRectangle(pointer.column, pointer.row, window_);
  }
  if (!mouse_acts_) return false;
  const int row = pointer.row - window_.row;
  const int column = pointer.column - window_.column;
  if (row < 0 || row >= height()) {
    const EditorCommand move = row < 0 ? EditorCommand::up : EditorCommand::down;
    if (hex()) {
      hexCommand(move);
    } else if (row < 0 ? lineUp() : lineDown()) {
      cursor_ = std::min(indexAtColumn(desired_column_), text_.lineLength());
    }
    return true;
  }
  if (hex())
    pointAtHex(row, column);
  else
    pointAtText(row, column);
  return false;
}

void Editor::pointAtText(int row, int column) {
  const std::size_t wanted = top_line_ + static_cast<std::size_t>(row);
  if (wanted == line_number_ && column == window_.width - 1) {
    if (cursor_ < text_.lineLength() && this->column() < cursor_column_limit) ++cursor_;
    return;
  }
  std::size_t start = top_start_;
  for (int k = 0; k < row; ++k) {
    const auto next = text_.nextLine(start);
    if (!next) return;  // below the last line
    start = *next;
  }
  if (wanted != line_number_) {
    storeLine();
    goToLine(start, wanted);
  }
  cursor_ = std::min(indexAtColumn(column_offset_ + static_cast<std::size_t>(column)), text_.lineLength());
}

void Editor::pointAtHex(int row, int column) {
  int byte = 0;
  bool low = false;
  const bool characters = column >= 63;
  if (characters) {
    byte = std::min(column - 63, 15);
  } else {
    const int c = std::max(column, 11) - 11;
    int r = c % 13;
    if (r == 12) r = 11;
    byte = 4 * (c / 13) + r / 3;
    low = r % 3 != 0;
  }
  const std::size_t offset = (hex_top_row_ + static_cast<std::size_t>(row)) * 16 + static_cast<std::size_t>(byte);
  if (offset > text_.length()) return;  // past the end of the text
  hex_offset_ = offset;
  hex_column_ = characters;
  low_nibble_ = low && offset < text_.length();
}

// --- Search ---------------------------------------------------------------------

void Editor::search(bool askFirst) {
  if (askFirst && !askSearchString(services_, editor_texts::edit_title)) return;
  if (searchString(services_.state.carryOver()).empty()) return;
  storeLine();
  const std::string needle = beginSearch(services_, editor_texts::searching);
  const SearchPatterns& patterns = services_.search.patterns;
  const std::size_t text_length = patterns.text.size();
  const auto bytes = text_.bytes();
  std::size_t p = hex() ? hex_offset_ : text_.lineStart() + cursor_;
  std::optional<std::size_t> found;
  MatchKind kind = MatchKind::text;
  bool abandoned = false;
  for (;;) {
    if (services_.keys.pollInterruptKeys()) {
      abandoned = true;
      break;
    }
    if (p >= bytes.size()) break;
    const std::size_t count = std::min<std::size_t>(32768, bytes.size() - p);
    if (auto hit = findPattern(patterns, bytes.subspan(p, count))) {
      found = p + hit->end;
      kind = hit->kind;
      break;
    }
    if (count < text_length || p + count >= bytes.size()) break;
    p += count - text_length + 1;
  }
  if (found && services_.keys.pollInterruptKeys()) abandoned = true;
  endSearch(services_);
  if (found && !abandoned) {
    if (hex()) {
      hex_offset_ = *found;
      hex_column_ = kind == MatchKind::text;
      low_nibble_ = false;
    } else {
      const auto place = text_.lineHolding(*found);
      text_.loadLine(place.start);
      line_number_ = place.number;
      cursor_ = std::min(*found - place.start, text_.lineLength());
    }
    return;
  }
  if (!abandoned) reportNotFound(services_, editor_texts::edit_title, needle);
  if (!hex()) text_.loadLine(text_.lineStart());
}

// --- Save ---------------------------------------------------------------------------

bool Editor::save() {
  storeLine();
  Boxes& boxes = services_.dialogs.boxes();
  const std::string name = shownName(services_, path_, editor_texts::name_maximum);
  boxes.setArgument(1, name);
  boxes.clearOnceFlag();
  (void)boxes.showBoxOnce(editor_texts::saving, 40, 7);
  DiskCall disk(services_.os, services_.state.transient.critical_error_happened);
  bool saved = false;
  DosError error = dos_error::none;
  bool report = false;
  auto finish = [&] {
    boxes.closeBox(SaveAreaId::progress);
    if (report && error != dos_error::critical_error_failed) {
      boxes.setArgument(1, name);
      const std::array<BoxLine, 2> lines{editor_texts::write_error, "^V"};
      BoxTexts texts;
      texts.title = editor_texts::edit_title;
      texts.lines = lines;
      texts.error = true;
      (void)messageBox(services_.dialogs, texts);
    }
    if (saved) {
      text_.modified = false;
      drawStatusFrame();
    }
    const auto& t = services_.state.transient;
    auto full = disk([&](OsServices& os) { return os.canonicalPath(path_); });
    const std::string home = upperCased(t.home_directory.text());
    if (full.ok() && upperCased(full.value) == home + "DK.EXT") {
      auto& extension = services_.state.carryOver().extension_text;
      const std::size_t n = std::min<std::size_t>(extension.size() - 1, text_.length());
      std::fill(extension.begin(), extension.end(), 0);
      std::copy_n(text_.bytes().begin(), n, extension.begin());
      extension[n] = 0x1A;
    }
    return saved;
  };
  if (services_.diskette_check && !services_.diskette_check(path_)) return finish();
  std::uint8_t attributes = 0;
  const auto existing = disk([&](OsServices& os) { return os.getAttributes(path_); });
  if (existing.ok()) {
    attributes = existing.value;
  } else if (existing.error != dos_error::file_not_found) {
    error = existing.error;
    report = true;
    return finish();
  }
  attributes = static_cast<std::uint8_t>((attributes & 0x3F) | attribute::archive);
  if ((attributes & attribute::read_only) != 0) {
    boxes.setArgument(1, name);
    const std::array<BoxLine, 3> lines{"^V", editor_texts::read_only, editor_texts::overwrite};
    BoxTexts texts;
    texts.title = editor_texts::edit_title;
    texts.lines = lines;
    texts.buttons = yes_no_buttons;
    if (questionBox(services_.dialogs, texts) != 0) return finish();
    const DosError cleared = disk([&](OsServices& os) {
      return os.setAttributes(path_, static_cast<std::uint8_t>(attributes & ~attribute::read_only));
    });
    if (cleared != dos_error::none) {
      error = cleared;
      report = true;
      return finish();
    }
    written_ = true;
  }
  const SafeSave result = saveFileSafely(disk, path_, text_.bytes(), attributes);
  if (result.saved || result.device) written_ = written_ || result.saved;
  saved = result.saved;
  if (!saved) {
    error = result.error;
    report = true;
    if ((attributes & attribute::read_only) != 0)
      (void)disk([&](OsServices& os) { return os.setAttributes(path_, attributes); });
  }
  return finish();
}

bool Editor::saveAs() {
  std::array<char, editor_texts::name_maximum + 1> name{};
  std::copy_n(path_.begin(), std::min(path_.size(), name.size() - 1), name.begin());
  if (inputBox(services_.dialogs, editor_texts::edit_title, editor_texts::save_as_prompt, name, 64) != 0)
    return false;
  const std::string edited(name.data());
  if (edited.empty()) return false;
  path_ = edited;
  drawStatusFrame();
  return save();
}

bool Editor::leave() {
  if (!text_.modified && !text_.lineChanged()) return true;
  const std::array<BoxLine, 1> lines{editor_texts::changed};
  BoxTexts texts;
  texts.title = editor_texts::edit_title;
  texts.lines = lines;
  texts.buttons = editor_texts::leave_buttons;
  switch (questionBox(services_.dialogs, texts)) {
    case 0: return save();
    case 1: return true;
    default: return false;
  }
}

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
    case line_end: cursor_ = std::min(text_.lineLength(), indexAtColumn(cursor_column_limit)); break;
    case text_start:
      goToLine(0, 0);
      cursor_ = 0;
      break;
    case text_end: textEnd(); break;
    case delete_character: deleteCharacter(); break;
    case backspace: this->backspace(); break;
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

void Editor::run() {
  drawStatusFrame();
  drawHelpPanel();
  keepVisible(false);
  Dialogs& dialogs = services_.dialogs;
  for (;;) {
    if (mouse_held_ && dialogs.pointer().buttons == 0) mouse_held_ = false;
    dialogs.setHelpTopic(editor_texts::help_topic);
    const int context = small_ ? small_context : hex() ? hex_context : text_context;
    const KeyWord key = dialogs.readKey(static_cast<std::uint8_t>(context));
    screen_.hideCursor();
    if (scanByte(key) == keys::mouse_scan) {
      keepVisible(mouse(dialogs.pointer()));
      continue;
    }
    mouse_held_ = false;
    bool vertical = false;
    if (literal_) {
      literal_ = false;
      if (characterByte(key) != 0) {
        if (hex())
          hexType(characterByte(key));
        else
          insertCharacter(characterByte(key));
      }
    } else if (const EditorCommand* found = findCommand(key, editorKeys())) {
      vertical = *found == EditorCommand::up || *found == EditorCommand::down;
      if (!command(*found)) break;
    } else if (hex()) {
      if (characterByte(key) != 0) hexType(characterByte(key));
    } else if (characterByte(key) == '\r' && scanByte(key) != 0) {
      splitLine();
    } else if (scanByte(key) == 0 || characterByte(key) >= 0x20) {
      if (key != 0) insertCharacter(characterByte(key));
    }
    keepVisible(vertical);
  }
}

}  // namespace

EditorOutcome runEditor(EditorServices& services, std::string_view dosPath) {
  Screen& screen = services.screen();
  ProgramState& state = services.state;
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
    is_new = !attributes.ok() && attributes.error == dos_error::file_not_found &&
             (!services.diskette_check || services.diskette_check(dosPath));
  }
  const std::uint8_t saved_clock = state.options().clock;
  const std::uint8_t saved_key_bar = state.options().key_bar;
  Editor editor(services, dosPath, capacity);
  if (!is_new) {
    auto started = startReading(services, dosPath, editor_texts::edit_title);
    if (!started) return EditorOutcome::not_started;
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
      if (started->file.readAt(total, std::span(bytes).subspan(total, want), &got) != ViewedFile::ReadResult::read ||
          services.keys.pollInterruptKeys()) {
        closeLoadingBox(services);
        return EditorOutcome::not_started;
      }
      total += got;
      if (got < want) break;
    }
    bytes.resize(total);
    started->file.close();
    closeLoadingBox(services);
    editor.text().assign(bytes);
  } else if (help == HelpKind::none && !small) {
    services.dialogs.boxes().setArgument(1, shownName(services, dosPath, editor_texts::name_maximum));
    const std::array<BoxLine, 2> lines{viewer_texts::cannot_find, "^V"};
    BoxTexts texts;
    texts.title = editor_texts::edit_title;
    texts.lines = lines;
    texts.buttons = editor_texts::new_file_buttons;
    if (questionBox(services.dialogs, texts) != 0) return EditorOutcome::not_started;
  }

  Rect window = services.small_window.value_or(Rect{0, 1, screen_columns, screen.rows() - 2});
  if (help != HelpKind::none) window.height -= editor_texts::help_panel_rows;
  editor.setWindow(window, small);
  editor.setHelpKind(help);
  if (small && window.row > 0)
    screen.writeText(window.column + editor_texts::dirinfo_title_column, window.row - 1, editor_texts::edit_title,
                     screen.attributeOfRole(colour_role::panel_cursor));
  services.search.hex_mode = false;
  state.options().clock = 0;
  state.options().key_bar = 1;
  state.transient.key_bar_drawn_set = key_bar_not_drawn;
  editor.run();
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
