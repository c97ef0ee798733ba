/*
 * Shows pages of DK.HLP in a framed window and runs it until the user closes it. showHelp finds
 * and opens the file, then HelpWindow loads the first page, saves the screen beneath and draws.
 * After that run reads one key at a time, and key and mouse either move within the page or load
 * another; a false result from them ends the loop. The window is drawn into the screen's cell
 * buffer and reaches the display through show. Since run works on the loaded page, start must
 * succeed before it.
 */
#include "dk/viewers/help_viewer.h"

#include <algorithm>
#include <optional>

#include "dk/data/help_window.h"
#include "dk/screen/message_box.h"
#include "dk/viewers/help_file.h"

namespace dk {
namespace {

namespace hw = help_window;

constexpr int window_left = 4;
constexpr int window_right = 77;
constexpr int window_top = 2;
constexpr int text_column = 9;
constexpr int text_width = 62;
constexpr int item_top = 6;

// Box-drawing characters of code page 437.
constexpr std::uint8_t double_top_left = 0xC9, double_top_right = 0xBB, double_bottom_left = 0xC8,
                       double_bottom_right = 0xBC, double_horizontal = 0xCD, double_vertical = 0xBA,
                       single_horizontal = 0xC4, separator_left = 0xC7, separator_right = 0xB6;

class HelpWindow {
 public:
  HelpWindow(HelpServices& services, HelpFile& file)
      : s_(services), screen_(services.dialogs.boxes().screen()), file_(file), rows_(screen_.rows()) {}

  // Shows the first page; false after the error box.
  bool start(int topic);
  void run();
  void close();
  void errorBox();

 private:
  // With 25 screen rows this gives 13 items on rows 6 to 18, right above the separator on row 19.
  // pageStep is one less, so that a page step keeps one item of the previous view in sight.
  [[nodiscard]] int itemRows() const { return rows_ - 12; }
  [[nodiscard]] int pageStep() const { return rows_ - 13; }
  [[nodiscard]] int bottom() const { return rows_ - 2; }
  [[nodiscard]] int buttonRow() const { return rows_ - 5; }
  [[nodiscard]] Rect windowBody() const { return Rect{window_left, window_top, window_right - window_left + 1, bottom() - window_top + 1}; }
  // Runs on to the right and bottom edges of the screen, beyond the window body, so that the
  // shadow is saved, restored and shown with the window.
  [[nodiscard]] Rect covered() const { return Rect{window_left, window_top, screen_columns - window_left, rows_ - window_top}; }
  [[nodiscard]] Rect itemArea() const { return Rect{text_column, item_top, text_width, itemRows()}; }
  [[nodiscard]] bool onIndex() const { return page_->isIndex(); }
  [[nodiscard]] int items() const { return page_->itemCount(); }
  [[nodiscard]] std::string_view buttonLine() const { return onIndex() ? hw::index_buttons : hw::text_buttons; }
  [[nodiscard]] ButtonLayout layout() const {
    return onIndex() ? ButtonLayout(hw::index_layout) : ButtonLayout(hw::text_layout);
  }
  [[nodiscard]] std::uint8_t attribute(int role) const { return screen_.attributeOfRole(role); }
  [[nodiscard]] RoleAttributes roles() const {
    return {attribute(hw::role_window), attribute(hw::role_highlight), attribute(hw::role_selected),
            attribute(hw::role_underline)};
  }

  // Loads the page at `offset` following the rules for the page left; false on failure.
  bool load(std::uint32_t offset);
  bool openEntry(int entry);
  bool backToIndex();
  bool neighbour(int step);

  void drawWindow();
  void drawTitle();
  void drawItems();
  void drawButtons();
  void show(Rect area) { screen_.showRectangle(area); }

  void moveTo(int current, int first);
  void scrollTo(int first);
  // Enter on the chosen button: false when the window closes.
  bool press();
  bool key(KeyWord k);
  bool mouse();
  std::optional<int> buttonAt(int column, int row) const;

