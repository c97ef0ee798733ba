/*
 * Drives a program inside a private tmux server and turns what tmux prints about the pane into
 * cells that tests can compare. Every request is a separate tmux process: a session method builds
 * the arguments, the socket path is put in front, and runProgram starts it and waits for its end,
 * so requests from one thread take effect in call order. Captured text goes through parseCapture,
 * which follows the colour sequences while filling a Screen. The waiting methods poll such
 * captures, or the status file the pane's shell writes, against a steady-clock deadline. The
 * constructor must have made the directory, since the socket, configuration and status file live
 * in it.
 */
#include "tmux_harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace dk::test {
namespace {

constexpr auto poll_interval = std::chrono::milliseconds(20);
// Swaps the red and blue bits: ANSI counts red as 1 and blue as 4, the PC the other way round, so
// 1 becomes 4 and 3 becomes 6.
constexpr int ansi_to_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Lives as long as the program, so that Screen::at can return a reference to it.
const ScreenCell blank_cell{};

// Runs `arguments` without a shell; returns standard output (when `capture`)
// and sets `status`. Starting the tmux server must not capture: the server
// would keep the pipe open for as long as it runs.
std::string runProgram(const std::vector<std::string>& arguments, int* status, bool capture = true) {
  int out[2];
  // A failed pipe leaves the status as the caller set it; the constructor starts from -1, so the
  // session then counts as not started.
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture)
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  // The pointers refer to the strings in the arguments, which outlive the spawn call.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[8192];
    // Reading up to the end of the output comes before waitpid: a child with more output than the
    // pipe holds would otherwise block in its write while this side waits for it to end.
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int wait_status = -1;
  if (spawned == 0) ::waitpid(pid, &wait_status, 0);
  // Gives -1 for a program that could not be started or was ended by a signal, so 0 means a normal
  // exit with success.
  if (status) *status = spawned == 0 && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return output;
}

// The length of the UTF-8 character starting with `lead`.
std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Updates the two colours in place, so what a sequence doesn't mention keeps its value. For
// example "93;41" gives foreground 11 and background 1. Codes outside the cases below, such as
// bold, change nothing.
void applySgr(std::string_view parameters, int& foreground, int& background) {
  std::vector<int> p;
  int value = 0;
  bool any = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      p.push_back(value);
      value = 0;
      any = false;
    }
  }
  // An empty parameter list counts as a single 0, the reset.
  if (any || p.empty()) p.push_back(value);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      foreground = background = -1;
    } else if (v >= 30 && v <= 37) {
      foreground = v - 30;
    } else if (v >= 90 && v <= 97) {
      foreground = v - 90 + 8;
    } else if (v == 39) {
      foreground = -1;
    } else if (v >= 40 && v <= 47) {
      background = v - 40;
    } else if (v >= 100 && v <= 107) {
      background = v - 100 + 8;
    } else if (v == 49) {
      background = -1;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? foreground : background) = p[i + 2] < 16 ? p[i + 2] : -1;
      // Steps over the mode and the colour number, or a number such as 31 in 38;5;31 would be
      // taken for a colour code of its own. Palette numbers from 16 up have no ANSI index here and
      // become -1, as do RGB colours below.
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      (v == 38 ? foreground : background) = -1;
      i += 4;
    }
  }
}

}  // namespace

int ScreenCell::pcAttribute() const {
  if (foreground < 0 || background < 0) return -1;
  // The low three bits are reordered and bit 3, the bright bit, is kept. Foreground 11 and
  // background 1 give 14 and 4, so the attribute is 4Eh.
  const int fg = ansi_to_pc[foreground & 7] | (foreground & 8);
  const int bg = ansi_to_pc[background & 7] | (background & 8);
  return bg << 4 | fg;
}

// A position outside the captured screen yields the blank cell instead of failing. Other
// references point into this Screen and end with it.
const ScreenCell& Screen::at(int column, int row) const {
  if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 ||
      column >= static_cast<int>(rows[static_cast<std::size_t>(row)].size()))
    return blank_cell;
  return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::string Screen::rowText(int row) const {
  std::string text;
  for (int c = 0; c < columns; ++c) text += at(c, row).glyph;
  return text;
}

