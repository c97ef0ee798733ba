/*
 * Runs the find-file box as a cycle: the input dialog, the search, then the result list with its
 * buttons, and from there back to the dialog or out. The search calls back into the box while it
 * walks the directories: it reports the directory being scanned and each added line, and asks
 * whether to stop. Keys and mouse clicks, during the search or after it, leave their choice in
 * pressed_, which the running loop then acts on. Drawing goes to the screen buffer first and
 * becomes visible with showRectangle.
 */
#include "dk/tools/find_file_command.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "dk/data/find_file_texts.h"
#include "dk/panels/number_format.h"
#include "dk/screen/list_keys.h"
#include "dk/screen/markup.h"
#include "dk/tools/find_file_search.h"

namespace dk {

namespace {

namespace t = find_file_texts;

constexpr KeyWord ctrl_c = 0x2E03, ctrl_break = 0x0000;
// The walk polls the keys at every entry; the keyboard is asked at every
// this many of them (and before every match).
constexpr unsigned entry_poll_interval = 32;

// The values are also the indices into buttonTexts and buttonColumns and the values of focus_. The
// first button means stop during the search and new search after it.
enum Button : int { first_button = 0, go_to_button = 1, quit_button = 2 };

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

class FindFileRun {
 public:
  explicit FindFileRun(FindFileServices& services)
      : s_(services),
        screen_(services.env.dialogs().boxes().screen()),
        list_(std::span<std::uint8_t>(services.env.state().transient.work_buffer)) {
    top_ = t::box_top;
    // bottom_ is the last row of the box itself, hence the - 1; the box keeps at least 14 rows
    // however low the screen is.
    bottom_ = top_ + std::max(screen_.rows() - t::height_less_than_screen, 14) - 1;
    list_top_ = top_ + t::first_list_row;
    // The list ends on the row above the lower separator, which is not counted.
    list_rows_ = bottom_ - t::lower_separator_back - list_top_;
    normal_ = screen_.attributeOfRole(16);
    bar_ = screen_.attributeOfRole(18);
    chosen_ = screen_.attributeOfRole(17);
  }

  FindFileOutcome run();

 private:
  [[nodiscard]] Rect boxArea() const { return Rect{t::box_left, top_, t::box_width, bottom_ - top_ + 1}; }
  [[nodiscard]] Rect listArea() const { return Rect{t::box_left + 1, list_top_, t::box_width - 2, list_rows_}; }
  [[nodiscard]] int frameRight() const { return t::box_left + t::box_width - 1; }

  // Columns outside the screen are skipped but still counted, so the visible part of a text keeps
  // its place. The row is not checked and must be on the screen.
  void write(int column, int row, std::string_view text, std::uint8_t attribute) {
    for (char c : text) {
      if (column >= 0 && column < screen_columns) screen_.buffer().at(column, row) = Cell{static_cast<std::uint8_t>(c), attribute};
      ++column;
    }
  }
  void drawBox();
  void drawList();
  void drawStatus(std::string_view text);
  void drawButtons();
  [[nodiscard]] std::array<std::string_view, 3> buttonTexts() const {
    return {searching_ ? t::stop : t::new_search, t::go_to, t::quit};
  }
  [[nodiscard]] std::array<int, 3> buttonColumns() const;

  bool search();
  bool poll(bool beforeMatch);
  // A key in the list; sets `chosen_` when it chose a button.
  void listKey(KeyWord key);
  void mouse();
  void move(long by);
  std::optional<FindFileOutcome> goTo();
  void follow();

