#pragma once
// Showing boxes on the screen: the argument strings, the screen save areas,
// zooming, show box, show box once and close box.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dk/screen/box.h"
#include "dk/screen/screen.h"

namespace dk {

// What the caller passes with a box: the inserted string (^I) and the
// source texts that the descriptor's arguments name by index.
struct BoxCall {
  std::string_view inserted;
  std::span<const std::string_view> sources;
};

class Boxes {
 public:
  explicit Boxes(Screen& screen);

  [[nodiscard]] Screen& screen() { return screen_; }

  // Argument strings 1 and 2 ("^V", "^W"), at most 80 characters each.
  void setArgument(int number, std::string_view text);
  [[nodiscard]] std::string_view argument(int number) const;

  // Rows the copy operation moves its error boxes down (dialog flag 4).
  void setErrorOffset(int rows) { error_offset_ = rows; }
  [[nodiscard]] int errorOffset() const { return error_offset_; }

  // The once-flag: an operation clears it when it starts so that only its
  // first box zooms open.
  void clearOnceFlag() { zoomed_once_ = false; }

  // Prepares the arguments, saves the screen under the box into its save
  // area, draws it (zooming when option 257 is on) and returns its
  // geometry. The final box is in the screen buffer; the caller shows it.
  // `row` is the top margin row before the box moves down on screens taller
  // than 25 rows.
  BoxGeometry showBox(const BoxDescriptor& box, int column, int row, const BoxCall& call = {});
  // The same, zooming only for the first box since the once-flag was
  // cleared; the box is shown at once.
  BoxGeometry showBoxOnce(const BoxDescriptor& box, int column, int row, const BoxCall& call = {});
  // The same, `inside` drawing into the box (a progress bar) before it is shown.
  using DrawInside = std::function<void(const BoxGeometry&)>;
  BoxGeometry showBoxOnce(const BoxDescriptor& box, int column, int row, const BoxCall& call, const DrawInside& inside);
  // Restores the save area into the screen buffer and shows the rectangle.
  void closeBox(SaveAreaId area);
  // Closes the latest box of `area` when anything else is shown or closed,
  // unless that is a box shown once of the same area and size: that one
  // takes its place at once, the screen under both put back only in the
  // buffer (so a tree's files follow each other in one box).
  void closeBoxLater(SaveAreaId area);

  // The four attributes of a descriptor's roles (a role of 0 gives the
  // normal attribute).
  [[nodiscard]] RoleAttributes attributesOf(const BoxDescriptor& box) const;
  [[nodiscard]] ShadowStyle shadowStyle() const;
  // The strings the markup of a box inserts.
  [[nodiscard]] MarkupStrings strings(std::string_view inserted) const {
    return MarkupStrings{arguments_[0], arguments_[1], inserted};
  }

 private:
  // The screen under each open box. A box saves into a free slot under its
  // descriptor's save area; closing that area restores the most recent box
  // of it. So a message box over a dialog of the same area, or an error box
  // over a progress box, each put back exactly what they covered.
  static constexpr std::size_t saved_slots = 8;
  struct SavedArea {
    Rect area{};
    SaveAreaId id = SaveAreaId::dialog;
    std::uint32_t order = 0;  // 0 = free
    std::vector<Cell> cells;
  };
  BoxGeometry show(const BoxDescriptor& box, int column, int row, const BoxCall& call, bool zooming);
  BoxGeometry place(const BoxDescriptor& box, int column, int row, const BoxCall& call);
  void zoom(const BoxGeometry& geometry, std::uint8_t attribute);
  void waitForNextTick();

  Screen& screen_;
  std::array<std::string, 2> arguments_;
  std::array<SavedArea, saved_slots> saved_;
  std::uint32_t next_order_ = 1;
  int error_offset_ = 0;
  bool zoomed_once_ = false;
  std::optional<SaveAreaId> closing_;  // the area closeBoxLater named
  // The latest box of `area`; nullptr when none is open.
  SavedArea* latest(SaveAreaId area);
  // The box closeBoxLater left open is closed now.
  void settle();
};

}  // namespace dk
