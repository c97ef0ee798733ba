/*
 * Moves the cursor through the text and carries out typing, deleting and reinserting. The current
 * line is edited in a line buffer, and cursor_ is a byte index into it, not a screen column.
 * Before code looks up other lines or changes the text as a whole, storeLine() has to bring the
 * buffer's edits into the text, or positions would be out of date. goToLine() does the storing and
 * loading for most moves and leaves the cursor to its caller. Deletions pass through deleted_,
 * from which reinsert() takes them back.
 */
#include "dk/viewers/editor_internal.h"

#include <algorithm>
#include <vector>

namespace dk::editing {

namespace {

constexpr std::size_t deleted_maximum = 4002;

// Hyphens, slashes and brackets are not in the set, so word moves run straight over them.
bool isSeparator(std::uint8_t c) {
  constexpr std::string_view separators = " +:.,><|\\\t";
  return separators.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

// Counts screen columns before index upto. For an "a", a tab and a "b", index 2 is column 8. An
// index past the end counts the whole line.
std::size_t Editor::displayColumn(std::span<const std::uint8_t> line, std::size_t upto) {
  std::size_t c = 0;
  for (std::size_t i = 0; i < upto && i < line.size(); ++i) c = line[i] == '\t' ? (c | 7) + 1 : c + 1;
  return c;
}

// The reverse of displayColumn(). A column inside a tab gives the tab's own index, and one beyond
// the text gives the line's length.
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

// In hex mode bytes are changed in the text directly, so there is no line to store. If the text
// refuses the line, the window is drawn again to show what it now holds.
void Editor::storeLine() {
  if (hex()) return;
  if (!text_.storeLine()) {
    screen_.beep();
    drawWindow();
  }
}

// start must be a position that is right after the current line is stored, since storing can shift
// what follows it. The window's top is moved here for a target above it; keepVisible() handles one
// below.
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
  // Looked up after storing, because edits to this line move the start of the next one.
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
    // Inside a line that runs past the column limit the cursor stops at the limit, and does not go
    // on to the next line.
    ++cursor_;
  } else if (cursor_ >= text_.lineLength() && lineDown()) {
    cursor_ = 0;
  }
}

// Skips separators and then the word before them. In "one, two" index 8 leads to 5, and 5 leads to
// 0.
std::size_t Editor::wordLeftOf(std::size_t at) const {
  const auto line = text_.line();
  while (at > 0 && isSeparator(line[at - 1])) --at;
  while (at > 0 && !isSeparator(line[at - 1])) --at;
  return at;
}

std::size_t Editor::wordRightOf(std::size_t at) const {
  const auto line = text_.line();
  // Takes one step in any case, then skips separators and stops behind the next word. In "one,
  // two" index 0 leads to 3, and 3 leads to 8.
  if (at < line.size()) ++at;
  while (at < line.size() && isSeparator(line[at])) ++at;
  while (at < line.size() && !isSeparator(line[at]) && displayColumn(line, at) < cursor_column_limit) ++at;
  return at;
}

void Editor::wordLeft() { cursor_ = wordLeftOf(cursor_); }
void Editor::wordRight() { cursor_ = wordRightOf(cursor_); }

// The first press goes to the window's top line; from there a press moves back by one line less
// than the height, so one line stays in sight.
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
    // Near the text's end fewer lines may be left. The top moves by the count really made, so the
    // cursor stays on the bottom row.
    std::size_t moved = 0;
    for (int k = 0; k < height() - 1 && lineDown(); ++k) ++moved;
    std::size_t start = top_start_;
    // The result can be used unchecked: the top lies above the cursor, and at least this many
    // lines were just found below it.
    for (std::size_t k = 0; k < moved; ++k) start = *text_.nextLine(start);
    top_line_ += moved;
    top_start_ = start;
  }
  if (line_number_ != before) cursor_ = 0;
}

