/*
 * Drives the box code of dk/screen through a simulated display and checks what ends up on it cell
 * by cell. The fixture fills the screen with a plain background, so that text, attributes and
 * shadow of a box stand out in pictures made of letters. Boxes are shown by Boxes, which works on
 * the screen buffer in the program state; the copies to the display pass through a recorder that
 * keeps one frame per copy. Tests therefore compare two places, the buffer and the simulated
 * display, and zooming is judged by the recorded frames. A box stays open until its save area is
 * closed, so tests that show several boxes close them in reverse order.
 */
#include "dk/screen/box_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dk/core/default_options.h"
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
  // Keeps a reference, so the sim display must outlive the recorder.
  explicit RecordingDisplay(SimDisplay& sim) : sim_(sim) {}
  struct Frame {
    std::uint32_t tick;
    Rect area;
    CellBuffer shown;
  };
  // Grows with each showCells until a test clears it. Tests clear it just before the step whose
  // copies they count.
  std::vector<Frame> frames;

  ScreenStatus enterScreen() override { return sim_.enterScreen(); }
  void leaveScreen() override { sim_.leaveScreen(); }
  // The copy is forwarded first, so the picture stored in the frame already contains it. The frame
  // holds its own CellBuffer, which is why an early zoom step can still be compared after the
  // final box is up.
  void showCells(const CellBuffer& buffer, Rect area) override {
    sim_.showCells(buffer, area);
    frames.push_back(Frame{sim_.tickCount(), area, sim_.shown()});
  }
  // Passed on without a frame: a direct write shows up in the picture of the next showCells, not
  // in one of its own.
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

// A ready screen for the box tests: default options, ':' on the background attribute in each cell,
// and no frames recorded yet. Tests change options or the row count through state before they show
// a box.
struct BoxFixture : ::testing::Test {
  BoxFixture() {
    state->options() = defaultOptions();
    // Zooming would split one showing into five copies, so it is off unless a test is about it.
    state->options().zooming_boxes = 0;
    (void)display.enterScreen();
    // The fill goes into the screen buffer; showScreen then brings it to the display, so that both
    // start out equal and closing a box can be checked against either.
    testing::fill(state->transient.screen_buffer, Cell{':', background});
    screen.showScreen();
    // Drops the frame of the initial fill, so that frames[0] in a test belongs to the first box.
    display.frames.clear();
  }
  // Maps attributes to picture letters: n and r for the two box roles, '.' for the background, s
  // for the background under a shadow. It is built anew on each call because the attributes of the
  // roles follow the colour set in the options. Equal attributes would collapse into one entry and
  // leave a letter out.
  [[nodiscard]] std::map<std::uint8_t, char> legend() const {
    return {{screen.attributeOfRole(16), 'n'},
            {screen.attributeOfRole(18), 'r'},
            {background, '.'},
            {static_cast<std::uint8_t>((background & 0x8F) ^ 0x08), 's'}};
  }
  // The order of these members matters: each is built from ones declared above it. The clock feeds
  // sim, sim feeds display, and screen needs display and state before boxes can use it.
  // Destruction runs the other way, so no reference outlives its target.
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
  // " Select " and "Pick one" are both 8 wide, so the box is 8 + 12 = 20 columns and starts at 40
  // - (8 + 11) div 2 = 31. Two lines give 2 + 4 = 6 rows, the last being the shadow.
  const BoxGeometry g = boxes.showBoxOnce(select_box, 40, 4, BoxCall{"Select", {}});
  EXPECT_EQ(g.left, 31);
  // The last two columns and the bottom row belong to the area but only carry the shadow, so the
  // ':' of the background stays readable there.
  EXPECT_EQ(characters(sim.shown(), g.area()), (Picture{
      "                  ::",
      "   ╔═ Select ═╗   ::",
      "   ║ Pick one ║   ::",
      "   ╚══════════╝   ::",
      "                  ::",
      "::::::::::::::::::::",
  }));
  // The r cells are "one": three columns of margin, the frame, a blank and "Pick " put it at
  // offset 10. The shadow starts one row below the top on the right and two columns in at the
  // bottom, which leaves the corner cells as background.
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
  // Color darkens the cells under the shadow; Laptop has no shadow.
  struct Case {
    std::uint8_t colour_set;
    Picture attributes;
  };
  const Case cases[] = {
      {colour_set::color, {
          "nnnnnnnnnnnnnnnnnn..",
          "nnnnnnnnnnnnnnnnnnss",
          "nnnnnnnnnnrrrnnnnnss",
          "nnnnnnnnnnnnnnnnnnss",
          "nnnnnnnnnnnnnnnnnnss",
          "..ssssssssssssssssss",
      }},
      {colour_set::laptop, {
          "nnnnnnnnnnnnnnnnnn..",
          "nnnnnnnnnnnnnnnnnn..",
          "nnnnnnnnnnrrrnnnnn..",
          "nnnnnnnnnnnnnnnnnn..",
          "nnnnnnnnnnnnnnnnnn..",
          "....................",
      }},
  };
  for (const Case& c : cases) {
    // Set before legend() and showBox, since both depend on the colour set now in the options.
    state->options().colour_set = c.colour_set;
    // Two equal attributes would share one map entry, and the pictures could then no longer tell a
    // role from the shadow or the background.
    ASSERT_EQ(legend().size(), 4u) << "the roles and the background must differ";
    const BoxGeometry g = boxes.showBox(select_box, 40, 4, BoxCall{"Select", {}});
    // The characters are the same for both sets; a shadow changes attributes only.
    EXPECT_EQ(characters(state->transient.screen_buffer, g.area()), (Picture{
        "                  ::",
        "   ╔═ Select ═╗   ::",
        "   ║ Pick one ║   ::",
        "   ╚══════════╝   ::",
        "                  ::",
        "::::::::::::::::::::",
    })) << int{c.colour_set};
    EXPECT_EQ(attributes(state->transient.screen_buffer, g.area(), legend()), c.attributes) << int{c.colour_set};
    // Puts the background back for the next set. Without it the darkened cells of the Color shadow
    // would still lie beside the Laptop box, where plain background is expected.
    boxes.closeBox(SaveAreaId::dialog);
  }
}

