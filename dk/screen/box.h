#pragma once
// Boxes: the box descriptor, the box geometry and the drawing of a box into
// a cell buffer (frame, title, centred lines, separators, shadow, the
// zooming frames).
//
// Geometry of a box whose widest line is w cells and that has n lines (the
// title included), with its centre column c and its top row t:
//
//   columns  left = c - (w + 11) div 2, w + 12 wide:
//            3 blank, frame, w + 2 inside, frame, 3 blank, 2 shadow
//   rows     t: blank margin; t + 1: top frame carrying the title;
//            t + 2 .. t + n: the other lines; t + n + 1: bottom frame;
//            t + n + 2: blank margin; t + n + 3: shadow row
//
// The shadow covers the two columns right of the box from the top frame row
// down, and the row below the box from its third column on.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "dk/data/box_descriptor.h"
#include "dk/core/cell.h"
#include "dk/screen/markup.h"

namespace dk {

// Shadow style of role 38: 0 none, 1 darken, 2 or more light grey on black.
enum class ShadowStyle : std::uint8_t { none = 0, darken = 1, grey = 2 };
[[nodiscard]] constexpr ShadowStyle shadowStyleOf(std::uint8_t role38) {
  return role38 == 0 ? ShadowStyle::none : role38 == 1 ? ShadowStyle::darken : ShadowStyle::grey;
}

struct BoxGeometry {
  int centre = 0;       // the column the lines are centred on
  int left = 0;         // first column (blank margin)
  int top = 0;          // first row (blank margin)
  int widest = 0;       // w: display width of the widest line
  int line_count = 0;   // n
  [[nodiscard]] int width() const { return widest + 12; }      // shadow included
  [[nodiscard]] int height() const { return line_count + 4; }  // shadow included
  [[nodiscard]] int frameLeft() const { return left + 3; }
  [[nodiscard]] int frameRight() const { return left + widest + 6; }
  [[nodiscard]] int frameTop() const { return top + 1; }
  [[nodiscard]] int frameBottom() const { return top + line_count + 1; }
  [[nodiscard]] int lineRow(int index) const { return top + 1 + index; }  // 0 = title
  // Everything the box covers, shadow included.
  [[nodiscard]] Rect area() const { return Rect{left, top, width(), height()}; }
  // The box without its shadow (margins and frame).
  [[nodiscard]] Rect body() const { return Rect{left, top, width() - 2, height() - 1}; }
};

// The geometry for a box of the given line widths: `top` is the row of its
// blank top margin before any moving down.
[[nodiscard]] BoxGeometry boxGeometry(int centreColumn, int top, int widest, int lineCount);
// Widest line of a descriptor with the argument strings inserted.
[[nodiscard]] int widestLine(std::span<const BoxLine> lines, const MarkupStrings& strings);

// Part of `area` that lies on a screen of `rows` rows.
[[nodiscard]] Rect clipToScreen(Rect area, int rows);

// Margins, double frame and blank inside of the rectangle `body`, in
// `attribute` (the outer shape of a box without its shadow).
void drawFrame(CellBuffer& buffer, Rect body, std::uint8_t attribute, int rows);
// A double frame on the edges of `frame`, blank inside.
void drawDoubleFrame(CellBuffer& buffer, Rect frame, std::uint8_t attribute, int rows);
// A separator on `row` joining the double frame between the two columns.
void drawSeparator(CellBuffer& buffer, int frameLeft, int frameRight, int row,
                   std::uint8_t attribute, int rows);
// The shadow right of and below `body`.
void drawShadow(CellBuffer& buffer, Rect body, ShadowStyle style, int rows);

// The whole box: frame, title in the top frame, the other lines centred on
// the centre column, separators, shadow.
void drawBox(CellBuffer& buffer, const BoxGeometry& geometry, std::span<const BoxLine> lines,
             const RoleAttributes& attributes, const MarkupStrings& strings, ShadowStyle shadow,
             int rows);

// The first cell of a line of the given width centred on `centre`.
[[nodiscard]] constexpr int centredStart(int centre, int width) { return centre - (width + 1) / 2; }

// The body of zoom step k (4, 3, 2, 1) of a box: the box shrunk by
// 2 x ((w + 12 - 11) div 2 x k div 4) columns and
// 2 x ((n + 4 - 5) div 2 x k div 4) rows, centred on the final box.
[[nodiscard]] Rect zoomStep(const BoxGeometry& geometry, int k);

}  // namespace dk
