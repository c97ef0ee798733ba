#include "dk/screen/box_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dk/data/default_options.h"
#include "dk/platform/sim/sim_display.h"
#include "screen_picture.h"

namespace dk {
namespace {

using testing::attributes;
using testing::characters;
using Picture = std::vector<std::string>;

// Forwards to the sim display and keeps a picture of the display after
// every copy, with the tick count at that moment.
class RecordingDisplay final : public DisplayServices {
 public:
  explicit RecordingDisplay(SimDisplay& sim) : sim_(sim) {}
  struct Frame {
    std::uint32_t tick;
    Rect area;
    CellBuffer shown;
  };
  std::vector<Frame> frames;

  ScreenStatus enterScreen() override { return sim_.enterScreen(); }
  void leaveScreen() override { sim_.leaveScreen(); }
  void showCells(const CellBuffer& buffer, Rect area) override {
    sim_.showCells(buffer, area);
    frames.push_back(Frame{sim_.tickCount(), area, sim_.shown()});
  }
  void writeDirect(int column, int row, Cell cell) override { sim_.writeDirect(column, row, cell); }
  void clearDirect(std::uint8_t attribute) override { sim_.clearDirect(attribute); }
  void teletype(std::string_view text) override { sim_.teletype(text); }
  void captureUserScreen(CellBuffer& into) override { sim_.captureUserScreen(into); }
  std::uint8_t videoMode() override { return sim_.videoMode(); }
  void setVideoMode(std::uint8_t mode) override { sim_.setVideoMode(mode); }
  bool hasEga() override { return sim_.hasEga(); }
  int biosRows() override { return sim_.biosRows(); }
  int characterHeight() override { return sim_.characterHeight(); }
  void setSmallFont(bool on) override { sim_.setSmallFont(on); }
  bool consumeResize() override { return sim_.consumeResize(); }
  void setCursorPosition(int column, int row) override { sim_.setCursorPosition(column, row); }
  void cursorPosition(int& column, int& row) override { sim_.cursorPosition(column, row); }
  void setCursorShape(std::uint16_t shape) override { sim_.setCursorShape(shape); }
  std::uint16_t cursorShape() override { return sim_.cursorShape(); }
  void beep() override { sim_.beep(); }
  std::optional<KeyWord> peekKey() override { return sim_.peekKey(); }
  std::optional<KeyWord> takeKey() override { return sim_.takeKey(); }
  std::uint8_t shiftState() override { return sim_.shiftState(); }
  std::uint32_t tickCount() override { return sim_.tickCount(); }
  void idleStep() override { sim_.idleStep(); }
  bool resetMouse(bool softwareReset) override { return sim_.resetMouse(softwareReset); }
  void showPointer() override { sim_.showPointer(); }
  void hidePointer() override { sim_.hidePointer(); }
  MouseState mouseState() override { return sim_.mouseState(); }
  void setMousePosition(int x, int y) override { sim_.setMousePosition(x, y); }
  void setVerticalRange(int minimumY, int maximumY) override { sim_.setVerticalRange(minimumY, maximumY); }
  void setPointerMasks(std::uint16_t screenMask, std::uint16_t cursorMask) override {
    sim_.setPointerMasks(screenMask, cursorMask);
  }

