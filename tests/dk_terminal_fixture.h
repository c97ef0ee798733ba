#pragma once
// DK in a real terminal on real directories: the set-up shared by the tests
// that run the program in tmux. `home` is DK's home directory (DK=, HOME,
// and the configuration and cache directories below it), `work` the
// directory DK starts in.
//
//   class CopyInTerminal : public test::DkTerminalTest {};  // or DkTerminalFixture<TestWithParam<...>>
//   TEST_F(CopyInTerminal, F5Copies) {
//     work.write("a.txt", "a");
//     launch(options({{"DK_DRIVES", "D=" + work.path()}}));
//     ASSERT_TRUE(dk->waitForText("a        txt"));
//     ...
//     quit();
//   }

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "dk/core/default_options.h"
#include "dk/core/setup_file.h"
#include "sim_fixture.h"
#include "tmux_harness.h"

namespace dk::test {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Waits until `done()` holds (polling), false after the timeout: for what
// DK writes to files, which the screen does not show.
template <class Condition>
bool eventually(Condition done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// `Base`: ::testing::Test, or ::testing::TestWithParam<...> for a table of cases.
template <class Base>
class DkTerminalFixture : public Base {
 protected:
  testing::TempDirectory home;
  testing::TempDirectory work;
  std::unique_ptr<TmuxSession> dk;

  // DK's home directory for everything DK keeps (HOME, DK, XDG_CONFIG_HOME,
  // XDG_CACHE_HOME), then `more` (later entries win).
  [[nodiscard]] Environment environment(Environment more = {}) const {
    Environment all{{"HOME", home.path()},
                    {"XDG_CONFIG_HOME", home / "config"},
                    {"XDG_CACHE_HOME", home / "cache"},
                    {"DK", home.path()}};
    for (auto& setting : more) all.push_back(std::move(setting));
    return all;
  }
  // A terminal of `columns` x `rows` in the work directory with that environment.
  [[nodiscard]] TmuxOptions options(Environment more = {}, int columns = 80, int rows = 25) const {
    return {.columns = columns, .rows = rows, .environment = environment(std::move(more)), .working_directory = work.path()};
  }

  // Starts `command` (DK alone by default) in a terminal as `settings` say.
  void launch(TmuxOptions settings, std::vector<std::string> command = {DK_BINARY}) {
    dk.reset();
    dk = std::make_unique<TmuxSession>(std::move(command), std::move(settings));
    in_shell_ = false;
    ASSERT_TRUE(dk->started());
  }
  // Starts DK (with `arguments`) from a shell that stays once DK has ended,
  // so that the screen after the exit can be read. The shell prints
  // `before` first, then "exit=N" and, when the terminal settings came back
  // unchanged, "settings kept".
  void launchInShell(TmuxOptions settings, std::string_view arguments = "", std::string_view before = "") {
    std::string script;
    if (!before.empty()) script += "printf '" + std::string(before) + "\\n'; ";
    script += "settings=$(stty -g); " + std::string(DK_BINARY) + std::string(arguments) +
              "; echo exit=$?; [ -n \"$settings\" ] && [ \"$(stty -g)\" = \"$settings\" ] && echo settings kept; "
              "sleep 30";
    launch(std::move(settings), {"/bin/sh", "-c", script});
    in_shell_ = true;
  }

  // F10 and Enter on the quit question: DK ends with exit code 0 within
  // `timeout`.
  void quit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    ASSERT_TRUE(dk);
    dk->sendKeys({"F10"});
    ASSERT_TRUE(dk->waitForText("Do you want to quit"));
    dk->sendKeys({"Enter"});
    if (in_shell_)
      EXPECT_TRUE(dk->waitForText("exit=0", timeout));
    else
      EXPECT_EQ(dk->waitForExit(timeout), 0);
  }

  // Types `text` and waits until `shown` (the text itself when empty) is on
  // the screen, so that a key pressed next comes after it.
  [[nodiscard]] bool type(std::string_view text, std::string_view shown = {}) {
    dk->sendText(text);
    return dk->waitForText(shown.empty() ? text : shown);
  }

  // Writes DK.INI with the default panels and the options `o`.
  void writeOptions(const OptionsBlock& o) const {
    const SetupImage bytes = buildSetupImage(defaultPanelSettings(), defaultPanelSettings(), o);
    home.write("DK.INI", std::string(bytes.begin(), bytes.end()));
  }

  // Row `r` of the screen; the whole screen, rows joined by newlines.
  [[nodiscard]] std::string row(int r) const { return dk->capture().rowText(r); }
  [[nodiscard]] std::string screen() const {
    std::string all;
    for (const std::string& line : dk->screenText()) all += line + '\n';
    return all;
  }

 private:
  bool in_shell_ = false;
};

using DkTerminalTest = DkTerminalFixture<::testing::Test>;

}  // namespace dk::test
