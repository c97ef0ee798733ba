// Times a command typed into a two-panel file manager until its panels are
// back, on a pseudo-terminal of 80 x 25 whose screen libvterm keeps (no
// terminal multiplexer in between, so nothing but the program itself is
// timed).
//   round_trip RUNS COMMAND PROGRAM [ARGUMENTS...]
// The program starts and runs COMMAND once; once its output has been quiet
// for half a second its screen is the reference. Each run types COMMAND, waits until it shows,
// notes the moment and sends Enter; the run ends when the screen has left
// the reference (the panels gave way to the commands' screen) and then is
// the reference again (the panels and an empty command line are back). Prints
// every run and the median, in milliseconds.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rows = 25;
constexpr int columns = 80;

class Terminal {
 public:
  explicit Terminal(char** argv) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    // Answers to the program's queries go back to it.
    vterm_output_set_callback(
        vt_, [](const char* s, std::size_t n, void* self) { (void)!::write(static_cast<Terminal*>(self)->master_, s, n); },
        this);
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ::execvp(argv[0], argv);
      std::perror(argv[0]);
      ::_exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    vterm_free(vt_);
  }
  bool started() const { return pid_ > 0; }
  void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }

  // Feeds what arrives within `milliseconds` to the screen; false when nothing came.
  bool pump(int milliseconds) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, milliseconds) <= 0) return false;
    char buffer[65536];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    vterm_input_write(vt_, buffer, static_cast<std::size_t>(got));
    return true;
  }
  // Waits until the output has been quiet for `quiet` milliseconds.
  void settle(int quiet) {
    while (pump(quiet)) {
    }
  }
  std::vector<std::uint32_t> cells() const {
    std::vector<std::uint32_t> out;
    out.reserve(rows * columns);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        out.push_back(cell.chars[0]);
      }
    return out;
  }
  std::string text() const {
    std::string out;
    const auto all = cells();
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const std::uint32_t ch = all[static_cast<std::size_t>(r * columns + c)];
        out += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : ch == 0 ? ' ' : '#';
      }
      out += '\n';
    }
    return out;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: round_trip RUNS COMMAND PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const std::string command = argv[2];
  Terminal terminal(argv + 3);
  if (!terminal.started()) return 1;
  terminal.settle(500);
  // One untimed run first: what a program shows only after its first
  // command (and the interpreter it starts for it) is then in place.
  terminal.type(command);
  terminal.settle(200);
  terminal.type("\r");
  terminal.settle(500);
  const auto reference = terminal.cells();
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    terminal.type(command);
    const auto typed_deadline = Clock::now() + std::chrono::seconds(10);
    while (terminal.cells() == reference && Clock::now() < typed_deadline) terminal.pump(100);
    terminal.settle(50);
    const auto typed = terminal.cells();
    const auto start = Clock::now();
    terminal.type("\r");
    const auto deadline = start + std::chrono::seconds(10);
    bool left = false;
    for (;;) {
      if (Clock::now() > deadline) {
        std::fprintf(stderr, "run %d: the panels did not come back; the screen:\n%s", run + 1, terminal.text().c_str());
        return 1;
      }
      if (!terminal.pump(100)) continue;
      const auto now = terminal.cells();
      if (!left) left = now != typed && now != reference;
      if (left && now == reference) break;
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    terminal.settle(50);
  }
  for (const double t : times) std::printf("%.2f ", t);
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  std::printf("\nmedian of %zu: %.2f ms\n", n, median);
  return 0;
}
