/*
 * Shows one file full screen and drives it from keys and the mouse. runViewer() saves the panel
 * screen, runs a Viewer on the opened file and then puts screen and options back. run() turns keys
 * into commands; the movement methods choose a new top offset, shift or reload the view buffer
 * where needed, and redraw through drawWindow(), which may itself shift once. Buffer offsets
 * therefore do not outlast a shift or redraw, while the match is kept as a file position.
 * end_flag_, set while drawing, stops the downward moves.
 */
#include "dk/viewers/viewer.h"

#include <algorithm>
#include <array>

#include "dk/data/key_bar_labels.h"
#include "dk/data/viewer_texts.h"
#include "dk/screen/markup.h"
#include "dk/screen/message_box.h"
#include "dk/viewers/search_dialog.h"
#include "dk/viewers/viewer_format.h"

namespace dk {

namespace {

constexpr std::uint8_t right_arrow = 0x1A;
constexpr std::uint8_t left_arrow = 0x1B;
constexpr int first_window_row = 1;
// The file scan reads this much at a time; consecutive reads overlap by
// the text length less one, so no match is missed at their seams.
constexpr std::size_t scan_block = 256 * 1024;

// The returned span points into one of the two vectors, so the one chosen must not be resized or
// freed while the viewer lives.
std::span<std::uint8_t> viewStorage(ViewerServices& services, std::vector<std::uint8_t>& own) {
  std::vector<std::uint8_t>& work = services.state.transient.work_buffer;
  if (work.size() >= view_buffer_minimum) return work;
  own.assign(view_buffer_maximum, 0);
  return own;
}

}  // namespace

// own_storage_ and file_size_ are used to initialize buffer_, so the class must declare them
// before it. The reader captures `this`, so the object must stay where it was built. The first
// load waits for the constructor body, when file_ is ready.
Viewer::Viewer(ViewerServices& services, std::string_view path, StartedFile started)
    : services_(services),
      screen_(services.screen()),
      path_(path),
      file_(std::move(started.file)),
      file_size_(started.size),
      buffer_(viewStorage(services, own_storage_), file_size_,
              [this](std::uint64_t position, std::span<std::uint8_t> into) { readInto(position, into); }) {
  buffer_.loadAt(0);
}

void Viewer::readInto(std::uint64_t position, std::span<std::uint8_t> into) {
  (void)file_.readAt(position, into);
}

LineMode Viewer::mode() const {
  if (hexMode()) return LineMode::hex;
  return wrap_ ? LineMode::wrapped : LineMode::unwrapped;
}

int Viewer::keyBarContext() const {
  if (hexMode()) return 3;
  return wrap_ ? 5 : 4;
}

// --- Drawing -----------------------------------------------------------------

void Viewer::drawStatusFrame() {
  const std::uint8_t attribute = screen_.attributeOfRole(viewer_role::status);
  screen_.fill(Rect{0, 0, screen_columns, 1}, Cell{' ', attribute});
  screen_.writeText(0, 0, viewer_texts::status_view, attribute);
  screen_.writeText(4, 0, ":", attribute);
  screen_.writeText(6, 0, shownName(services_, path_, viewer_texts::status_name_maximum), attribute);
  screen_.writeText(40, 0, viewer_texts::status_column, attribute);
  const CountryInfo& country = services_.state.transient.country;
  screen_.writeText(51, 0, rightAligned(groupedNumber(file_size_, country), 13), attribute);
  screen_.writeText(64, 0, file_size_ == 1 ? viewer_texts::byte : viewer_texts::bytes, attribute);
  screen_.writeText(78, 0, "%", attribute);
}

void Viewer::updateStatus() {
  const std::uint8_t attribute = screen_.attributeOfRole(viewer_role::status);
  screen_.fill(Rect{44, 0, 7, 1}, Cell{' ', attribute});
  const CountryInfo& country = services_.state.transient.country;
  screen_.writeText(44, 0, groupedNumber(hexMode() ? 0 : column_offset_, country), attribute);
  const std::uint64_t position = buffer_.bufferFileOffset() + buffer_.topOffset();
  const std::uint64_t percent = file_size_ == 0 ? 0 : position * 100 / file_size_;
  screen_.writeText(75, 0, rightAligned(std::to_string(percent), 3), attribute);
}

// Called when no further line follows in the data; the 100 then replaces the percentage that
// updateStatus() worked out for the top line.
void Viewer::endCheck() {
  if (!buffer_.containsEnd()) return;
  end_flag_ = true;
  screen_.writeText(75, 0, "100", screen_.attributeOfRole(viewer_role::status));
}

bool Viewer::inMatch(std::uint32_t offset) const {
  if (!match_) return false;
  const std::uint64_t position = buffer_.bufferFileOffset() + offset;
  return position >= match_->position && position < match_->position + match_->length;
}

// `column` counts from the line start with tabs expanded: with column_offset_ 10, a tab at column
// 8 runs to 16 and fills screen cells 0 to 5. The right arrow appears only when a cell falls past
// the edge, so a line that just fits has none. `to` must not be below `from`, since the difference
// is unsigned.
void Viewer::drawTextRow(int row, std::uint32_t from, std::uint32_t to) {
  if (to - from >= 2 && isLineBreakPair(buffer_.byteAt(to - 2), buffer_.byteAt(to - 1))) to -= 2;
  const std::uint8_t normal = screen_.attributeOfRole(viewer_role::text);
  const std::uint8_t highlighted = screen_.attributeOfRole(viewer_role::match);
  const std::uint8_t arrow = screen_.attributeOfRole(viewer_role::arrow);
  const bool highlight = match_ && match_->kind == MatchKind::text;
  CellBuffer& cells = screen_.buffer();
  std::uint64_t column = 0;
  for (std::uint32_t i = from; i < to; ++i) {
    const std::uint8_t byte = buffer_.byteAt(i);
    const std::uint64_t next = byte == '\t' ? (column | 7) + 1 : column + 1;
    const std::uint8_t attribute = highlight && inMatch(i) ? highlighted : normal;
    bool cut = false;
    for (; column < next; ++column) {
      if (column < column_offset_) continue;
      const std::uint64_t shown = column - column_offset_;
      if (shown >= screen_columns) {
        cells.at(screen_columns - 1, row) = Cell{right_arrow, arrow};
        cut = true;
        break;
      }
      cells.at(static_cast<int>(shown), row) = Cell{byte == '\t' ? std::uint8_t{' '} : byte, attribute};
    }
    if (cut) break;
  }
  if (column_offset_ != 0) cells.at(0, row) = Cell{left_arrow, arrow};
}

void Viewer::drawHexRow(int row, std::uint32_t from, std::uint32_t to) {
  if (to <= from) return;
  to = std::min(to, from + 16);
  const std::uint8_t normal = screen_.attributeOfRole(viewer_role::text);
  const std::uint8_t highlighted = screen_.attributeOfRole(viewer_role::match);
  CellBuffer& cells = screen_.buffer();
  const std::string position = hexPosition(buffer_.bufferFileOffset() + from);
  screen_.writeText(9 - static_cast<int>(std::min<std::size_t>(position.size(), 9)), row, position, normal);
  static constexpr char digits[] = "0123456789ABCDEF";
  const bool text_match = match_ && match_->kind == MatchKind::text;
  const bool hex_match = match_ && match_->kind == MatchKind::hex;
  for (std::uint32_t i = from; i < to; ++i) {
    const int k = static_cast<int>(i - from);
    const std::uint8_t byte = buffer_.byteAt(i);
    const bool marked = inMatch(i);
    // One extra blank follows every four bytes: byte 3 sits at column 20, byte 4 at 24 and byte 15
    // at 59, clear of the characters from 63 on.
    const int column = 11 + 3 * k + k / 4;
    const std::uint8_t digit_attribute = hex_match && marked ? highlighted : normal;
    cells.at(column, row) = Cell{static_cast<std::uint8_t>(digits[byte >> 4]), digit_attribute};
    cells.at(column + 1, row) = Cell{static_cast<std::uint8_t>(digits[byte & 15]), digit_attribute};
    if (hex_match && marked && k < 15 && i + 1 < to && inMatch(i + 1)) {
      const int gap_end = 11 + 3 * (k + 1) + (k + 1) / 4;
      for (int c = column + 2; c < gap_end; ++c) cells.at(c, row).attribute = highlighted;
    }
    cells.at(63 + k, row) = Cell{byte == 0 ? std::uint8_t{'.'} : byte, text_match && marked ? highlighted : normal};
  }
}

void Viewer::drawWindow() {
  const int h = windowHeight();
  for (;;) {
    updateStatus();
    end_flag_ = false;
    screen_.fill(Rect{0, first_window_row, screen_columns, h}, Cell{' ', screen_.attributeOfRole(viewer_role::text)});
    const LineMode m = mode();
    // The top offset may lie inside a line, as placeMatch() sets it to the match itself, so
    // drawing goes back to the line's start.
    std::uint32_t from = buffer_.lineStart(buffer_.topOffset(), m);
    bool hit_end = false;
    for (int r = 0; r < h; ++r) {
      const int row = first_window_row + r;
      auto next = buffer_.nextLine(from, m);
      if (!next) {
        std::uint32_t to = buffer_.dataLength();
        endCheck();
        // Half of a line-break pair split by the end of the buffer.
        if (!buffer_.containsEnd() && to > from &&
            (buffer_.byteAt(to - 1) == '\r' || buffer_.byteAt(to - 1) == '\n'))
          --to;
        if (m == LineMode::hex)
          drawHexRow(row, from, to);
        else
          drawTextRow(row, from, to);
        hit_end = true;
        break;
      }
      if (m == LineMode::hex)
        drawHexRow(row, from, *next);
      else
        drawTextRow(row, from, *next);
      from = *next;
    }
    // The rows ran out before the file did. The shift drops the lower half of the buffer, so it is
    // made only when the top lies beyond it; afterwards the top is below size / 2, so the loop
    // cannot shift a second time.
    if (hit_end && !buffer_.containsEnd() && buffer_.topOffset() >= buffer_.size() / 2) {
      buffer_.forwardShift();
      continue;
    }
    break;
  }
  screen_.showRectangle(Rect{0, 0, screen_columns, first_window_row + h});
}

// --- Movement ----------------------------------------------------------------

void Viewer::lineDown() {
  if (end_flag_) return;
  auto next = buffer_.nextLine(buffer_.topOffset(), mode());
  if (!next) {
    if (buffer_.containsEnd()) return;
    // The top line runs past the loaded data. drawWindow() has already moved a top out of the
    // upper half, so this shift drops the old top, and offset 0 lies further on in the file.
    buffer_.forwardShift();
    buffer_.setTopOffset(0);
  } else {
    buffer_.setTopOffset(*next);
  }
  drawWindow();
}

void Viewer::lineUp() {
  const LineMode m = mode();
  const std::uint32_t top = buffer_.topOffset();
  if (buffer_.bufferFileOffset() == 0 && buffer_.lineStart(top, m) == 0) return;
  auto previous = buffer_.previousLine(top, m);
  // When the buffer starts inside the file, offset 0 may be only the rest of a line, so earlier
  // data is brought in before the top goes there. The shift changes the offsets, so the step back
  // is taken anew.
  if (buffer_.bufferFileOffset() != 0 && (!previous || (*previous == 0 && top < buffer_.size() / 2))) {
    buffer_.backwardShift();
    previous = buffer_.previousLine(buffer_.topOffset(), m);
    if (previous) buffer_.setTopOffset(*previous);
    drawWindow();
    return;
  }
  if (!previous) return;
  buffer_.setTopOffset(*previous);
  drawWindow();
}

void Viewer::pageUp() {
  if (buffer_.topOffset() == 0 && buffer_.bufferFileOffset() == 0) return;
  const LineMode m = mode();
  // A page is two rows short of the window, so two lines stay in view: 23 rows move by 21.
  const int lines = windowHeight() - 2;
  auto back = [&](std::uint32_t from) {
    std::uint32_t p = buffer_.lineStart(from, m);
    for (int k = 0; k < lines; ++k) {
      auto previous = buffer_.previousLine(p, m);
      if (!previous) break;
      p = *previous;
    }
    return p;
  };
  const std::uint32_t old_top = buffer_.topOffset();
  std::uint32_t p = back(old_top);
  // The walk may have been stopped by the buffer's start and not by the page length, so earlier
  // data is brought in and the whole page counted again from the shifted top.
  if (p == 0 && old_top < buffer_.size() / 2 && buffer_.bufferFileOffset() != 0) {
    buffer_.backwardShift();
    p = back(buffer_.topOffset());
  }
  buffer_.setTopOffset(p);
  drawWindow();
}

void Viewer::pageDown() {
  if (end_flag_) return;
  const LineMode m = mode();
  const int lines = windowHeight() - 2;
  std::uint32_t p = buffer_.topOffset();
  for (int k = 0; k < lines; ++k) {
    auto next = buffer_.nextLine(p, m);
    if (!next) {
      if (buffer_.containsEnd()) return;
      buffer_.forwardShift();
      buffer_.setTopOffset(0);
      drawWindow();
      return;
    }
    p = *next;
  }
  int more = 0;
  for (std::uint32_t q = p; more < lines + 1; ++more) {
    auto next = buffer_.nextLine(q, m);
    if (!next) break;
    q = *next;
  }
  if (more == lines + 1 || !buffer_.containsEnd()) {
    buffer_.setTopOffset(p);
  } else {
    if (more - 1 < 1) return;
    std::uint32_t top = buffer_.topOffset();
    // The first loop already took more steps than this from the same top, so nextLine() cannot
    // come back empty here.
    for (int k = 0; k < more - 1; ++k) top = *buffer_.nextLine(top, m);
    buffer_.setTopOffset(top);
  }
  drawWindow();
}

void Viewer::fileStart() {
  if (buffer_.bufferFileOffset() != 0) {
    buffer_.loadAt(0);
    column_offset_ = 0;
  } else if (buffer_.topOffset() != 0 || column_offset_ != 0) {
    buffer_.setTopOffset(0);
    column_offset_ = 0;
  } else {
    return;
  }
  drawWindow();
}

void Viewer::fileEnd() {
  if (end_flag_) return;
  if (!buffer_.containsEnd()) buffer_.loadTail();
  const LineMode m = mode();
  std::uint32_t p = buffer_.lastLine(m);
  // One step fewer than the window has rows puts the last line on the bottom row; a shorter file
  // stops at its first line.
  for (int k = 0; k < windowHeight() - 1; ++k) {
    auto previous = buffer_.previousLine(p, m);
    if (!previous) break;
    p = *previous;
  }
  buffer_.setTopOffset(p);
  drawWindow();
}

void Viewer::shiftColumns(int by) {
  if (hexMode()) return;
  // Signed arithmetic lets a move past the left edge be clamped instead of wrapping: offset 10
  // moved by -40 gives -30, then 0.
  const std::int64_t wanted = static_cast<std::int64_t>(column_offset_) + by;
  const auto next = static_cast<std::uint32_t>(std::clamp<std::int64_t>(wanted, 0, column_offset_maximum));
  if (next == column_offset_) return;
  column_offset_ = next;
  drawWindow();
}

// --- Search --------------------------------------------------------------------

void Viewer::search(bool askFirst) {
  if (askFirst && !askSearchString(services_, viewer_texts::view_title)) return;
  if (searchString(services_.state.carryOver()).empty()) return;
  const std::string needle = beginSearch(services_, viewer_texts::searching);
  const SearchPatterns& patterns = services_.search.patterns;
  const std::size_t text_length = patterns.text.size();

  std::uint32_t p = buffer_.topOffset();
  // After a match the search goes on from the line below the top; from the top itself it would
  // find the same match again.
  if (match_) p = buffer_.nextLine(buffer_.topOffset(), mode()).value_or(buffer_.dataLength());
  std::optional<Match> found;
  std::uint64_t position = buffer_.bufferFileOffset() + p;
  const auto in_buffer = buffer_.data().subspan(std::min(p, buffer_.dataLength()));
  if (auto hit = findPattern(patterns, in_buffer)) {
    const std::size_t length = hit->length(patterns);
    found = Match{position + hit->end - length, static_cast<std::uint32_t>(length), hit->kind};
  } else if (in_buffer.size() >= text_length) {
    // Goes on at the first start not yet tried: in 100 bytes a text of 5 was tried at 0 to 95, so
    // the file scan begins at 96 and still finds text that crosses the buffer's end.
    position += in_buffer.size() - text_length + 1;
  }

  bool abandoned = false;
  std::vector<std::uint8_t> chunk;
  while (!found) {
    if (services_.keys.pollInterruptKeys()) {
      abandoned = true;
      break;
    }
    if (position >= file_size_) break;
    chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(scan_block, file_size_ - position)));
    std::size_t got = 0;
    auto read = file_.readAt(position, chunk, &got);
    if (read == ViewedFile::ReadResult::missed_position) break;
    if (read == ViewedFile::ReadResult::failed) {
      abandoned = true;
      break;
    }
    chunk.resize(got);
    if (auto hit = findPattern(patterns, chunk)) {
      const std::size_t length = hit->length(patterns);
      found = Match{position + hit->end - length, static_cast<std::uint32_t>(length), hit->kind};
      break;
    }
    // A chunk shorter than the text would make the unsigned step below wrap. This is also how a
    // fruitless scan ends: for a text of 5, the last 4 bytes of the file are left over.
    if (chunk.size() < text_length || got == 0) break;
    position += chunk.size() - text_length + 1;
  }

  endSearch(services_);
  if (found) {
    placeMatch(*found);
    return;
  }
  if (!abandoned) reportNotFound(services_, viewer_texts::view_title, needle);
  match_.reset();
  drawWindow();
}