// The result has the requested size whatever the text holds: missing cells stay blank, and surplus
// rows and columns are dropped. Each character takes one column.
Screen parseCapture(std::string_view captured, int columns, int rows) {
  Screen screen;
  screen.columns = columns;
  screen.rows.assign(static_cast<std::size_t>(rows), std::vector<ScreenCell>(static_cast<std::size_t>(columns)));
  // Kept outside the loop and not reset at a line end, so a colour set in one row still holds in
  // the next until a sequence changes it.
  int foreground = -1;
  int background = -1;
  int row = 0;
  int column = 0;
  for (std::size_t i = 0; i < captured.size() && row < rows;) {
    const auto c = static_cast<unsigned char>(captured[i]);
    if (c == '\n') {
      ++row;
      column = 0;
      ++i;
      continue;
    }
    if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      // The sequence runs up to its final byte, 40h to 7Eh. Only those ending in m carry colours;
      // the others are skipped. One cut off by the end of the text ends the loop.
      std::size_t end = i + 2;
      while (end < captured.size() && (captured[end] < 0x40 || captured[end] > 0x7E)) ++end;
      if (end < captured.size() && captured[end] == 'm')
        applySgr(captured.substr(i + 2, end - i - 2), foreground, background);
      i = end + 1;
      continue;
    }
    if (c == 0x1B) {  // other escapes (character sets): skip ESC and one byte
      i += 2;
      continue;
    }
    const std::size_t length = std::min(utf8Length(c), captured.size() - i);
    if (column < columns) {
      ScreenCell& cell = screen.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      cell.glyph = std::string(captured.substr(i, length));
      cell.foreground = foreground;
      cell.background = background;
    }
    ++column;
    i += length;
  }
  return screen;
}

TmuxSession::TmuxSession(std::vector<std::string> command, TmuxOptions options) : options_(std::move(options)) {
  std::string pattern = (std::filesystem::temp_directory_path() / "dk-tmux-XXXXXX").string();
  // mkdtemp fills in the pattern itself. On failure the directory stays empty, which also tells
  // the destructor that there is nothing to clean up.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  directory_ = pattern;
  socket_ = directory_ + "/socket";
  const std::string configuration = directory_ + "/tmux.conf";
  {
    // The inner block closes the file, so its contents are written out before tmux reads it.
    std::ofstream conf(configuration);
    // A status line would take a row from the pane, and an escape time above 0 would hold back a
    // lone Esc.
    conf << "set -g status off\n"
            "set -g default-terminal xterm-256color\n"
            "set -g escape-time 0\n"
            "set -g history-limit 0\n";
  }
  std::vector<std::string> arguments = {"-f", configuration, "new-session", "-d",
                                        "-x", std::to_string(options_.columns),
                                        "-y", std::to_string(options_.rows)};
  if (!options_.working_directory.empty()) {
    arguments.push_back("-c");
    arguments.push_back(options_.working_directory);
  }
  for (const auto& [name, value] : options_.environment) {
    arguments.push_back("-e");
    arguments.push_back(name + "=" + value);
  }
  // The program runs under a shell that writes its exit status to a file and
  // then keeps the pane open, so that the screen it left can still be read
  // (tmux clears the pane of a program that ended, and does not always
  // report its status).
  status_file_ = directory_ + "/status";
  // The shell takes the status file as $0 and the command as "$@", which keeps its arguments apart
  // without quoting. Renaming the finished file means that waitForExit finds either no status or a
  // complete one.
  arguments.insert(arguments.end(),
                   {"--", "/bin/sh", "-c", "\"$@\"; echo $? > \"$0.new\"; mv \"$0.new\" \"$0\"; exec sleep 86400",
                    status_file_});
  for (std::string& part : command) arguments.push_back(std::move(part));
  arguments.insert(arguments.begin(), {"tmux", "-S", socket_});
  int status = -1;
  runProgram(arguments, &status, false);
  // Only says that tmux created the session. A command the shell cannot find still counts as
  // started and shows up as exit status 127.
  started_ = status == 0;
}

