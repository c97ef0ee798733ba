/*
 * Builds the lines of the memory list and shows them in a box where programs can be marked and
 * released. dosMemoryLines makes the lines from DOS memory records, hostMemoryLines from process
 * groups. memoryInfoCommand runs a MemoryInfoBox over services.lines, which the box refers to
 * rather than copies, so marks stay there after it closes. Its run loop draws the list, reads a
 * key and hands it to key or mouse until one of them returns true. Drawing goes to the screen
 * buffer and is brought up by showRectangle.
 */
#include "dk/tools/memory_info.h"

#include <algorithm>
#include <cstdio>

#include "dk/data/colour_roles.h"
#include "dk/data/key_words.h"
#include "dk/data/memory_texts.h"
#include "dk/panels/number_format.h"
#include "dk/screen/box.h"
#include "dk/screen/list_keys.h"
#include "dk/screen/markup.h"

namespace dk {

namespace {

namespace t = memory_text;

constexpr std::uint8_t mark_glyph = 251;  // the check mark
constexpr std::uint8_t menus_key_bar = 1;
constexpr int box_left = (screen_columns - t::box_width) / 2;
constexpr int text_column = box_left + 2;

// digits is a minimum: 0xA3F with 4 gives "0A3F", but a value with more digits is not cut.
std::string hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// Longer text is returned whole and pushes later columns to the right, where padded would cut it.
std::string rightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

class MemoryInfoBox {
 public:
  explicit MemoryInfoBox(MemoryInfoServices& services)
      : s_(services), screen_(services.dialogs.boxes().screen()), lines_(services.lines) {
    top_ = 1;
    bottom_ = top_ + screen_.rows() - t::rows_less_than_screen - 1;
    list_top_ = top_ + 3;
    // With bottom_ at 21 the list has 14 rows, 4 to 17. Below it come a blank row, the separator,
    // the button row and the frame. At least one row is kept, as the scrolling in move relies on
    // it.
    list_rows_ = std::max(1, bottom_ - 3 - list_top_);
    normal_ = screen_.attributeOfRole(colour_role::dialog);
    tracked_ = screen_.attributeOfRole(colour_role::dialog_marked);
    bar_ = screen_.attributeOfRole(colour_role::dialog_highlight);
  }

  void run();

 private:
  [[nodiscard]] Rect area() const { return Rect{box_left, top_, t::box_width, bottom_ - top_ + 1}; }
  [[nodiscard]] int frameRight() const { return box_left + t::box_width - 1; }
  [[nodiscard]] int buttonRow() const { return bottom_ - 1; }
  [[nodiscard]] int buttonColumn() const {
    return centredStart(screen_columns / 2, static_cast<int>(markupLength(t::release_button)));
  }
  // Counts screen cells: a "^" and the character after it take none, so "^rOK^r" is 2 long.
  // Drawing and the mouse test both place the button by this length.
  static std::size_t markupLength(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '^' && i + 1 < text.size()) {
        ++i;
        continue;
      }
      ++n;
    }
    return n;
  }

  void write(int column, int row, std::string_view text, std::uint8_t attribute) {
    for (char c : text) {
      if (column >= 0 && column < screen_columns && row >= 0 && row < screen_.rows())
        screen_.buffer().at(column, row) = Cell{static_cast<std::uint8_t>(c), attribute};
      ++column;
    }
  }
  void drawBox();
  void drawList();
  void move(long by);
  void toggle(std::size_t index);
  // True when the box is to close.
  bool key(KeyWord key);
  bool mouse();
  // False when nothing was marked and the current line is no tracked program.
  bool release();

  MemoryInfoServices& s_;
  Screen& screen_;
  std::vector<MemoryLine>& lines_;
  int top_ = 0, bottom_ = 0, list_top_ = 0, list_rows_ = 0;
  std::uint8_t normal_ = 0, tracked_ = 0, bar_ = 0;
  std::size_t cursor_ = 0, first_ = 0;
};

void MemoryInfoBox::drawBox() {
  drawDoubleFrame(screen_.buffer(), area(), normal_, screen_.rows());
  write(centredStart(screen_columns / 2, static_cast<int>(t::title.size())), top_, t::title, normal_);
  write(text_column + 2, top_ + 1, t::header, normal_);
  drawSeparator(screen_.buffer(), box_left, frameRight(), top_ + 2, normal_, screen_.rows());
  drawSeparator(screen_.buffer(), box_left, frameRight(), bottom_ - 2, normal_, screen_.rows());
  int column = buttonColumn();
  std::string_view button = t::release_button;
  bool highlighted = false;
  for (std::size_t i = 0; i < button.size(); ++i) {
    // "^r" switches the highlight on and off and is not drawn, so column moves only for visible
    // characters.
    if (button[i] == '^' && i + 1 < button.size() && button[i + 1] == 'r') {
      highlighted = !highlighted;
      ++i;
      continue;
    }
    write(column++, buttonRow(), std::string_view(&button[i], 1), highlighted ? bar_ : normal_);
  }
}

