/*
 * Presents a PC text screen, keyboard and mouse on a terminal. Cells are kept in screen_ without
 * the mouse pointer, pass through drawCell or putRow into renderer_, and reach the terminal when
 * flush writes what the renderer has gathered. For input, readInput feeds the terminal's bytes to
 * decoder_, while keys, shift state and mouse are taken from devices_; idleStep is where a caller
 * waits. Outside enterScreen and leaveScreen flush writes nothing, and teletype sends its text
 * straight to the terminal. user_screen_ holds the output of commands apart from the shown screen,
 * with a cursor of its own.
 */
#include "dk/platform/host/terminal_display.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <utility>

#include "dk/platform/host/terminal_console.h"
#include "dk/platform/host/terminal_glyphs.h"

namespace dk {
namespace {

// A lone Esc counts as the Esc key when nothing follows within this time.
constexpr int escape_wait_ms = 25;
// A paste whose end marker does not come within this time of silence ends.
constexpr int paste_wait_ms = 1000;
// The Linux console's shift state has to be looked at; this often while idle.
constexpr int console_shift_poll_ms = 20;
constexpr std::uint64_t ms_per_day = 86'400'000;

// Suggested kitty keyboard-protocol flags: disambiguate (1), event types (2),
// alternate keys (4), all keys as escape codes (8), associated text (16).
constexpr std::string_view kitty_push = "\x1b[>31u";

// Writes everything, also to a terminal set non-blocking: a frame cut short
// would leave the terminal showing other cells than the renderer counts on.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // The output is full: waits without limit until it takes more. Any error other than these
        // drops the rest of the bytes.
        pollfd out{fd, POLLOUT, 0};
        if (::poll(&out, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// For deadlines: unlike the time of day, this clock does not jump when someone sets the time.
long long monotonicMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// A leap second (60) counts as 59, so the result stays below ms_per_day.
std::uint64_t localMsOfDay() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  tm local{};
  const time_t seconds = t.tv_sec;
  ::localtime_r(&seconds, &local);
  return (static_cast<std::uint64_t>(local.tm_hour) * 3600 + static_cast<std::uint64_t>(local.tm_min) * 60 +
          static_cast<std::uint64_t>(std::min(local.tm_sec, 59))) * 1000 +
         static_cast<std::uint64_t>(t.tv_nsec / 1'000'000);
}

// Leaves `columns` and `rows` untouched on failure; a terminal that reports a size of 0 counts as
// one without a size.
bool terminalSize(int fd, int& columns, int& rows) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

}  // namespace

TerminalDisplay::TerminalDisplay(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd), session_(input_fd, output_fd) {
  const char* term = std::getenv("TERM");
  console_keyboard_ = consoleShiftState(input_fd).has_value();
  // TERM alone also says "linux" for a remote login from a console, where the shift state cannot
  // be asked for. Such a terminal is treated as a console, but console_keyboard_ stays false.
  console_ = (term != nullptr && std::string_view(term) == "linux") || console_keyboard_;
  decoder_.setFlavour(console_ ? TerminalInputDecoder::Flavour::linux_console
                               : TerminalInputDecoder::Flavour::xterm);
  termios settings{};
  // The erase character tells which byte the Backspace key sends; anything but 08h and 7Fh is
  // ignored and the decoder keeps its own setting.
  if (::tcgetattr(input_fd, &settings) == 0 && (settings.c_cc[VERASE] == 0x08 || settings.c_cc[VERASE] == 0x7F))
    decoder_.setEraseByte(settings.c_cc[VERASE]);
  renderer_.useCursorStyles(!console_);
}

TerminalDisplay::~TerminalDisplay() { leaveScreen(); }

// Switches to the alternate screen, then turns on reports of all mouse movement, mouse positions
// as decimal numbers, and bracketed paste. The keyboard flags come after the switch because
// terminals keep them separately for each of the two screens.
std::string TerminalDisplay::enterSequence() const {
  std::string s = "\x1b[?1049h\x1b[?1003h\x1b[?1006h\x1b[?2004h";
  // Focus reports, the application keypad (grey + - * / as their own keys),
  // xterm's modifyOtherKeys level 2, and the keyboard-protocol query followed
  // by the primary device attributes (every terminal answers those). Once
  // the terminal has answered, continuing after a stop pushes the flags again.
  // xterm's metaSendsEscape (saved first, put back on leaving): Alt and a
  // character as Esc and the character, not as the character with bit 7 set.
  if (!console_) s += "\x1b[?1004h\x1b=\x1b[>4;2m\x1b[?1036s\x1b[?1036h\x1b[?u\x1b[c";
  if (console_keyboard_) s += "\x1b=";
  if (kitty_flags_pushed_) s += kitty_push;
  s += "\x1b[0m\x1b[2J";
  return s;
}

// Undoes enterSequence, and turns off the simpler mouse modes as well. The keyboard flags are
// popped first and the return to the main screen comes last, so that the flags are taken from the
// screen they were pushed on.
std::string TerminalDisplay::leaveSequence() const {
  std::string s;
  if (kitty_flags_pushed_) s += "\x1b[<u";
  if (!console_) s += "\x1b[?1036r\x1b[>4;0m\x1b[?1004l\x1b>\x1b[0 q";
  if (console_keyboard_) s += "\x1b>";
  s += "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?2004l\x1b[0m\x1b[?25h\x1b[?1049l";
  return s;
}

ScreenStatus TerminalDisplay::enterScreen() {
  if (in_screen_) return ScreenStatus::ready;
  if (!::isatty(input_fd_) || !::isatty(output_fd_)) return ScreenStatus::not_a_terminal;
  int columns = 0;
  int rows = 0;
  if (!terminalSize(output_fd_, columns, rows)) return ScreenStatus::not_a_terminal;
  // Checked before anything is written, so a refusal leaves the terminal as it was.
  if (columns < screen_columns || rows < 25) return ScreenStatus::too_small;
  terminal_columns_ = columns;
  terminal_rows_ = rows;
  // rows_ may still be 43 or 50 from an earlier stay on a larger terminal.
  if (rows_ > std::min(terminal_rows_, max_screen_rows)) rows_ = 25;

  // Both sequences depend on this flag, so it is cleared before they are built; this terminal
  // session has to answer the query anew.
  kitty_flags_pushed_ = false;
  decoder_.forgetReplies();
  if (!session_.begin(enterSequence(), leaveSequence())) return ScreenStatus::not_a_terminal;
  (void)TerminalSession::consumeRedrawNeed();
  in_screen_ = true;
  devices_.clear();
  renderer_.setTerminalSize(terminal_columns_, terminal_rows_);
  renderer_.invalidate();
  for (Cell& c : screen_.cells()) c = {' ', 0x07};
  flush();
  return ScreenStatus::ready;
}

void TerminalDisplay::leaveScreen() {
  if (!in_screen_) return;
  // The flags may have been pushed since the session began, so the sequence is built again while
  // kitty_flags_pushed_ still tells the truth.
  session_.setLeave(leaveSequence());
  session_.end();
  in_screen_ = false;
  kitty_flags_pushed_ = false;
  pointer_drawn_ = false;
  decoder_.timeOut();
  devices_.clear();
  escape_deadline_ms_ = -1;
}

void TerminalDisplay::checkSize() {
  // The order of the tests matters: outside the screen the redraw request is not consumed here,
  // and enterScreen discards it when it draws everything anyway.
  if (!in_screen_ || !TerminalSession::consumeRedrawNeed()) return;
  int columns = 0;
  int rows = 0;
  if (terminalSize(output_fd_, columns, rows)) {
    terminal_columns_ = columns;
    terminal_rows_ = rows;
  }
  if (rows_ > std::min(terminal_rows_, max_screen_rows)) rows_ = 25;
  renderer_.invalidate();
  pointer_drawn_ = false;
  resized_ = true;
  if (terminal_columns_ < screen_columns || terminal_rows_ < 25) {
    // Too small to show the screen: the message instead (wrapped by the
    // terminal), nothing else until the terminal is large enough again.
    renderer_.setTerminalSize(0, 0);
    writeAll(output_fd_, std::string("\x1b[0m\x1b[2J\x1b[H\x1b[?25l") +
                             std::string(screenStatusMessage(ScreenStatus::too_small)));
    return;
  }
  renderer_.setTerminalSize(terminal_columns_, terminal_rows_);
  writeAll(output_fd_, "\x1b[0m\x1b[2J");
}

bool TerminalDisplay::consumeResize() {
  checkSize();
  // Each change of size is reported once, however many were noticed since the last call.
  return std::exchange(resized_, false);
}

void TerminalDisplay::drawCell(int column, int row) {
  if (row >= rows_) return;
  // The pointer is laid over a copy of the cell and never stored in screen_, so drawing the cell
  // again without it is enough to erase it.
  Cell cell = screen_.at(column, row);
  if (pointer_drawn_ && column == pointer_column_ && row == pointer_row_) cell = devices_.mouse().pointerOver(cell);
  renderer_.put(column, row, cell);
}

void TerminalDisplay::followPointer() {
  if (!in_screen_) return;
  const MouseDriver& mouse = devices_.mouse();
  const bool visible = mouse.visible() && mouse.row() < rows_;
  // The old place is restored first, with pointer_drawn_ already false so that drawCell gives the
  // plain cell.
  if (pointer_drawn_ && (!visible || mouse.column() != pointer_column_ || mouse.row() != pointer_row_)) {
    pointer_drawn_ = false;
    drawCell(pointer_column_, pointer_row_);
  }
  if (visible) {
    pointer_drawn_ = true;
    pointer_column_ = mouse.column();
    pointer_row_ = mouse.row();
    drawCell(pointer_column_, pointer_row_);
  }
  flush();
}

void TerminalDisplay::flush() {
  if (!in_screen_) return;
  // A cursor row below the last shown row passes false here, so such a position is no error.
  renderer_.setCursor(cursor_column_, cursor_row_, cursor_row_ < rows_, cursor_shape_);
  const std::string& out = renderer_.finish();
  if (!out.empty()) writeAll(output_fd_, out);
  renderer_.clear();
}

// Copies an area of `buffer` to the screen, cut to the rows shown: row 23 with height 5 on 25 rows
// draws rows 23 and 24. Only an area one row high keeps its columns; a higher one is copied in
// full lines, so `buffer` must be valid beside the area too.
void TerminalDisplay::showCells(const CellBuffer& buffer, Rect area) {
  if (!in_screen_) return;
  checkSize();
  const int first_row = std::clamp(area.row, 0, rows_);
  const int last_row = std::clamp(area.row + area.height, 0, rows_);
  const bool one_row = area.height == 1;
  const int first_column = one_row ? std::clamp(area.column, 0, screen_columns) : 0;
  const int last_column = one_row ? std::clamp(area.column + area.width, 0, screen_columns) : screen_columns;
  for (int r = first_row; r < last_row; ++r) {
    for (int c = first_column; c < last_column; ++c) screen_.at(c, r) = buffer.at(c, r);
    // The pointer's row goes cell by cell, since only drawCell lays the pointer over its cell.
    if (pointer_drawn_ && r == pointer_row_) {
      for (int c = first_column; c < last_column; ++c) drawCell(c, r);
    } else {
      renderer_.putRow(r, first_column, last_column, screen_.row(r));
    }
  }
  flush();
}

void TerminalDisplay::writeDirect(int column, int row, Cell cell) {
  if (column < 0 || column >= screen_columns || row < 0 || row >= rows_) return;
  screen_.at(column, row) = cell;
  drawCell(column, row);
  flush();
}

void TerminalDisplay::clearDirect(std::uint8_t attribute) {
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < screen_columns; ++c) {
      screen_.at(c, r) = {' ', attribute};
      drawCell(c, r);
    }
  flush();
}

// The text always goes into user_screen_ with its own cursor. In the screen it is written to the
// shown cells as well, at the screen's cursor; otherwise it goes on to the terminal as UTF-8.
void TerminalDisplay::teletype(std::string_view text) {
  if (text.find('\a') != std::string_view::npos) beep();
  teletypeInto(user_screen_, rows_, teletype_column_, teletype_row_, text);
  if (in_screen_) {
    teletypeInto(screen_, rows_, cursor_column_, cursor_row_, text);
    // The text may have scrolled the screen, so all cells are drawn again.
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < screen_columns; ++c) drawCell(c, r);
    flush();
    return;
  }
  std::string out;
  for (char ch : text) {
    const auto byte = static_cast<std::uint8_t>(ch);
    // These three keep their effect as controls. The bell has sounded already and is dropped;
    // other control codes become the PC character with that number.
    if (byte == '\r' || byte == '\n' || byte == '\b')
      out += ch;
    else if (byte != '\a')
      out += glyphUtf8(byte);
  }
  writeAll(output_fd_, out);
}

