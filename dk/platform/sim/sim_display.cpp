/*
 * Plays a scripted user against a text screen held in memory. Input calls put events into script_,
 * release moves those that are due into devices_, and the calls that ask for keys, shift state or
 * mouse state release first. Output ends in shown_, while user_screen_ keeps the command screen
 * apart from it. The clock moves in idleStep alone, so a scripted event comes due only as the
 * program idles or the test steps the clock.
 */
#include "dk/platform/sim/sim_display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace dk {

SimDisplay::SimDisplay(SimClock& clock, int terminal_rows)
    : clock_(clock), terminal_rows_(std::clamp(terminal_rows, 25, max_screen_rows)) {}

void SimDisplay::schedule(std::uint64_t moment, const InputEvent& event) {
  // upper_bound finds the first event strictly later, so one with an equal moment goes behind
  // those already there: a new event at 9 in 5, 9, 12 lands between 9 and 12. Keys typed at one
  // moment therefore keep their order.
  auto after = std::upper_bound(script_.begin(), script_.end(), moment,
                                [](std::uint64_t m, const Scripted& s) { return m < s.moment; });
  script_.insert(after, {moment, event});
}

void SimDisplay::release() {
  auto due = script_.begin();
  while (due != script_.end() && due->moment <= clock_.now()) {
    devices_.push(due->event);
    ++due;
  }
  script_.erase(script_.begin(), due);
}

void SimDisplay::key(KeyWord key) { keyAt(clock_.now(), key); }
void SimDisplay::keyAt(std::uint64_t moment, KeyWord key) {
  schedule(moment, {InputEvent::Kind::key, key, 0, {}});
}
void SimDisplay::keys(std::initializer_list<KeyWord> keys) {
  for (KeyWord k : keys) key(k);
}
void SimDisplay::type(std::string_view text) {
  for (char ch : text) key(keyWordOfCharacter(static_cast<std::uint8_t>(ch)));
}
void SimDisplay::shiftAt(std::uint64_t moment, std::uint8_t state) {
  schedule(moment, {InputEvent::Kind::shift, 0, state, {}});
}
void SimDisplay::shift(std::uint8_t state) { shiftAt(clock_.now(), state); }
void SimDisplay::mouseAt(std::uint64_t moment, int column, int row, std::uint8_t buttons) {
  // Cells become mouse coordinates at 8 units each way: column 10, row 3 gives x 80, y 24.
  schedule(moment, {InputEvent::Kind::mouse, 0, 0, {buttons, column * 8, row * 8}});
}
void SimDisplay::mouse(int column, int row, std::uint8_t buttons) {
  mouseAt(clock_.now(), column, row, buttons);
}
std::uint64_t SimDisplay::scriptEnd() const {
  return script_.empty() ? clock_.now() : std::max(clock_.now(), script_.back().moment);
}

void SimDisplay::resizeTerminal(int rows) {
  terminal_rows_ = std::clamp(rows, 25, max_screen_rows);
  // A 50-row screen on a terminal cut to 43 rows falls back to 25, not to 43. The cells are then
  // blanked, so the caller has to show everything again.
  if (rows_ > terminal_rows_) rows_ = 25;
  shown_ = CellBuffer{};
  resized_ = true;
}

Cell SimDisplay::cell(int column, int row) const {
  // The pointer is laid over the cell only on reading. shown_ does not hold it, so it cannot upset
  // the comparison in showCells.
  const Cell under = shown_.at(column, row);
  const MouseDriver& m = devices_.mouse();
  if (m.visible() && m.column() == column && m.row() == row) return m.pointerOver(under);
  return under;
}

std::string SimDisplay::text(int column, int row, int width) const {
  std::string out;
  for (int c = column; c < std::min(column + width, screen_columns); ++c)
    out.push_back(static_cast<char>(shown_.at(c, row).character));
  return out;
}

ScreenStatus SimDisplay::enterScreen() {
  if (screen_status_ == ScreenStatus::ready) in_screen_ = true;
  return screen_status_;
}

void SimDisplay::leaveScreen() {
  in_screen_ = false;
  devices_.clear();
}