void MemoryInfoBox::drawList() {
  for (int i = 0; i < list_rows_; ++i) {
    const int row = list_top_ + i;
    // The whole row is blanked first, which also clears rows past the last line.
    write(box_left + 1, row, std::string(t::box_width - 2, ' '), normal_);
    const std::size_t index = first_ + static_cast<std::size_t>(i);
    if (index >= lines_.size()) continue;
    const MemoryLine& line = lines_[index];
    const std::uint8_t attribute =
        index == cursor_ ? bar_ : (line.flags & memory_flag::releasable) != 0 ? tracked_ : normal_;
    write(text_column, row, padded(memoryLineText(line, s_.country), t::box_width - 4), attribute);
  }
}

void MemoryInfoBox::move(long by) {
  // An empty list would make last -1 and give clamp a range with its ends reversed.
  if (lines_.empty()) return;
  const long last = static_cast<long>(lines_.size()) - 1;
  cursor_ = static_cast<std::size_t>(std::clamp(static_cast<long>(cursor_) + by, 0L, last));
  if (cursor_ < first_) first_ = cursor_;
  if (cursor_ >= first_ + static_cast<std::size_t>(list_rows_)) first_ = cursor_ - static_cast<std::size_t>(list_rows_) + 1;
}

void MemoryInfoBox::toggle(std::size_t index) {
  if (index >= lines_.size() || (lines_[index].flags & memory_flag::releasable) == 0) return;
  lines_[index].flags ^= memory_flag::marked;
}

bool MemoryInfoBox::release() {
  const bool any = std::any_of(lines_.begin(), lines_.end(),
                               [](const MemoryLine& l) { return (l.flags & memory_flag::marked) != 0; });
  // With no marks the current line gets one itself, so both cases go through the same loop below.
  if (!any) {
    if (cursor_ >= lines_.size() || (lines_[cursor_].flags & memory_flag::releasable) == 0) return false;
    lines_[cursor_].flags |= memory_flag::marked;
  }
  std::vector<MemoryLine> marked;
  for (const MemoryLine& line : lines_)
    if ((line.flags & memory_flag::marked) != 0) marked.push_back(line);
  // The callback gets copies of the lines. Without a callback the box still closes.
  if (s_.release) s_.release(marked);
  return true;
}

bool MemoryInfoBox::key(KeyWord key) {
  // A page is one row less than the list, so one line stays in view: 14 rows move by 13.
  const long page = std::max(list_rows_ - 1, 1);
  if (const auto step = listStep(key, page, static_cast<long>(lines_.size()))) move(*step);
  switch (key) {
    case keys::insert: toggle(cursor_); break;
    case keys::gray_plus:
      for (MemoryLine& line : lines_)
        if ((line.flags & memory_flag::releasable) != 0) line.flags |= memory_flag::marked;
      break;
    case keys::gray_minus:
      for (MemoryLine& line : lines_) line.flags &= static_cast<std::uint8_t>(~memory_flag::marked);
      break;
    // The box stays open when there was nothing to release.
    case keys::enter: return release();
    case keys::esc:
    case keys::f10: return true;
    default: break;
  }
  return false;
}

bool MemoryInfoBox::mouse() {
  const auto released = s_.dialogs.followMouse([&](const Dialogs::Pointer& at) {
    // Only visible rows count, so dragging does not scroll the list.
    if (at.row < list_top_ || at.row >= list_top_ + list_rows_) return;
    const std::size_t index = first_ + static_cast<std::size_t>(at.row - list_top_);
    if (index < lines_.size() && index != cursor_) {
      cursor_ = index;
      drawList();
      screen_.showRectangle(area());
    }
  });
  const int width = static_cast<int>(markupLength(t::release_button));
  if (released.row == buttonRow() && released.column >= buttonColumn() && released.column < buttonColumn() + width)
    return release();
  // No redraw is needed here, as run draws the list again before the next key.
  if (released.row >= list_top_ && released.row < list_top_ + list_rows_) {
    const std::size_t index = first_ + static_cast<std::size_t>(released.row - list_top_);
    if (index < lines_.size()) cursor_ = index;
  }
  return false;
}