void TerminalDisplay::captureUserScreen(CellBuffer& into) { into = user_screen_; }

// Takes over the screen and cursor that commands left behind; both cursors are set, so later
// output goes on from there in either.
void TerminalDisplay::commandsLeft(const CellBuffer& cells, int column, int row) {
  user_screen_ = cells;
  teletype_column_ = cursor_column_ = column;
  teletype_row_ = cursor_row_ = row;
}

// The mode number is ignored: any mode gives 25 rows cleared to light grey on black.
void TerminalDisplay::setVideoMode(std::uint8_t) {
  rows_ = 25;
  if (in_screen_) {
    writeAll(output_fd_, "\x1b[0m\x1b[2J");
    renderer_.invalidate();
    pointer_drawn_ = false;
  }
  clearDirect(0x07);
}

void TerminalDisplay::setSmallFont(bool on) {
  if (!hasEga()) return;
  // A terminal of 60 lines gets 50 rows, one of 45 lines gets 43.
  const int wanted = on ? (terminal_rows_ >= 50 ? 50 : 43) : 25;
  rows_ = wanted;
  setVideoMode(3);
  // setVideoMode has put rows_ back to 25; set again, the count lets the clearing below reach the
  // added rows.
  rows_ = wanted;
  clearDirect(0x07);
}

