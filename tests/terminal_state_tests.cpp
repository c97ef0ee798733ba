// The host terminal on a pseudo-terminal: too small leaves it untouched,
// entering and leaving (also through signals) restores it, the keyboard
// protocol is taken when the terminal answers, keys and Esc alone arrive,
// a resize is noticed.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "dk/platform/host/terminal_display.h"

namespace dk {
namespace {

class PseudoTerminal {
 public:
  PseudoTerminal(int columns, int rows) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    resize(columns, rows);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  void resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(slave_, TIOCSWINSZ, &size);
  }
  [[nodiscard]] int slave() const { return slave_; }
  // The terminal emulator goes away: the slave side hangs up.
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // Everything the program wrote, waiting up to `wait_ms` for the first byte.
  std::string output(int wait_ms = 50) {
    std::string out;
    pollfd fd{master_, POLLIN, 0};
    while (::poll(&fd, 1, out.empty() ? wait_ms : 10) > 0) {
      char bytes[4096];
      const ssize_t n = ::read(master_, bytes, sizeof bytes);
      if (n <= 0) break;
      out.append(bytes, static_cast<std::size_t>(n));
    }
    return out;
  }
  // What the program writes while `action` runs, read as it comes (a whole
  // frame is more than the pseudo-terminal holds).
  template <class Action>
  std::string outputOf(Action&& action) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      action();
      done = true;
    });
    std::string out;
    while (!done) out += output(10);
    worker.join();
    return out + output(10);
  }
  void type(std::string_view bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
  [[nodiscard]] termios settings() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Waits until what was typed can be read on the terminal (at most two seconds).
bool inputArrived(int terminal) {
  pollfd ready{terminal, POLLIN, 0};
  return ::poll(&ready, 1, 2000) == 1;
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

TEST(TerminalState, TooSmallTerminalIsLeftUntouched) {
  for (auto [columns, rows] : {std::pair{79, 25}, {80, 24}, {40, 10}}) {
    PseudoTerminal pty(columns, rows);
    const termios before = pty.settings();
    TerminalDisplay display(pty.slave(), pty.slave());
    EXPECT_EQ(display.enterScreen(), ScreenStatus::too_small) << columns << "x" << rows;
    EXPECT_EQ(pty.output(20), "");
    EXPECT_TRUE(sameSettings(pty.settings(), before));
  }
  const int null_device = ::open("/dev/null", O_RDWR);
  {
    TerminalDisplay not_a_terminal(null_device, null_device);
    EXPECT_EQ(not_a_terminal.enterScreen(), ScreenStatus::not_a_terminal);
  }
  ::close(null_device);
}

TEST(TerminalState, EnterAndLeaveRestoreTheSettings) {
  PseudoTerminal pty(80, 25);
  const termios before = pty.settings();
  {
    TerminalDisplay display(pty.slave(), pty.slave());
    ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);
    const std::string entered = pty.output();
    EXPECT_NE(entered.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(entered.find("\x1b[?1036s\x1b[?1036h"), std::string::npos) << "Alt as Esc, the old setting saved";
    EXPECT_EQ(pty.settings().c_lflag & ICANON, 0u);
    display.leaveScreen();
    const std::string out = pty.output();
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?1003l"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?1036r"), std::string::npos) << "the old setting back";
    EXPECT_TRUE(sameSettings(pty.settings(), before));
    ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);  // again, after a command ran
    (void)pty.output();
  }  // the destructor gives the terminal back too
  EXPECT_NE(pty.output().find("\x1b[?1049l"), std::string::npos);
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST(TerminalState, SignalsGiveTheTerminalBack) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT}) {
    PseudoTerminal pty(80, 25);
    const termios before = pty.settings();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TerminalDisplay display(pty.slave(), pty.slave());
      if (display.enterScreen() != ScreenStatus::ready) ::_exit(3);
      ::raise(signal_number);
      ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "signal " << signal_number;
    const std::string out = pty.output();
    EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos) << "signal " << signal_number;
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << "signal " << signal_number;
    EXPECT_TRUE(sameSettings(pty.settings(), before)) << "signal " << signal_number;
  }
}

