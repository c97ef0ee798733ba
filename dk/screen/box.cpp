/*
 * Lays out and paints framed text boxes in a buffer of character cells. A box starts as a geometry
 * computed from its centre column, widest line and line count; drawBox then paints the blank body
 * and its double frame, the lines and separators over them, and finally the shadow around them.
 * Frame, separator and shadow cells are checked against the screen one by one, so a box may hang
 * over an edge.
 */
#include "dk/screen/box.h"

#include <algorithm>

#include "dk/data/glyphs.h"

namespace dk {
namespace {

bool onScreen(int column, int row, int rows) {
  return column >= 0 && column < screen_columns && row >= 0 && row < rows;
}

// Cells off the screen are dropped, so callers need not clip. rows must not exceed the rows the
// buffer holds.
void put(CellBuffer& buffer, int column, int row, Cell cell, int rows) {
  if (onScreen(column, row, rows)) buffer.at(column, row) = cell;
}

}  // namespace

BoxGeometry boxGeometry(int centreColumn, int top, int widest, int lineCount) {
  BoxGeometry geometry;
  geometry.centre = centreColumn;
  // The division rounds down: a widest line of 20 around column 40 gives 40 - 31 / 2 = 25.
  geometry.left = centreColumn - (widest + 11) / 2;
  geometry.top = top;
  geometry.widest = widest;
  geometry.line_count = lineCount;
  return geometry;
}

// Uses the same textWidth measure that drawBox centres with. No lines, or separators alone, give
// 0.
int widestLine(std::span<const BoxLine> lines, const MarkupStrings& strings) {
  int widest = 0;
  for (BoxLine line : lines)
    if (!isSeparator(line)) widest = std::max(widest, textWidth(line, strings));
  return widest;
}

Rect clipToScreen(Rect area, int rows) {
  const int left = std::max(area.column, 0);
  const int top = std::max(area.row, 0);
  const int right = std::min(area.column + area.width, screen_columns);
  const int bottom = std::min(area.row + area.height, rows);
  // Column -3 with width 10 becomes column 0 with width 7. An area wholly outside gets a zero size
  // instead of a negative one.
  return Rect{left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

void drawDoubleFrame(CellBuffer& buffer, Rect frame, std::uint8_t attribute, int rows) {
  const int right = frame.column + frame.width - 1;
  const int bottom = frame.row + frame.height - 1;
  for (int row = frame.row; row <= bottom; ++row) {
    for (int column = frame.column; column <= right; ++column) {
      std::uint8_t character = ' ';
      const bool top = row == frame.row, end = row == bottom;
      const bool left = column == frame.column, last = column == right;
      // The top and bottom rows are tested before the sides so that the corners get their own
      // characters. Cells inside the frame are overwritten with blanks.
      if (top || end) {
        if (left) character = top ? glyph::double_top_left : glyph::double_bottom_left;
        else if (last) character = top ? glyph::double_top_right : glyph::double_bottom_right;
        else character = glyph::double_horizontal;
      } else if (left || last) {
        character = glyph::double_vertical;
      }
      put(buffer, column, row, Cell{character, attribute}, rows);
    }
  }
}

void drawFrame(CellBuffer& buffer, Rect body, std::uint8_t attribute, int rows) {
  for (int row = body.row; row < body.row + body.height; ++row)
    for (int column = body.column; column < body.column + body.width; ++column)
      put(buffer, column, row, Cell{' ', attribute}, rows);
  // The frame sits three columns and one row inside the body, and must follow the blanking or it
  // would be erased. A 31 by 9 body holds a 25 by 7 frame.
  drawDoubleFrame(buffer, Rect{body.column + 3, body.row + 1, body.width - 6, body.height - 2}, attribute, rows);
}

// Both end columns replace side characters of the frame, so the frame has to be drawn first.
void drawSeparator(CellBuffer& buffer, int frameLeft, int frameRight, int row,
                   std::uint8_t attribute, int rows) {
  put(buffer, frameLeft, row, Cell{glyph::separator_left, attribute}, rows);
  for (int column = frameLeft + 1; column < frameRight; ++column)
    put(buffer, column, row, Cell{glyph::single_horizontal, attribute}, rows);
  put(buffer, frameRight, row, Cell{glyph::separator_right, attribute}, rows);
}

void drawShadow(CellBuffer& buffer, Rect body, ShadowStyle style, int rows) {
  if (style == ShadowStyle::none) return;
  auto shade = [&](int column, int row) {
    if (!onScreen(column, row, rows)) return;
    Cell& cell = buffer.at(column, row);
    // Darkening clears the background bits, keeps bit 7 and flips the intensity bit: 1Fh becomes
    // 07h, 70h becomes 08h. Since it is a flip, shading a cell twice would undo that part.
    cell.attribute = style == ShadowStyle::darken
                         ? static_cast<std::uint8_t>((cell.attribute & 0x8F) ^ 0x08)
                         : std::uint8_t{0x07};
  };
  const int right = body.column + body.width;  // first shadow column
  const int below = body.row + body.height;    // the shadow row
  for (int row = body.row + 1; row <= below; ++row)
    for (int column = right; column < right + 2; ++column) shade(column, row);
  // Stops before the right-hand strip, which already covers the corner, so no cell is shaded
  // twice. For a body at column 10, width 20, this row runs from column 12 to 29.
  for (int column = body.column + 2; column < right; ++column) shade(column, below);
}

// The geometry must come from the same lines, since the body is painted from it and the rows are
// taken from the span.
void drawBox(CellBuffer& buffer, const BoxGeometry& geometry, std::span<const BoxLine> lines,
             const RoleAttributes& attributes, const MarkupStrings& strings, ShadowStyle shadow,
             int rows) {
  drawFrame(buffer, geometry.body(), attributes[0], rows);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = geometry.lineRow(static_cast<int>(i));
    if (row < 0 || row >= rows) continue;
    if (isSeparator(lines[i])) {
      // A separator as the first line draws nothing and leaves its row blank.
      if (i > 0) drawSeparator(buffer, geometry.frameLeft(), geometry.frameRight(), row, attributes[0], rows);
      continue;
    }
    const int start = centredStart(geometry.centre, textWidth(lines[i], strings));
    drawText(buffer, start, row, lines[i], attributes, strings, screen_columns - std::max(start, 0));
  }
  drawShadow(buffer, geometry.body(), shadow, rows);
}

// Takes the same amount off opposite sides, so the box stays centred. For 31 by 9, k = 2 gives 21
// by 7 and k = 4 gives 11 by 5; k = 0 is the full body. k is not clamped.
Rect zoomStep(const BoxGeometry& geometry, int k) {
  const int shrinkColumns = (geometry.width() - 11) / 2 * k / 4;
  const int shrinkRows = (geometry.height() - 5) / 2 * k / 4;
  const Rect body = geometry.body();
  return Rect{body.column + shrinkColumns, body.row + shrinkRows, body.width - 2 * shrinkColumns,
              body.height - 2 * shrinkRows};
}

}  // namespace dk