void TerminalDisplay::setCursorPosition(int column, int row) {
  cursor_column_ = column;
  cursor_row_ = row;
  flush();
}

void TerminalDisplay::cursorPosition(int& column, int& row) {
  column = cursor_column_;
  row = cursor_row_;
}

void TerminalDisplay::setCursorShape(std::uint16_t shape) {
  cursor_shape_ = shape;
  flush();
}

void TerminalDisplay::beep() { writeAll(output_fd_, "\a"); }

void TerminalDisplay::sampleConsoleShift() {
  if (!console_) return;
  if (auto state = consoleShiftState(input_fd_)) {
    // The decoder needs the state as well as the devices, because the console's key sequences do
    // not carry it.
    devices_.pushShift(*state);
    decoder_.setConsoleShift(*state);
  }
}

void TerminalDisplay::noticeReplies() {
  // The flags are pushed once, and only after the terminal has answered the query in
  // enterSequence.
  if (kitty_flags_pushed_ || !decoder_.keyboardFlagsReply()) return;
  writeAll(output_fd_, kitty_push);
  kitty_flags_pushed_ = true;
  // The session's stored sequences are renewed with the flags in them, so that a later leave pops
  // what was just pushed.
  session_.setEnter(enterSequence());
  session_.setLeave(leaveSequence());
}