TEST_F(BoxFixture, SeventyCharacterPathShownWithMaximum64) {
  // ^V stands for a string from the sources of the call, shortened to the 64 columns that
  // path_argument allows it.
  static constexpr BoxLine lines[] = {" Copy ", "^V"};
  static constexpr BoxArgument path_argument[] = {{0, 0, 64}};
  static constexpr BoxDescriptor box = makeBox(box_roles::dialog, SaveAreaId::progress, lines, path_argument);
  // 3 + 7 x 10 = 73 characters, cut back to 70, so the path is 6 over the maximum.
  std::string path = "C:\\";
  while (path.size() < 70) path += "DIRECTORY\\";
  path.resize(70);
  const std::string_view sources[] = {path};
  const BoxGeometry g = boxes.showBoxOnce(box, 40, 3, BoxCall{{}, sources});
  // Shortening keeps the drive and root and puts three dots after them. To lose 6 characters net,
  // 9 must go: 70 - 9 + 3 = 64. The 9 are characters 3 to 11, so the rest starts at 12.
  const std::string shortened = "C:\\..." + path.substr(12);
  ASSERT_EQ(shortened.size(), 64u);
  // Arguments are counted from 1, and the stored text is the shortened one, not the source.
  EXPECT_EQ(boxes.argument(1), shortened);
  // 64 + 12 = 76 columns from column 40 - 75 div 2 = 3.
  EXPECT_EQ((std::array{g.left, g.top, g.width(), g.height()}), (std::array{3, 3, 76, 6}));
  // The frame character takes several bytes in UTF-8, so std::string(n, c) cannot repeat it.
  auto frame = [](int n) { std::string s; while (n-- > 0) s += "═"; return s; };
  // One cell more than the box on each side: columns 2 to 79 and rows 2 to 9 around a box of 76 x
  // 6 at (3, 3).
  const Rect around{2, 2, 78, 8};
  // The frame is 64 + 2 = 66 columns wide inside its corners; the title of 6 leaves 30 on either
  // side.
  EXPECT_EQ(characters(sim.shown(), around), (Picture{
      std::string(78, ':'),
      ":" + std::string(74, ' ') + ":::",
      ":   ╔" + frame(30) + " Copy " + frame(30) + "╗   :::",
      ":   ║ " + shortened + " ║   :::",
      ":   ╚" + frame(66) + "╝   :::",
      ":" + std::string(74, ' ') + ":::",
      std::string(78, ':'),
      std::string(78, ':'),
  }));
  // The body is 76 - 2 = 74 columns, the other two being shadow.
  const std::string n74(74, 'n');
  EXPECT_EQ(attributes(sim.shown(), around, legend()), (Picture{
      std::string(78, '.'),
      "." + n74 + "...",
      "." + n74 + "ss.",
      "." + n74 + "ss.",
      "." + n74 + "ss.",
      "." + n74 + "ss.",
      "..." + std::string(74, 's') + ".",
      std::string(78, '.'),
  }));
}

