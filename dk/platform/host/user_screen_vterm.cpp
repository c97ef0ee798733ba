/*
 * Runs printed bytes through a libvterm terminal and reads its cells back as PC text-mode cells.
 * Bytes go in by feed(), which also drives the property callback that tracks the alternate screen;
 * capture() later pulls cells out without changing the terminal. rows_ and columns_ mirror the
 * size given to libvterm, never below 1, and bound what capture() may ask for.
 */
#include "dk/platform/host/user_screen_vterm.h"

#include <vterm.h>

#include <algorithm>
#include <climits>

#include "dk/platform/host/terminal_colours.h"
#include "dk/platform/host/terminal_glyphs.h"

namespace dk {
namespace {

// ANSI colour order back to PC order (the mapping is its own inverse).
std::uint8_t pcColourOfAnsi(int ansi) {
  // Bit 3 is brightness in both orders, so only the low three bits are mapped: ANSI 9, bright red,
  // becomes PC 12.
  return static_cast<std::uint8_t>((ansi & 8) | ansi_of_pc_colour[ansi & 7]);
}

std::uint8_t nearestPcColour(const VTermState* state, VTermColor colour) {
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) return pcColourOfAnsi(colour.indexed.idx);
  // The conversion rewrites the colour in place, which is why it is taken by value. On equal
  // distances the lower ANSI number wins.
  vterm_state_convert_color_to_rgb(state, &colour);
  int best = 0;
  long best_distance = LONG_MAX;
  for (int ansi = 0; ansi < 16; ++ansi) {
    VTermColor entry;
    vterm_state_get_palette_color(state, ansi, &entry);
    const long dr = long{colour.rgb.red} - entry.rgb.red;
    const long dg = long{colour.rgb.green} - entry.rgb.green;
    const long db = long{colour.rgb.blue} - entry.rgb.blue;
    const long distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = ansi;
    }
  }
  return pcColourOfAnsi(best);
}

}  // namespace

UserScreenVterm::UserScreenVterm(int rows, int columns)
    : terminal_(vterm_new(std::max(rows, 1), std::max(columns, 1))),
      screen_(vterm_obtain_screen(terminal_)),
      rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)) {
  vterm_set_utf8(terminal_, 1);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp property, VTermValue* value, void* self) {
      return propertyChanged(property, value, self);
    };
    return c;
  }();
  // One static table serves every instance; `this` tells them apart, so the object must stay at
  // its address while the terminal lives.
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

UserScreenVterm::~UserScreenVterm() { vterm_free(terminal_); }

int UserScreenVterm::propertyChanged(int property, void* value, void* self) {
  if (property == VTERM_PROP_ALTSCREEN)
    static_cast<UserScreenVterm*>(self)->alternate_ = static_cast<VTermValue*>(value)->boolean != 0;
  return 1;
}

void UserScreenVterm::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(terminal_, bytes.data(), bytes.size());
}

void UserScreenVterm::resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  vterm_set_size(terminal_, rows_, columns_);
}

int UserScreenVterm::cursorRow() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.row;
}

int UserScreenVterm::cursorColumn() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.col;
}

void UserScreenVterm::capture(CellBuffer& into, int rows) const {
  rows = std::clamp(rows, 1, max_screen_rows);
  // With 25 rows and the cursor in row 30, first is 6 and rows 6 to 30 are shown.
  const int first = std::max(0, cursorRow() - rows + 1);
  const VTermState* state = vterm_obtain_state(terminal_);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < screen_columns; ++c) {
      Cell& cell = into.at(c, r);
      const VTermPos position{first + r, c};
      VTermScreenCell source;
      if (position.row >= rows_ || c >= columns_ || !vterm_screen_get_cell(screen_, position, &source)) {
        cell = Cell{' ', 0x07};
        continue;
      }
      const char32_t glyph = source.chars[0];
      // libvterm marks the right half of a wide character with a value above the Unicode range; it
      // becomes a blank, as does an empty cell.
      if (glyph == 0 || glyph > 0x10FFFF)
        cell.character = ' ';
      else
        cell.character = unicodeToCp437(glyph).value_or('?');
      if (cell.character < 0x20 && glyph < 0x20) cell.character = ' ';
      std::uint8_t foreground = VTERM_COLOR_IS_DEFAULT_FG(&source.fg) ? 7 : nearestPcColour(state, source.fg);
      std::uint8_t background = VTERM_COLOR_IS_DEFAULT_BG(&source.bg) ? 0 : nearestPcColour(state, source.bg);
      // Bold brightens before the swap, so reversed bold default text has background 15 and
      // foreground 0, attribute 0xF0.
      if (source.attrs.bold && foreground < 8) foreground = static_cast<std::uint8_t>(foreground + 8);
      if (source.attrs.reverse) std::swap(foreground, background);
      cell.attribute = static_cast<std::uint8_t>(background << 4 | foreground);
    }
  }
}

}  // namespace dk
