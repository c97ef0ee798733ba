// DK end to end: the real program in a tmux pane on a fresh home.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "dk/core/setup_file.h"
#include "dk/core/default_options.h"
#include "sim_fixture.h"
#include "tmux_harness.h"

namespace dk {
namespace {

using namespace std::chrono_literals;
using test::TmuxSession;

class DkEndToEnd : public ::testing::Test {
 protected:
  DkEndToEnd() {
    work.write("readme.txt", "hello");
    work.makeDirectory("docs");
  }
  test::TmuxOptions options() {
    return {.columns = 80,
            .rows = 25,
            .environment = {{"HOME", home.path()}, {"DK", home.path()}, {"XDG_CONFIG_HOME", home / "config"}},
            .working_directory = work.path()};
  }
  void writeOptions(const OptionsBlock& o) {
    const SetupImage bytes = buildSetupImage(defaultPanelSettings(), defaultPanelSettings(), o);
    home.write("DK.INI", std::string(bytes.begin(), bytes.end()));
  }
  // DK from a shell that stays, so that the screen after the exit can be read;
  // the shell also says whether the terminal settings came back unchanged.
  std::vector<std::string> dkInShell() {
    return {"/bin/sh", "-c",
            std::string("printf 'before DK\\n'; settings=$(stty -g); ") + DK_BINARY +
                "; echo exit=$?; [ -n \"$settings\" ] && [ \"$(stty -g)\" = \"$settings\" ] && echo settings kept; sleep 30"};
  }

  testing::TempDirectory home;
  testing::TempDirectory work;
};

TEST_F(DkEndToEnd, FreshHomeShowsTheRightPanelTheKeyBarAndQuitsOnF10) {
  TmuxSession dk(dkInShell(), options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(dk.waitForText("1Help   2Menu   3View"));
  const test::Screen screen = dk.capture();
  EXPECT_EQ(screen.rowText(24), "1Help   2Menu   3View   4Edit   5Copy   6RenMov 7Mkdir  8Delete 9PullDn 10Quit  ");
  EXPECT_EQ(screen.at(0, 24).pcAttribute(), 0x07);  // role 5 in the Color set
  EXPECT_EQ(screen.at(1, 24).pcAttribute(), 0x30);  // role 6
  // The menu bar is not always visible: row 0 is the right panel's frame,
  // the left half shows the user screen.
  EXPECT_EQ(screen.rowText(0).find("Left"), std::string::npos);
  EXPECT_EQ(screen.at(40, 0).glyph, "\u2554");
  EXPECT_NE(screen.rowText(3).find("readme   txt"), std::string::npos);

  dk.sendKeys({"F10"});
  ASSERT_TRUE(dk.waitForText("Do you want to quit the Dravik Commander?"));
  dk.sendKeys({"Enter"});
  ASSERT_TRUE(dk.waitForText("exit=0"));
  EXPECT_TRUE(dk.waitForText("settings kept"));
  const std::vector<std::string> after = dk.screenText();
  EXPECT_EQ(after[0].substr(0, 9), "before DK");  // the terminal is as it was
  EXPECT_EQ(after[0].find("\u2554"), std::string::npos);
}

TEST_F(DkEndToEnd, TheClockWhenOption247IsOn) {
  OptionsBlock o = defaultOptions();
  o.clock = 1;
  o.menu_bar_always_visible = 1;
  writeOptions(o);
  TmuxSession dk({DK_BINARY}, options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(dk.waitForText("    Left    Files    Commands    Options    Right"));
  // The separator blinks: within a second both forms are seen.
  bool with_colon = false;
  bool without_colon = false;
  const auto until = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < until && !(with_colon && without_colon)) {
    const std::string clock = dk.capture().rowText(0).substr(74, 6);
    if (clock.find(':') != std::string::npos) with_colon = true;
    if (clock.size() == 6 && clock[2] == ' ' && clock[3] != ' ') without_colon = true;
    std::this_thread::sleep_for(40ms);
  }
  EXPECT_TRUE(with_colon);
  EXPECT_TRUE(without_colon);
  const char last = dk.capture().rowText(0)[79];
  EXPECT_TRUE(last == 'a' || last == 'p');
}

// The one test that waits for the screen saver: one minute.
TEST_F(DkEndToEnd, TheScreenBlanksAfterTheDelayAndComesBackOnAKey) {
  OptionsBlock o = defaultOptions();
  o.screen_blank_delay = 1;
  writeOptions(o);
  TmuxSession dk({DK_BINARY}, options());
  ASSERT_TRUE(dk.started());
  ASSERT_TRUE(dk.waitForText("10Quit"));
  ASSERT_TRUE(dk.waitForTextGone("10Quit", 75s));
  dk.sendText("x");
  EXPECT_TRUE(dk.waitForText("10Quit"));
  // The key that ended the saver reached nothing: a key typed after it is
  // the first one on the command line, right after the prompt.
  const std::string line = dk.screenText()[23];
  const std::string prompt = line.substr(0, line.find_last_not_of(' ') + 1);
  EXPECT_EQ(prompt.find('x'), std::string::npos) << "the x reached the command line";
  dk.sendText("y");
  EXPECT_TRUE(dk.waitForText(prompt + "y"));
}

}  // namespace
}  // namespace dk