void Viewer::placeMatch(const Match& match) {
  match_ = match;
  const std::uint64_t start = buffer_.bufferFileOffset();
  if (match.position < start || match.position + match.length > start + buffer_.dataLength()) {
    // Loading starts about 2,000 bytes early so that lines before the match are there, and on a
    // multiple of 16 so that hex rows keep to file positions: a match at 100,010 loads from 98,000
    // and lies at offset 2,010.
    const std::uint64_t back = match.position > 2000 ? match.position - 2000 : 0;
    buffer_.loadAt(back & ~std::uint64_t{15});
  }
  const auto top = static_cast<std::uint32_t>(match.position - buffer_.bufferFileOffset());
  buffer_.setTopOffset(top);
  if (!hexMode()) {
    std::uint64_t c = 0;
    for (std::uint32_t i = buffer_.lineStart(top, mode()); i < top; ++i)
      c = buffer_.byteAt(i) == '\t' ? (c | 7) + 1 : c + 1;
    const std::uint64_t n = match.length;
    // c is the match's column with tabs expanded. The offset is chosen to keep the match off the
    // arrow cells: column 30 hidden on the left gives offset 29 and shows at cell 1; on an
    // 80-column screen, c 100 and length 5 give offset 26, and the match ends at cell 78.
    if (c <= column_offset_)
      column_offset_ = c == 0 ? 0 : static_cast<std::uint32_t>(c - 1);
    else if (c + n >= column_offset_ + screen_columns)
      column_offset_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(c + n - screen_columns + 1, column_offset_maximum));
  }
  drawWindow();
}

