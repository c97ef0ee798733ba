#include "dk/platform/host/command_runner.h"

#include "dk/platform/host/os_codepage.h"
#include "dk/platform/host/resident_processes.h"
#include "dk/platform/host/terminal_colours.h"
#include "dk/platform/host/terminal_glyphs.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

extern char** environ;

namespace dk {
namespace {

// Puts `from` on descriptor `to` for a program about to be started (in the
// child before the exec: async-signal-safe calls only), also when it is
// there already and marked close-on-exec.
void handDown(int from, int to) {
  if (from == to) {
    ::fcntl(to, F_SETFD, 0);
  } else {
    ::dup2(from, to);
  }
}

// What the child needs between its start and the exec of the interpreter.
struct InterpreterStart {
  const char* slave_path;
  const char* directory;
  const char* program;
  char* const* argv;
  int commands;  // the command pipe's read end for the persistent interpreter; -1 for a fresh one
  int reports;
  int failure;   // gets errno when the exec fails
};

// In the child, on a stack of its own: the pseudo-terminal becomes its
// controlling terminal and standard streams, the pipes go to 3 and 4, the
// signals get their defaults, and the interpreter is executed. Only
// async-signal-safe calls; nothing the parent uses afterwards is written
// (nor the address sanitizer's shadow of the borrowed memory).
[[gnu::no_sanitize_address]] int startInterpreter(void* given) {
  const InterpreterStart& start = *static_cast<const InterpreterStart*>(given);
  ::setsid();
  const int slave = ::open(start.slave_path, O_RDWR);
  if (slave >= 0) {
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    if (slave > 2) ::close(slave);
  }
  // The report end may sit on 3 already (then it is moved out of the way)
  // or on its own place (then dup2 would leave it closed on exec).
  int report_end = start.reports;
  if (start.commands >= 0 && report_end == 3) report_end = ::fcntl(report_end, F_DUPFD, 5);
  if (start.commands >= 0) handDown(start.commands, 3);
  handDown(report_end, 4);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int number = 1; number < NSIG; ++number) ::sigaction(number, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::chdir(start.directory) != 0) (void)!::chdir("/");
  ::execv(start.program, start.argv);
  const int error = errno;
  (void)!::write(start.failure, &error, sizeof error);
  ::_exit(127);
}

// Starts the interpreter in a child that borrows DK's memory until it has
// executed it (as vfork does, on a stack of its own), so that DK's page
// tables are not copied for a process that only executes another program.
// Signals stay blocked meanwhile: no handler of DK's runs in the child
// before it has put them all back to their defaults.
pid_t startSharingMemory(InterpreterStart& start) {
  constexpr std::size_t stack_size = 64 * 1024;
  const auto stack = std::make_unique<std::uint64_t[]>(stack_size / sizeof(std::uint64_t));
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const int saved_errno = errno;
  const pid_t pid = ::clone(startInterpreter, stack.get() + stack_size / sizeof(std::uint64_t),
                            CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  const int clone_errno = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = pid < 0 ? clone_errno : saved_errno;
  return pid;
}

// The persistent interpreter: commands arrive on fd 3, one a line; after
// each the status and the directory go to fd 4 ("status\ndirectory\0").
// The standard streams are put back to the terminal before every command,
// and the private descriptors are closed for the command itself.
constexpr const char* persistent_script =
    "exec 5<&0 6>&1 7>&2\n"
    "set -m 2>/dev/null\n"
    "[ -n \"${BASH_VERSION:-}\" ] && shopt -s expand_aliases\n"
    "while IFS= read -r __dk_command <&3; do\n"
    "  exec 0<&5 1>&6 2>&7\n"
    "  eval \"$__dk_command\" 3<&- 4>&- 5<&- 6>&- 7>&-\n"
    "  printf '%s\\n%s\\0' \"$?\" \"$PWD\" >&4\n"
    "done\n";

// A fresh interpreter: the command is its first argument, and on the way
// out the directory goes to fd 4. Job control gives a background job a
// process group of its own, so that it goes on running (a program that
// stays resident) when the interpreter, which leads the pseudo-terminal's
// session, ends and the foreground group is hung up.
constexpr const char* fresh_script =
    "set -m 2>/dev/null\n"
    "trap 'printf \"%s\\0\" \"$PWD\" >&4' EXIT\n"
    "eval \"$1\" 4>&-\n";

// Reset of terminal modes a command may leave on: the alternate screen,
// application cursor keys and keypad, mouse reporting, bracketed paste,
// a hidden cursor, colours.
constexpr std::string_view mode_reset =
    "\x1b[?1l\x1b>\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?2004l\x1b[?25h\x1b[0m";

constexpr std::size_t pending_input_limit = 64 * 1024;

std::atomic<int> signal_pipe_write{-1};

void noteSignal(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  if (const int fd = signal_pipe_write.load(); fd >= 0) (void)!::write(fd, &byte, 1);
  errno = saved;
}

// The signals DK follows while a command runs, noted through a pipe and
// given back to their previous handlers at the end.
class SignalScope {
 public:
  static constexpr std::array<int, 5> followed = {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT};
  SignalScope() {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
    signal_pipe_write.store(pipe_[1]);
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < followed.size(); ++i) ::sigaction(followed[i], &action, &previous_[i]);
  }
  ~SignalScope() {
    for (std::size_t i = 0; i < followed.size(); ++i) ::sigaction(followed[i], &previous_[i], nullptr);
    signal_pipe_write.store(-1);
    if (pipe_[0] >= 0) ::close(pipe_[0]);
    if (pipe_[1] >= 0) ::close(pipe_[1]);
  }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;
  [[nodiscard]] int fd() const { return pipe_[0]; }

 private:
  int pipe_[2] = {-1, -1};
  std::array<struct sigaction, followed.size()> previous_{};
};

// Raw mode on DK's terminal while a command runs; the settings come back
// exactly as they were.
class RawTerminal {
 public:
  explicit RawTerminal(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    ::cfmakeraw(&raw);
    active_ = ::tcsetattr(fd_, TCSADRAIN, &raw) == 0;
  }
  ~RawTerminal() {
    if (active_) ::tcsetattr(fd_, TCSADRAIN, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

int openProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int statusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 0;
}

// Waits up to `milliseconds` for the child to end; its wait status, or -1.
int reap(pid_t pid, int pidfd, int milliseconds) {
  int status = 0;
  for (int waited = 0;; waited += 10) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return 0;
    if (waited >= milliseconds) return -1;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, 10);
    } else {
      ::usleep(10000);
    }
  }
}

}  // namespace