  FindFileServices& s_;
  Screen& screen_;
  // The records lie in the program's transient work buffer, not in memory of their own.
  FoundList list_;
  int top_ = 0, bottom_ = 0, list_top_ = 0, list_rows_ = 0;
  std::uint8_t normal_ = 0, bar_ = 0, chosen_ = 0;
  std::size_t cursor_ = 0, first_ = 0;
  // Set once the user moves the cursor or clicks a line; from then on new lines no longer pull the
  // cursor along.
  bool moved_ = false;
  bool searching_ = false;
  int focus_ = -1;  // -1: the list; else a button
  // The button chosen by key or mouse and not yet acted on; empty while there is none.
  std::optional<int> pressed_;
  unsigned polls_ = 0;
  // The search's own count of finds; list_.count() would not do, as the list can also hold header
  // and separator lines.
  std::uint32_t found_ = 0;
  std::uint32_t shown_tick_ = 0;
};

// Centres the three texts as one row around column 40. Texts of 10, 9 and 8 characters make a row
// of 33 with its two gaps, and the second button starts 13 columns after the first. The columns
// must be worked out anew each time because the first text changes with searching_.
std::array<int, 3> FindFileRun::buttonColumns() const {
  const auto texts = buttonTexts();
  const int gap = 3;
  int width = gap * 2;
  for (auto text : texts) width += static_cast<int>(text.size());
  std::array<int, 3> columns{};
  int column = centredStart(40, width);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    columns[i] = column;
    column += static_cast<int>(texts[i].size()) + gap;
  }
  return columns;
}

void FindFileRun::drawBox() {
  const Rect area = boxArea();
  drawDoubleFrame(screen_.buffer(), area, normal_, screen_.rows());
  write(centredStart(40, static_cast<int>(t::title.size())), top_, t::title, normal_);
  write(t::text_column, top_ + t::file_name_row, t::file_name_label, normal_);
  write(t::text_column, top_ + t::containing_row, t::containing_label, normal_);
  drawSeparator(screen_.buffer(), area.column, frameRight(), top_ + t::upper_separator_row, normal_, screen_.rows());
  drawSeparator(screen_.buffer(), area.column, frameRight(), bottom_ - t::lower_separator_back, normal_,
                screen_.rows());
}

void FindFileRun::drawList() {
  const Rect area = listArea();
  for (int i = 0; i < area.height; ++i) {
    const int row = area.row + i;
    // Blanking the row first removes what an earlier, longer line or a scrolled-away record left
    // there.
    write(area.column, row, std::string(static_cast<std::size_t>(area.width), ' '), normal_);
    const std::size_t index = first_ + static_cast<std::size_t>(i);
    if (index >= list_.count()) continue;
    const FoundRecord record = list_.at(index);
    // The bar shows only while the list has the focus; on a button, the cursor line looks like the
    // others.
    const bool onCursor = index == cursor_ && focus_ < 0;
    write(t::list_column, row, record.line(), onCursor ? bar_ : normal_);
  }
}

void FindFileRun::drawStatus(std::string_view text) {
  const int row = bottom_ - t::status_back;
  write(t::box_left + 1, row, std::string(t::box_width - 2, ' '), normal_);
  write(t::text_column, row, text.substr(0, t::box_width - 6), normal_);
}

void FindFileRun::drawButtons() {
  const int row = bottom_ - t::buttons_back;
  write(t::box_left + 1, row, std::string(t::box_width - 2, ' '), normal_);
  const auto texts = buttonTexts();
  const auto columns = buttonColumns();
  for (std::size_t i = 0; i < texts.size(); ++i)
    write(columns[i], row, texts[i], focus_ == static_cast<int>(i) ? chosen_ : normal_);
}

void FindFileRun::move(long by) {
  // With no records the upper limit below would be -1, and std::clamp needs limits in order.
  if (list_.count() == 0) return;
  const long last = static_cast<long>(list_.count()) - 1;
  cursor_ = static_cast<std::size_t>(std::clamp(static_cast<long>(cursor_) + by, 0L, last));
  moved_ = true;
  // Scrolls only as far as needed: with 10 list rows and first_ at 0, moving to record 10 sets
  // first_ to 1, so the cursor sits on the bottom row.
  if (cursor_ < first_) first_ = cursor_;
  if (cursor_ >= first_ + static_cast<std::size_t>(list_rows_)) first_ = cursor_ - static_cast<std::size_t>(list_rows_) + 1;
}

// While the user has not moved, the newest line is visible and under the cursor.
void FindFileRun::follow() {
  if (moved_ || list_.count() == 0) return;
  cursor_ = list_.count() - 1;
  if (cursor_ >= first_ + static_cast<std::size_t>(list_rows_)) first_ = cursor_ - static_cast<std::size_t>(list_rows_) + 1;
}

void FindFileRun::listKey(KeyWord key) {
  // A page is one row less than the list, so one line stays in view as a reference.
  const long page = std::max(list_rows_ - 1, 1);
  if (const auto step = listStep(key, page, static_cast<long>(list_.count()))) move(*step);
  switch (key) {
    // Tab goes round from the list (-1) through buttons 0, 1 and 2 and back to the list; Shift-Tab
    // goes the other way.
    case keys::tab: focus_ = focus_ >= 2 ? -1 : focus_ + 1; break;
    case keys::shift_tab: focus_ = focus_ < 0 ? 2 : focus_ - 1; break;
    // Enter on a list line counts as Go to.
    case keys::enter: pressed_ = focus_ < 0 ? go_to_button : focus_; break;
    case keys::f10: pressed_ = quit_button; break;
    // Esc gets here only after the search; while it runs, poll takes the key first and treats it
    // as Stop.
    case keys::esc: pressed_ = quit_button; break;
    default: break;
  }
  drawList();
  drawButtons();
  screen_.showRectangle(boxArea());
}

// Works on the position followMouse hands back. On the button row only the texts themselves react,
// not the gaps between them; in the list a click moves the cursor but presses no button.
void FindFileRun::mouse() {
  Dialogs& dialogs = s_.env.dialogs();
  const auto released = dialogs.followMouse({});
  const int buttonRow = bottom_ - t::buttons_back;
  if (released.row == buttonRow) {
    const auto texts = buttonTexts();
    const auto columns = buttonColumns();
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (released.column >= columns[i] && released.column < columns[i] + static_cast<int>(texts[i].size()))
        pressed_ = static_cast<int>(i);
  } else if (released.row >= list_top_ && released.row < list_top_ + list_rows_) {
    const std::size_t index = first_ + static_cast<std::size_t>(released.row - list_top_);
    // A click on an empty row below the last record changes nothing.
    if (index < list_.count()) {
      cursor_ = index;
      moved_ = true;
      focus_ = -1;
      drawList();
      screen_.showRectangle(listArea());
    }
  }
}

// The keys and the mouse during the search: Esc, Ctrl-C and Ctrl-Break stop
// it, F1 shows help, other keys work the list and the buttons.
bool FindFileRun::poll(bool beforeMatch) {
  // Calls before a match always go on to look at the keys and do not advance the counter; of the
  // other calls only every 32nd does, which keeps the walk quick.
  if (!beforeMatch && ++polls_ % entry_poll_interval != 0) return false;
  DisplayServices& display = screen_.display();
  if (display.mouseState().buttons != 0) mouse();
  // Takes all waiting keys until one chooses a button; keys behind that one stay in the queue for
  // whoever reads next.
  while (!pressed_) {
    const auto key = display.peekKey();
    if (!key) break;
    (void)display.takeKey();
    if (*key == keys::esc || *key == ctrl_c || *key == ctrl_break) {
      // run treats this as neither Quit nor Go to, so the lines found so far stay on show with the
      // buttons.
      pressed_ = first_button;  // as "[ Stop ]"
      break;
    }
    if (*key == keys::f1) {
      if (s_.keys.hooks().help) s_.keys.hooks().help(t::help_topic);
      continue;
    }
    listKey(*key);
  }
  return pressed_.has_value();
}

// Runs the search over every start directory; false when nothing was to be
// searched (an empty file-name text).
bool FindFileRun::search() {
  const std::string nameText(s_.env.state().carryOver().find_file_name.text());
  FindFileStart start = findFileStart(s_.env.disk(), nameText);
  std::string trimmed;
  // A name of nothing but spaces counts as empty too.
  for (char c : nameText)
    if (c != ' ') trimmed += c;
  if (trimmed.empty()) return false;

  const std::string_view containing = searchString(s_.env.state().carryOver());
  // Without a containing text the shared compiled pattern is left as it is, and the search below
  // gets a null pattern.
  if (!containing.empty()) compileSearchPattern(s_.search, containing, s_.env.state().transient.upper_case);

  list_.clear();
  cursor_ = first_ = 0;
  moved_ = false;
  focus_ = -1;
  pressed_.reset();
  // Must be set before drawButtons, so that the first button reads as Stop.
  searching_ = true;
  drawList();
  drawButtons();
  drawStatus({});
  screen_.showRectangle(boxArea());

  FindFileSearch run{s_.env, list_, findFileMask(start.pattern), containing.empty() ? nullptr : &s_.search.patterns,
                     s_.may_enter, {}};
  DisplayServices& display = screen_.display();
  run.progress.scanning = [&](std::string_view directory) {
    std::string shown(directory);
    std::transform(shown.begin(), shown.end(), shown.begin(), upper);
    drawStatus(std::string(t::scanning) + shortenPath(shown, t::status_path_maximum));
    // The status line is written for each reported directory but sent to the screen only when the
    // tick count has changed, so many small directories in one tick cost a single update.
    const std::uint32_t tick = display.tickCount();
    if (tick != shown_tick_) {
      shown_tick_ = tick;
      screen_.showRectangle(Rect{t::box_left, bottom_ - t::status_back, t::box_width, 1});
    }
  };
  run.progress.added = [&] {
    // The cursor and scroll position have to move first, or the list would be drawn without the
    // new line in view.
    follow();
    drawList();
    screen_.showRectangle(boxArea());
  };
  run.progress.stop = [&](bool beforeMatch) { return poll(beforeMatch); };
  for (const std::string& directory : start.directories) {
    run.run(directory);
    // Any end but a complete one also drops the start directories still to come.
    if (run.end != SearchEnd::complete) break;
  }
  searching_ = false;
  found_ = run.found;
  return true;
}

std::optional<FindFileOutcome> FindFileRun::goTo() {
  const FoundList::Target target = list_.targetOf(cursor_);
  // The shortest usable target is a root such as "C:\", three characters. An empty list gives an
  // empty directory and ends here with a beep.
  if (target.directory.size() < 3) {
    screen_.beep();
    return std::nullopt;
  }
  FileOpsEnvironment& env = s_.env;
  if (!env.disketteCheck(target.directory)) return std::nullopt;
  // On DOS, changing the directory of another drive does not make that drive current, so the drive
  // is set separately, and only after the change has worked. For "C:\DOCS" the drive number is 'C'
  // - 'A' = 2.
  const DosError changed = env.disk()([&](OsServices& dos) { return dos.changeDirectory(target.directory); });
  if (changed != dos_error::none) {
    if (changed != dos_error::critical_error_failed) screen_.beep();
    return std::nullopt;
  }
  (void)env.disk().setCurrentDrive(static_cast<DriveNumber>(upper(target.directory[0]) - 'A'));
  return FindFileOutcome{FindFileEnd::go_to, target.directory, target.file};
}

FindFileOutcome FindFileRun::run() {
  const Rect area = boxArea();
  std::vector<Cell> saved(static_cast<std::size_t>(area.width * area.height));
  screen_.saveRectangle(area, saved);
  // Puts back the cells saved from under the box; every way out of run has to call it.
  auto close = [&] {
    screen_.restoreRectangle(saved, area);
    screen_.showRectangle(area);
  };

  ProgramState& state = s_.env.state();
  std::array<char, t::text_maximum + 1> containing{};
  for (;;) {
    drawBox();
    drawList();
    drawStatus({});
    drawButtons();
    screen_.showRectangle(area);

    const std::string_view stored = searchString(state.carryOver());
    containing.fill('\0');
    // One byte is held back so that the text ends in a zero, which the string_view built from
    // data() below relies on.
    std::copy_n(stored.begin(), std::min(stored.size(), containing.size() - 1), containing.begin());
    const std::array<DialogVariable, 2> variables = {std::span<char>(state.carryOver().find_file_name.bytes),
                                                     std::span<char>(containing)};
    if (s_.env.dialogs().run(t::input_dialog, DialogCall{{}, {}, variables}) == dialog_cancelled) break;
    // The dialog edits a local copy of the containing text, which reaches the stored state only
    // when the dialog was not cancelled.
    storeSearchString(state.carryOver(), std::string_view(containing.data()));

    found_ = 0;
    if (!search()) break;
    // pressed_ is empty when the search ran to its end, and both comparisons are then false.
    if (pressed_ == quit_button) break;
    if (pressed_ == go_to_button) {
      // When the directory cannot be entered, the results are shown as after a finished search.
      if (auto outcome = goTo()) {
        close();
        return *outcome;
      }
    }

    // The end of the search: the count and the buttons after it.
    pressed_.reset();
    drawStatus(formatNumber(found_, {}, s_.env.os().countryInfo()) +
               std::string(found_ == 1 ? t::file : t::files) + std::string(t::found));
    drawList();
    drawButtons();
    screen_.showRectangle(area);
    bool again = false;
    while (!again) {
      const KeyWord key = s_.env.dialogs().readKey(t::key_bar_context);
      if ((key >> 8) == keys::mouse_scan) mouse();
      else listKey(key);
      if (!pressed_) continue;
      const int button = *pressed_;
      // Cleared before acting, so that after a failed Go to the loop waits for a new choice.
      pressed_.reset();
      if (button == first_button) {
        again = true;
      } else if (button == quit_button) {
        close();
        return {};
      } else if (auto outcome = goTo()) {
        close();
        return *outcome;
      }
    }
  }
  close();
  return {};
}

}  // namespace

FindFileOutcome findFileCommand(FindFileServices& services) {
  FindFileRun run(services);
  return run.run();
}

void showFoundInPanel(PanelRecord& panel, const FindFileOutcome& outcome) {
  if (outcome.end != FindFileEnd::go_to) return;
  panel.setPath(outcome.directory);
  panel.entries.clear();
  // A header line names no file, so the panel then starts with no entries and shown_end is 0; with
  // a file it is 1.
  if (!outcome.file.empty()) {
    FileEntry entry;
    entry.setName(outcome.file);
    panel.entries.push_back(entry);
  }
  panel.head.cursor = 0;
  panel.head.top = 0;
  panel.head.shown_end = static_cast<std::uint16_t>(panel.entries.size());
  panel.reread_needed = 1;
}

}  // namespace dk