// A terminal that hangs up ends DK as the hang-up signal does, also where
// the kernel sent that signal to another process of the session only.
TEST(TerminalState, AHungUpTerminalEndsTheProgram) {
  PseudoTerminal pty(80, 25);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    TerminalDisplay display(pty.slave(), pty.slave());
    if (display.enterScreen() != ScreenStatus::ready) ::_exit(3);
    pty.closeMaster();
    (void)!::write(ready[1], "r", 1);
    for (int i = 0; i < 200; ++i) display.idleStep();
    ::_exit(4);
  }
  ::close(ready[1]);
  char byte = 0;
  (void)!::read(ready[0], &byte, 1);
  ::close(ready[0]);
  (void)pty.output();
  pty.closeMaster();
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
}

// Stopped (kill -TSTP: Ctrl-Z itself is a key in raw mode), DK gives the
// terminal back; continued, it takes it over again with the keyboard
// protocol it had and draws everything anew.
TEST(TerminalState, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  PseudoTerminal pty(80, 25);
  const termios before = pty.settings();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process group of its own below this one: in an orphaned group (a
    // test run without job control) the kernel would discard the stop.
    ::setpgid(0, 0);
    int code = 0;
    {
      TerminalDisplay display(pty.slave(), pty.slave());
      if (display.enterScreen() != ScreenStatus::ready) ::_exit(3);
      // Wait for the keyboard-protocol answer, then for the stop and continue.
      for (int i = 0; i < 400 && !display.keyboardProtocol(); ++i) display.idleStep();
      if (!display.keyboardProtocol()) ::_exit(5);
      ::raise(SIGTSTP);
      code = display.consumeResize() ? 0 : 6;
    }
    ::_exit(code);
  }
  EXPECT_NE(pty.output(2000).find("\x1b[?u\x1b[c"), std::string::npos);
  pty.type("\x1b[?0u\x1b[?62c");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  const std::string stopped = pty.output();
  EXPECT_NE(stopped.find("\x1b[<u"), std::string::npos);
  EXPECT_NE(stopped.find("\x1b[?1049l"), std::string::npos);
  EXPECT_TRUE(sameSettings(pty.settings(), before));
  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string continued = pty.output();
  const auto enter = continued.find("\x1b[?1049h");
  ASSERT_NE(enter, std::string::npos);
  EXPECT_NE(continued.find("\x1b[>31u", enter), std::string::npos) << "the keyboard protocol again";
  EXPECT_NE(continued.find("\x1b[?1049l", enter), std::string::npos) << "given back at the exit";
}

TEST(TerminalState, KeyboardProtocolIsTakenWhenTheTerminalAnswers) {
  PseudoTerminal pty(80, 25);
  TerminalDisplay display(pty.slave(), pty.slave());
  ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);
  EXPECT_NE(pty.output().find("\x1b[?u\x1b[c"), std::string::npos);  // the query
  pty.type("\x1b[?0u\x1b[?62c");
  ASSERT_TRUE(inputArrived(pty.slave()));
  EXPECT_FALSE(display.peekKey());
  EXPECT_TRUE(display.keyboardProtocol());
  EXPECT_NE(pty.output().find("\x1b[>31u"), std::string::npos);
  display.leaveScreen();
  const std::string out = pty.output();
  const auto pop = out.find("\x1b[<u");
  ASSERT_NE(pop, std::string::npos);
  EXPECT_LT(pop, out.find("\x1b[?1049l")) << "popped before leaving the alternate screen";
}

TEST(TerminalState, KeysAndEscAloneArrive) {
  PseudoTerminal pty(80, 25);
  TerminalDisplay display(pty.slave(), pty.slave());
  ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);
  pty.type("\x1b[15;5~");
  std::optional<KeyWord> key;
  for (int i = 0; i < 50 && !key; ++i) {
    display.idleStep();
    key = display.takeKey();
  }
  EXPECT_EQ(key, 0x6200);
  pty.type("\x1b");
  key.reset();
  for (int i = 0; i < 50 && !key; ++i) {
    display.idleStep();
    key = display.takeKey();
  }
  EXPECT_EQ(key, 0x011B);
}

// Idle steps until a key comes (at most about `limit_ms`).
std::optional<KeyWord> nextKey(TerminalDisplay& display, int limit_ms = 3000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (std::chrono::steady_clock::now() < until) {
    display.idleStep();
    if (auto key = display.takeKey()) return key;
  }
  return std::nullopt;
}

