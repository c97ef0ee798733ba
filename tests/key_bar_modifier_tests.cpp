// The key bar follows the modifier held, as a terminal with the kitty
// keyboard protocol reports the presses and releases of the modifier keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dk/platform/host/terminal_input.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

class KeyBarModifiers : public testing::ProgramOnSim {
 protected:
  void SetUp() override {
    state.options().key_bar = 1;
    state.options().clock = 0;
    state.options().screen_blank_delay = 0;
    state.options().alt_alone_selects_menu = 0;
    startIn("C:\\");
  }
  // Reads one key in `context` while the chunks arrive one by one, each once
  // the previous one has been taken in; the key bar rows seen, in order,
  // each time it changed.
  std::vector<std::string> barsWhile(int context, std::vector<std::string> chunks) {
    TerminalInputDecoder decoder(display.input());
    std::vector<std::string> bars;
    std::size_t next = 0;
    program.key_reader.hooks().show_key_bar = [&](int set) {
      program.key_bar.show(set);
      const std::string row = display.rowText(screen.rows() - 1);
      if (bars.empty() || bars.back() != row) bars.push_back(row);
      if (next < chunks.size() && !display.input().changeWaiting() && !display.input().peekKey())
        decoder.feed(chunks[next++]);
    };
    (void)program.key_reader.readKey(context);
    return bars;
  }
};

const std::string panels_plain = "1Help   2Menu   3View   4Edit   5Copy   6RenMov 7Mkdir  8Delete 9PullDn 10Quit  ";
const std::string panels_shift = "1       2Main   3View   4Edit   5Copy   6RenMov 7Mkdir  8Delete 9SavSet 10PullDn";
const std::string panels_ctrl = "1Left   2Right  3       4Label  5Copy   6RenMov 7       8Delete 9       10      ";
const std::string panels_alt_ega = "1Left   2Right  3View.. 4Edit.. 5Memory 6DirSiz 7Find   8Histry 9EGA Ln 10Tree  ";
const std::string panels_alt = "1Left   2Right  3View.. 4Edit.. 5Memory 6DirSiz 7Find   8Histry 9       10Tree  ";

TEST_F(KeyBarModifiers, KittyModifierPressesSwitchThePanelLabelSets) {
  const std::vector<std::string> bars = barsWhile(key_bar_context::panels, {
                                                                               "\x1b[57443;3u",    // left Alt down
                                                                               "\x1b[57443;1:3u",  // and up
                                                                               "\x1b[57441;2u",    // left Shift down
                                                                               "\x1b[57441;1:3u",
                                                                               "\x1b[57442;5u",  // left Ctrl down
                                                                               "\x1b[57442;1:3u",
                                                                               "q",
                                                                           });
  EXPECT_EQ(bars, (std::vector<std::string>{panels_plain, panels_alt_ega, panels_plain, panels_shift, panels_plain,
                                            panels_ctrl, panels_plain}));
}

TEST_F(KeyBarModifiers, EachContextShowsItsOwnSets) {
  // The panels without EGA: Alt shows no EGA lines label.
  EXPECT_EQ(barsWhile(key_bar_context::panels_without_ega, {"\x1b[57443;3u", "\x1b[57443;1:3u", "q"}),
            (std::vector<std::string>{panels_plain, panels_alt, panels_plain}));
  // Menus and dialogs: Help and Quit, blank while a modifier is held.
  const std::string menus = "1Help   2       3       4       5       6       7       8       9       10Quit  ";
  const std::string blank = "1       2       3       4       5       6       7       8       9       10      ";
  EXPECT_EQ(barsWhile(key_bar_context::menus, {"\x1b[57442;5u", "\x1b[57442;1:3u", "q"}),
            (std::vector<std::string>{menus, blank, menus}));
  // The critical error dialog: Quit alone.
  EXPECT_EQ(barsWhile(key_bar_context::critical_error, {"q"}),
            std::vector<std::string>{"1       2       3       4       5       6       7       8       9       10Quit  "});
  // The viewer in text mode wrapped (context 5): Unwrap; Shift shows Search alone.
  EXPECT_EQ(barsWhile(5, {"\x1b[57441;2u", "\x1b[57441;1:3u", "q"}),
            (std::vector<std::string>{
                "1Help   2Unwrap 3       4Hex    5       6       7Search 8       9       10Quit  ",
                "1       2       3       4       5       6       7Search 8       9       10      ",
                "1Help   2Unwrap 3       4Hex    5       6       7Search 8       9       10Quit  "}));
  // The editor in text mode (context 7): Save; Shift: Save.. and Q&Save.
  EXPECT_EQ(barsWhile(7, {"\x1b[57447;2u", "\x1b[57447;1:3u", "q"}),  // the right Shift
            (std::vector<std::string>{
                "1Help   2Save   3       4Hex    5       6       7Search 8       9       10Quit  ",
                "1       2Save.. 3       4       5       6       7Search 8       9       10Q&Save",
                "1Help   2Save   3       4Hex    5       6       7Search 8       9       10Quit  "}));
}

}  // namespace
}  // namespace dk
