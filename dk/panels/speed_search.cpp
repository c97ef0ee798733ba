/*
 * Runs the search box that moves a panel's cursor to a name as its beginning is typed. run draws
 * the box and feeds keys to handleKey, which builds a changed copy of the text and hands it to
 * tryText. That looks for a matching name through findNameStart or the caller's finder, and stores
 * the copy and its cursor position when one is found or the text is empty. A refused key therefore
 * leaves the text as it was.
 */
#include "dk/panels/speed_search.h"

#include <vector>

#include "dk/data/glyphs.h"
#include "dk/data/key_tables.h"
#include "dk/data/key_words.h"
#include "dk/data/panel_texts.h"
#include "dk/screen/line_editor.h"
#include "dk/screen/markup.h"

namespace dk {

namespace {

// The text starts at column 10 of the box, so its 12 characters fill columns 10 to 21 and stay
// clear of the border in column 23.
constexpr int box_width = 24;
constexpr int box_height = 3;
constexpr int frame_role = colour_role::dialog;
constexpr int field_role = colour_role::dialog_highlight;


}  // namespace

std::optional<std::size_t> findNameStart(const PanelRecord& panel, std::string_view text, std::size_t start,
                                         const CaseTable& upper) {
  const std::size_t count = panel.shownCount();
  if (count == 0) return std::nullopt;
  // A start one past the last entry wraps: with 5 entries and the cursor on 4, a search for the
  // next match starts at 5 % 5 = 0.
  start %= count;
  for (std::size_t step = 0; step < count; ++step) {
    std::size_t index = (start + step) % count;
    std::string_view name = panel.entries[index].nameView();
    // Keeps the comparison below inside the name; a name shorter than the text cannot begin with
    // it.
    if (name.size() < text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < text.size() && same; ++i)
      same = upperCase(static_cast<std::uint8_t>(name[i]), upper) == upperCase(static_cast<std::uint8_t>(text[i]), upper);
    if (same) return index;
  }
  return std::nullopt;
}

std::size_t SpeedSearch::length() const {
  std::size_t n = 0;
  while (n < speed_search_length && text_[n] != 0) ++n;
  return n;
}

bool SpeedSearch::tryText(const std::array<char, speed_search_length + 1>& candidate, std::uint8_t cursor, bool next) {
  std::size_t n = 0;
  while (n < speed_search_length && candidate[n] != 0) ++n;
  std::string_view text(candidate.data(), n);
  // Empty text is accepted without a search, so erasing everything leaves the panel cursor where
  // it is.
  if (!text.empty() && finder_) {
    if (!finder_(text, next)) return false;
  } else if (!text.empty()) {
    // Without next the entry under the cursor is tried first, so a longer text that still fits it
    // does not move the cursor.
    std::size_t start = panel_.head.cursor + (next ? 1u : 0u);
    auto found = findNameStart(panel_, text, start, panels_.state().transient.upper_case);
    if (!found) return false;
    CursorView view{static_cast<int>(*found), panel_.head.top};
    panels_.applyMove(panel_, view);
  }
  text_ = candidate;
  cursor_ = cursor;
  return true;
}

SpeedSearch::Outcome SpeedSearch::handleKey(KeyWord key) {
  auto insert = [&](char character) {
    std::size_t n = length();
    if (n >= speed_search_length) return;
    std::array<char, speed_search_length + 1> candidate = text_;
    // Shifts the tail from its end backwards so that nothing is overwritten: "AC" with the cursor
    // at 1 and 'B' typed becomes "ACC", then "ABC".
    for (std::size_t i = n; i > cursor_; --i) candidate[i] = candidate[i - 1];
    candidate[cursor_] = character;
    candidate[n + 1] = 0;
    tryText(candidate, static_cast<std::uint8_t>(cursor_ + 1), false);
  };
  // Comes before every other test, so that the key after the literal command is taken as a
  // character even if it would otherwise edit or end the search.
  if (literal_) {
    literal_ = false;
    insert(static_cast<char>(key & 0xFF));
    return Outcome::going_on;
  }
  if (key == keys::ctrl_enter) {
    tryText(text_, cursor_, true);
    return Outcome::going_on;
  }
  if (const LineEdit* command = findCommand(key, speedSearchKeys())) {
    if (*command == LineEdit::literal_next_key) {
      literal_ = true;
      return Outcome::going_on;
    }
    // The edit works on copies of the text and cursor; if no name fits the result, both are
    // dropped together.
    std::array<char, speed_search_length + 1> candidate = text_;
    EditedLine line{candidate, cursor_, static_cast<std::uint8_t>(speed_search_length), nullptr};
    runLineEdit(*command, line);
    tryText(candidate, line.cursor, false);
    return Outcome::going_on;
  }
  if (key == keys::esc) return Outcome::ended_by_esc;
  if (auto character = keys::altKeyCharacter(key)) {
    insert(*character);
    return Outcome::going_on;
  }
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  // Mouse events also arrive as key words, so their low byte must not be taken for a typed
  // character.
  if (character >= 32 && (key >> 8) != keys::mouse_scan) {
    insert(static_cast<char>(character));
    return Outcome::going_on;
  }
  return Outcome::ended_by_key;
}

void SpeedSearch::drawField() {
  Screen& screen = panels_.screen();
  RoleAttributes roles{screen.attributeOfRole(frame_role), screen.attributeOfRole(field_role), 0, 0};
  drawText(screen.buffer(), box_.column + 2, box_.row + 1, panel_text::speed_search_line, roles);
  std::string_view text = this->text();
  screen.writeText(box_.column + 10, box_.row + 1, text, roles[1]);
  screen.showRectangle({box_.column, box_.row + 1, box_width, 1});
  screen.setCursorPosition(box_.column + 10 + cursor_, box_.row + 1);
}

std::optional<KeyWord> SpeedSearch::run(KeyWord first, const std::function<KeyWord()>& readKey) {
  Screen& screen = panels_.screen();
  const PanelGeometry g = panels_.geometry(panel_);
  box_ = {g.left + 8, g.bottom(), box_width, box_height};
  // The cells under the box are saved before the first drawing, since the restore at the end needs
  // them.
  std::vector<Cell> saved(cellCount(box_));
  screen.saveRectangle(box_, saved);
  const std::uint8_t attribute = screen.attributeOfRole(frame_role);
  Cell frame{glyph::double_horizontal, attribute};
  screen.fill({box_.column + 1, box_.row, box_width - 2, 1}, frame);
  screen.fill({box_.column + 1, box_.row + 2, box_width - 2, 1}, frame);
  screen.fill({box_.column, box_.row + 1, box_width, 1}, Cell{' ', attribute});
  screen.buffer().at(box_.column, box_.row) = Cell{glyph::double_top_left, attribute};
  screen.buffer().at(box_.column + box_width - 1, box_.row) = Cell{glyph::double_top_right, attribute};
  screen.buffer().at(box_.column, box_.row + 1) = Cell{glyph::double_vertical, attribute};
  screen.buffer().at(box_.column + box_width - 1, box_.row + 1) = Cell{glyph::double_vertical, attribute};
  screen.buffer().at(box_.column, box_.row + 2) = Cell{glyph::double_bottom_left, attribute};
  screen.buffer().at(box_.column + box_width - 1, box_.row + 2) = Cell{glyph::double_bottom_right, attribute};
  screen.showRectangle(box_);

  std::optional<KeyWord> ending;
  KeyWord key = first;
  for (;;) {
    Outcome outcome = handleKey(key);
    if (outcome == Outcome::ended_by_esc) break;
    if (outcome == Outcome::ended_by_key) {
      // The ending key is handed back unhandled, so the caller can still act on it.
      ending = key;
      break;
    }
    drawField();
    key = readKey();
  }
  screen.restoreRectangle(saved, box_);
  screen.showRectangle(box_);
  screen.hideCursor();
  return ending;
}

}  // namespace dk