TEST(TerminalState, APasteWhoseEndNeverComesEndsAfterASecondOfSilence) {
  PseudoTerminal pty(80, 25);
  TerminalDisplay display(pty.slave(), pty.slave());
  ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);
  pty.type("\x1b[200~ab\r");
  EXPECT_EQ(nextKey(display), 0x1E61);
  EXPECT_EQ(nextKey(display), 0x3062);
  EXPECT_EQ(nextKey(display, 300), std::nullopt) << "Enter inside the paste is not a key";
  EXPECT_EQ(nextKey(display, 1500), std::nullopt);
  pty.type("\r");
  EXPECT_EQ(nextKey(display), 0x1C0D) << "after the silence keys are keys again";
}

// The waits run out even when nobody asks for keys until after them: an Esc
// read long before the next byte is the Esc key, not Alt with that byte; a
// paste silent for long enough is over when the next bytes come.
TEST(TerminalState, WaitsRunOutWhileNobodyReads) {
  PseudoTerminal pty(80, 25);
  TerminalDisplay display(pty.slave(), pty.slave());
  ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);
  pty.type("\x1b");
  int unread = 1;
  for (int i = 0; i < 1000 && unread > 0; ++i) {  // once: the Esc is read and waits
    ::usleep(1000);
    EXPECT_FALSE(display.peekKey());
    ::ioctl(pty.slave(), FIONREAD, &unread);
  }
  ::usleep(100'000);
  pty.type("x");
  EXPECT_EQ(nextKey(display), 0x011B);
  EXPECT_EQ(nextKey(display), 0x2D78);
  pty.type("\x1b[200~a");
  EXPECT_EQ(nextKey(display), 0x1E61);
  ::usleep(1'200'000);
  pty.type("\r");
  EXPECT_EQ(nextKey(display), 0x1C0D);
}

TEST(TerminalState, OneChangedCellAfterAFullFrameSendsOnlyThatCell) {
  PseudoTerminal pty(80, 50);
  TerminalDisplay display(pty.slave(), pty.slave());
  ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);
  display.setSmallFont(true);
  display.setCursorShape(0x2000);
  CellBuffer buffer;
  for (int r = 0; r < 50; ++r)
    for (int c = 0; c < 80; ++c)
      buffer.at(c, r) = {static_cast<std::uint8_t>(0x20 + (r + c) % 200), static_cast<std::uint8_t>(0x10 + c % 7)};
  (void)pty.output();
  EXPECT_GT(pty.outputOf([&] { display.showCells(buffer, {0, 0, 80, 50}); }).size(), 8000u);
  buffer.at(33, 17) = {0xC9, 0x4E};
  const std::string out = pty.outputOf([&] { display.showCells(buffer, {0, 0, 80, 50}); });
  EXPECT_EQ(out, "\x1b[18;34H\x1b[93;41m\u2554");
  EXPECT_LT(out.size(), 40u);
  EXPECT_EQ(pty.outputOf([&] { display.showCells(buffer, {0, 0, 80, 50}); }), "") << "nothing changed, nothing sent";
}

// A terminal set non-blocking (by another program on the same terminal)
// that cannot take a frame at once still gets all of it.
TEST(TerminalState, AFrameReachesANonBlockingTerminalWhole) {
  PseudoTerminal pty(80, 50);
  TerminalDisplay display(pty.slave(), pty.slave());
  ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);
  display.setSmallFont(true);
  (void)pty.outputOf([] {});
  ::fcntl(pty.slave(), F_SETFL, ::fcntl(pty.slave(), F_GETFL) | O_NONBLOCK);
  CellBuffer buffer;
  for (int r = 0; r < 50; ++r)
    for (int c = 0; c < 80; ++c) buffer.at(c, r) = {'#', static_cast<std::uint8_t>(0x10 + (c / 2 + r) % 7)};
  std::atomic<bool> done{false};
  std::thread show([&] {
    display.showCells(buffer, {0, 0, 80, 50});
    done = true;
  });
  ::usleep(100'000);  // nobody reads: the terminal's buffer fills up
  std::string out;
  while (!done) out += pty.output(10);
  show.join();
  out += pty.output(10);
  EXPECT_EQ(std::count(out.begin(), out.end(), '#'), 80 * 50);
  ::fcntl(pty.slave(), F_SETFL, ::fcntl(pty.slave(), F_GETFL) & ~O_NONBLOCK);
}

