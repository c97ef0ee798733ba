/*
 * Runs dialogs made of a box and its controls: input lines, radio groups, check boxes and button
 * rows. A run shows the box, loads the controls from the caller's variables, then reads keys until
 * something ends it. The focused control sees a key first and may use it, pass it on to the dialog
 * keys or ask for acceptance; mouse presses bypass that path. An optional check can refuse a
 * result and keep the dialog open. Input text and check box settings are copied back only for an
 * accepted result of 0.
 */
#include "dk/screen/dialog.h"

#include <algorithm>
#include <cstring>

#include "dk/data/key_table.h"
#include "dk/screen/line_editor.h"
#include "dk/screen/menu_bar_line.h"

namespace dk {
namespace {

constexpr std::uint8_t radio_dot = 0x07;

bool isMouse(KeyWord k) { return scanByte(k) == keys::mouse_scan; }

// Gives the letter in upper case for a to z and A to Z, and 0 for anything else, so callers can
// test the result directly.
char upperLetter(KeyWord k) {
  const auto c = static_cast<char>(characterByte(k));
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

// A span without a terminating zero counts as full length.
std::size_t textLength(std::span<const char> text) {
  const auto zero = std::find(text.begin(), text.end(), '\0');
  return static_cast<std::size_t>(zero - text.begin());
}

// What a control's key handling did with a key.
enum class Handled : std::uint8_t { used, leave, accept };

}  // namespace

// ---------------------------------------------------------------------------
// One dialog while it runs.
class Dialogs::Running {
 public:
  Running(Dialogs& dialogs, const DialogTemplate& dialog, const DialogCall& call, DialogRun& run)
      : dialogs_(dialogs), screen_(dialogs.boxes_.screen()), dialog_(dialog), call_(call), run_(run) {}

  std::uint8_t run();

 private:
  // --- Geometry ------------------------------------------------------------
  [[nodiscard]] int columnOf(const Control& c) const {
    // Button rows store screen columns, while the other controls count from the left margin of the
    // box. Only the button rows therefore need the shift when the dialog moves sideways.
    return c.kind == ControlKind::button_row ? c.column + button_shift_ : origin_column_ + c.column;
  }
  [[nodiscard]] int rowOf(const Control& c) const { return origin_row_ + c.row; }
  [[nodiscard]] ButtonLayout layoutOf(const Control& c) const {
    return c.detail < dialog_.layouts.size() ? dialog_.layouts[c.detail] : ButtonLayout{};
  }
  // At most the 100 characters of an edit buffer.
  [[nodiscard]] int inputWidth(const Control& c) const { return std::min(c.detail & 0xFF, 100); }
  // The high byte of an input line's detail holds flags, one of which picks the buffer. Input
  // lines with the same choice share text and cursor, so a dialog with two of them has to give
  // them different flags.
  [[nodiscard]] EditBuffer& bufferOf(const Control& c) {
    return dialogs_.edit_buffers_[(c.detail >> 8) & input_flag::second_edit_buffer ? 1 : 0];
  }
  [[nodiscard]] const DialogVariable& variable(std::uint16_t index) const {
    static const DialogVariable none{};
    // An index past the caller's variables yields an empty entry, so controls need not have a
    // variable.
    return index < call_.variables.size() ? call_.variables[index] : none;
  }
  template <class T>
  [[nodiscard]] T* variableAs(std::uint16_t index) const {
    // The variant holds a pointer, so the result is null both when the entry has another type and
    // when the stored pointer itself is null.
    const auto* p = std::get_if<T*>(&variable(index));
    return p ? *p : nullptr;
  }

  // --- State of the controls -------------------------------------------------
  std::uint16_t& radioWord(const Control& c) {
    // The word packs two values: the option under the cursor in the high byte and the chosen
    // option in the low byte. With the cursor on option 2 and option 1 chosen it is 0x0201. Groups
    // without a variable fall back to one common scratch word.
    if (auto* word = variableAs<std::uint16_t>(c.variable)) return *word;
    return scratch_word_;
  }
  std::uint8_t& checkByte(const Control& c) {
    if (auto* byte = variableAs<std::uint8_t>(c.variable)) return *byte;
    return scratch_byte_;
  }
  [[nodiscard]] int radioChosen(const Control& c) { return radioWord(c) & 0xFF; }
  [[nodiscard]] int radioCursor(const Control& c) { return radioWord(c) >> 8; }
  void setRadioCursor(const Control& c, int cursor) {
    radioWord(c) = static_cast<std::uint16_t>(cursor << 8 | (radioWord(c) & 0xFF));
  }