void Editor::textEnd() {
  // The lookup below works on the stored text and its length, which lack the current edits until
  // now.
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
  // Storing and reloading empties a full line buffer into the text. The reloaded part may be
  // shorter, so the cursor is brought back inside it.
  if (text_.lineLength() >= line_buffer_size) {
    storeLine();
    text_.loadLine(text_.lineStart());
    cursor_ = std::min(cursor_, text_.lineLength());
  }
  const std::array<std::uint8_t, 1> one{c};
  if (!text_.insertInLine(cursor_, one)) return;
  // Near the column limit the character goes in but the cursor stays in front of it if the step
  // would reach the limit.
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
  // The break goes into the line buffer first, and storing it makes two lines in the text. With
  // the line at 100 and the cursor at 4, the second one starts at 106.
  const std::size_t next = text_.lineStart() + cursor_ + 2;
  storeLine();
  goToLine(next, line_number_ + 1);
  cursor_ = 0;
}

// Replaces the previous deletion, so after several single deletions just the last one can be
// reinserted.
void Editor::remember(std::span<const std::uint8_t> removed) {
  deleted_.assign(removed.begin(), removed.begin() + static_cast<std::ptrdiff_t>(std::min(removed.size(), deleted_maximum)));
}

void Editor::eraseRange(std::size_t from, std::size_t to) {
  // An empty range returns before remember(), so the earlier deleted text is kept.
  if (to <= from) return;
  remember(text_.line().subspan(from, to - from));
  text_.eraseInLine(from, to - from);
  cursor_ = from;
}

void Editor::joinNext() {
  storeLine();
  const std::size_t end = text_.lineEnd(text_.lineStart());
  // The last line has no break behind it, so there is nothing to join.
  if (end >= text_.length()) return;
  remember(line_break);
  // Removing the pair joins the two lines in the text.
  const std::size_t start = text_.lineStart();
  std::vector<std::uint8_t> all(text_.bytes().begin(), text_.bytes().end());
  all.erase(all.begin() + static_cast<std::ptrdiff_t>(end), all.begin() + static_cast<std::ptrdiff_t>(end + 2));
  const bool modified = text_.modified;
  text_.assign(all);
  text_.modified = modified || true;
  // The pair removed lies behind this line's start, so the start still holds. cursor_ is not
  // changed and marks the place of the join.
  text_.loadLine(start);
}

void Editor::deleteCharacter() {
  if (cursor_ < text_.lineLength()) {
    eraseRange(cursor_, cursor_ + 1);
    return;
  }
  // If the line is only partly loaded, the end of the buffer is not the end of the line.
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
  // Leaves room for the break added next: at most 4000 bytes of the line and the pair. The pair is
  // added even for a last line without one, so reinserting gives a whole line.
  if (removed.size() > deleted_maximum - 2) removed.resize(deleted_maximum - 2);
  removed.insert(removed.end(), line_break.begin(), line_break.end());
  deleted_ = removed;
  std::vector<std::uint8_t> all(text_.bytes().begin(), text_.bytes().end());
  all.erase(all.begin() + static_cast<std::ptrdiff_t>(start),
            all.begin() + static_cast<std::ptrdiff_t>(has_break ? end + 2 : end));
  text_.assign(all);
  text_.modified = true;
  // The following line has moved up to the same start, so the line number stays right.
  text_.loadLine(start);
  cursor_ = 0;
}

void Editor::reinsert() {
  if (deleted_.empty()) return;
  const bool ends_with_break =
      deleted_.size() >= 2 && isLineBreakPair(deleted_[deleted_.size() - 2], deleted_.back());
  if (!roomFor(deleted_.size())) return;
  // Text without a closing break that fits goes into the line buffer. The rest is put into the
  // stored text, where the new line ends can be found. deleted_ is kept, so it can be inserted
  // again.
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
  // The cursor goes behind the inserted bytes: 12 bytes put in at 50 give 62. After a whole line
  // that is the start of the line following it.
  const std::size_t behind = at + deleted_.size();
  const auto place = text_.lineHolding(behind);
  text_.loadLine(place.start);
  line_number_ = place.number;
  cursor_ = behind - place.start;
  if (cursor_ > text_.lineLength()) cursor_ = text_.lineLength();
}

}  // namespace dk::editing