void SimDisplay::showCells(const CellBuffer& buffer, Rect area) {
  ++show_calls_;
  last_shown_ = area;
  const int first_row = std::clamp(area.row, 0, rows_);
  const int last_row = std::clamp(area.row + area.height, 0, rows_);
  const bool one_row = area.height == 1;
  // Only a one-row area is limited to its own columns; a taller one is compared over the full
  // screen width, whatever its column and width say.
  const int first_column = one_row ? std::clamp(area.column, 0, screen_columns) : 0;
  const int last_column = one_row ? std::clamp(area.column + area.width, 0, screen_columns) : screen_columns;
  for (int r = first_row; r < last_row; ++r)
    for (int c = first_column; c < last_column; ++c)
      if (shown_.at(c, r) != buffer.at(c, r)) {
        shown_.at(c, r) = buffer.at(c, r);
        ++cells_sent_;
      }
}

void SimDisplay::writeDirect(int column, int row, Cell cell) {
  if (column >= 0 && column < screen_columns && row >= 0 && row < rows_) shown_.at(column, row) = cell;
}

void SimDisplay::clearDirect(std::uint8_t attribute) {
  for (Cell& c : shown_.cells()) c = {' ', attribute};
}

void SimDisplay::teletype(std::string_view text) {
  teletype_ += text;
  // Text goes to the user screen at the teletype position and, inside the screen, also to the
  // shown cells at the cursor position. commandsLeft sets both positions alike.
  teletypeInto(user_screen_, rows_, teletype_column_, teletype_row_, text);
  if (in_screen_) teletypeInto(shown_, rows_, cursor_column_, cursor_row_, text);
}

void SimDisplay::captureUserScreen(CellBuffer& into) { into = user_screen_; }

void SimDisplay::commandsLeft(const CellBuffer& cells, int column, int row) {
  user_screen_ = cells;
  teletype_column_ = cursor_column_ = column;
  teletype_row_ = cursor_row_ = row;
}

void SimDisplay::setVideoMode(std::uint8_t mode) {
  video_mode_ = mode;
  rows_ = 25;
  clearDirect(0x07);
}

void SimDisplay::setSmallFont(bool on) {
  if (!hasEga()) return;
  rows_ = on ? (terminal_rows_ >= 50 ? 50 : 43) : 25;
  clearDirect(0x07);
}

bool SimDisplay::consumeResize() { return std::exchange(resized_, false); }

void SimDisplay::setCursorPosition(int column, int row) {
  cursor_column_ = column;
  cursor_row_ = row;
}

void SimDisplay::cursorPosition(int& column, int& row) {
  column = cursor_column_;
  row = cursor_row_;
}

std::optional<KeyWord> SimDisplay::peekKey() {
  release();
  return devices_.peekKey();
}

std::optional<KeyWord> SimDisplay::takeKey() {
  release();
  return devices_.takeKey();
}

std::uint8_t SimDisplay::shiftState() {
  release();
  return devices_.shiftState();
}

void SimDisplay::idleStep() {
  ++idle_steps_;
  release();
  // Waiting input is used up, one event per step, before the clock moves again.
  if (devices_.changeWaiting()) {
    dry_idle_steps_ = 0;
    devices_.applyOne();
    return;
  }
  constexpr int kDryIdleStepsAllowed = 1'000'000;
  if (!script_.empty()) {
    dry_idle_steps_ = 0;
  } else if (++dry_idle_steps_ > kDryIdleStepsAllowed) {
    std::fprintf(stderr, "SimDisplay: still waiting for input after the script ran dry\n");
    std::abort();
  }
  std::uint64_t until = clock_.nextTick();
  // The clock stops at whichever comes first: with a tick due at 55 and an event at 30 it goes to
  // 30, and the release below hands the event over at its own moment.
  if (!script_.empty()) until = std::min(until, std::max(script_.front().moment, clock_.now()));
  clock_.advanceTo(until);
  release();
  devices_.applyOne();
}

bool SimDisplay::resetMouse(bool softwareReset) {
  if (!mouse_present_ || (softwareReset && !software_reset_)) return false;
  devices_.mouse().reset(rows_);
  return true;
}

MouseState SimDisplay::mouseState() {
  release();
  return devices_.mouse().state();
}

}  // namespace dk
