/*
 * Switches the terminal to raw mode with an enter text and gives it back with a leave text. begin
 * fills restore_record and installs the handlers; end, a normal exit, the fatal signals and
 * SIGTSTP all go through giveBack, which does nothing unless the record is active. Stops and
 * resizes only raise redraw_needed, which the caller collects through consumeRedrawNeed.
 */
#include "dk/platform/host/terminal_state.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace dk {
namespace {

// What a signal handler needs to give the terminal back. Signal handlers can
// reach nothing else, so this is the one record kept outside any object; it
// is changed only with the handled signals blocked.
struct RestoreRecord {
  bool active = false;
  int input_fd = -1;
  int output_fd = -1;
  termios saved{};
  termios raw{};
  char enter[256]{};
  std::size_t enter_length = 0;
  char leave[256]{};
  std::size_t leave_length = 0;
};
RestoreRecord restore_record;
// Written by handlers and read by ordinary code, hence the type that a signal cannot catch half
// written.
volatile std::sig_atomic_t redraw_needed = 0;
bool handlers_installed = false;

constexpr int fatal_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// write, and poll when the terminal was set non-blocking: both are
// async-signal-safe.
void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd out{fd, POLLOUT, 0};
        if (::poll(&out, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: write and tcsetattr only.
void giveBack() {
  if (!restore_record.active) return;
  writeAll(restore_record.output_fd, restore_record.leave, restore_record.leave_length);
  ::tcsetattr(restore_record.input_fd, TCSAFLUSH, &restore_record.saved);
}

// Raw mode comes first, so that replies to the enter text are neither echoed nor held back for a
// line end.
void takeOver() {
  ::tcsetattr(restore_record.input_fd, TCSAFLUSH, &restore_record.raw);
  writeAll(restore_record.output_fd, restore_record.enter, restore_record.enter_length);
}

void onFatalSignal(int signal_number) {
  const int saved_errno = errno;
  giveBack();
  // A second fatal signal arriving from here on finds nothing left to give back.
  restore_record.active = false;
  errno = saved_errno;
  // SA_RESETHAND put the default action back: raising again ends the
  // process the way the signal would have.
  ::raise(signal_number);
}

void onStop(int) {
  const int saved_errno = errno;
  giveBack();
  struct sigaction old_action {};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  ::sigaction(SIGTSTP, &default_action, &old_action);
  // SIGTSTP is blocked while its own handler runs; without unblocking it, the raise below would
  // stay pending instead of stopping here.
  sigset_t unblock;
  ::sigemptyset(&unblock);
  ::sigaddset(&unblock, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(SIGTSTP);  // stops here until continued
  ::sigaction(SIGTSTP, &old_action, nullptr);
  if (restore_record.active) takeOver();
  redraw_needed = 1;
  errno = saved_errno;
}

void onResize(int) { redraw_needed = 1; }

void restoreAtExit() { giveBack(); }

// Runs once per process, however many sessions begin. The exit hook covers a program that exits
// without calling end.
void installHandlers() {
  if (handlers_installed) return;
  handlers_installed = true;
  struct sigaction action {};
  ::sigemptyset(&action.sa_mask);
  action.sa_handler = onFatalSignal;
  action.sa_flags = SA_RESETHAND;
  for (int s : fatal_signals) ::sigaction(s, &action, nullptr);
  action.sa_flags = SA_RESTART;
  action.sa_handler = onStop;
  ::sigaction(SIGTSTP, &action, nullptr);
  action.sa_flags = 0;  // poll wakes up (EINTR) to see the new size at once
  action.sa_handler = onResize;
  ::sigaction(SIGWINCH, &action, nullptr);
  std::atexit(restoreAtExit);
}

// Holds back every signal that can be blocked for the length of a scope, then restores the earlier
// mask, so scopes may nest.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

// Keeps at most 256 bytes and adds no terminating zero; the length alone tells where the text
// ends.
void copyInto(char (&to)[256], std::size_t& length, std::string_view from) {
  length = std::min(from.size(), sizeof to);
  std::memcpy(to, from.data(), length);
}

}  // namespace

// A second call while active changes nothing and returns true. It fails when the input is not a
// terminal or refuses raw mode.
bool TerminalSession::begin(std::string_view enter, std::string_view leave) {
  if (active_) return true;
  termios saved{};
  if (::tcgetattr(input_fd_, &saved) != 0) return false;
  termios raw = saved;
  ::cfmakeraw(&raw);
  // A read waits for at least one byte and has no timeout of its own.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  {
    SignalsBlocked blocked;
    installHandlers();
    restore_record.input_fd = input_fd_;
    restore_record.output_fd = output_fd_;
    restore_record.saved = saved;
    restore_record.raw = raw;
    copyInto(restore_record.enter, restore_record.enter_length, enter);
    copyInto(restore_record.leave, restore_record.leave_length, leave);
    if (::tcsetattr(input_fd_, TCSAFLUSH, &raw) != 0) return false;
    // Set only after raw mode has taken hold and before signals are let in again, so a handler
    // acts only on a complete record.
    restore_record.active = true;
    active_ = true;
  }
  writeAll(output_fd_, enter.data(), enter.size());
  return true;
}

void TerminalSession::setLeave(std::string_view leave) {
  SignalsBlocked blocked;
  copyInto(restore_record.leave, restore_record.leave_length, leave);
}

// Sends nothing now: the new text is used when the process continues after a stop.
void TerminalSession::setEnter(std::string_view enter) {
  SignalsBlocked blocked;
  copyInto(restore_record.enter, restore_record.enter_length, enter);
}

void TerminalSession::end() {
  if (!active_) return;
  SignalsBlocked blocked;
  // Must come before active is cleared, or giveBack would return at once.
  giveBack();
  restore_record.active = false;
  active_ = false;
}

bool TerminalSession::consumeRedrawNeed() {
  if (!redraw_needed) return false;
  // Cleared before the caller redraws, so a resize during the redraw asks for another. Several
  // signals before one call count as one.
  redraw_needed = 0;
  return true;
}

}  // namespace dk
