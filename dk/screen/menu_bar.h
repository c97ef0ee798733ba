#pragma once
// The menu bar: bar mode on row 0, the pull-down menus under it, their
// keyboard and mouse navigation, and the choice it ends with.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "dk/data/menus.h"
#include "dk/screen/key_reader.h"
#include "dk/screen/mouse.h"
#include "dk/screen/screen.h"

namespace dk {

inline constexpr int max_menu_items = 17;

struct MenuItemState {
  bool enabled = true;
  bool checked = false;
};
using MenuStates = std::array<MenuItemState, max_menu_items>;

// Which variant of an item was chosen: Ctrl held (or the middle button),
// Shift held (or the right button), or neither.
enum class MenuVariant : std::uint8_t { plain, shift, ctrl };

struct MenuChoice {
  int menu = 1;  // 1..5
  int item = 1;  // 1-based, separators counted
  MenuVariant variant = MenuVariant::plain;
};

// The command a choice runs, or no_command.
[[nodiscard]] CommandId commandOf(const MenuChoice& choice);

class MenuBar {
 public:
  // `states` tells, when a menu is pulled down, which of its items are
  // enabled and which carry a check mark.
  MenuBar(Screen& screen, KeyReader& keys, Mouse& mouse, std::function<MenuStates(int menu)> states);

  // Opens the bar on `menu` (1..5): with item 0 in bar mode, otherwise with
  // that menu pulled down and the item selected. Restores the top row and
  // the screen under the box before it returns.
  std::optional<MenuChoice> run(int menu, int item);

 private:
  enum class Step : std::uint8_t { stay, close, choose };
  void drawBar(int highlighted);
  void pullDown(int menu, int item);
  void closeMenu();
  void drawMenu();
  void drawItem(int index);
  void select(int item);
  [[nodiscard]] bool selectable(int item) const;
  [[nodiscard]] int firstEnabled() const;
  [[nodiscard]] int lastEnabled() const;
  [[nodiscard]] int nextEnabled(int from, int step) const;
  [[nodiscard]] Rect boxArea() const;
  [[nodiscard]] int itemUnder(const MouseReading& pointer) const;
  [[nodiscard]] MenuVariant heldVariant();
  [[nodiscard]] std::optional<int> shortcutItem(KeyWord key) const;
  // The mouse while a button is held: the step it ends with.
  Step followMouse(std::uint8_t buttons_pressed);
  void setHelpTopic();

  Screen& screen_;
  KeyReader& keys_;
  Mouse& mouse_;
  std::function<MenuStates(int)> states_;

  int menu_ = 1;
  int item_ = 0;  // 0: bar mode; no_item: pulled down, nothing selected
  bool pulled_ = false;
  MenuStates current_{};
  std::vector<Cell> under_box_;
  MenuVariant variant_ = MenuVariant::plain;
};

}  // namespace dk