// The terminal hung up and nothing more will come from it. The kernel sends
// the hang-up signal only to the session leader, so DK ends as if it had got
// it; where the signal is ignored (nohup), it sleeps instead of polling a
// descriptor that is always ready.
void TerminalDisplay::terminalGone(int timeout_ms) {
  ::raise(SIGHUP);
  if (timeout_ms > 0) ::poll(nullptr, 0, timeout_ms);
}

// Waits up to `timeout_ms` for input, decodes what came and ends an Esc or a paste whose time is
// up. One deadline, escape_deadline_ms_, serves both; -1 means that nothing is waiting.
void TerminalDisplay::readInput(int timeout_ms) {
  if (!in_screen_) {
    if (timeout_ms > 0) ::poll(nullptr, 0, timeout_ms);
    return;
  }
  pollfd fd{input_fd_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, timeout_ms);
  bool got_bytes = false;
  if (ready > 0 && (fd.revents & POLLIN)) {
    char bytes[4096];
    const ssize_t n = ::read(input_fd_, bytes, sizeof bytes);
    if (n > 0) {
      // A wait that ran out before these bytes came (nobody asked for keys
      // meanwhile): the Esc or the paste waiting ends first.
      if (escape_deadline_ms_ >= 0 && monotonicMs() >= escape_deadline_ms_) {
        decoder_.timeOut();
        escape_deadline_ms_ = -1;
      }
      // Sampled before decoding, so that the new bytes are read with the keys held now.
      sampleConsoleShift();
      decoder_.feed({bytes, static_cast<std::size_t>(n)});
      got_bytes = true;
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      terminalGone(timeout_ms);
    }
  } else if (ready > 0) {
    // Ready without input to read means a hang-up or an error on the descriptor.
    terminalGone(timeout_ms);
  }
  if (decoder_.pasting()) {
    const long long now = monotonicMs();
    // Each arrival starts the paste's time again: bytes at 5000 ms set the deadline to 6000, more
    // at 5400 move it to 6400.
    if (escape_deadline_ms_ < 0 || got_bytes) escape_deadline_ms_ = now + paste_wait_ms;
    if (now >= escape_deadline_ms_) {
      decoder_.timeOut();
      escape_deadline_ms_ = -1;
    }
  } else if (decoder_.waitingForMore()) {
    const long long now = monotonicMs();
    // The Esc deadline is set once and not moved by later calls: an Esc seen at 1000 ms is settled
    // by the first call from 1025 on.
    if (escape_deadline_ms_ < 0) escape_deadline_ms_ = now + escape_wait_ms;
    if (now >= escape_deadline_ms_) {
      decoder_.timeOut();
      escape_deadline_ms_ = -1;
    }
  } else {
    escape_deadline_ms_ = -1;
  }
  noticeReplies();
}