// --- Keys and mouse --------------------------------------------------------------

bool Viewer::command(ViewerCommand command) {
  switch (command) {
    case ViewerCommand::leave: return false;
    case ViewerCommand::column_left: shiftColumns(-1); break;
    case ViewerCommand::column_right: shiftColumns(1); break;
    case ViewerCommand::columns_left: shiftColumns(-40); break;
    case ViewerCommand::columns_right: shiftColumns(40); break;
    case ViewerCommand::line_up: lineUp(); break;
    case ViewerCommand::line_down: lineDown(); break;
    case ViewerCommand::page_up: pageUp(); break;
    case ViewerCommand::page_down: pageDown(); break;
    case ViewerCommand::file_start: fileStart(); break;
    case ViewerCommand::file_end: fileEnd(); break;
    case ViewerCommand::toggle_wrap:
      if (!hexMode()) {
        wrap_ = !wrap_;
        drawWindow();
      }
      break;
    case ViewerCommand::toggle_hex:
      services_.search.hex_mode = !services_.search.hex_mode;
      drawWindow();
      break;
    case ViewerCommand::search: search(true); break;
    case ViewerCommand::search_again: search(false); break;
  }
  return true;
}

void Viewer::mouse(const MouseReading& pointer) {
  const int h = windowHeight();
  const Rect window{0, first_window_row, screen_columns, h};
  // The first reading of a press decides for the whole press: one that began outside the window
  // does nothing even when dragged in. run() ends the press when no button is down or another key
  // arrives.
  if (!mouse_held_) {
    mouse_held_ = true;
    mouse_acts_ = pointInRectangle(pointer.column, pointer.row, window);
  }
  if (!mouse_acts_) return;
  if (pointer.row < window.row + h / 3)
    lineUp();
  else if (pointer.row >= window.row + h - h / 3)
    lineDown();
  else if (pointer.column < window.column + window.width / 4)
    shiftColumns(-1);
  else if (pointer.column >= window.column + window.width - window.width / 4)
    shiftColumns(1);
  services_.dialogs.clearKeyboardBuffer();
}

