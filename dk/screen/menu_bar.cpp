/*
 * Runs the pull-down menus as one modal loop: run shows the bar or an open menu and turns key
 * words and mouse readings into a Step until that is close or choose. The state lives in menu_,
 * item_ and pulled_, while current_ and under_box_ belong to the open menu and are filled by
 * pullDown. Drawing goes into the screen buffer, and showRectangle then sends the changed part to
 * the display. closeMenu puts back the cells pullDown saved, and both work out the rectangle from
 * menu_, so an open menu must be closed before menu_ changes.
 */
#include "dk/screen/menu_bar.h"

#include <algorithm>

#include "dk/data/glyphs.h"
#include "dk/data/key_bar_labels.h"
#include "dk/data/key_table.h"
#include "dk/screen/box.h"
#include "dk/screen/menu_bar_line.h"

namespace dk {

namespace {

// Larger than a real item number, so selectable() refuses it and select() finds no row to draw for
// it.
constexpr int no_item = 255;
constexpr int box_top = 1;
constexpr int first_item_row = 2;
constexpr std::uint8_t check = 251;

// Separators count too, so an item number leads straight to its row and to its place in current_.
int itemCount(int menu) { return static_cast<int>(menuOf(menu).items.size()); }

// A step past either end comes out at the other: 0 gives menu_count, and menu_count + 1 gives 1.
int wrapMenu(int menu) { return menu < 1 ? menu_count : menu > menu_count ? 1 : menu; }

// The title whose mouse area holds `column`: each area starts at the
// column of its menu's box, so it takes in the blanks on both sides.
int titleAt(int column) {
  // Columns left of the first box count as menu 1. The last menu that starts at or before the
  // pointer wins, so the columns must rise with the menu number.
  int menu = 1;
  for (int m = 1; m <= menu_count; ++m)
    if (column >= menuOf(m).column) menu = m;
  return menu;
}

}  // namespace

// A Shift or Ctrl choice falls back to the plain command when the item has none for that variant.
// Item numbers out of range, such as 0, give no_command.
CommandId commandOf(const MenuChoice& choice) {
  const Menu& menu = menuOf(choice.menu);
  if (choice.item < 1 || choice.item > static_cast<int>(menu.items.size())) return no_command;
  const MenuItem& item = menu.items[static_cast<std::size_t>(choice.item - 1)];
  if (choice.variant == MenuVariant::shift && item.shift_command != no_command) return item.shift_command;
  if (choice.variant == MenuVariant::ctrl && item.ctrl_command != no_command) return item.ctrl_command;
  return item.command;
}

MenuBar::MenuBar(Screen& screen, KeyReader& keys, Mouse& mouse, std::function<MenuStates(int)> states)
    : screen_(screen), keys_(keys), mouse_(mouse), states_(std::move(states)) {}

// The frame is itemCount + 2 rows high; the area adds two columns and one row for the shadow. With
// 10 items it runs from row 1 to row 13 before clipping.
Rect MenuBar::boxArea() const {
  const Menu& menu = menuOf(menu_);
  return clipToScreen(Rect{menu.column, box_top, menu.width + 2, itemCount(menu_) + 3}, screen_.rows());
}

void MenuBar::drawBar(int highlighted) {
  drawMenuBarLine(screen_, highlighted);
  screen_.showRectangle(Rect{0, 0, screen_columns, 1});
}

// The order matters: menu_ is set before boxArea() reads it, current_ before selectable() reads
// it, and the cells under the box are saved before the menu is drawn over them. An item that
// cannot be selected becomes the first enabled one, but no_item is kept, so the mouse can open a
// menu with nothing selected.
void MenuBar::pullDown(int menu, int item) {
  menu_ = menu;
  pulled_ = true;
  // Without a callback each item comes up enabled and unchecked.
  current_ = states_ ? states_(menu) : MenuStates{};
  // Separators are disabled whatever the callback says, which keeps keys and mouse from selecting
  // them.
  for (int i = 0; i < itemCount(menu); ++i)
    if (menuOf(menu).items[static_cast<std::size_t>(i)].separator()) current_[static_cast<std::size_t>(i)].enabled = false;
  const Rect area = boxArea();
  under_box_.assign(cellCount(area), Cell{});
  screen_.saveRectangle(area, under_box_);
  drawMenuBarLine(screen_, menu);
  item_ = item == no_item || selectable(item) ? item : firstEnabled();
  drawMenu();
  screen_.showRectangle(Rect{0, 0, screen_columns, 1});
  screen_.showRectangle(area);
}

// Does nothing in bar mode, so run can call it on its way out in either mode. Row 0 stays as it
// is; the caller redraws or restores it.
void MenuBar::closeMenu() {
  if (!pulled_) return;
  const Rect area = boxArea();
  screen_.restoreRectangle(under_box_, area);
  screen_.showRectangle(area);
  pulled_ = false;
  item_ = 0;
}

void MenuBar::drawMenu() {
  const Menu& menu = menuOf(menu_);
  const int rows = screen_.rows();
  CellBuffer& buffer = screen_.buffer();
  const std::uint8_t frame = screen_.attributeOfRole(colour_role::menu_box);
  const int left = menu.column;
  const int right = menu.column + menu.width - 1;
  // The items fill rows 2 to itemCount + 1, so with 10 items the lower edge is row 12.
  const int bottom = first_item_row + itemCount(menu_);
  // Clips cell by cell: on a screen with too few rows the lower edge drops out and the rest of the
  // frame is still drawn.
  auto put = [&](int column, int row, std::uint8_t character) {
    if (row < rows && column < screen_columns) buffer.at(column, row) = Cell{character, frame};
  };
  for (int column = left + 1; column < right; ++column) {
    put(column, box_top, glyph::double_horizontal);
    put(column, bottom, glyph::double_horizontal);
  }
  put(left, box_top, glyph::double_top_left);
  put(right, box_top, glyph::double_top_right);
  put(left, bottom, glyph::double_bottom_left);
  put(right, bottom, glyph::double_bottom_right);
  for (int i = 0; i < itemCount(menu_); ++i) drawItem(i + 1);
  drawShadow(buffer, Rect{left, box_top, menu.width, itemCount(menu_) + 2},
             shadowStyleOf(screen_.attributeOfRole(colour_role::box_shadow)), rows);
}

// Takes the 1-based number, so item 3 goes to row 4. The colours depend on item_, which must
// therefore be set before the call. The result is in the buffer only.
void MenuBar::drawItem(int number) {
  const Menu& menu = menuOf(menu_);
  const MenuItem& item = menu.items[static_cast<std::size_t>(number - 1)];
  const MenuItemState state = current_[static_cast<std::size_t>(number - 1)];
  const int row = first_item_row + number - 1;
  if (row >= screen_.rows()) return;
  const int left = menu.column;
  const int right = menu.column + menu.width - 1;
  CellBuffer& buffer = screen_.buffer();
  const std::uint8_t frame = screen_.attributeOfRole(colour_role::menu_box);
  if (item.separator()) {
    drawSeparator(buffer, left, right, row, frame, screen_.rows());
    return;
  }
  buffer.at(left, row) = Cell{glyph::double_vertical, frame};
  buffer.at(right, row) = Cell{glyph::double_vertical, frame};
  const bool selected = number == item_;
  const bool disabled = !state.enabled;
  // Disabled takes precedence over selected.
  const std::uint8_t plain = screen_.attributeOfRole(disabled   ? colour_role::menu_item_disabled
                                                     : selected ? colour_role::menu_item_selected
                                                                : colour_role::menu_item);
  const std::uint8_t hot = screen_.attributeOfRole(selected ? colour_role::menu_item_selected_hot
                                                            : colour_role::menu_item_hot);
  screen_.fill(Rect{left + 1, row, menu.width - 2, 1}, Cell{' ', plain});
  const int text_column = left + 2;
  screen_.writeText(text_column, row, item.text, plain);
  // Right-aligned with one blank before the frame: with the frame at column 30, a two-character
  // key fills columns 27 and 28.
  screen_.writeText(right - 1 - static_cast<int>(item.key.size()), row, item.key, plain);
  if (disabled) {
    buffer.at(left + 1, row) = Cell{'-', screen_.attributeOfRole(colour_role::menu_item_disabled_mark)};
  } else if (const char letter = hotLetter(item.text)) {
    const auto at = item.text.find(letter);
    buffer.at(text_column + static_cast<int>(at), row).attribute = hot;
  }
  // The mark replaces the first character of the item text and keeps its attribute.
  if (state.checked) buffer.at(text_column, row).character = check;
}

// item_ changes before the redraw, so drawItem gives the old row its normal colours and the new
// one the selected colours. Numbers without a row, 0 and no_item, are skipped, so select(no_item)
// just removes the highlight.
void MenuBar::select(int item) {
  if (item == item_) return;
  const int previous = item_;
  item_ = item;
  for (const int number : {previous, item}) {
    if (number < 1 || number > itemCount(menu_)) continue;
    drawItem(number);
    const Rect row{menuOf(menu_).column, first_item_row + number - 1, menuOf(menu_).width, 1};
    if (row.row < screen_.rows()) screen_.showRectangle(row);
  }
}

// The range test comes first because it guards the index into current_.
bool MenuBar::selectable(int item) const {
  return item >= 1 && item <= itemCount(menu_) && current_[static_cast<std::size_t>(item - 1)].enabled;
}

// Tries each item at most once and wraps at both ends; with nothing enabled it returns `from`
// unchanged. A start out of range is moved just past one end: in a menu of 8, no_item with step 1
// starts from 0 and tries item 1 first, with step -1 it starts from 9 and tries item 8 first.
int MenuBar::nextEnabled(int from, int step) const {
  const int count = itemCount(menu_);
  int item = from < 1 || from > count ? (step > 0 ? 0 : count + 1) : from;
  for (int tries = 0; tries < count; ++tries) {
    item += step;
    if (item < 1) item = count;
    if (item > count) item = 1;
    if (selectable(item)) return item;
  }
  return from;
}

// With nothing enabled this gives 0 and lastEnabled gives itemCount + 1, neither of which is
// selectable.
int MenuBar::firstEnabled() const { return nextEnabled(0, 1); }
int MenuBar::lastEnabled() const { return nextEnabled(itemCount(menu_) + 1, -1); }

// The frame columns are outside. On the frame rows the number comes out as 0 or itemCount + 1,
// which selectable() turns down just like separators and disabled items.
int MenuBar::itemUnder(const MouseReading& pointer) const {
  const Menu& menu = menuOf(menu_);
  const int item = pointer.row - first_item_row + 1;
  if (pointer.column <= menu.column || pointer.column >= menu.column + menu.width - 1) return no_item;
  return selectable(item) ? item : no_item;
}

// Ctrl wins when Shift is held as well.
MenuVariant MenuBar::heldVariant() {
  const std::uint8_t state = screen_.display().shiftState();
  if (state & shift::ctrl) return MenuVariant::ctrl;
  if (state & (shift::left_shift | shift::right_shift)) return MenuVariant::shift;
  return MenuVariant::plain;
}

// The whole key word is compared with the shortcuts first, then its character, in upper case, with
// the hot letters. The first pass can return a disabled item, so the caller must test selectable()
// again; the second passes over disabled items and can reach a later one with the same letter.
std::optional<int> MenuBar::shortcutItem(KeyWord key) const {
  const Menu& menu = menuOf(menu_);
  for (int i = 0; i < itemCount(menu_); ++i)
    if (menu.items[static_cast<std::size_t>(i)].shortcut == key) return i + 1;
  const std::uint8_t character = characterByte(key);
  if (character == 0) return std::nullopt;
  const char letter = static_cast<char>(screen_.state().transient.upperCase(character));
  for (int i = 0; i < itemCount(menu_); ++i) {
    if (!selectable(i + 1)) continue;
    if (hotLetter(menu.items[static_cast<std::size_t>(i)].text) == letter) return i + 1;
  }
  return std::nullopt;
}

// run calls this before each key is read, so the F1 branches pass on the topic of what is selected
// at that moment.
void MenuBar::setHelpTopic() {
  const Menu& menu = menuOf(menu_);
  std::uint8_t topic = menu.help_topic;
  if (pulled_ && item_ >= 1 && item_ <= itemCount(menu_)) topic = menu.items[static_cast<std::size_t>(item_ - 1)].help_topic;
  screen_.state().transient.help_topic = topic;
}

// Collects every button seen during the hold, so one released early still counts for the variant.
// Letting go on row 0 leaves the menu open on its first enabled item; elsewhere the item selected
// last is chosen, or the bar closes when there is none.
MenuBar::Step MenuBar::followMouse(std::uint8_t buttons) {
  MouseReading pointer = mouse_.state();
  while (pointer.buttons != 0) {
    buttons |= pointer.buttons;
    if (pointer.row == 0) {
      const int menu = titleAt(pointer.column);
      if (!pulled_ || menu != menu_) {
        closeMenu();
        pullDown(menu, no_item);
      } else {
        select(no_item);
      }
    } else if (pulled_) {
      select(itemUnder(pointer));
    }
    keys_.idleStep();
    pointer = mouse_.state();
  }
  if (pointer.row == 0) {
    if (pulled_) select(firstEnabled());
    return Step::stay;
  }
  if (!pulled_ || !selectable(item_)) return Step::close;
  // The middle button beats the right one, and the Shift and Ctrl keys count only when neither was
  // pressed.
  variant_ = (buttons & mouse_button::middle)  ? MenuVariant::ctrl
             : (buttons & mouse_button::right) ? MenuVariant::shift
                                               : heldVariant();
  return Step::choose;
}

std::optional<MenuChoice> MenuBar::run(int menu, int item) {
  std::array<Cell, screen_columns> top_row{};
  screen_.saveRectangle(Rect{0, 0, screen_columns, 1}, top_row);
  menu_ = wrapMenu(menu);
  pulled_ = false;
  if (item == 0)
    drawBar(menu_);
  else
    pullDown(menu_, item);

  Step step = Step::stay;
  // A button already down when the bar opens is followed at once, before the first key is read.
  if (const MouseReading pointer = mouse_.state(); pointer.buttons != 0) step = followMouse(pointer.buttons);
  while (step == Step::stay) {
    setHelpTopic();
    const KeyWord key = keys_.readKey(key_bar_context::menus).key;
    if (scanByte(key) == keys::mouse_scan) {
      // A mouse event arrives as a key word with the buttons in its character byte.
      step = followMouse(characterByte(key));
      continue;
    }
    const KeyWord chosen_key = key;
    // Bar mode handles the key completely here; the branches after the continue are for an open
    // menu.
    if (!pulled_) {
      if (key == keys::left || key == keys::right) {
        menu_ = wrapMenu(menu_ + (key == keys::left ? -1 : 1));
        drawBar(menu_);
      } else if (key == keys::down || key == keys::enter || key == keys::ctrl_enter) {
        pullDown(menu_, 1);
      } else if (key == keys::esc || key == keys::f10 || key == keys::alt_alone) {
        step = Step::close;
      } else if (key == keys::f1) {
        if (keys_.hooks().help) keys_.hooks().help(screen_.state().transient.help_topic);
      } else if (const std::uint8_t c = characterByte(key); c != 0) {
        const char letter = static_cast<char>(screen_.state().transient.upperCase(c));
        for (int m = 1; m <= menu_count; ++m)
          if (hotLetter(menuOf(m).title) == letter) pullDown(m, 1);
      }
      continue;
    }
    if (key == keys::left || key == keys::right) {
      // The neighbour is worked out first, but menu_ keeps its old value until closeMenu has put
      // the old box's cells back.
      const int next = wrapMenu(menu_ + (key == keys::left ? -1 : 1));
      closeMenu();
      pullDown(next, 1);
    } else if (key == keys::up || key == keys::down) {
      // From no_item, Down goes to the first enabled item and Up to the last.
      select(nextEnabled(item_, key == keys::up ? -1 : 1));
    } else if (key == keys::home || key == keys::page_up) {
      select(firstEnabled());
    } else if (key == keys::end || key == keys::page_down) {
      select(lastEnabled());
    } else if (key == keys::enter || key == keys::ctrl_enter) {
      if (selectable(item_)) step = Step::choose;
    } else if (key == keys::esc || (key == keys::f10 && menu_ != menu_number::files)) {
      // In the files menu F10 does not come here but goes on to shortcutItem like an ordinary key.
      step = Step::close;
    } else if (key == keys::alt_alone) {
      closeMenu();
      drawBar(menu_);
    } else if (const std::optional<int> shortcut = shortcutItem(chosen_key)) {
      if (selectable(*shortcut)) {
        select(*shortcut);
        step = Step::choose;
      }
    } else if (key == keys::f1) {
      if (keys_.hooks().help) keys_.hooks().help(screen_.state().transient.help_topic);
    }
    // For keyboard choices only: followMouse sets variant_ itself, and its branch leaves the loop
    // body before this point.
    if (step == Step::choose) variant_ = heldVariant();
  }

  // Copied now because closeMenu sets item_ to 0.
  const int chosen_menu = menu_;
  const int chosen_item = item_;
  closeMenu();
  screen_.restoreRectangle(top_row, Rect{0, 0, screen_columns, 1});
  screen_.showRectangle(Rect{0, 0, screen_columns, 1});
  if (step != Step::choose) return std::nullopt;
  return MenuChoice{chosen_menu, chosen_item, variant_};
}

}  // namespace dk