  // --- Drawing ----------------------------------------------------------------
  void prepareControls();
  void drawInput(const Control& c);
  void drawRadio(const Control& c, int previous);
  void drawCheck(const Control& c);
  void drawButtons(const Control& c, bool focused);
  void placeCursor();
  void showBoxArea();

  // --- Keys ---------------------------------------------------------------
  Handled inputKey(const Control& c, KeyWord k);
  Handled radioKey(const Control& c, KeyWord k);
  Handled checkKey(const Control& c, KeyWord k);
  Handled buttonKey(const Control& c, KeyWord k);
  // Returns true when the dialog ends (result_ set).
  bool dialogKey(KeyWord k);
  bool mouse();
  void focus(std::size_t index, std::uint8_t radioPlacement = 0);
  bool accept(std::uint8_t result, bool altF10 = false);
  [[nodiscard]] bool rightPanel() const {
    if (dialogs_.hooks_.right_panel) return dialogs_.hooks_.right_panel();
    const auto& globals = screen_.state().transient;
    return globals.active_panel != nullptr && globals.active_panel == globals.right_panel;
  }
  void copyOut();

  Dialogs& dialogs_;
  Screen& screen_;
  const DialogTemplate& dialog_;
  const DialogCall& call_;
  DialogRun& run_;
  BoxGeometry geometry_{};
  int origin_column_ = 0;
  int origin_row_ = 0;
  int button_shift_ = 0;
  std::size_t focused_ = 0;
  std::vector<std::uint8_t> chosen_button_;  // per control (button rows)
  std::uint8_t result_ = dialog_cancelled;
  std::uint16_t scratch_word_ = 0;
  std::uint8_t scratch_byte_ = 0;
  RoleAttributes attributes_{};
};

// Returns the accepted button number or dialog_cancelled. Whatever is changed on the way in
// (cursor shape, menu row, box) is undone at the end, so each exit from the loop has to reach the
// closing steps.
std::uint8_t Dialogs::Running::run() {
  DisplayServices& display = screen_.display();
  const std::uint16_t cursorShape = display.cursorShape();
  screen_.setCursorShape();
  // A template without a descriptor places its controls in the ordinary
  // dialog colours on what is on the screen.
  static constexpr BoxDescriptor no_descriptor = makeBox(box_roles::dialog, SaveAreaId::dialog, {});
  const bool withBox = !(dialog_.flags & dialog_flag::no_box) && dialog_.box != nullptr;
  const BoxDescriptor& box = dialog_.box != nullptr ? *dialog_.box : no_descriptor;
  attributes_ = dialogs_.boxes_.attributesOf(box);

  // 1. The box.
  int column = dialog_.column;
  int row = dialog_.row;
  std::array<Cell, screen_columns> menuRow{};
  const bool menuTitle = withBox && dialog_.menu_title != menu_title_leave;
  if (withBox) {
    if (menuTitle) {
      int title = dialog_.menu_title;
      if (title == menu_title_panel && rightPanel()) {
        title = 5;
        column += 40;
        // The box and the button rows have to move by the same 40 columns, because button columns
        // do not follow the box's origin.
        button_shift_ = 40;
      }
      screen_.saveRectangle(Rect{0, 0, screen_columns, 1}, menuRow);
      drawMenuBarLine(screen_, title);
      screen_.showRectangle(Rect{0, 0, screen_columns, 1});
    }
    if (dialog_.flags & dialog_flag::error_offset) row += dialogs_.boxes_.errorOffset();
    // The final box is only in the buffer after this call. Its geometry gives the origin that the
    // controls are placed from, including the move down on taller screens.
    geometry_ = dialogs_.boxes_.showBox(box, column, row, BoxCall{call_.inserted, call_.sources});
    origin_column_ = geometry_.left;
    origin_row_ = geometry_.top;
  } else {
    origin_column_ = column;
    origin_row_ = row;
    geometry_ = boxGeometry(column, row, 0, 0);
  }

  // 2. The controls from their variables.
  chosen_button_.assign(dialog_.controls.size(), 0);
  prepareControls();

  // 3. Show; help topic; keyboard buffer and beep.
  if (withBox) showBoxArea();
  if (dialog_.help_topic != 0) dialogs_.setHelpTopic(dialog_.help_topic);
  if (dialog_.flags & dialog_flag::clear_keyboard) dialogs_.clearKeyboardBuffer();
  if (dialog_.flags & dialog_flag::beep) screen_.beep();

  // 4. The loop.
  focus(0);
  if (dialog_.controls.empty()) {
    // A box without controls still answers the dialog keys.
    for (;;) {
      const KeyWord k = dialogs_.readKey(dialog_.key_bar_context);
      if (isMouse(k) ? mouse() : dialogKey(k)) break;
    }
  } else {
    for (;;) {
      placeCursor();
      const KeyWord k = dialogs_.readKey(dialog_.key_bar_context);
      // These two are not presses meant for a control. Passed on, they would count as the first
      // key of an input line and end its chance to replace the preset text.
      if (k == keys::alt_alone || k == keys::timer_deadline) continue;
      if (isMouse(k)) {
        if (mouse()) break;
        continue;
      }
      const Control& c = dialog_.controls[focused_];
      Handled handled = Handled::leave;
      switch (c.kind) {
        case ControlKind::input_line: handled = inputKey(c, k); break;
        case ControlKind::radio_group: handled = radioKey(c, k); break;
        case ControlKind::check_box: handled = checkKey(c, k); break;
        case ControlKind::button_row: handled = buttonKey(c, k); break;
      }
      if (handled == Handled::used) continue;
      // A button was picked by its letter. If the check refuses it, the loop goes on with that
      // button still chosen.
      if (handled == Handled::accept) {
        if (accept(chosen_button_[focused_])) break;
        continue;
      }
      if (dialogKey(k)) break;
    }
  }

  // 7. End.
  screen_.hideCursor();
  // The box goes before the menu row: its kept cells may include row 0 as it looked with the
  // title, and the original row must be written last.
  if (withBox) dialogs_.boxes_.closeBox(box.save_area);
  if (menuTitle) {
    screen_.restoreRectangle(menuRow, Rect{0, 0, screen_columns, 1});
    screen_.showRectangle(Rect{0, 0, screen_columns, 1});
  }
  display.setCursorShape(cursorShape);
  return result_;
}

void Dialogs::Running::showBoxArea() { screen_.showRectangle(clipToScreen(geometry_.area(), screen_.rows())); }

void Dialogs::Running::prepareControls() {
  for (std::size_t i = 0; i < dialog_.controls.size(); ++i) {
    const Control& c = dialog_.controls[i];
    switch (c.kind) {
      case ControlKind::input_line: {
        EditBuffer& buffer = bufferOf(c);
        buffer.text.fill('\0');
        if (auto* text = std::get_if<std::span<char>>(&variable(c.variable))) {
          // The text is cut to the field width, and the copy leaves at least one zero at the end
          // of the buffer for textLength to find.
          const std::size_t length = std::min<std::size_t>(textLength(*text), static_cast<std::size_t>(inputWidth(c)));
          std::copy_n(text->begin(), std::min(length, buffer.text.size() - 1), buffer.text.begin());
        }
        buffer.cursor = 0;
        buffer.first_key_done = false;
        drawInput(c);
        break;
      }
      case ControlKind::radio_group:
        // The cursor starts on the chosen option, whatever the high byte held before.
        setRadioCursor(c, radioChosen(c));
        drawRadio(c, -1);
        break;
      case ControlKind::check_box: {
        std::uint8_t setting = 0;
        // A check box has two variables: detail names the lasting setting, variable names the
        // working state that keys and mouse change. Cancelling thus leaves the setting as it was.
        if (auto* byte = variableAs<std::uint8_t>(c.detail)) setting = *byte;
        checkByte(c) = setting;
        drawCheck(c);
        break;
      }
      case ControlKind::button_row:
        chosen_button_[i] = 0;
        if (auto* byte = variableAs<std::uint8_t>(c.variable)) *byte = 0;
        drawButtons(c, false);
        break;
    }
  }
}

// The whole width is written each time, padded with blanks, so characters deleted from the text
// disappear from the screen.
void Dialogs::Running::drawInput(const Control& c) {
  const EditBuffer& buffer = bufferOf(c);
  const int width = inputWidth(c);
  const int column = columnOf(c);
  const int row = rowOf(c);
  const std::size_t length = textLength(buffer.text);
  for (int i = 0; i < width && column + i < screen_columns; ++i) {
    const char ch = static_cast<std::size_t>(i) < length ? buffer.text[static_cast<std::size_t>(i)] : ' ';
    screen_.buffer().at(column + i, row) = Cell{static_cast<std::uint8_t>(ch), attributes_[1]};
  }
  screen_.showRectangle(clipToScreen(Rect{column, row, width, 1}, screen_.rows()));
}

void Dialogs::Running::drawRadio(const Control& c, int previous) {
  const int column = columnOf(c);
  // The old dot is erased before the new one is drawn, so choosing the same option again still
  // leaves a dot. A previous value of -1 means there is none to erase.
  if (previous >= 0) screen_.buffer().at(column, rowOf(c) + previous).character = ' ';
  screen_.buffer().at(column, rowOf(c) + radioChosen(c)).character = radio_dot;
  screen_.showRectangle(clipToScreen(Rect{column, rowOf(c), 1, c.detail}, screen_.rows()));
}

void Dialogs::Running::drawCheck(const Control& c) {
  screen_.buffer().at(columnOf(c), rowOf(c)).character = checkByte(c) ? 'x' : ' ';
  screen_.showRectangle(clipToScreen(Rect{columnOf(c), rowOf(c), 1, 1}, screen_.rows()));
}

void Dialogs::Running::drawButtons(const Control& c, bool focused) {
  const ButtonLayout layout = layoutOf(c);
  // The index comes from the address, so c must refer to an element of dialog_.controls and not to
  // a copy.
  const auto index = static_cast<std::size_t>(&c - dialog_.controls.data());
  const int column = columnOf(c);
  const int row = rowOf(c);
  int right = column;
  for (std::size_t b = 0; b < layout.size() && layout[b].width != 0; ++b) {
    const std::uint8_t attribute =
        b == chosen_button_[index] ? attributes_[focused ? 1 : 2] : attributes_[0];
    for (int i = 0; i < layout[b].width; ++i) {
      const int at = column + layout[b].offset + i;
      if (at < screen_columns) screen_.buffer().at(at, row).attribute = attribute;
    }
    right = std::max(right, column + layout[b].offset + layout[b].width);
  }
  screen_.showRectangle(clipToScreen(Rect{column, row, right - column, 1}, screen_.rows()));
}

void Dialogs::Running::placeCursor() {
  const Control& c = dialog_.controls[focused_];
  switch (c.kind) {
    case ControlKind::input_line: screen_.setCursorPosition(columnOf(c) + bufferOf(c).cursor, rowOf(c)); break;
    case ControlKind::radio_group: screen_.setCursorPosition(columnOf(c), rowOf(c) + radioCursor(c)); break;
    case ControlKind::check_box: screen_.setCursorPosition(columnOf(c), rowOf(c)); break;
    case ControlKind::button_row: screen_.hideCursor(); break;
  }
}

// The index wraps, so Tab on the last control leads to the first. A button row that loses the
// focus is repainted before the new control is handled, which also works when both are the same
// control.
void Dialogs::Running::focus(std::size_t index, std::uint8_t radioPlacement) {
  if (dialog_.controls.empty()) return;
  index %= dialog_.controls.size();
  const Control& old = dialog_.controls[focused_];
  if (old.kind == ControlKind::button_row) {
    focused_ = index;  // redrawn unfocused below
    drawButtons(old, false);
  }
  focused_ = index;
  const Control& c = dialog_.controls[focused_];
  if (c.kind == ControlKind::radio_group && (radioPlacement & neighbour::radio_first)) {
    // The last option is taken only when both placement bits are set. With four options the cursor
    // then goes to 3, otherwise to 0.
    setRadioCursor(c, (radioPlacement & neighbour::radio_last) ? c.detail - 1 : 0);
  }
  if (c.kind == ControlKind::button_row) drawButtons(c, true);
}

// --- Input line -------------------------------------------------------------

Handled Dialogs::Running::inputKey(const Control& c, KeyWord k) {
  EditBuffer& buffer = bufferOf(c);
  bool& literal = screen_.state().transient.next_key_literal;
  // When the next key is to be taken literally, even Tab, Enter or Esc goes to the editor instead
  // of leaving the field.
  if (!literal) {
    switch (k) {
      case keys::tab: case keys::shift_tab: case keys::up: case keys::down: case keys::page_up:
      case keys::page_down: case keys::enter: case keys::esc: case keys::f10: case keys::alt_f10:
        return Handled::leave;
      case keys::left:
        // Leaving here does not mark the first key as done, so the preset text can still be
        // replaced after coming back.
        if (buffer.cursor == 0) return Handled::leave;
        break;
      default: break;
    }
  }
  // If the first key enters a character, the preset text is cleared and typing starts afresh. With
  // "ABC" preset, typing X gives "X", while a key that is no character lets the editor work on
  // "ABC".
  if (!buffer.first_key_done) {
    buffer.first_key_done = true;
    const std::uint8_t ch = characterByte(k);
    const bool character = literal || scanByte(k) == 0 || (ch >= 32 && ch != 127);
    if (character) {
      buffer.text.fill('\0');
      buffer.cursor = 0;
    }
  }
  EditedLine line{std::span<char>(buffer.text), buffer.cursor, static_cast<std::uint8_t>(inputWidth(c)), &literal};
  editLine(line, k, screen_);
  // The editor works on a copy of the cursor, so the new position has to be written back. The text
  // is changed in place.
  buffer.cursor = line.cursor;
  drawInput(c);
  return Handled::used;
}

// --- Radio group --------------------------------------------------------------

Handled Dialogs::Running::radioKey(const Control& c, KeyWord k) {
  const int options = c.detail;
  const int cursor = radioCursor(c);
  auto choose = [&](int option) {
    const int previous = radioChosen(c);
    // Choosing sets both bytes, so the cursor and the dot end up on the same option.
    radioWord(c) = static_cast<std::uint16_t>(option << 8 | option);
    drawRadio(c, previous);
  };
  switch (k) {
    case keys::up:
      if (cursor == 0) return Handled::leave;
      setRadioCursor(c, cursor - 1);
      return Handled::used;
    case keys::down:
      if (cursor >= options - 1) return Handled::leave;
      setRadioCursor(c, cursor + 1);
      return Handled::used;
    case keys::space:
      // Off the dot, Space chooses the option under the cursor; on the dot it moves on to the next
      // one. With three options and 2 chosen, (2 + 1) % 3 gives 0. The max keeps an empty group
      // from dividing by zero.
      choose(cursor != radioChosen(c) ? cursor : (cursor + 1) % std::max(options, 1));
      return Handled::used;
    case keys::enter:
      // The first Enter only chooses the option under the cursor; once the dot is there, Enter
      // goes on to accept the dialog.
      if (cursor != radioChosen(c)) {
        choose(cursor);
        return Handled::used;
      }
      return Handled::leave;
    case keys::home: case keys::page_up:
      setRadioCursor(c, 0);
      return Handled::leave;
    case keys::end: case keys::page_down:
      setRadioCursor(c, options - 1);
      return Handled::leave;
    case keys::tab: case keys::shift_tab: case keys::left: case keys::right: case keys::esc: case keys::f10:
      return Handled::leave;
    default:
      // Other keys stop here and do not reach the dialog keys.
      return Handled::used;
  }
}

// --- Check box ------------------------------------------------------------------

Handled Dialogs::Running::checkKey(const Control& c, KeyWord k) {
  if (k != keys::space) return Handled::leave;
  checkByte(c) = checkByte(c) ? 0 : 1;
  drawCheck(c);
  return Handled::used;
}

// --- Button row -----------------------------------------------------------------

Handled Dialogs::Running::buttonKey(const Control& c, KeyWord k) {
  const ButtonLayout layout = layoutOf(c);
  std::size_t count = 0;
  while (count < layout.size() && layout[count].width != 0) ++count;
  if (count == 0) return Handled::leave;
  std::uint8_t& chosen = chosen_button_[focused_];
  auto choose = [&](std::size_t b) {
    chosen = static_cast<std::uint8_t>(b);
    // The caller's variable follows each change at once, so it is current when the dialog's check
    // runs.
    if (auto* byte = variableAs<std::uint8_t>(c.variable)) *byte = chosen;
    drawButtons(c, true);
  };
  switch (k) {
    case keys::left: case keys::backspace:
      // Both directions wrap: with three buttons, Left on 0 goes to 2 and Right on 2 gives 3 % 3 =
      // 0.
      choose(chosen == 0 ? count - 1 : chosen - 1u);
      return Handled::used;
    case keys::right: case keys::space:
      choose((chosen + 1u) % count);
      return Handled::used;
    case keys::home:
      choose(0);
      focus(0);
      return Handled::used;
    case keys::end:
      choose(count - 1);
      focus(dialog_.controls.size() - 1);
      return Handled::used;
    default: break;
  }
  // The letter is looked up in the drawn cells, so the capitals in a button's text act as its
  // shortcuts. If several buttons contain the letter, the first one wins.
  if (const char letter = upperLetter(k)) {
    const int column = columnOf(c);
    for (std::size_t b = 0; b < count; ++b) {
      for (int i = 0; i < layout[b].width; ++i) {
        const int at = column + layout[b].offset + i;
        if (at < screen_columns && screen_.buffer().at(at, rowOf(c)).character == static_cast<std::uint8_t>(letter)) {
          choose(b);
          return Handled::accept;
        }
      }
    }
  }
  return Handled::leave;
}

// --- Dialog keys ------------------------------------------------------------------

bool Dialogs::Running::dialogKey(KeyWord k) {
  const std::size_t count = dialog_.controls.size();
  const bool f10Button = dialog_.flags & dialog_flag::f10_button;
  switch (k) {
    case keys::enter:
      return accept(count && dialog_.controls[focused_].kind == ControlKind::button_row ? chosen_button_[focused_] : 0);
    case keys::esc:
      result_ = dialog_cancelled;
      return true;
    case keys::f10:
      if (f10Button) return accept(1);
      result_ = dialog_cancelled;
      return true;
    case keys::alt_f10:
      return f10Button ? accept(1, true) : false;
    default: break;
  }
  if (count == 0) return false;
  const Control& c = dialog_.controls[focused_];
  switch (k) {
    case keys::tab: focus(focused_ + 1); break;
    case keys::shift_tab: focus(focused_ == 0 ? count - 1 : focused_ - 1); break;
    // A neighbour byte holds the index of the next control together with the radio placement bits,
    // so it is passed on twice: masked and whole.
    case keys::up: focus(c.up & neighbour::index_mask, c.up); break;
    case keys::down: focus(c.down & neighbour::index_mask, c.down); break;
    case keys::left: focus(c.left & neighbour::index_mask, c.left); break;
    case keys::right: focus(c.right & neighbour::index_mask, c.right); break;
    case keys::home: case keys::page_up: focus(0, neighbour::radio_first); break;
    case keys::end: case keys::page_down: {
      focus(count - 1);
      const Control& last = dialog_.controls[focused_];
      // End also goes back to the first button of that row, whereas Page Down keeps the button
      // chosen there.
      if (k == keys::end && last.kind == ControlKind::button_row) {
        chosen_button_[focused_] = 0;
        if (auto* byte = variableAs<std::uint8_t>(last.variable)) *byte = 0;
        drawButtons(last, true);
      }
      break;
    }
    default: break;
  }
  return false;
}

bool Dialogs::Running::accept(std::uint8_t result, bool altF10) {
  // Set before the check so that the check can see how the dialog was accepted.
  run_.alt_f10_ = altF10;
  if (dialog_.check != nullptr && !dialog_.check(result, run_)) return false;
  // Written only after the check has agreed. The check may run a dialog of its own, and each run
  // clears this marker.
  dialogs_.alt_f10_marker_ = altF10;
  // Other results leave the caller's texts and settings as they were. Radio groups need no
  // copying, since their words are written directly.
  if (result == 0) copyOut();
  result_ = result;
  return true;
}

// Writes the edited texts and the check box states to their lasting places.
void Dialogs::Running::copyOut() {
  for (const Control& c : dialog_.controls) {
    if (c.kind == ControlKind::input_line) {
      auto* target = std::get_if<std::span<char>>(&variable(c.variable));
      if (!target || target->empty()) continue;
      std::string_view text(bufferOf(c).text.data(), textLength(bufferOf(c).text));
      if ((c.detail >> 8) & input_flag::trim) {
        const auto first = text.find_first_not_of(' ');
        // Blanks are cut at both ends only: "  AB C " becomes "AB C", and a text of blanks becomes
        // empty.
        text = first == std::string_view::npos ? std::string_view{} : text.substr(first, text.find_last_not_of(' ') - first + 1);
      }
      // One character of the target is kept for the zero. Empty targets are skipped above, so the
      // subtraction cannot wrap.
      const std::size_t length = std::min({text.size(), static_cast<std::size_t>(inputWidth(c)), target->size() - 1});
      std::copy_n(text.begin(), length, target->begin());
      (*target)[length] = '\0';
    } else if (c.kind == ControlKind::check_box) {
      if (auto* setting = variableAs<std::uint8_t>(c.detail)) *setting = checkByte(c);
    }
  }
}

// --- Mouse ---------------------------------------------------------------------

bool Dialogs::Running::mouse() {
  const Pointer at = dialogs_.pointer();
  // Without a button down there is no press to handle, as with a plain movement or a release.
  if (at.buttons == 0) return false;
  if (at.buttons != mouse_button::left) {
    // Right alone accepts on release; middle or two buttons cancel.
    Pointer released = dialogs_.followMouse([&](const Pointer& p) {
      dialogs_.setPointer(p.buttons == mouse_button::right ? check_mark_pointer : 'x');
    });
    dialogs_.setPointer(0);
    // The buttons here include each one seen during the whole press, so adding another to the
    // right button turns acceptance into cancelling.
    if (released.buttons == mouse_button::right) {
      const std::size_t count = dialog_.controls.size();
      return accept(count && dialog_.controls[focused_].kind == ControlKind::button_row ? chosen_button_[focused_] : 0);
    }
    result_ = dialog_cancelled;
    return true;
  }
  const Rect body = geometry_.body();
  // The body leaves out the shadow, so a press there counts as outside and cancels. Without a box
  // there is no outside.
  const bool inBox = (dialog_.flags & dialog_flag::no_box) ||
                     (at.column >= body.column && at.column < body.column + body.width && at.row >= body.row &&
                      at.row < body.row + body.height);
  if (!inBox) {
    dialogs_.followMouse({});
    result_ = dialog_cancelled;
    return true;
  }
  const int insideRight = geometry_.frameRight();
  for (std::size_t i = 0; i < dialog_.controls.size(); ++i) {
    const Control& c = dialog_.controls[i];
    const int column = columnOf(c);
    const int row = rowOf(c);
    switch (c.kind) {
      case ControlKind::input_line:
        if (at.row == row && at.column >= column && at.column < column + inputWidth(c)) {
          focus(i);
          EditBuffer& buffer = bufferOf(c);
          // The click counts as the first key, so typing afterwards edits the text instead of
          // replacing it. The cursor stops at the end of the text: a click on cell 10 of a text of
          // 4 characters puts it at 4.
          buffer.first_key_done = true;
          buffer.cursor = static_cast<std::uint8_t>(
              std::min<std::size_t>(static_cast<std::size_t>(at.column - column), textLength(buffer.text)));
          dialogs_.followMouse({});
          return false;
        }
        break;
      case ControlKind::radio_group:
        // The area reaches from the mark to the right frame, so the option's label can be clicked
        // too.
        if (at.row >= row && at.row < row + c.detail && at.column >= column && at.column < insideRight) {
          focus(i);
          const int previous = radioChosen(c);
          const int option = at.row - row;
          radioWord(c) = static_cast<std::uint16_t>(option << 8 | option);
          drawRadio(c, previous);
          dialogs_.followMouse({});
          return false;
        }
        break;
      case ControlKind::check_box:
        if (at.row == row && at.column >= column - 1 && at.column < insideRight) {
          focus(i);
          checkByte(c) = checkByte(c) ? 0 : 1;
          drawCheck(c);
          dialogs_.followMouse({});
          return false;
        }
        break;
      case ControlKind::button_row: {
        const ButtonLayout layout = layoutOf(c);
        for (std::size_t b = 0; b < layout.size() && layout[b].width != 0; ++b) {
          const int left = column + layout[b].offset;
          auto over = [&](const Pointer& p) { return p.row == row && p.column >= left && p.column < left + layout[b].width; };
          if (!over(at)) continue;
          // Read before the choice changes. A press on another button only selects it; a press on
          // the button already chosen can accept the dialog.
          const bool wasChosen = chosen_button_[i] == b;
          focus(i);
          chosen_button_[i] = static_cast<std::uint8_t>(b);
          if (auto* byte = variableAs<std::uint8_t>(c.variable)) *byte = chosen_button_[i];
          drawButtons(c, true);
          if (!wasChosen) {
            dialogs_.followMouse({});
            return false;
          }
          const Pointer released = dialogs_.followMouse(
              [&](const Pointer& p) { dialogs_.setPointer(over(p) ? check_mark_pointer : 0); });
          dialogs_.setPointer(0);
          // Letting go away from the button calls the press off, and the dialog stays open.
          if (over(released)) return accept(chosen_button_[i]);
          return false;
        }
        break;
      }
    }
  }
  // A press on no control is followed to its release, so that the same press is not handled again.
  dialogs_.followMouse({});
  return false;
}

// ---------------------------------------------------------------------------

std::string_view DialogRun::inputText(std::size_t control) const {
  // The text comes from the live edit buffer, so a check sees what was typed before it is copied
  // out. The view is good only until that buffer changes. A control that is no input line gives an
  // empty text.
  if (control >= dialog_.controls.size()) return {};
  const Control& c = dialog_.controls[control];
  if (c.kind != ControlKind::input_line) return {};
  const auto& buffer = dialogs_.edit_buffers_[(c.detail >> 8) & input_flag::second_edit_buffer ? 1 : 0];
  return std::string_view(buffer.text.data(), textLength(buffer.text));
}

Dialogs::Dialogs(Boxes& boxes, KeyReader& keys, Mouse& mouse, DialogHooks hooks)
    : boxes_(boxes), keys_(keys), mouse_(mouse), hooks_(std::move(hooks)) {}

std::uint8_t Dialogs::helpTopic() const { return boxes_.screen().state().transient.help_topic; }
void Dialogs::setHelpTopic(std::uint8_t topic) { boxes_.screen().state().transient.help_topic = topic; }

std::uint8_t Dialogs::run(const DialogTemplate& dialog, const DialogCall& call) {
  DialogRun run(*this, dialog, call);
  alt_f10_marker_ = false;
  Running running(*this, dialog, call, run);
  return running.run();
}

KeyWord Dialogs::readKey(std::uint8_t keyBarContext) {
  // A hook replaces the normal key reading entirely, including its handling of help.
  if (hooks_.read_key) return hooks_.read_key(keyBarContext);
  return keys_.readKeyWithHelp(keyBarContext).key;
}

Dialogs::Pointer Dialogs::pointer() { return mouse_.state(); }

void Dialogs::setPointer(std::uint8_t character) { mouse_.setPointer(character); }

// A left press inside the list returns its row at once, with the button still down, so the caller
// can follow it further. Any other press is followed to its release; the flag is set only if the
// left button was down and was let go outside the box.
Dialogs::ListPress Dialogs::pressOnList(Rect inside, Rect box) {
  const Pointer at = pointer();
  if ((at.buttons & 0x01) != 0 && pointInRectangle(at.column, at.row, inside)) return ListPress{at.row, false};
  const bool pressed = (at.buttons & 0x01) != 0;
  const Pointer released = followMouse({});
  return ListPress{std::nullopt, pressed && !pointInRectangle(released.column, released.row, box)};
}

// Waits until all buttons are up, reporting each position on the way; an empty function just
// waits. The result has the last position and the union of the buttons held: left, then left and
// right, gives both. With no button down it returns at once.
Dialogs::Pointer Dialogs::followMouse(const std::function<void(const Pointer&)>& moved) {
  Pointer p = pointer();
  std::uint8_t held = p.buttons;
  while (p.buttons != 0) {
    held |= p.buttons;
    if (moved) moved(Pointer{held, p.column, p.row});
    keys_.idleStep();
    p = pointer();
  }
  return Pointer{held, p.column, p.row};
}

void Dialogs::clearKeyboardBuffer() { keys_.clearKeyboardBuffer(); }

}  // namespace dk
