/*
 * Shows the boxes of a tree scan and repaints the directory count in place, keeping the scanning
 * box's geometry between calls.
 */
#include "dk/tools/tree_boxes.h"

#include <string>

#include "dk/data/tree_texts.h"

namespace dk {

namespace {
constexpr int box_centre = 40;
constexpr int box_row = 7;
}  // namespace

void TreeBoxes::showScanning(char drive, std::size_t count) {
  boxes_.setArgument(1, std::string(1, drive));
  scanning_ = boxes_.showBoxOnce(tree_texts::scanning_box, box_centre, box_row);
  ++open_;
  updateScanning(count);
}

// Needs the geometry that showScanning stored. The line is blanked first, since a shorter number
// would leave old digits standing.
void TreeBoxes::updateScanning(std::size_t count) {
  Screen& screen = boxes_.screen();
  const int row = scanning_.lineRow(tree_texts::scanning_count_line);
  const std::string text = std::to_string(count);
  const int width = scanning_.widest;
  const int left = scanning_.frameLeft() + 2;
  const std::uint8_t attribute = boxes_.attributesOf(tree_texts::scanning_box)[0];
  screen.fill(Rect{left, row, width, 1}, Cell{' ', attribute});
  screen.writeText(scanning_.centre - static_cast<int>(text.size()) / 2, row, text, attribute);
  screen.showRectangle(Rect{left, row, width, 1});
}

void TreeBoxes::showSaving() {
  boxes_.showBoxOnce(tree_texts::saving_box, box_centre, box_row);
  ++open_;
}

// The count of open boxes makes a close without an open box do nothing.
void TreeBoxes::closeBox() {
  if (open_ == 0) return;
  --open_;
  boxes_.closeBox(SaveAreaId::progress);
}

}  // namespace dk
