// DK end to end: the real program in a tmux pane on a fresh home.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include <chrono>
#include <string>
#include <thread>

#include "dk/core/setup_file.h"
#include "dk/core/default_options.h"
#include "dk_terminal_fixture.h"
#include "private_locales.h"

namespace dk {
namespace {

using namespace std::chrono_literals;

class DkEndToEnd : public test::DkTerminalTest {
 protected:
  DkEndToEnd() {
    work.write("readme.txt", "hello");
    work.makeDirectory("docs");
  }
};

TEST_F(DkEndToEnd, FreshHomeShowsTheRightPanelTheKeyBarAndQuitsOnF10) {
  launchInShell(options(), "", "before DK");
  ASSERT_TRUE(dk->waitForText("1Help   2Menu   3View"));
  const test::Screen screen = dk->settledCapture();
  EXPECT_EQ(screen.rowText(24), "1Help   2Menu   3View   4Edit   5Copy   6RenMov 7Mkdir  8Delete 9PullDn 10Quit  ");
  EXPECT_EQ(screen.at(0, 24).pcAttribute(), 0x07);  // role 5 in the Color set
  EXPECT_EQ(screen.at(1, 24).pcAttribute(), 0x30);  // role 6
  // The menu bar is not always visible: row 0 is the right panel's frame,
  // the left half shows the user screen.
  EXPECT_EQ(screen.rowText(0).find("Left"), std::string::npos);
  EXPECT_EQ(screen.at(40, 0).glyph, "\u2554");
  EXPECT_NE(screen.rowText(3).find("readme   txt"), std::string::npos);

  quit();
  EXPECT_TRUE(dk->waitForText("settings kept"));
  const std::vector<std::string> after = dk->screenText();
  EXPECT_EQ(after[0].substr(0, 9), "before DK");  // the terminal is as it was
  EXPECT_EQ(after[0].find("\u2554"), std::string::npos);
}

TEST_F(DkEndToEnd, TheClockWhenOption247IsOn) {
  OptionsBlock o = defaultOptions();
  o.clock = 1;
  o.menu_bar_always_visible = 1;
  writeOptions(o);
  launch(options());
  ASSERT_TRUE(dk->waitForText("    Left    Files    Commands    Options    Right"));
  // The separator blinks: within a second both forms are seen.
  bool with_colon = false;
  bool without_colon = false;
  const auto until = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < until && !(with_colon && without_colon)) {
    const std::string clock = dk->capture().rowText(0).substr(74, 6);
    if (clock.find(':') != std::string::npos) with_colon = true;
    if (clock.size() == 6 && clock[2] == ' ' && clock[3] != ' ') without_colon = true;
    std::this_thread::sleep_for(40ms);
  }
  EXPECT_TRUE(with_colon);
  EXPECT_TRUE(without_colon);
  const char last = dk->capture().rowText(0)[79];
  EXPECT_TRUE(last == 'a' || last == 'p');
}

// Under a German locale times read " 7:37", dates "31.12.26", and the clock
// has a 24-hour face with ":" as its separator.
TEST_F(DkEndToEnd, TheGermanLocaleGivesTheDateAndTimeSeparators) {
  testing::PrivateLocales locales({"de_DE.UTF-8"});
  ASSERT_TRUE(locales.ready()) << locales.problem();
  OptionsBlock o = defaultOptions();
  o.clock = 1;
  o.mini_status = 1;
  o.menu_bar_always_visible = 1;
  PanelSettings left = defaultPanelSettings();
  PanelSettings right = defaultPanelSettings();
  right.visible = 1;
  right.format = panel_format::full;
  right.sort = panel_sort::name;
  const SetupImage bytes = buildSetupImage(left, right, o);
  home.write("DK.INI", std::string(bytes.begin(), bytes.end()));
  std::tm moment{};
  moment.tm_year = 2026 - 1900;
  moment.tm_mon = 11;
  moment.tm_mday = 31;
  moment.tm_hour = 7;
  moment.tm_min = 37;
  const timespec times[2] = {{::timegm(&moment), 0}, {::timegm(&moment), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (work / "readme.txt").c_str(), times, 0), 0);
  test::TmuxOptions settings = options();
  settings.environment.emplace_back("TZ", "UTC");
  for (auto& setting : locales.environment("de_DE.UTF-8")) settings.environment.push_back(setting);
  launch(settings);
  ASSERT_TRUE(dk->waitForText("readme   txt"));
  dk->sendKeys({"End"});
  ASSERT_TRUE(dk->waitForText("│31.12.26│  7:37║"));  // the full format's date and time
  ASSERT_TRUE(dk->waitForText("31.12.26   7:37"));  // the mini status
  bool separator_seen = false;
  for (int i = 0; i < 40 && !separator_seen; ++i) {
    const std::string clock = dk->capture().rowText(0).substr(75, 5);
    if (clock == "     ") {  // not drawn yet
      std::this_thread::sleep_for(50ms);
      continue;
    }
    EXPECT_EQ(clock.find('T'), std::string::npos) << clock;
    EXPECT_TRUE(clock[4] >= '0' && clock[4] <= '9') << clock;  // no "a"/"p": a 24-hour clock
    separator_seen = clock[2] == ':';
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(separator_seen);
}

// Without DK= each user keeps the setup in their own configuration
// directory; nothing is written beside the program.
TEST_F(DkEndToEnd, WithoutDkEachUserHasTheirOwnSetupFile) {
  namespace fs = std::filesystem;
  testing::TempDirectory installed;
  testing::TempDirectory other_home;
  fs::create_directories(installed / "bin");
  fs::copy_file(DK_BINARY, installed / "bin/dk");
  for (const std::string& open : {installed.path(), installed / "bin", work.path()})
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const std::string program = installed / "bin/dk";
  auto saveSetup = [&] {
    dk->sendKeys({"S-F9"});
    ASSERT_TRUE(dk->waitForText("Do you wish to save"));
    dk->sendKeys({"Enter"});
    ASSERT_TRUE(dk->waitForTextGone("Do you wish to save"));
    quit();
  };
  const std::string first_file = home / ".config/dk/dk.ini";
  {
    launch({.environment = {{"HOME", home.path()}, {"DK", ""}, {"XDG_CONFIG_HOME", ""}}, .working_directory = work.path()},
           {program});
    ASSERT_TRUE(dk->waitForText("readme   txt"));
    EXPECT_NE(dk->capture().at(0, 1).glyph, "\u2551");  // the left panel is off
    dk->sendKeys({"C-F1"});
    ASSERT_TRUE(dk->waitForScreen([](const test::Screen& s) { return s.at(0, 1).glyph == "\u2551"; }).at(0, 1).glyph ==
                "\u2551");
    saveSetup();
  }
  EXPECT_TRUE(fs::is_regular_file(first_file));
  EXPECT_EQ(fs::file_size(first_file), 461u);
  // Another configuration directory named by XDG_CONFIG_HOME starts from the
  // defaults and is created when first needed.
  {
    launch({.environment = {{"HOME", home.path()}, {"DK", ""}, {"XDG_CONFIG_HOME", home / "xdg"}},
            .working_directory = work.path()},
           {program});
    ASSERT_TRUE(dk->waitForText("readme   txt"));
    EXPECT_NE(dk->capture().at(0, 1).glyph, "\u2551");
    saveSetup();
  }
  EXPECT_TRUE(fs::is_regular_file(home / "xdg/dk/dk.ini"));
  if (::geteuid() == 0) {
    // Another user: their own file, and the first user's stays as it was.
    const std::string before = home.read(".config/dk/dk.ini");
    ASSERT_EQ(::chown(other_home.path().c_str(), 65534, 65534), 0);
    launch({.environment = {{"HOME", other_home.path()}, {"DK", ""}, {"XDG_CONFIG_HOME", ""}},
            .working_directory = work.path()},
           {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program});
    ASSERT_TRUE(dk->waitForText("readme   txt"));
    EXPECT_NE(dk->capture().at(0, 1).glyph, "\u2551");  // not the first user's panels
    saveSetup();
    struct stat own {};
    ASSERT_EQ(::stat((other_home / ".config/dk/dk.ini").c_str(), &own), 0);
    EXPECT_EQ(own.st_uid, 65534u);
    EXPECT_EQ(home.read(".config/dk/dk.ini"), before);
  }
  for (const auto& entry : fs::directory_iterator(installed / "bin"))
    EXPECT_EQ(entry.path().filename(), "dk") << "written beside the program: " << entry.path();
}

// The one test that waits for the screen saver: one minute.
TEST_F(DkEndToEnd, TheScreenBlanksAfterTheDelayAndComesBackOnAKey) {
  OptionsBlock o = defaultOptions();
  o.screen_blank_delay = 1;
  writeOptions(o);
  launch(options());
  ASSERT_TRUE(dk->waitForText("10Quit"));
  ASSERT_TRUE(dk->waitForTextGone("10Quit", 75s));
  dk->sendText("x");
  EXPECT_TRUE(dk->waitForText("10Quit"));
  // The key that ended the saver reached nothing: a key typed after it is
  // the first one on the command line, right after the prompt.
  const std::string line = dk->screenText()[23];
  const std::string prompt = line.substr(0, line.find_last_not_of(' ') + 1);
  EXPECT_EQ(prompt.find('x'), std::string::npos) << "the x reached the command line";
  dk->sendText("y");
  EXPECT_TRUE(dk->waitForText(prompt + "y"));
}

}  // namespace
}  // namespace dk
