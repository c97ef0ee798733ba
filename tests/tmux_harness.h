#pragma once
// End-to-end helper: runs a real program in a detached tmux pane of a given
// size, environment and working directory, on a private tmux server (its own
// socket, no user configuration, no status line), sends it keys, waits for
// text and reads the screen back with colours. The server is killed when the
// session object goes away.
//
//   TmuxSession dk({DK_BINARY}, {.columns = 80, .rows = 25, .working_directory = dir});
//   ASSERT_TRUE(dk.waitForText("Left"));
//   dk.sendKeys({"C-F5"});
//   EXPECT_EQ(dk.capture().at(0, 0).background, 4);

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dk::test {

// One screen cell as tmux shows it: the character (UTF-8) and the colours as
// ANSI indices 0-15 (-1 the terminal's default colour).
struct ScreenCell {
  std::string glyph = " ";
  int foreground = -1;
  int background = -1;
  // The PC attribute byte these colours stand for (ANSI order back to PC
  // order), or -1 when either colour is the default.
  [[nodiscard]] int pcAttribute() const;
};

struct Screen {
  int columns = 0;
  std::vector<std::vector<ScreenCell>> rows;
  [[nodiscard]] const ScreenCell& at(int column, int row) const;
  // The glyphs of one row, as UTF-8.
  [[nodiscard]] std::string rowText(int row) const;
};

// Parses `capture-pane -e` output (text with SGR colour sequences) into cells.
[[nodiscard]] Screen parseCapture(std::string_view captured, int columns, int rows);

struct TmuxOptions {
  int columns = 80;
  int rows = 25;
  std::vector<std::pair<std::string, std::string>> environment{};  // set for the program
  std::string working_directory{};                                  // empty: the current one
};

class TmuxSession {
 public:
  TmuxSession(std::vector<std::string> command, TmuxOptions options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  [[nodiscard]] bool started() const { return started_; }
  // tmux key names: "F5", "C-F5", "S-F3", "M-F1", "C-Left", "Enter", "Escape",
  // "Tab", "BTab", "C-a", "M-x", "KPEnter", ...
  void sendKeys(std::initializer_list<std::string_view> keys);
  // Characters typed literally.
  void sendText(std::string_view text);
  // Raw bytes as the terminal would send them (escape sequences).
  void sendBytes(std::string_view bytes);
  // Waits until `text` is on the screen; false after the timeout.
  [[nodiscard]] bool waitForText(std::string_view text,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits until `text` is gone from the screen.
  [[nodiscard]] bool waitForTextGone(std::string_view text,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The screen as text, one string per row.
  [[nodiscard]] std::vector<std::string> screenText();
  // The screen with colours.
  [[nodiscard]] Screen capture();
  // The screen once the program has finished drawing it: the same text and
  // colours in captures over a few polls in a row (the last capture after
  // the timeout).
  [[nodiscard]] Screen settledCapture(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits until the screen is as `wanted` says; the last capture.
  [[nodiscard]] Screen waitForScreen(const std::function<bool(const Screen&)>& wanted,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Waits until the program has ended; its exit status (128 + n when signal
  // n ended it), or nothing on timeout. The pane stays open afterwards with
  // what the program left on the screen.
  [[nodiscard]] std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void resize(int columns, int rows);

 private:
  // Runs tmux with the session's socket; returns its standard output.
  std::string tmux(std::vector<std::string> arguments, int* status = nullptr);

  std::string directory_;  // private: socket and configuration
  std::string socket_;
  std::string status_file_;
  TmuxOptions options_;
  bool started_ = false;
};

// F10 in DK's panels and Enter on the quit question; true when DK asked and
// ended with exit code 0.
inline bool quitDk(TmuxSession& dk) {
  dk.sendKeys({"F10"});
  if (!dk.waitForText("Do you want to quit")) return false;
  dk.sendKeys({"Enter"});
  return dk.waitForExit() == 0;
}

}  // namespace dk::test
