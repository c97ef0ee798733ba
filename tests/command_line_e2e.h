#pragma once
// DK's command line end to end: typing a command into the real program in
// tmux, running it, and waiting for the panels to come back.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tmux_harness.h"

namespace dk::test {

inline bool panelsShown(TmuxSession& dk) { return dk.waitForText("1Help   2Menu"); }

// The panels are back after a command: the key bar, and the command line
// holds the prompt alone.
inline bool backWithEmptyLine(TmuxSession& dk) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 250; ++i) {
    const std::vector<std::string> rows = dk.screenText();
    if (rows.size() >= 25 && rows[24].starts_with("1Help")) {
      std::string line = rows[23].substr(0, rows[23].find("\u2551"));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (line.ends_with('>')) return true;
    }
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Types a command, waits until the command line shows it whole, and runs it.
inline void typeAndRun(TmuxSession& dk, std::string_view command) {
  using namespace std::chrono_literals;
  dk.sendText(std::string(command));
  const std::string_view tail = command.substr(command.size() > 30 ? command.size() - 30 : 0);
  bool typed = false;
  for (int i = 0; i < 250 && !typed; ++i) {
    const std::vector<std::string> rows = dk.screenText();
    typed = rows.size() >= 24 && rows[23].find(tail) != std::string::npos;
    if (!typed) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(typed) << command;
  dk.sendKeys({"Enter"});
}

}  // namespace dk::test