  HelpServices& s_;
  Screen& screen_;
  HelpFile& file_;
  int rows_;
  // Empty until the first load succeeds; a failed load leaves the earlier page in place.
  std::optional<HelpPage> page_;
  int first_ = 0;
  // On the index the selected item, counted from 0; on a text page it just follows first_.
  int current_ = 0;
  int button_ = 0;
  int index_first_ = 0;  // the index page's first item shown while a text page is open
  // Empty while nothing is saved, which close takes as the sign that there is nothing to restore.
  std::vector<Cell> saved_;
};

// The new page is read before anything changes, so on failure the page, the position and the
// chosen button stay as they were. Leaving the index keeps its scroll position in index_first_;
// coming back from a text page restores it and selects the entry of the page just left. Any other
// change starts at the top.
bool HelpWindow::load(std::uint32_t offset) {
  auto loaded = file_.load(offset);
  if (!loaded) return false;
  const bool leavingIndex = page_ && page_->isIndex();
  const bool leavingText = page_ && !page_->isIndex();
  const int leftEntry = leavingText ? static_cast<int>(page_->header.entry) : 0;
  if (leavingIndex) index_first_ = first_;
  page_ = std::move(loaded);
  button_ = 0;
  if (leavingText && page_->isIndex()) {
    first_ = index_first_;
    // The entry number comes from the file, so it is limited to the last item. With 13 rows, a
    // remembered first item of 0 and entry 20, the check below makes the first item 20 - 13 + 1 =
    // 8, which puts the entry on the last row.
    current_ = std::clamp(leftEntry, 0, std::max(items() - 1, 0));
    // The entry stays in view when the index was not scrolled to it.
    if (current_ < first_ || current_ >= first_ + itemRows()) first_ = std::max(current_ - itemRows() + 1, 0);
    first_ = std::clamp(first_, 0, std::max(items() - 1, 0));
  } else {
    first_ = 0;
    current_ = 0;
  }
  page_->header.first_shown = static_cast<std::uint16_t>(first_);
  page_->header.current = static_cast<std::uint16_t>(current_);
  return true;
}

bool HelpWindow::openEntry(int entry) {
  const auto offset = page_->entryOffset(entry);
  return offset && load(*offset);
}

// Topic k opens entry k - 1, which needs the index first. The screen is saved only after loading
// has succeeded, so a false return leaves the screen untouched and saved_ empty.
bool HelpWindow::start(int topic) {
  if (!load(file_.indexPointer())) return false;
  if (topic != 0 && page_->isIndex()) {
    // A topic beyond the index's entries shows the index itself.
    if (topic <= items() && !openEntry(topic - 1)) return false;
  }
  saved_.resize(cellCount(covered()));
  screen_.saveRectangle(covered(), saved_);
  drawWindow();
  return true;
}

void HelpWindow::close() {
  if (saved_.empty()) return;
  screen_.restoreRectangle(saved_, covered());
  show(covered());
  saved_.clear();
}

void HelpWindow::errorBox() {
  std::array<BoxLine, 2> lines{hw::error_lines[0], hw::error_lines[1]};
  BoxTexts texts;
  texts.title = hw::title;
  texts.lines = lines;
  texts.error = true;
  (void)messageBox(s_.dialogs, texts);
}

// A text page names its index in its own header. If the page found there is not an index, the
// result is false although page_ has already changed; press then shows the error box and closes.
bool HelpWindow::backToIndex() {
  if (onIndex()) return true;
  const std::uint32_t index = page_->header.index_offset;
  if (!load(index)) return false;
  return page_->isIndex();
}

// Goes by way of the index: backToIndex leaves current_ on the entry of the page just left, and
// the step is counted from there.
bool HelpWindow::neighbour(int step) {
  if (!backToIndex()) return false;
  const int count = items();
  if (count == 0) return false;
  // Adding count makes a negative remainder positive: with 5 entries, entry 0 and step -1, the
  // remainder -1 becomes 4, the last entry. Going forward, entry 4 leads to 0.
  const int entry = ((current_ + step) % count + count) % count;
  return openEntry(entry);
}

// --- Drawing -----------------------------------------------------------

void HelpWindow::drawWindow() {
  CellBuffer& buffer = screen_.buffer();
  const std::uint8_t a = attribute(hw::role_window);
  const Rect body = windowBody();
  screen_.fill(body, Cell{' ', a});
  auto put = [&](int column, int row, std::uint8_t c) { buffer.at(column, row) = Cell{c, a}; };
  for (int column = window_left + 1; column < window_right; ++column) {
    put(column, window_top, double_horizontal);
    put(column, bottom(), double_horizontal);
    put(column, 4, single_horizontal);
    put(column, rows_ - 6, single_horizontal);
  }
  for (int row = window_top + 1; row < bottom(); ++row) {
    put(window_left, row, double_vertical);
    put(window_right, row, double_vertical);
  }
  put(window_left, window_top, double_top_left);
  put(window_right, window_top, double_top_right);
  put(window_left, bottom(), double_bottom_left);
  put(window_right, bottom(), double_bottom_right);
  // Done after the vertical edges, which also pass through these two rows and would cover the
  // joining pieces.
  for (int row : {4, rows_ - 6}) {
    put(window_left, row, separator_left);
    put(window_right, row, separator_right);
  }
  const int titleWidth = static_cast<int>(hw::title.size());
  screen_.writeText(centredStart((window_left + window_right + 1) / 2, titleWidth), window_top, hw::title, a);
  drawShadow(buffer, body, s_.dialogs.boxes().shadowStyle(), rows_);
  drawTitle();
  drawItems();
  drawButtons();
  show(covered());
}

void HelpWindow::drawTitle() {
  const std::uint8_t a = attribute(hw::role_window);
  screen_.fill(Rect{text_column, 3, text_width, 1}, Cell{' ', a});
  const std::string_view title = onIndex() ? hw::product_line : page_->title();
  drawText(screen_.buffer(), text_column, 3, title, roles(), {}, text_width);
}

void HelpWindow::drawItems() {
  const RoleAttributes normal = roles();
  const std::uint8_t selected = attribute(hw::role_selected);
  for (int row = 0; row < itemRows(); ++row) {
    const int k = first_ + row;
    // Text pages have no selected line; the last test keeps the bar off an index without items.
    const bool chosen = onIndex() && k == current_ && k < items();
    const RoleAttributes r = chosen ? RoleAttributes{selected, selected, selected, selected} : normal;
    screen_.fill(Rect{text_column, item_top + row, text_width, 1}, Cell{' ', r[0]});
    drawText(screen_.buffer(), text_column, item_top + row, page_->item(k), r, {}, text_width);
  }
}

void HelpWindow::drawButtons() {
  const std::uint8_t a = attribute(hw::role_window);
  const int row = buttonRow();
  screen_.fill(Rect{window_left + 1, row, window_right - window_left - 1, 1}, Cell{' ', a});
  drawText(screen_.buffer(), text_column, row, buttonLine(), roles());
  const ButtonPlace place = layout()[static_cast<std::size_t>(button_)];
  const std::uint8_t chosen = attribute(hw::role_highlight);
  // Just the attribute changes, so the characters written by drawText stay. The offset counts from
  // text_column, as in buttonAt.
  for (int i = 0; i < place.width; ++i) screen_.buffer().at(text_column + place.offset + i, row).attribute = chosen;
}

// --- Moving ------------------------------------------------------------

void HelpWindow::moveTo(int current, int first) {
  // Both arguments may lie outside the page, so callers can pass a plain sum. With 20 items and 13
  // rows, End asks for item 19 and first item 20; the latter becomes 7, and items 7 to 19 are
  // shown.
  const int last = std::max(items() - 1, 0);
  current_ = std::clamp(current, 0, last);
  first_ = std::clamp(first, 0, std::max(items() - itemRows(), 0));
  if (current_ < first_) first_ = current_;
  if (current_ >= first_ + itemRows()) first_ = current_ - itemRows() + 1;
  drawItems();
  show(itemArea());
}

// The first line stops where the last view is still full, at 7 for 20 lines and 13 rows, and stays
// 0 on a page that fits. Nothing is redrawn when the position does not change.
void HelpWindow::scrollTo(int first) {
  const int top = std::clamp(first, 0, std::max(items() - itemRows(), 0));
  if (top == first_) return;
  first_ = current_ = top;
  drawItems();
  show(itemArea());
}

bool HelpWindow::press() {
  bool ok = true;
  if (onIndex()) {
    if (button_ == static_cast<int>(hw::IndexButton::cancel)) return false;
    // An entry without an offset is ignored and the window stays open; without this test openEntry
    // would fail and lead to the error box.
    if (!page_->entryOffset(current_)) return true;
    ok = openEntry(current_);
  } else {
    switch (static_cast<hw::TextButton>(button_)) {
      case hw::TextButton::next: ok = neighbour(1); break;
      case hw::TextButton::previous: ok = neighbour(-1); break;
      case hw::TextButton::index: ok = backToIndex(); break;
      case hw::TextButton::cancel: return false;
    }
  }
  if (!ok) {
    errorBox();
    return false;
  }
  drawWindow();
  return true;
}

// False closes the window. Mouse events arrive as key words with their own scan byte and are
// passed on before the key table is searched.
bool HelpWindow::key(KeyWord k) {
  if (scanByte(k) == keys::mouse_scan) return mouse();
  const auto* command = findCommand(k, KeyTable<hw::Key>(hw::keys));
  const int buttons = static_cast<int>(layout().size());
  if (command == nullptr) {
    // A letter chooses the button whose text holds it in upper case, and presses it.
    const char letter = static_cast<char>(characterByte(k));
    const bool lower = letter >= 'a' && letter <= 'z';
    if (!lower && !(letter >= 'A' && letter <= 'Z')) return true;
    const char upper = static_cast<char>(lower ? letter - 'a' + 'A' : letter);
    const std::string line = plainText(buttonLine());
    // The first button in layout order wins when several hold the letter. Typing n looks for N,
    // and lower case letters in a button's text do not count.
    for (int i = 0; i < buttons; ++i) {
      const ButtonPlace place = layout()[static_cast<std::size_t>(i)];
      if (line.substr(place.offset, place.width).find(upper) == std::string::npos) continue;
      button_ = i;
      drawButtons();
      show(Rect{0, buttonRow(), screen_columns, 1});
      return press();
    }
    return true;
  }
  const bool index = onIndex();
  switch (*command) {
    case hw::Key::up: index ? moveTo(current_ - 1, first_) : scrollTo(first_ - 1); break;
    case hw::Key::down: index ? moveTo(current_ + 1, first_) : scrollTo(first_ + 1); break;
    case hw::Key::home: index ? moveTo(0, 0) : scrollTo(0); break;
    case hw::Key::end: index ? moveTo(items() - 1, items()) : scrollTo(items()); break;
    case hw::Key::page_up:
      index ? moveTo(current_ - pageStep(), first_ - pageStep()) : scrollTo(first_ - pageStep());
      break;
    case hw::Key::page_down:
      index ? moveTo(current_ + pageStep(), first_ + pageStep()) : scrollTo(first_ + pageStep());
      break;
    case hw::Key::enter: return press();
    case hw::Key::close: return false;
    case hw::Key::previous_button:
    case hw::Key::next_button:
      // Adding buttons - 1 steps back without going negative: with 4 buttons, (0 + 3) % 4 is 3.
      button_ = (button_ + (*command == hw::Key::next_button ? 1 : buttons - 1)) % buttons;
      drawButtons();
      show(Rect{0, buttonRow(), screen_columns, 1});
      break;
  }
  return true;
}

std::optional<int> HelpWindow::buttonAt(int column, int row) const {
  if (row != buttonRow()) return std::nullopt;
  for (std::size_t i = 0; i < layout().size(); ++i) {
    const int from = text_column + layout()[i].offset;
    if (column >= from && column < from + layout()[i].width) return static_cast<int>(i);
  }
  return std::nullopt;
}

// Returns false to close the window, like key. The tests go from the outside in: the mouse
// buttons, the window, the button row, then the items.
bool HelpWindow::mouse() {
  Dialogs& d = s_.dialogs;
  const MouseReading at = d.pointer();
  const Rect area = itemArea();
  const bool inWindow = pointInRectangle(at.column, at.row, windowBody());
  if ((at.buttons & 0x04) != 0) {
    d.followMouse({});
    return false;
  }
  if ((at.buttons & 0x01) == 0) {
    d.followMouse({});
    return true;
  }
  if (!inWindow) {
    // A press outside the window closes it, unless the reading followMouse returns is back inside.
    const MouseReading released = d.followMouse({});
    return pointInRectangle(released.column, released.row, windowBody());
  }
  if (auto b = buttonAt(at.column, at.row)) {
    // A click on a button not yet chosen only chooses it. One already chosen is run if the pointer
    // is still on it at the end, and the check mark pointer shows while that holds.
    const bool wasChosen = *b == button_;
    button_ = *b;
    drawButtons();
    show(Rect{0, buttonRow(), screen_columns, 1});
    const MouseReading released = d.followMouse([&](const MouseReading& p) {
      d.setPointer(wasChosen && buttonAt(p.column, p.row) == b ? check_mark_pointer : 0);
    });
    d.setPointer(0);
    if ((released.buttons & 0x04) != 0) return false;
    if (wasChosen && buttonAt(released.column, released.row) == b) return press();
    return true;
  }
  if (!pointInRectangle(at.column, at.row, area)) {
    d.followMouse({});
    return true;
  }
  if (onIndex()) {
    // With first_ at 4, a press on row 9 gives 4 + 9 - 6 = item 7. A press below the last item
    // selects nothing at once but can still start a drag.
    const int entry = first_ + at.row - item_top;
    if (entry < items()) {
      moveTo(entry, first_);
      if (s_.mouse.doubleClick(static_cast<std::uint16_t>(entry), area) == ClickKind::double_click) {
        if (!page_->entryOffset(current_)) return true;
        if (!openEntry(current_)) {
          errorBox();
          return false;
        }
        drawWindow();
        return true;
      }
    }
    // Dragging above or below the item area moves the selection one item per call, and moveTo
    // scrolls to keep it in view.
    d.followMouse([&](const MouseReading& p) {
      if (p.row < area.row) moveTo(current_ - 1, first_);
      else if (p.row >= area.row + area.height) moveTo(current_ + 1, first_);
      else if (first_ + p.row - item_top < items()) moveTo(first_ + p.row - item_top, first_);
    });
    return true;
  }
  // The upper and lower thirds scroll and the middle does nothing. With 13 rows a third is 4: rows
  // up to 9 scroll back, rows from 15 on scroll forward.
  const int third = std::max(area.height / 3, 1);
  d.followMouse([&](const MouseReading& p) {
    if (p.row < area.row + third) scrollTo(first_ - 1);
    else if (p.row >= area.row + area.height - third) scrollTo(first_ + 1);
  });
  return true;
}

void HelpWindow::run() {
  while (key(s_.dialogs.readKey(hw::key_bar_context))) {
  }
}

}  // namespace

// The help topic doubles as the mark that the window is open, which makes a nested call return at
// once. It is set only after a file was opened, and restore puts the caller's number back.
void showHelp(HelpServices& services, int topic) {
  Screen& screen = services.dialogs.boxes().screen();
  std::uint8_t& helpTopic = screen.state().transient.help_topic;
  if (topic == help_window_open || helpTopic == help_window_open) return;
  const std::uint8_t callerTopic = helpTopic;
  int column = 0;
  int row = 0;
  screen.display().cursorPosition(column, row);
  auto restore = [&] {
    helpTopic = callerTopic;
    screen.setCursorPosition(column, row);
  };

  HelpFile file(services.disk);
  HelpFile::Opened opened = HelpFile::Opened::missing;
  for (const std::string& directory : services.directories) {
    const std::string path = directory + std::string(help_window::file_name);
    if (services.diskette_check && !services.diskette_check(path)) continue;
    opened = file.open(path);
    // Only a missing file sends the search on to the next directory; a bad one ends it and leads
    // to the error box.
    if (opened != HelpFile::Opened::missing) break;
  }
  // Not found in any directory: help ends without a message.
  if (opened == HelpFile::Opened::missing) return restore();
  helpTopic = help_window_open;
  screen.hideCursor();
  HelpWindow window(services, file);
  if (opened == HelpFile::Opened::bad || !window.start(topic)) {
    window.errorBox();
  } else {
    window.run();
  }
  window.close();
  file.close();
  restore();
}

void openHelp(HelpServices& services) {
  showHelp(services, services.dialogs.boxes().screen().state().transient.help_topic);
}

}  // namespace dk