void MemoryInfoBox::run() {
  // The same clipped rectangle serves saving, showing and restoring, so the saved cells fit the
  // area they go back to.
  const Rect box = clipToScreen(area(), screen_.rows());
  std::vector<Cell> saved(static_cast<std::size_t>(box.width * box.height));
  screen_.saveRectangle(box, saved);
  const std::uint8_t topic = s_.dialogs.helpTopic();
  s_.dialogs.setHelpTopic(t::help_topic);
  drawBox();
  for (;;) {
    drawList();
    screen_.showRectangle(box);
    const KeyWord read = s_.dialogs.readKey(menus_key_bar);
    // The high byte of the key word is the scan code, and one reserved value there announces a
    // mouse event.
    const bool close = (read >> 8) == keys::mouse_scan ? mouse() : key(read);
    if (close) break;
  }
  s_.dialogs.setHelpTopic(topic);
  screen_.restoreRectangle(saved, box);
  screen_.showRectangle(box);
}

}  // namespace

std::vector<MemoryLine> dosMemoryLines(const std::vector<MemoryDisplayRecord>& records,
                                       const std::vector<TrackedRecord>& tracked) {
  std::vector<MemoryLine> lines;
  for (const MemoryDisplayRecord& record : records) {
    MemoryLine line;
    line.flags = record.flags;
    line.address = hex(record.segment, 4);
    line.blocks = record.blocks;
    // Sizes are in paragraphs of 16 bytes: 0x1000 gives 65536. The value is widened before the
    // multiplication so that the product is not cut.
    line.bytes = std::uint64_t{record.size} * 16;
    line.name = record.nameText();
    line.vector_count = record.vector_count;
    line.vectors = record.vectors;
    // A record belongs to a tracked program when its segment is that program's prefix. If several
    // match, the last one sets id.
    for (const TrackedRecord& t : tracked)
      if (t.record.prefix == record.segment) line.id = t.segment;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<MemoryLine> hostMemoryLines(ResidentProcesses& processes, const std::vector<TrackedGroup>& tracked,
                                        int interpreter) {
  std::vector<MemoryLine> lines;
  auto lineOf = [](const ProcessGroupFacts& facts, std::string name) {
    MemoryLine line;
    line.address = std::to_string(facts.group);
    line.blocks = static_cast<std::uint32_t>(facts.processes);
    line.bytes = facts.resident_bytes;
    line.name = std::move(name);
    line.id = facts.group;
    return line;
  };
  lines.push_back(lineOf(processes.self(), "DK"));
  if (interpreter != 0)
    if (const auto shell = processes.process(interpreter)) lines.push_back(lineOf(*shell, shell->name));
  for (const TrackedGroup& group : tracked) {
    // A group without facts gets no line.
    const auto facts = processes.group(group.group);
    if (!facts) continue;
    // The program it runs now (a job just forked may not have started its own yet when recorded).
    MemoryLine line = lineOf(*facts, facts->name.empty() ? group.nameText() : facts->name.substr(0, 12));
    // In this function only tracked groups get the flag, and toggle, release and the mark-all key
    // test it.
    line.flags = memory_flag::releasable;
    lines.push_back(std::move(line));
    // Stops one short of the limit to leave room for the free memory line added last.
    if (lines.size() >= memory_record_limit - 1) break;
  }
  MemoryLine available;
  available.address = "";
  available.blocks = 1;
  available.bytes = processes.availableMemory();
  available.name = std::string(t::free_memory);
  lines.push_back(std::move(available));
  return lines;
}

// Lays out fixed columns: mark at 0, address at 2, blocks at 9, bytes at 15, name at 25 and
// vectors from 39, three cells each for the numbers.
std::string memoryLineText(const MemoryLine& line, const CountryInfo& country) {
  std::string text;
  text += (line.flags & memory_flag::marked) != 0 ? static_cast<char>(mark_glyph) : ' ';
  text += ' ';
  // Four hexadecimal digits and three blanks; a longer process id takes the blanks.
  std::string address = padded(line.address, std::max<std::size_t>(line.address.size(), 4)) + "   ";
  // "0A3F" and "12345" both fill 7 cells; "1234567" takes 8, keeping one blank and moving the rest
  // of the line right.
  address.resize(std::max<std::size_t>(7, line.address.size() + 1), ' ');
  text += address;
  text += rightAligned(line.blocks > 999 ? std::string("999") : std::to_string(line.blocks), 3);
  text += "   ";
  text += rightAligned(formatByteCountToFit(line.bytes, 0, 7, country), 7);
  text += "   ";
  text += padded(line.name, 12);
  text += "  ";
  const std::size_t shown = std::min<std::size_t>(line.vector_count, memory_vectors_kept);
  for (std::size_t i = 0; i < shown; ++i) {
    text += ' ';
    // With more vectors than are kept, the last place shows more_vectors instead of a number;
    // exactly as many as are kept all appear as numbers.
    if (i == memory_vectors_kept - 1 && line.vector_count > memory_vectors_kept)
      text += t::more_vectors;
    else
      text += hex(line.vectors[i], 2);
  }
  return text;
}

void memoryInfoCommand(MemoryInfoServices& services) {
  MemoryInfoBox box(services);
  box.run();
}

}  // namespace dk