 private:
  SimDisplay& sim_;
};

constexpr std::uint8_t background = 0x1E;

struct BoxFixture : ::testing::Test {
  BoxFixture() {
    state->options() = defaultOptions();
    state->options().zooming_boxes = 0;
    (void)display.enterScreen();
    testing::fill(state->transient.screen_buffer, Cell{':', background});
    screen.showScreen();
    display.frames.clear();
  }
  [[nodiscard]] std::map<std::uint8_t, char> legend() const {
    return {{screen.attributeOfRole(16), 'n'},
            {screen.attributeOfRole(18), 'r'},
            {background, '.'},
            {static_cast<std::uint8_t>((background & 0x8F) ^ 0x08), 's'}};
  }
  SimClock clock;
  SimDisplay sim{clock};
  RecordingDisplay display{sim};
  std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
  Screen screen{display, *state};
  Boxes boxes{screen};
};

constexpr BoxLine select_lines[] = {" ^I ", "Pick ^rone^r"};
constexpr BoxDescriptor select_box = makeBox(box_roles::dialog, SaveAreaId::dialog, select_lines);

TEST_F(BoxFixture, InsertedStringInTheTitleCellByCell) {
  const BoxGeometry g = boxes.showBoxOnce(select_box, 40, 4, BoxCall{"Select", {}});
  EXPECT_EQ(g.left, 31);
  EXPECT_EQ(characters(sim.shown(), g.area()), (Picture{
      "                  ::",
      "   ╔═ Select ═╗   ::",
      "   ║ Pick one ║   ::",
      "   ╚══════════╝   ::",
      "                  ::",
      "::::::::::::::::::::",
  }));
  EXPECT_EQ(attributes(sim.shown(), g.area(), legend()), (Picture{
      "nnnnnnnnnnnnnnnnnn..",
      "nnnnnnnnnnnnnnnnnnss",
      "nnnnnnnnnnrrrnnnnnss",
      "nnnnnnnnnnnnnnnnnnss",
      "nnnnnnnnnnnnnnnnnnss",
      "..ssssssssssssssssss",
  }));
}

TEST_F(BoxFixture, ShadowDefaultsOfTheColourSets) {
  struct Case {
    std::uint8_t colour_set;
    bool shadowed;
  };
  for (const Case c : {Case{colour_set::color, true}, Case{colour_set::laptop, false}}) {
    state->options().colour_set = c.colour_set;
    const BoxGeometry g = boxes.showBox(select_box, 40, 4, BoxCall{"Select", {}});
    const Cell shadow = state->transient.screen_buffer.at(g.left + g.width() - 1, g.top + 2);
    EXPECT_EQ(shadow.character, ':');
    EXPECT_EQ(shadow.attribute, c.shadowed ? 0x06 : background) << int{c.colour_set};
    boxes.closeBox(SaveAreaId::dialog);
  }
}

TEST_F(BoxFixture, PathArgumentShortenedToItsMaximum) {
  static constexpr BoxLine lines[] = {" Copy ", "^V"};
  static constexpr BoxArgument path_argument[] = {{0, 0, 64}};
  static constexpr BoxDescriptor box = makeBox(box_roles::dialog, SaveAreaId::progress, lines, path_argument);
  std::string path = "C:\\";
  while (path.size() < 70) path += "DIRECTORY\\";
  path.resize(70);
  const std::string_view sources[] = {path};
  const BoxGeometry g = boxes.showBox(box, 40, 3, BoxCall{{}, sources});
  EXPECT_EQ(g.widest, 64);
  EXPECT_EQ(boxes.argument(1), "C:\\..." + path.substr(12));
  const auto row = characters(state->transient.screen_buffer, Rect{g.frameLeft() + 2, g.top + 2, 64, 1});
  EXPECT_EQ(row[0], "C:\\..." + path.substr(12));
}

TEST_F(BoxFixture, TallerScreensMoveBoxesDown) {
  state->transient.screen_rows = 50;
  EXPECT_EQ(boxes.showBox(select_box, 40, 4, BoxCall{"x", {}}).top, 4 + 12);
  state->transient.screen_rows = 43;
  EXPECT_EQ(boxes.showBox(select_box, 40, 4, BoxCall{"x", {}}).top, 4 + 9);
}

TEST_F(BoxFixture, ErrorBoxOverProgressBoxRestoresEachLayer) {
  const CellBuffer before = state->transient.screen_buffer;
  static constexpr BoxLine progress_lines[] = {" Delete ", "Deleting the file^I"};
  static constexpr BoxLine error_lines[] = {" Error ", "Cannot delete the file", " Ok "};
  static constexpr BoxDescriptor progress = makeBox(box_roles::progress, SaveAreaId::progress, progress_lines);
  static constexpr BoxDescriptor error = makeBox(box_roles::error, SaveAreaId::message, error_lines);
  boxes.showBoxOnce(progress, 40, 3, BoxCall{" README.TXT", {}});
  const CellBuffer withProgress = state->transient.screen_buffer;
  boxes.showBoxOnce(error, 40, 5, {});
  EXPECT_NE(state->transient.screen_buffer.at(40, 7), withProgress.at(40, 7));
  boxes.closeBox(SaveAreaId::message);
  EXPECT_TRUE(std::ranges::equal(state->transient.screen_buffer.cells(), withProgress.cells()));
  EXPECT_TRUE(std::ranges::equal(sim.shown().cells().first(80 * 25), withProgress.cells().first(80 * 25)));
  boxes.closeBox(SaveAreaId::progress);
  EXPECT_TRUE(std::ranges::equal(sim.shown().cells().first(80 * 25), before.cells().first(80 * 25)));
}

TEST_F(BoxFixture, BoxesOfTheSameSaveAreaNestAndCloseInTurn) {
  const CellBuffer before = state->transient.screen_buffer;
  static constexpr BoxLine outer_lines[] = {" Rename ", "Rename the file to", "\xFF\x40"};
  static constexpr BoxLine inner_lines[] = {" Error ", "Path not found", " Ok "};
  static constexpr BoxDescriptor outer = makeBox(box_roles::dialog, SaveAreaId::dialog, outer_lines);
  static constexpr BoxDescriptor inner = makeBox(box_roles::dialog, SaveAreaId::dialog, inner_lines);
  boxes.showBoxOnce(outer, 40, 5, {});
  const CellBuffer withOuter = state->transient.screen_buffer;
  boxes.showBoxOnce(inner, 40, 7, {});
  boxes.closeBox(SaveAreaId::dialog);
  EXPECT_TRUE(std::ranges::equal(state->transient.screen_buffer.cells(), withOuter.cells()));
  boxes.closeBox(SaveAreaId::dialog);
  EXPECT_TRUE(std::ranges::equal(state->transient.screen_buffer.cells(), before.cells()));
  EXPECT_TRUE(std::ranges::equal(sim.shown().cells().first(80 * 25), before.cells().first(80 * 25)));
  boxes.closeBox(SaveAreaId::dialog);  // nothing open: nothing happens
  EXPECT_TRUE(std::ranges::equal(state->transient.screen_buffer.cells(), before.cells()));
}

TEST_F(BoxFixture, ZoomGrowsOverFiveTicksShadowOnlyOnTheFinalBox) {
  state->options().zooming_boxes = 1;
  static constexpr BoxLine lines[] = {" Zoom ", "A line of twenty-nine letters", "b", "c", "d"};
  static constexpr BoxDescriptor box = makeBox(box_roles::dialog, SaveAreaId::dialog, lines);
  const std::uint32_t start = sim.tickCount();
  const BoxGeometry g = boxes.showBoxOnce(box, 40, 3, {});
  ASSERT_EQ(g.widest, 29);
  ASSERT_EQ(display.frames.size(), 5u);
  const Rect steps[] = {{35, 5, 9, 4}, {31, 4, 17, 6}, {27, 4, 25, 6}, {23, 3, 33, 8}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& frame = display.frames[i];
    EXPECT_EQ(frame.tick, start + i + 1) << i;
    const Rect s = steps[i];
    const auto picture = characters(frame.shown, Rect{s.column, s.row, s.width + 2, s.height + 1});
    EXPECT_EQ(picture[1], "   ╔" + [&] { std::string h; for (int c = 0; c < s.width - 8; ++c) h += "═"; return h; }() + "╗   ::") << i;
    EXPECT_EQ(picture.back(), std::string(static_cast<std::size_t>(s.width + 2), ':')) << i;
    // No shadow during the animation: the cells right of the frame keep the background.
    EXPECT_EQ(frame.shown.at(s.column + s.width, s.row + 1).attribute, background) << i;
  }
  const auto& last = display.frames[4];
  EXPECT_EQ(last.tick, start + 5);
  EXPECT_EQ(characters(last.shown, Rect{g.left, g.top + 2, g.width(), 1})[0],
            "   ║ A line of twenty-nine letters ║   ::");
  EXPECT_EQ(last.shown.at(g.left + g.width() - 1, g.top + 2).attribute, 0x06);

  // Show box once zooms only the first box after the once-flag was cleared.
  boxes.closeBox(SaveAreaId::dialog);
  display.frames.clear();
  boxes.showBoxOnce(box, 40, 3, {});
  EXPECT_EQ(display.frames.size(), 1u);
  boxes.clearOnceFlag();
  display.frames.clear();
  boxes.showBoxOnce(box, 40, 3, {});
  EXPECT_EQ(display.frames.size(), 5u);
}

}  // namespace
}  // namespace dk
