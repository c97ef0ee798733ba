/*
 * Puts boxes on the screen and takes them off again. A show prepares the argument strings, derives
 * the geometry from them, keeps the cells the box will cover in a slot, then draws into the screen
 * buffer; a close writes the kept cells back. A close can also be deferred: the named area stays
 * pending until another show or close settles it, or until a box with the same rectangle takes
 * over its kept cells. Slots carry a running number that tells the latest box from the oldest,
 * with 0 marking a free slot.
 */
#include "dk/screen/box_display.h"

#include <algorithm>

namespace dk {

Boxes::Boxes(Screen& screen) : screen_(screen) {
  // Each slot has room for a whole screen of the largest size from the start, so a clipped box
  // area fits without resizing.
  for (auto& saved : saved_) saved.cells.resize(static_cast<std::size_t>(screen_columns) * max_screen_rows);
}

void Boxes::setArgument(int number, std::string_view text) {
  arguments_[number == 2 ? 1 : 0] = std::string(text.substr(0, std::min(text.size(), argument_string_length)));
}

std::string_view Boxes::argument(int number) const { return arguments_[number == 2 ? 1 : 0]; }

RoleAttributes Boxes::attributesOf(const BoxDescriptor& box) const {
  RoleAttributes attributes{};
  // Resolved first because a role of 0 in the other three places falls back to this attribute.
  attributes[0] = screen_.attributeOfRole(box.roles[0]);
  for (std::size_t i = 1; i < 4; ++i)
    attributes[i] = box.roles[i] == 0 ? attributes[0] : screen_.attributeOfRole(box.roles[i]);
  return attributes;
}

ShadowStyle Boxes::shadowStyle() const { return shadowStyleOf(screen_.attributeOfRole(colour_role::box_shadow)); }

BoxGeometry Boxes::place(const BoxDescriptor& box, int column, int row, const BoxCall& call) {
  const CaseTables cases{screen_.state().transient.upper_case, screen_.state().transient.lower_case};
  // The arguments have to be in place before widestLine runs, since their text counts towards the
  // width. A string the descriptor does not describe keeps what setArgument or an earlier box left
  // in it.
  for (std::size_t i = 0; i < box.argument_count && i < 2; ++i) {
    const BoxArgument& argument = box.arguments[i];
    const std::string_view source =
        argument.source < call.sources.size() ? call.sources[argument.source] : std::string_view{};
    arguments_[i] = prepareArgument(source, argument.flags, argument.maximum, cases);
  }
  const int rows = screen_.rows();
  // Half of the extra rows go above the box: with 43 rows it moves down (43 - 25) / 2 = 9 rows.
  if (rows > 25) row += (rows - 25) / 2;
  return boxGeometry(column, row, widestLine(box.lines, strings(call.inserted)),
                     static_cast<int>(box.lines.size()));
}

BoxGeometry Boxes::showBox(const BoxDescriptor& box, int column, int row, const BoxCall& call) {
  return show(box, column, row, call, screen_.state().options().zooming_boxes != 0);
}

BoxGeometry Boxes::show(const BoxDescriptor& box, int column, int row, const BoxCall& call, bool zooming) {
  // A box still waiting to be closed must go first, or its cells would be saved as the background
  // of the new one.
  settle();
  const BoxGeometry geometry = place(box, column, row, call);
  // A free slot, else the oldest (a box that was never closed).
  SavedArea* slot = &saved_[0];
  for (SavedArea& candidate : saved_) {
    if (candidate.order == 0) {
      slot = &candidate;
      break;
    }
    if (candidate.order < slot->order) slot = &candidate;
  }
  SavedArea& saved = *slot;
  saved.id = box.save_area;
  saved.order = next_order_++;
  saved.area = clipToScreen(geometry.area(), screen_.rows());
  // Saving comes before zooming and drawing, as both overwrite these cells in the buffer.
  screen_.saveRectangle(saved.area, std::span<Cell>(saved.cells).first(cellCount(saved.area)));

  const RoleAttributes attributes = attributesOf(box);
  if (zooming) zoom(geometry, attributes[0]);
  drawBox(screen_.buffer(), geometry, box.lines, attributes, strings(call.inserted), shadowStyle(),
          screen_.rows());
  return geometry;
}

BoxGeometry Boxes::showBoxOnce(const BoxDescriptor& box, int column, int row, const BoxCall& call) {
  return showBoxOnce(box, column, row, call, {});
}

BoxGeometry Boxes::showBoxOnce(const BoxDescriptor& box, int column, int row, const BoxCall& call,
                               const DrawInside& inside) {
  const bool zooming = !zoomed_once_ && screen_.state().options().zooming_boxes != 0;
  // The takeover calls place directly, because show would settle the pending box and put the old
  // screen back visibly.
  if (closing_ == box.save_area && !zooming) {
    closing_.reset();
    const BoxGeometry geometry = place(box, column, row, call);
    SavedArea* open = latest(box.save_area);
    const Rect area = clipToScreen(geometry.area(), screen_.rows());
    if (open != nullptr && open->area.column == area.column && open->area.row == area.row &&
        open->area.width == area.width && open->area.height == area.height) {
      // What the box before covered is what this one covers.
      if (area.width != 0 && area.height != 0)
        screen_.restoreRectangle(std::span<const Cell>(open->cells).first(cellCount(area)), area);
      // The slot keeps its cells and only gets a new number, so it counts as the latest box again.
      open->order = next_order_++;
      drawBox(screen_.buffer(), geometry, box.lines, attributesOf(box), strings(call.inserted), shadowStyle(),
              screen_.rows());
      if (inside) inside(geometry);
      screen_.showRectangle(area);
      return geometry;
    }
    closeBox(box.save_area);
  }
  const BoxGeometry geometry = show(box, column, row, call, zooming);
  zoomed_once_ = true;
  if (inside) inside(geometry);
  screen_.showRectangle(clipToScreen(geometry.area(), screen_.rows()));
  return geometry;
}

Boxes::SavedArea* Boxes::latest(SaveAreaId id) {
  SavedArea* found = nullptr;
  for (SavedArea& candidate : saved_)
    if (candidate.order != 0 && candidate.id == id && (found == nullptr || candidate.order > found->order))
      found = &candidate;
  return found;
}

void Boxes::closeBoxLater(SaveAreaId id) {
  // Only one area can be pending at a time, so a different one is closed now.
  if (closing_ && *closing_ != id) settle();
  if (latest(id) != nullptr) closing_ = id;
}

void Boxes::settle() {
  if (!closing_) return;
  const SaveAreaId id = *closing_;
  closing_.reset();
  closeBox(id);
}

void Boxes::closeBox(SaveAreaId id) {
  if (closing_ && *closing_ != id) settle();
  closing_.reset();
  SavedArea* open = latest(id);
  if (open == nullptr) return;
  SavedArea& saved = *open;
  // The slot is freed even when the clipped area is empty and there is nothing to put back.
  saved.order = 0;
  if (saved.area.width == 0 || saved.area.height == 0) return;
  screen_.restoreRectangle(std::span<const Cell>(saved.cells).first(cellCount(saved.area)), saved.area);
  screen_.showRectangle(saved.area);
  saved.area = Rect{};
}

void Boxes::waitForNextTick() {
  DisplayServices& display = screen_.display();
  const std::uint32_t noted = display.tickCount();
  while (display.tickCount() == noted) display.idleStep();
}

// The box grows from about 11 x 5 cells over five timer ticks; the frames
// of the animation have no shadow.
void Boxes::zoom(const BoxGeometry& geometry, std::uint8_t attribute) {
  // Each frame is drawn into the buffer at once but shown only when the tick changes, which spaces
  // the steps evenly. The wait after the loop holds the last frame before the full box is drawn.
  const int rows = screen_.rows();
  for (int k = 4; k >= 1; --k) {
    const Rect body = zoomStep(geometry, k);
    drawFrame(screen_.buffer(), body, attribute, rows);
    waitForNextTick();
    screen_.showRectangle(clipToScreen(body, rows));
  }
  waitForNextTick();
}

}  // namespace dk