bool isPosixShell(std::string_view interpreter) {
  const std::size_t slash = interpreter.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? interpreter : interpreter.substr(slash + 1);
  constexpr std::array<std::string_view, 8> shells = {"sh", "bash", "dash", "zsh", "ksh", "mksh", "ash", "busybox"};
  for (std::string_view shell : shells)
    if (name == shell) return true;
  return false;
}

HostCommandRunner::HostCommandRunner(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) != nullptr) directory_ = buffer;
  winsize size{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    screen_.resize(size.ws_row, size.ws_col);
}

HostCommandRunner::~HostCommandRunner() {
  endPersistentInterpreter();
  closeFd(master_);
}

bool HostCommandRunner::openTerminal() {
  if (master_ >= 0) return true;
  int master = -1;
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
  ::tcgetattr(slave, &initial_settings_);
  ::close(slave);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  master_ = master;
  slave_path_ = name;
  return true;
}

// Every command starts with the settings a new terminal has (a command
// that left raw mode behind does not pass it on), the terminal's size, and
// no keys typed before it.
void HostCommandRunner::prepareTerminal() {
  ::tcsetattr(master_, TCSANOW, &initial_settings_);
  ::tcflush(master_, TCIFLUSH);
  resizeFromTerminal();
}

void HostCommandRunner::resizeFromTerminal() {
  winsize size{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    size.ws_row = static_cast<unsigned short>(screen_.rows());
    size.ws_col = static_cast<unsigned short>(screen_.columns());
  }
  if (master_ >= 0) ::ioctl(master_, TIOCSWINSZ, &size);
  if (size.ws_row != screen_.rows() || size.ws_col != screen_.columns()) screen_.resize(size.ws_row, size.ws_col);
}

