#pragma once
// The terminal's state while DK owns it: raw mode plus the modes turned on
// by an enter sequence, undone by a leave sequence on every way out: end of
// the session object, exit(), SIGTERM, SIGHUP, SIGINT, SIGQUIT, a crash
// signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and SIGTSTP (restored
// before stopping, taken over again on continuing). SIGWINCH and continuing
// are noted for the display to pick up.

#include <string_view>

namespace dk {

class TerminalSession {
 public:
  TerminalSession(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {}
  ~TerminalSession() { end(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Saves the terminal settings, sets raw mode and writes `enter`; on every
  // way out `leave` is written and the settings restored. False (and nothing
  // changed) when the settings cannot be read or set.
  [[nodiscard]] bool begin(std::string_view enter, std::string_view leave);
  // Replaces the leave sequence (modes turned on later, e.g. the keyboard
  // protocol after its query was answered). At most 255 bytes.
  void setLeave(std::string_view leave);
  // Replaces the enter sequence written again when the process continues
  // after a stop. At most 255 bytes.
  void setEnter(std::string_view enter);
  // Writes the leave sequence and restores the settings. Safe to repeat.
  void end();
  [[nodiscard]] bool active() const { return active_; }

  // True once after SIGWINCH, or after the process was stopped and continued
  // (the terminal may show anything then).
  [[nodiscard]] static bool consumeRedrawNeed();

 private:
  int input_fd_;
  int output_fd_;
  bool active_ = false;
};

}  // namespace dk