void Viewer::run() {
  drawStatusFrame();
  drawWindow();
  for (;;) {
    Dialogs& dialogs = services_.dialogs;
    if (mouse_held_ && dialogs.pointer().buttons == 0) mouse_held_ = false;
    dialogs.setHelpTopic(viewer_texts::help_topic);
    const KeyWord key = dialogs.readKey(static_cast<std::uint8_t>(keyBarContext()));
    if (scanByte(key) == keys::mouse_scan) {
      mouse(dialogs.pointer());
      continue;
    }
    mouse_held_ = false;
    const ViewerCommand* found = findCommand(key, viewerKeys());
    if (found == nullptr) continue;
    if (!command(*found)) break;
  }
  file_.close();
}

ViewerOutcome runViewer(ViewerServices& services, std::string_view dosPath) {
  Screen& screen = services.screen();
  ProgramState& state = services.state;
  // Taken before startReading(), so that nothing drawn from there on remains once it is put back.
  const CellBuffer panel_screen = screen.buffer();
  auto started = startReading(services, dosPath, viewer_texts::view_title);
  if (!started) return ViewerOutcome::not_started;
  // The saved options are copied out before `started` is moved into the viewer.
  const std::uint8_t saved_clock = started->saved_clock;
  const std::uint8_t saved_key_bar = started->saved_key_bar;
  closeLoadingBox(services);
  services.search.hex_mode = false;
  state.options().clock = 0;
  state.options().key_bar = 1;
  state.transient.key_bar_drawn_set = key_bar_not_drawn;
  {
    Viewer viewer(services, dosPath, std::move(*started));
    viewer.run();
  }
  screen.buffer() = panel_screen;
  state.options().clock = saved_clock;
  state.options().key_bar = saved_key_bar;
  state.transient.key_bar_drawn_set = key_bar_not_drawn;
  screen.showScreen();
  return ViewerOutcome::left;
}

}  // namespace dk