TEST_F(BoxFixture, TallerScreensMoveBoxesDown) {
  // The box moves down by half the rows beyond 25: (50 - 25) div 2 = 12, and below, for 43 rows,
  // 18 div 2 = 9.
  state->transient.screen_rows = 50;
  EXPECT_EQ(boxes.showBox(select_box, 40, 4, BoxCall{"x", {}}).top, 4 + 12);
  state->transient.screen_rows = 43;
  EXPECT_EQ(boxes.showBox(select_box, 40, 4, BoxCall{"x", {}}).top, 4 + 9);
}

// Two boxes with separate save areas overlap. Closing the upper one must bring back the lower one
// whole, text and shadow included, and closing the lower one must bring back the background.
TEST_F(BoxFixture, ErrorBoxOverProgressBoxRestoresEachLayer) {
  const CellBuffer before = state->transient.screen_buffer;
  static constexpr BoxLine progress_lines[] = {" Delete ", "Deleting the file^I"};
  static constexpr BoxLine error_lines[] = {" Error ", "Cannot delete the file", " Ok "};
  static constexpr BoxDescriptor progress = makeBox(box_roles::progress, SaveAreaId::progress, progress_lines);
  static constexpr BoxDescriptor error = makeBox(box_roles::error, SaveAreaId::message, error_lines);
  boxes.showBoxOnce(progress, 40, 3, BoxCall{" README.TXT", {}});
  const CellBuffer withProgress = state->transient.screen_buffer;
  boxes.showBoxOnce(error, 40, 5, {});
  // Guards against an error box that was never drawn, which would let the comparisons below pass.
  // Row 7 is the blank margin under the progress frame (top 3) and the text row of the error box
  // (top 5).
  EXPECT_NE(state->transient.screen_buffer.at(40, 7), withProgress.at(40, 7));
  boxes.closeBox(SaveAreaId::message);
  EXPECT_TRUE(std::ranges::equal(state->transient.screen_buffer.cells(), withProgress.cells()));
  // Checked apart from the buffer, because closing has to reach the display as well. The
  // comparison covers 25 rows of 80 columns.
  EXPECT_TRUE(std::ranges::equal(sim.shown().cells().first(80 * 25), withProgress.cells().first(80 * 25)));
  boxes.closeBox(SaveAreaId::progress);
  EXPECT_TRUE(std::ranges::equal(sim.shown().cells().first(80 * 25), before.cells().first(80 * 25)));
}

