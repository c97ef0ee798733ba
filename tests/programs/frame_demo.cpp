// A small program for the end-to-end tests: draws a known frame through the
// terminal display services (double-line box, title, colours, every glyph
// class), then shows each key word, the shift state and the mouse state it
// reads. F10 ends it; Alt-F9 switches between 25 and 43/50 lines.
#include <cstdio>
#include <string>
#include <string_view>

#include "dk/platform/host/terminal_display.h"

namespace {

void put(dk::CellBuffer& b, int column, int row, std::string_view text, std::uint8_t attribute) {
  for (char ch : text) {
    if (column >= dk::screen_columns) break;
    b.at(column++, row) = {static_cast<std::uint8_t>(ch), attribute};
  }
}

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

void drawFrame(dk::CellBuffer& b, int rows) {
  for (dk::Cell& c : b.cells()) c = {' ', 0x1F};
  // Double-line box: C9 CD BB / BA / C8 CD BC.
  b.at(0, 0) = {0xC9, 0x1F};
  b.at(79, 0) = {0xBB, 0x1F};
  b.at(0, rows - 2) = {0xC8, 0x1F};
  b.at(79, rows - 2) = {0xBC, 0x1F};
  for (int c = 1; c < 79; ++c) b.at(c, 0) = b.at(c, rows - 2) = {0xCD, 0x1F};
  for (int r = 1; r < rows - 2; ++r) b.at(0, r) = b.at(79, r) = {0xBA, 0x1F};
  put(b, 30, 0, " Frame demo ", 0x30);  // black on cyan
  put(b, 2, 2, "Bright:", 0x1F);
  put(b, 10, 2, "yellow on red", 0x4E);
  put(b, 24, 2, "white on bright blue", 0x9F);  // bit 7: bright background
  // PC glyphs: smiley, heart, arrows, shade blocks, pi, house.
  const std::uint8_t glyphs[] = {0x01, 0x03, 0x18, 0x1A, 0xB0, 0xB1, 0xB2, 0xDB, 0xE3, 0x7F, 0x00, 0xFB};
  for (int i = 0; i < static_cast<int>(sizeof glyphs); ++i) b.at(2 + i, 3) = {glyphs[i], 0x1E};
  put(b, 2, 5, "Rows: " + std::to_string(rows), 0x1F);
  for (int c = 0; c < 80; ++c) b.at(c, rows - 1) = {' ', 0x30};
  put(b, 0, rows - 1, "10Quit", 0x30);
  b.at(0, rows - 1).attribute = 0x07;
  b.at(1, rows - 1).attribute = 0x07;
}

}  // namespace

int main() {
  dk::TerminalDisplay display;
  const dk::ScreenStatus status = display.enterScreen();
  if (status != dk::ScreenStatus::ready) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(dk::screenStatusMessage(status).size()),
                 dk::screenStatusMessage(status).data());
    return 1;
  }
  dk::CellBuffer buffer;
  bool small_font = false;
  auto redraw = [&] {
    drawFrame(buffer, display.biosRows());
    display.showCells(buffer, {0, 0, 80, display.biosRows()});
  };
  display.setCursorShape(0x2000);
  redraw();
  display.resetMouse(false);
  display.showPointer();
  std::uint8_t last_shift = 0xFF;
  dk::MouseState last_mouse{0xFF, -1, -1};
  for (;;) {
    if (display.consumeResize()) redraw();
    const std::uint8_t shift = display.shiftState();
    const dk::MouseState mouse = display.mouseState();
    if (shift != last_shift || mouse.x != last_mouse.x || mouse.y != last_mouse.y ||
        mouse.buttons != last_mouse.buttons) {
      last_shift = shift;
      last_mouse = mouse;
      put(buffer, 2, 7, "Shift: " + hex4(shift).substr(2), 0x1F);
      put(buffer, 2, 8,
          "Mouse: " + std::to_string(mouse.x / 8) + "," + std::to_string(mouse.y / 8) + " buttons " +
              std::to_string(mouse.buttons) + "    ",
          0x1F);
      display.showCells(buffer, {0, 7, 80, 2});
    }
    const auto key = display.takeKey();
    if (!key) {
      display.idleStep();
      continue;
    }
    if (*key == 0x4400) break;
    if (*key == 0x7000) {  // Alt-F9
      small_font = !small_font;
      display.setSmallFont(small_font);
      redraw();
    }
    put(buffer, 2, 6, "Key: " + hex4(*key), 0x1F);
    display.showCells(buffer, {0, 6, 80, 1});
  }
  display.leaveScreen();
  return 0;
}