// Looks for input without waiting for it, and leaves the key in place for takeKey.
std::optional<KeyWord> TerminalDisplay::peekKey() {
  readInput(0);
  auto key = devices_.peekKey();
  followPointer();
  return key;
}

std::optional<KeyWord> TerminalDisplay::takeKey() {
  readInput(0);
  auto key = devices_.takeKey();
  followPointer();
  return key;
}

std::uint8_t TerminalDisplay::shiftState() {
  readInput(0);
  sampleConsoleShift();
  return devices_.shiftState();
}

std::uint32_t TerminalDisplay::tickCount() {
  // Ticks since local midnight: at noon this is half of ticks_per_day. Multiplying before dividing
  // keeps the fraction until the end.
  return static_cast<std::uint32_t>(localMsOfDay() * ticks_per_day / ms_per_day);
}

void TerminalDisplay::idleStep() {
  checkSize();
  // A waiting change is applied at once, one per call, so that the caller sees every state in
  // between.
  if (devices_.changeWaiting()) {
    devices_.applyOne();
    followPointer();
    return;
  }
  const std::uint64_t now = localMsOfDay();
  const std::uint64_t next_tick = now * ticks_per_day / ms_per_day + 1;
  // Rounded up: a wait that ended a millisecond early would still find the old tick.
  const std::uint64_t next_tick_ms = (next_tick * ms_per_day + ticks_per_day - 1) / ticks_per_day;
  int timeout = static_cast<int>(std::clamp<std::uint64_t>(next_tick_ms - now, 1, 60));
  if (console_) timeout = std::min(timeout, console_shift_poll_ms);
  // The wait must not outlast a pending Esc or paste; when the deadline has passed already, it
  // becomes 0.
  if (escape_deadline_ms_ >= 0)
    timeout = std::clamp(static_cast<int>(escape_deadline_ms_ - monotonicMs()), 0, timeout);
  readInput(timeout);
  sampleConsoleShift();
  // The terminal may have changed its size during the wait.
  checkSize();
  devices_.applyOne();
  followPointer();
}

bool TerminalDisplay::resetMouse(bool) {
  // The Linux console reports no mouse to programs (only gpm does).
  if (console_) return false;
  devices_.mouse().reset(rows_);
  followPointer();
  return true;
}

void TerminalDisplay::showPointer() {
  devices_.mouse().show();
  followPointer();
}

void TerminalDisplay::hidePointer() {
  devices_.mouse().hide();
  followPointer();
}

MouseState TerminalDisplay::mouseState() {
  // Takes in mouse reports that have arrived before the state is given.
  readInput(0);
  followPointer();
  return devices_.mouse().state();
}

void TerminalDisplay::setMousePosition(int x, int y) {
  devices_.mouse().setPosition(x, y);
  followPointer();
}

void TerminalDisplay::setVerticalRange(int minimumY, int maximumY) {
  devices_.mouse().setVerticalRange(minimumY, maximumY);
  followPointer();
}

void TerminalDisplay::setPointerMasks(std::uint16_t screenMask, std::uint16_t cursorMask) {
  devices_.mouse().setMasks(screenMask, cursorMask);
  // New masks change how the pointer looks even where it does not move, so its cell is drawn
  // again.
  if (pointer_drawn_) drawCell(pointer_column_, pointer_row_);
  followPointer();
}

}  // namespace dk