HostCommandRunner::Started HostCommandRunner::spawn(Child& child, const std::vector<std::string>& arguments,
                                                    bool persistent) {
  int commands[2] = {-1, -1};
  int reports[2] = {-1, -1};
  int failure[2] = {-1, -1};
  auto close_all = [&] {
    for (int* pair : {commands, reports, failure}) {
      closeFd(pair[0]);
      closeFd(pair[1]);
    }
  };
  if ((persistent && ::pipe2(commands, O_CLOEXEC) != 0) || ::pipe2(reports, O_CLOEXEC) != 0 ||
      ::pipe2(failure, O_CLOEXEC) != 0) {
    close_all();
    return Started::failed;
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const char* slave_path = slave_path_.c_str();
  const char* directory = directory_.c_str();
  const char* program = interpreter_.c_str();

  InterpreterStart start{slave_path, directory, program, argv.data(), persistent ? commands[0] : -1,
                         reports[1], failure[1]};
  const pid_t pid = startSharingMemory(start);
  if (pid < 0) {
    close_all();
    return Started::failed;
  }
  closeFd(failure[1]);
  closeFd(commands[0]);
  closeFd(reports[1]);
  int error = 0;
  ssize_t got;
  do got = ::read(failure[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  closeFd(failure[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    int status;
    ::waitpid(pid, &status, 0);
    closeFd(commands[1]);
    closeFd(reports[0]);
    return error == ENOENT || error == ENOTDIR ? Started::missing : Started::failed;
  }
  child.pid = pid;
  child.pidfd = openProcessFd(pid);
  child.commands = commands[1];
  child.reports = reports[0];
  if (child.reports >= 0) ::fcntl(child.reports, F_SETFL, ::fcntl(child.reports, F_GETFL) | O_NONBLOCK);
  return Started::ok;
}

CommandResult HostCommandRunner::run(std::string_view typed, CommandPath path) {
  typed = typed.substr(0, std::min(typed.find_first_of("\r\n"), typed.size()));
  const std::string converted = codePage437ToUtf8(typed);
  const std::string_view command = converted;
  if (interpreter_.empty()) return {CommandStart::interpreter_missing, 0};
  if (!openTerminal()) return {CommandStart::start_failed, 0};
  const bool posix = isPosixShell(interpreter_);
  const bool persistent = path == CommandPath::quick_execute && posix;

  CommandResult result;
  int ending_signal = 0;
  {
    RawTerminal raw(input_fd_);
    SignalScope signals;
    prepareTerminal();
    Child fresh;
    Child& child = persistent ? shell_ : fresh;
    if (persistent && child.pid == 0) {
      const Started started = spawn(shell_, {interpreter_, "-c", persistent_script, "sh"}, true);
      if (started != Started::ok)
        return {started == Started::missing ? CommandStart::interpreter_missing : CommandStart::start_failed, 0};
      shell_directory_ = directory_;
    }
    if (persistent) {
      // A directory set by DK since the interpreter last reported its own.
      std::string line;
      if (!directory_.empty() && directory_ != shell_directory_) {
        line = "cd -- '";
        for (char c : directory_) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "' 2>/dev/null; ";
      }
      line.append(command);
      line += '\n';
      // The commands pipe is written in one go (a command line is far below
      // the pipe's atomic size).
      if (::write(child.commands, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        endPersistentInterpreter();
        return {CommandStart::start_failed, 0};
      }
    } else {
      std::vector<std::string> arguments;
      if (posix)
        arguments = {interpreter_, "-c", fresh_script, "sh", std::string(command)};
      else
        arguments = {interpreter_, "-c", std::string(command)};
      const Started started = spawn(child, arguments, false);
      if (started != Started::ok)
        return {started == Started::missing ? CommandStart::interpreter_missing : CommandStart::start_failed, 0};
    }
    ending_signal = pump(child, persistent, signals.fd(), result);
    if (!persistent) endChild(child, 0);
    resetModesLeftOn();
  }
  if (ending_signal != 0) {
    endPersistentInterpreter();
    ::raise(ending_signal);
  }
  return result;
}

int HostCommandRunner::pump(Child& child, bool persistent, int signal_fd, CommandResult& result) {
  std::string pending;  // keys read from the terminal, not yet taken by the pseudo-terminal
  std::string report;
  bool input_open = true;
  bool master_open = true;
  auto finish_report = [&] {
    // "status\ndirectory" (persistent) or "directory" (fresh).
    const std::size_t zero = report.find('\0');
    std::string_view text(report.data(), zero == std::string::npos ? report.size() : zero);
    if (persistent) {
      const std::size_t line = text.find('\n');
      if (line == std::string_view::npos) return;
      result.exit_status = std::atoi(std::string(text.substr(0, line)).c_str()) & 0xFF;
      text.remove_prefix(line + 1);
    }
    if (!text.empty() && text.front() == '/') {
      directory_ = std::string(text);
      shell_directory_ = directory_;
    }
  };
  auto read_report = [&]() -> bool {  // false at the end of the pipe
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(child.reports, buffer, sizeof buffer);
      if (got > 0) {
        report.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      return got < 0 && errno == EAGAIN;
    }
  };
  auto interpreter_ended = [&](int wait_status) {
    result.exit_status = statusOf(wait_status);
    read_report();
    if (!persistent) finish_report();
    closeFd(child.pidfd);
    closeFd(child.commands);
    closeFd(child.reports);
    child.pid = 0;
    drainOutput();
    return 0;
  };

  for (;;) {
    std::array<pollfd, 5> fds{};
    std::size_t count = 0;
    auto add = [&](int fd, short events) {
      if (fd < 0) return static_cast<std::size_t>(fds.size());
      fds[count] = {fd, events, 0};
      return count++;
    };
    const std::size_t at_signal = add(signal_fd, POLLIN);
    const std::size_t at_input = add(input_open && pending.size() < pending_input_limit ? input_fd_ : -1, POLLIN);
    const std::size_t at_master =
        add(master_open ? master_ : -1, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)));
    const std::size_t at_process = add(child.pidfd, POLLIN);
    const std::size_t at_report = add(persistent ? child.reports : -1, POLLIN);
    const int ready = ::poll(fds.data(), count, child.pidfd >= 0 ? -1 : 50);
    if (ready < 0 && errno != EINTR) return 0;
    auto has = [&](std::size_t at, short events) { return at < count && (fds[at].revents & events) != 0; };

    if (has(at_signal, POLLIN)) {
      unsigned char numbers[16];
      const ssize_t got = ::read(signal_fd, numbers, sizeof numbers);
      for (ssize_t i = 0; i < got; ++i) {
        if (numbers[i] == SIGWINCH) {
          resizeFromTerminal();
          continue;
        }
        endChild(child, SIGTERM);
        drainOutput();
        return numbers[i];
      }
    }
    if (has(at_input, POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      const ssize_t got = ::read(input_fd_, buffer, sizeof buffer);
      if (got > 0)
        pending.append(buffer, static_cast<std::size_t>(got));
      else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        input_open = false;
    }
    if (has(at_master, POLLOUT) && !pending.empty()) {
      const ssize_t written = ::write(master_, pending.data(), pending.size());
      if (written > 0) pending.erase(0, static_cast<std::size_t>(written));
    }
    if (has(at_master, POLLIN | POLLHUP | POLLERR)) {
      // Nobody holds the pseudo-terminal open any more (EIO): stop
      // listening to it until the command is over.
      if (!passOutput(1 << 20)) master_open = false;
    }
    if (persistent) {
      if (has(at_report, POLLIN | POLLHUP | POLLERR)) {
        const bool open = read_report();
        if (report.find('\0') != std::string::npos) {
          finish_report();
          drainOutput();
          return 0;
        }
        if (!open) return interpreter_ended(reap(child.pid, child.pidfd, 2000));
      }
      if (has(at_process, POLLIN)) return interpreter_ended(reap(child.pid, child.pidfd, 2000));
    } else if (has(at_process, POLLIN) || child.pidfd < 0) {
      const int status = reap(child.pid, child.pidfd, 0);
      if (status != -1) return interpreter_ended(status);
    }
  }
}

bool HostCommandRunner::passOutput(std::size_t limit) {
  char buffer[65536];
  for (std::size_t passed = 0; passed < limit;) {
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got > 0) {
      output(std::string_view(buffer, static_cast<std::size_t>(got)));
      passed += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;
  }
  return true;
}

void HostCommandRunner::drainOutput() {
  if (master_ >= 0) passOutput(4 << 20);
}

void HostCommandRunner::output(std::string_view bytes) {
  screen_.feed(bytes);
  while (output_open_ && !bytes.empty()) {
    const ssize_t written = ::write(output_fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd p{output_fd_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      output_open_ = false;
    }
  }
}

void HostCommandRunner::endChild(Child& child, int first_signal) {
  if (child.pid > 0) {
    if (first_signal != 0) {
      // The interpreter leads the session of the pseudo-terminal: its
      // background jobs, in groups of their own, end with it.
      signalSession(child.pid, first_signal);
      ::kill(-child.pid, first_signal);
      ::kill(-child.pid, SIGHUP);
      if (reap(child.pid, child.pidfd, 500) == -1) {
        signalSession(child.pid, SIGKILL);
        ::kill(-child.pid, SIGKILL);
        reap(child.pid, child.pidfd, 2000);
      }
    } else {
      reap(child.pid, child.pidfd, 0);
    }
  }
  closeFd(child.pidfd);
  closeFd(child.commands);
  closeFd(child.reports);
  child.pid = 0;
}

void HostCommandRunner::endPersistentInterpreter() {
  shell_directory_.clear();
  if (shell_.pid == 0) return;
  closeFd(shell_.commands);  // the interpreter reads the end of its commands and ends
  if (reap(shell_.pid, shell_.pidfd, 200) == -1) endChild(shell_, SIGTERM);
  shell_.pid = 0;
  closeFd(shell_.pidfd);
  closeFd(shell_.reports);
}

void HostCommandRunner::resetModesLeftOn() {
  // Leaving the alternate screen also restores a saved cursor: only when it is on.
  if (screen_.alternateScreen()) output("\x1b[?1049l");
  output(mode_reset);
}

void HostCommandRunner::setInterpreter(std::string_view host_path) { interpreter_ = codePage437ToUtf8(host_path); }

void HostCommandRunner::write(std::string_view text) { output(codePage437ToUtf8(text)); }

ScreenPlace HostCommandRunner::captureUserScreen(CellBuffer& into, int rows) {
  screen_.capture(into, rows);
  rows = std::clamp(rows, 1, max_screen_rows);
  const int row = screen_.cursorRow();
  return {std::min(screen_.cursorColumn(), screen_columns - 1), row - std::max(0, row - rows + 1)};
}

void HostCommandRunner::showUserScreen(const CellBuffer& cells, int rows, ScreenPlace cursor) {
  resizeFromTerminal();
  rows = std::clamp(rows, 1, std::min(max_screen_rows, screen_.rows()));
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  for (int r = 0; r < rows; ++r) {
    out += "\x1b[" + std::to_string(r + 1) + ";1H";
    int last = -1;
    for (int c = 0; c < screen_columns; ++c) {
      const Cell cell = cells.at(c, r);
      if (cell.attribute != last) {
        appendAttribute(out, cell.attribute);
        last = cell.attribute;
      }
      out += glyphUtf8(cell.character);
    }
  }
  out += "\x1b[0m\x1b[" + std::to_string(std::clamp(cursor.row, 0, rows - 1) + 1) + ";" +
         std::to_string(std::clamp(cursor.column, 0, screen_columns - 1) + 1) + "H";
  output(out);
}

LoaderAnswer HostCommandRunner::startLoader(std::string_view program_host_path, std::uint16_t image_end) {
  int pair[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return {CommandStart::start_failed, 0, 0};
  const std::string program = codePage437ToUtf8(program_host_path);
  // Spawned rather than forked: DK's pages need not be copied for a child
  // that only answers with its image sum.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("QZX"), const_cast<char*>("3"), nullptr};
  pid_t pid = -1;
  const int failure = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    ::close(pair[0]);
    ::close(pair[1]);
    const bool missing = failure == ENOENT || failure == ENOTDIR;
    return {missing ? CommandStart::interpreter_missing : CommandStart::start_failed, 0, 0};
  }
  ::close(pair[1]);
  const unsigned char end[2] = {static_cast<unsigned char>(image_end & 0xFF), static_cast<unsigned char>(image_end >> 8)};
  // A loader that is no DK may have ended already: no SIGPIPE for that.
  (void)!::send(pair[0], end, sizeof end, MSG_NOSIGNAL);
  unsigned char sum[2] = {0, 0};
  std::size_t got = 0;
  while (got < sizeof sum) {
    const ssize_t n = ::read(pair[0], sum + got, sizeof sum - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(pair[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const int exit_status = statusOf(status);
  return {CommandStart::ran, got == sizeof sum ? exit_status : 1, static_cast<std::uint16_t>(sum[0] | sum[1] << 8)};
}

RetryAnswer HostCommandRunner::waitForEnterOrEscape() {
  RawTerminal raw(input_fd_);
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = ::read(input_fd_, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return RetryAnswer::abort;
    if (byte == '\r') return RetryAnswer::retry;
    if (byte != 0x1b) continue;
    // Esc alone, or the start of a key's escape sequence (read and ignored).
    pollfd p{input_fd_, POLLIN, 0};
    if (::poll(&p, 1, 25) <= 0) return RetryAnswer::abort;
    char rest[64];
    (void)!::read(input_fd_, rest, sizeof rest);
  }
}

}  // namespace dk