TEST(TerminalState, ResizeIsNoticedAndTheSmallFontFollowsTheTerminal) {
  PseudoTerminal pty(80, 50);
  TerminalDisplay display(pty.slave(), pty.slave());
  ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);
  EXPECT_TRUE(display.hasEga());
  display.setSmallFont(true);
  EXPECT_EQ(display.biosRows(), 50);
  EXPECT_EQ(display.characterHeight(), 8);
  pty.resize(80, 30);
  ::raise(SIGWINCH);
  EXPECT_TRUE(display.consumeResize());
  EXPECT_FALSE(display.consumeResize());
  EXPECT_EQ(display.biosRows(), 25);
  EXPECT_FALSE(display.hasEga());
}

// Made smaller than 80 x 25 while DK runs, the terminal shows the message
// and nothing of the screen; large enough again, the screen comes back whole.
TEST(TerminalState, TooSmallWhileRunningShowsTheMessageUntilLargeEnough) {
  PseudoTerminal pty(80, 25);
  TerminalDisplay display(pty.slave(), pty.slave());
  ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);
  CellBuffer buffer;
  for (Cell& c : buffer.cells()) c = {'@', 0x1F};
  display.showCells(buffer, {0, 0, 80, 25});
  (void)pty.output();
  for (auto [columns, rows] : {std::pair{79, 25}, {80, 24}, {30, 10}}) {
    pty.resize(columns, rows);
    ::raise(SIGWINCH);
    EXPECT_TRUE(display.consumeResize());
    const std::string out = pty.output();
    EXPECT_NE(out.find("\x1b[2J\x1b[H\x1b[?25l" + std::string(screenStatusMessage(ScreenStatus::too_small))),
              std::string::npos)
        << columns << "x" << rows;
    EXPECT_EQ(out.find('@'), std::string::npos);
    buffer.at(3, 3) = {'#', 0x4E};
    display.showCells(buffer, {0, 0, 80, 25});
    display.writeDirect(5, 5, {'*', 0x07});
    display.setCursorPosition(2, 2);
    display.setCursorShape(0x0607);
    const std::string drawn = pty.output(20);
    EXPECT_EQ(drawn.find_first_of("@#*"), std::string::npos) << "nothing of the screen: " << drawn;
    EXPECT_EQ(drawn.find("\x1b[?25h"), std::string::npos) << "the cursor stays hidden";
  }
  pty.resize(80, 25);
  ::raise(SIGWINCH);
  EXPECT_TRUE(display.consumeResize());
  display.showCells(buffer, {0, 0, 80, 25});
  const std::string back = pty.output();
  EXPECT_EQ(std::count(back.begin(), back.end(), '@'), 80 * 25 - 1);  // the * written directly was shown over
  EXPECT_NE(back.find('#'), std::string::npos);
  EXPECT_NE(back.find("\x1b[?25h"), std::string::npos);
}

TEST(TerminalState, PointerIsTheCellWithItsAttributeXored) {
  PseudoTerminal pty(80, 25);
  TerminalDisplay display(pty.slave(), pty.slave());
  ASSERT_EQ(display.enterScreen(), ScreenStatus::ready);
  CellBuffer buffer;
  for (Cell& c : buffer.cells()) c = {'.', 0x1F};
  display.showCells(buffer, {0, 0, 80, 25});
  ASSERT_TRUE(display.resetMouse(false));
  display.setMousePosition(8 * 7, 8 * 3);
  (void)pty.output();
  display.showPointer();
  // 1Fh XOR 77h = 68h: dark grey on brown.
  EXPECT_NE(pty.output().find("\x1b[4;8H\x1b[90;43m."), std::string::npos);
  pty.type("\x1b[<35;20;10M");
  ASSERT_TRUE(inputArrived(pty.slave()));
  (void)display.mouseState();
  const std::string moved = pty.output();
  EXPECT_NE(moved.find("\x1b[4;8H\x1b[97;44m."), std::string::npos) << "the old cell comes back";
  EXPECT_NE(moved.find("\x1b[10;20H\x1b[90;43m."), std::string::npos) << "drawn at the new place";
}

}  // namespace
}  // namespace dk