// Both boxes use the dialog save area, so one area must hold several saved pictures at once, and
// each closeBox takes back the box shown last.
TEST_F(BoxFixture, BoxesOfTheSameSaveAreaNestAndCloseInTurn) {
  const CellBuffer before = state->transient.screen_buffer;
  static constexpr BoxLine outer_lines[] = {" Rename ", "Rename the file to", "\xFF\x40"};
  static constexpr BoxLine inner_lines[] = {" Error ", "Path not found", " Ok "};
  static constexpr BoxDescriptor outer = makeBox(box_roles::dialog, SaveAreaId::dialog, outer_lines);
  static constexpr BoxDescriptor inner = makeBox(box_roles::dialog, SaveAreaId::dialog, inner_lines);
  boxes.showBoxOnce(outer, 40, 5, {});
  // Taken with the outer box open: the first close must return to this picture and not to the bare
  // background.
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

// A progress box closed later: the next one of the same size takes its
// place in one showing, with the screen as closing and showing would leave
// it; anything else shown first, or a box of another size, closes it first.
TEST_F(BoxFixture, AProgressBoxClosedLaterGivesWayToTheNextInOneShowing) {
  static constexpr BoxLine progress_lines[] = {" Copy ", "Copying the file^I"};
  static constexpr BoxLine wider_lines[] = {" Copy ", "Copying the file^I, a much longer line"};
  static constexpr BoxLine error_lines[] = {" Error ", "Cannot open the file", " Ok "};
  static constexpr BoxDescriptor progress = makeBox(box_roles::progress, SaveAreaId::progress, progress_lines);
  static constexpr BoxDescriptor wider = makeBox(box_roles::progress, SaveAreaId::progress, wider_lines);
  static constexpr BoxDescriptor error = makeBox(box_roles::error, SaveAreaId::message, error_lines);
  const CellBuffer before = state->transient.screen_buffer;
  // True when both the screen buffer and the 25 rows of the display match the picture, so a
  // replacement that updates just one of them fails.
  auto shownEquals = [&](const CellBuffer& picture) {
    return std::ranges::equal(state->transient.screen_buffer.cells(), picture.cells()) &&
           std::ranges::equal(sim.shown().cells().first(80 * 25), picture.cells().first(80 * 25));
  };
  // What closing and showing again leaves.
  boxes.showBoxOnce(progress, 40, 2, BoxCall{" B.TXT", {}});
  // The reference picture of the B.TXT box on a clean background. The shortcuts below must end up
  // with the same cells.
  const CellBuffer second = state->transient.screen_buffer;
  boxes.closeBox(SaveAreaId::progress);
  boxes.showBoxOnce(progress, 40, 2, BoxCall{" A.TXT", {}});
  // Leaves out the copies made so far, so that the count below covers just the deferred close and
  // the showing after it.
  display.frames.clear();

  // Takes nothing off the screen yet; the close is settled by the next box shown or by a closeBox.
  boxes.closeBoxLater(SaveAreaId::progress);
  EXPECT_TRUE(display.frames.empty());  // still shown
  boxes.showBoxOnce(progress, 40, 2, BoxCall{" B.TXT", {}});
  // One copy means the old box gave way directly, with no moment in which the background showed
  // through.
  EXPECT_EQ(display.frames.size(), 1u);
  EXPECT_TRUE(shownEquals(second));
  boxes.closeBox(SaveAreaId::progress);
  // Closing the replacement uncovers the background, so what was saved for it is the screen under
  // the first box and not the first box itself.
  EXPECT_TRUE(shownEquals(before));

  // Another box shown meanwhile: the progress box is gone under it.
  boxes.showBoxOnce(progress, 40, 2, BoxCall{" A.TXT", {}});
  boxes.closeBoxLater(SaveAreaId::progress);
  // The pending close has to happen before the error box saves what it covers. Otherwise closing
  // the error box would put the progress box back on the screen.
  boxes.showBoxOnce(error, 40, 5, {});
  boxes.closeBox(SaveAreaId::message);
  EXPECT_TRUE(shownEquals(before));
  boxes.showBoxOnce(progress, 40, 2, BoxCall{" B.TXT", {}});
  EXPECT_TRUE(shownEquals(second));
  boxes.closeBox(SaveAreaId::progress);
  EXPECT_TRUE(shownEquals(before));

  // A box of another size: closed, then the new one shown.
  boxes.showBoxOnce(wider, 40, 2, BoxCall{" A.TXT", {}});
  boxes.closeBoxLater(SaveAreaId::progress);
  boxes.showBoxOnce(progress, 40, 2, BoxCall{" B.TXT", {}});
  EXPECT_TRUE(shownEquals(second));
  boxes.closeBox(SaveAreaId::progress);
  EXPECT_TRUE(shownEquals(before));
  // Proves that the deferred close did not leave a second box in the save area: another close
  // changes nothing.
  boxes.closeBox(SaveAreaId::progress);  // nothing left open
  EXPECT_TRUE(shownEquals(before));
}

TEST_F(BoxFixture, ZoomGrowsOverFiveTicksShadowOnlyOnTheFinalBox) {
  state->options().zooming_boxes = 1;
  // w = 9, 3 lines: the box is 21 x 7 at (30, 3), its body 19 x 6. The steps
  // shrink it by 2 x (5k div 4) columns and 2 x (k div 4) rows.
  static constexpr BoxLine lines[] = {" Zoom ", "123456789", "b"};
  // For k = 4 the shrink is 10 columns and 2 rows, giving 9 x 4; for k = 3, 2 and 1 the rows stay
  // at 6 and the widths are 13, 15 and 17.
  static constexpr BoxDescriptor box = makeBox(box_roles::dialog, SaveAreaId::dialog, lines);
  // Read before showing, since the first step is expected one tick later.
  const std::uint32_t start = sim.tickCount();
  const BoxGeometry g = boxes.showBoxOnce(box, 40, 3, {});
  ASSERT_EQ(g.left, 30);
  ASSERT_EQ(g.widest, 9);
  // The box of 21 x 7 at (30, 3) with one cell of background on each side, so a step drawn too
  // large would show.
  const Rect around{29, 2, 23, 9};
  struct Tick {
    Picture characters;
    Picture attributes;
  };
  // The first four entries are empty frames without title, text or shadow, for k = 4 down to 1.
  // The text arrives with the full size.
  const Tick ticks[] = {
      {{":::::::::::::::::::::::",
        ":::::::::::::::::::::::",
        "::::::         ::::::::",
        "::::::   ╔═╗   ::::::::",
        "::::::   ╚═╝   ::::::::",
        "::::::         ::::::::",
        ":::::::::::::::::::::::",
        ":::::::::::::::::::::::",
        ":::::::::::::::::::::::"},
       {".......................",
        ".......................",
        "......nnnnnnnnn........",
        "......nnnnnnnnn........",
        "......nnnnnnnnn........",
        "......nnnnnnnnn........",
        ".......................",
        ".......................",
        "......................."}},
      {{":::::::::::::::::::::::",
        "::::             ::::::",
        "::::   ╔═════╗   ::::::",
        "::::   ║     ║   ::::::",
        "::::   ║     ║   ::::::",
        "::::   ╚═════╝   ::::::",
        "::::             ::::::",
        ":::::::::::::::::::::::",
        ":::::::::::::::::::::::"},
       {".......................",
        "....nnnnnnnnnnnnn......",
        "....nnnnnnnnnnnnn......",
        "....nnnnnnnnnnnnn......",
        "....nnnnnnnnnnnnn......",
        "....nnnnnnnnnnnnn......",
        "....nnnnnnnnnnnnn......",
        ".......................",
        "......................."}},
      {{":::::::::::::::::::::::",
        ":::               :::::",
        ":::   ╔═══════╗   :::::",
        ":::   ║       ║   :::::",
        ":::   ║       ║   :::::",
        ":::   ╚═══════╝   :::::",
        ":::               :::::",
        ":::::::::::::::::::::::",
        ":::::::::::::::::::::::"},
       {".......................",
        "...nnnnnnnnnnnnnnn.....",
        "...nnnnnnnnnnnnnnn.....",
        "...nnnnnnnnnnnnnnn.....",
        "...nnnnnnnnnnnnnnn.....",
        "...nnnnnnnnnnnnnnn.....",
        "...nnnnnnnnnnnnnnn.....",
        ".......................",
        "......................."}},
      {{":::::::::::::::::::::::",
        "::                 ::::",
        "::   ╔═════════╗   ::::",
        "::   ║         ║   ::::",
        "::   ║         ║   ::::",
        "::   ╚═════════╝   ::::",
        "::                 ::::",
        ":::::::::::::::::::::::",
        ":::::::::::::::::::::::"},
       {".......................",
        "..nnnnnnnnnnnnnnnnn....",
        "..nnnnnnnnnnnnnnnnn....",
        "..nnnnnnnnnnnnnnnnn....",
        "..nnnnnnnnnnnnnnnnn....",
        "..nnnnnnnnnnnnnnnnn....",
        "..nnnnnnnnnnnnnnnnn....",
        ".......................",
        "......................."}},
      // The final box, with its shadow.
      {{":::::::::::::::::::::::",
        ":                   :::",
        ":   ╔═══ Zoom ══╗   :::",
        ":   ║ 123456789 ║   :::",
        ":   ║     b     ║   :::",
        ":   ╚═══════════╝   :::",
        ":                   :::",
        ":::::::::::::::::::::::",
        ":::::::::::::::::::::::"},
       {".......................",
        ".nnnnnnnnnnnnnnnnnnn...",
        ".nnnnnnnnnnnnnnnnnnnss.",
        ".nnnnnnnnnnnnnnnnnnnss.",
        ".nnnnnnnnnnnnnnnnnnnss.",
        ".nnnnnnnnnnnnnnnnnnnss.",
        ".nnnnnnnnnnnnnnnnnnnss.",
        "...sssssssssssssssssss.",
        "......................."}},
  };
  // Stops the test on a wrong count, because the loop indexes frames by the number of expected
  // pictures.
  ASSERT_EQ(display.frames.size(), std::size(ticks));
  for (std::size_t i = 0; i < std::size(ticks); ++i) {
    const auto& frame = display.frames[i];
    // One tick passes per frame, the first included: frame 0 is due at start + 1 and the final box
    // at start + 5.
    EXPECT_EQ(frame.tick, start + i + 1) << "frame " << i;
    EXPECT_EQ(characters(frame.shown, around), ticks[i].characters) << "frame " << i;
    EXPECT_EQ(attributes(frame.shown, around, legend()), ticks[i].attributes) << "frame " << i;
  }

  // Show box once zooms only the first box after the once-flag was cleared.
  boxes.closeBox(SaveAreaId::dialog);
  display.frames.clear();
  boxes.showBoxOnce(box, 40, 3, {});
  // The flag set by the first showing is still on, so the box appears in a single copy although
  // zooming is enabled.
  EXPECT_EQ(display.frames.size(), 1u);
  boxes.clearOnceFlag();
  display.frames.clear();
  boxes.showBoxOnce(box, 40, 3, {});
  // Four steps and the final box again, once the flag is cleared.
  EXPECT_EQ(display.frames.size(), 5u);
}

}  // namespace
}  // namespace dk