TmuxSession::~TmuxSession() {
  if (directory_.empty()) return;
  // The server goes first, while its socket still exists in the directory removed below.
  tmux({"kill-server"});
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string TmuxSession::tmux(std::vector<std::string> arguments, int* status) {
  arguments.insert(arguments.begin(), {"tmux", "-S", socket_});
  return runProgram(arguments, status);
}

void TmuxSession::sendKeys(std::initializer_list<std::string_view> keys) {
  // The session was created without a name, and tmux calls the first one on a new server 0.
  std::vector<std::string> arguments = {"send-keys", "-t", "0"};
  for (std::string_view k : keys) arguments.emplace_back(k);
  tmux(arguments);
}

// With -l tmux doesn't look for key names: "Enter" types five letters.
void TmuxSession::sendText(std::string_view text) { tmux({"send-keys", "-t", "0", "-l", std::string(text)}); }

void TmuxSession::sendBytes(std::string_view bytes) {
  std::vector<std::string> arguments = {"send-keys", "-t", "0", "-H"};
  char hex[3];
  for (char b : bytes) {
    // The cast keeps bytes from 80h up at two digits where char is signed; C3h would otherwise
    // expand to ffffffc3 and be cut to "ff".
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(b));
    arguments.emplace_back(hex);
  }
  tmux(arguments);
}

std::vector<std::string> TmuxSession::screenText() {
  const std::string text = tmux({"capture-pane", "-p", "-t", "0"});
  std::vector<std::string> rows;
  std::size_t start = 0;
  // A line break ends a row, so the last one adds no empty row, while blank lines in between are
  // kept.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    rows.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rows;
}

bool TmuxSession::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Looks at least once, even with a zero timeout. Rows are searched one by one, so text that
  // wraps onto the next row is not found.
  do {
    for (const std::string& row : screenText())
      if (row.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(poll_interval);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool TmuxSession::waitForTextGone(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    bool found = false;
    for (const std::string& row : screenText()) found = found || row.find(text) != std::string::npos;
    if (!found) return true;
    std::this_thread::sleep_for(poll_interval);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

Screen TmuxSession::capture() {
  const std::string text = tmux({"capture-pane", "-p", "-e", "-N", "-t", "0"});
  // The pane may have been resized since the start, so its present size is asked for; the options'
  // values stay when the answer cannot be read.
  std::string size = tmux({"display-message", "-p", "-t", "0", "#{pane_width} #{pane_height}"});
  int columns = options_.columns;
  int rows = options_.rows;
  std::sscanf(size.c_str(), "%d %d", &columns, &rows);
  return parseCapture(text, columns, rows);
}

Screen TmuxSession::settledCapture(std::chrono::milliseconds timeout) {
  // Five polls of the same picture: the frame is complete and nothing follows it.
  constexpr int same_needed = 5;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string last = tmux({"capture-pane", "-p", "-e", "-N", "-t", "0"});
  for (int same = 0; same < same_needed && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(poll_interval);
    std::string now = tmux({"capture-pane", "-p", "-e", "-N", "-t", "0"});
    // A single difference starts the count again, so the picture must hold for at least five
    // intervals, 100 ms.
    same = now == last ? same + 1 : 0;
    last = std::move(now);
  }
  return capture();
}

Screen TmuxSession::waitForScreen(const std::function<bool(const Screen&)>& wanted, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Screen screen = capture();
  // The returned screen has always been tested, but after a timeout it doesn't satisfy the
  // condition, so callers must check it themselves.
  while (!wanted(screen) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(poll_interval);
    screen = capture();
  }
  return screen;
}

std::optional<int> TmuxSession::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::ifstream file(status_file_);
    int status = -1;
    // Until the shell has renamed the file into place, opening it fails, and so does this read,
    // and the loop goes on.
    if (file >> status) return status;
    std::this_thread::sleep_for(poll_interval);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "0", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

}  // namespace dk::test
