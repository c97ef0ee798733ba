#pragma once
// The host command runner. Commands run on a pseudo-terminal of their own:
// what they print goes straight to DK's terminal and into the user screen
// (libvterm); keys typed on the terminal go to them; a resize of the
// terminal is passed on (the pseudo-terminal's programs get SIGWINCH), and
// Ctrl-C, Ctrl-Z and the like are the pseudo-terminal's own signals. While
// a command runs the terminal is in raw mode; its settings are put back
// exactly afterwards. SIGTERM, SIGHUP, SIGINT or SIGQUIT to DK meanwhile end
// the command, give the terminal back, and then take their usual course.
//
// The interpreter is started in the command's directory. For a POSIX shell
// (sh, bash, dash, zsh, ksh, mksh, ash, busybox) the runner learns the exit
// status and the directory left behind through a private pipe: for the
// fresh interpreter an exit trap writes the directory; the persistent
// interpreter reads the commands from one pipe and reports each one on
// another, with job control on so that every command gets a process group
// of its own. Other interpreters get "-c command" and report only their exit
// status; quick execute then starts a fresh one.

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "dk/core/command_runner.h"
#include "dk/platform/host/user_screen_vterm.h"

namespace dk {

class HostCommandRunner final : public CommandRunner {
 public:
  // `input_fd` and `output_fd` are DK's terminal.
  HostCommandRunner(int input_fd, int output_fd);
  ~HostCommandRunner() override;
  HostCommandRunner(const HostCommandRunner&) = delete;
  HostCommandRunner& operator=(const HostCommandRunner&) = delete;

  // Commands, texts, the interpreter's and the program's paths come in code
  // page 437, as DK holds them; the host sees them in UTF-8.
  void setInterpreter(std::string_view host_path) override;
  [[nodiscard]] std::string interpreter() const override { return interpreter_; }
  void setWorkingDirectory(std::string_view host_path) override { directory_ = host_path; }
  [[nodiscard]] std::string workingDirectory() const override { return directory_; }

  CommandResult run(std::string_view command, CommandPath path) override;
  void write(std::string_view text) override;
  RetryAnswer waitForEnterOrEscape() override;
  ScreenPlace captureUserScreen(CellBuffer& into, int rows) override;
  void showUserScreen(const CellBuffer& cells, int rows, ScreenPlace cursor) override;
  // The loader gets one end of a socket pair as its descriptor 3 and the
  // arguments "QZX 3"; stdin and stdout are /dev/null.
  LoaderAnswer startLoader(std::string_view program_host_path, std::uint16_t image_end) override;

  // The persistent interpreter's process, 0 when none runs.
  [[nodiscard]] pid_t persistentInterpreter() const { return shell_.pid; }
  [[nodiscard]] int persistentProcess() const override { return shell_.pid; }
  // Ends the persistent interpreter (the next quick execute starts another).
  void endPersistentInterpreter();

 private:
  struct Child {
    pid_t pid = 0;
    int pidfd = -1;
    int commands = -1;  // persistent interpreter: where commands are written
    int reports = -1;   // where the status and directory are read
  };
  enum class Started { ok, missing, failed };

  bool openTerminal();
  void prepareTerminal();
  Started spawn(Child& child, const std::vector<std::string>& arguments, bool persistent);
  // Passes output and keys through until the command is over; the signal
  // that asked DK to end, if any, or 0.
  int pump(Child& child, bool persistent, int signal_fd, CommandResult& result);
  // Passes what the pseudo-terminal printed on, at most `limit` bytes; false
  // when nobody holds it open any more.
  bool passOutput(std::size_t limit);
  void drainOutput();
  void output(std::string_view bytes);
  void resizeFromTerminal();
  void endChild(Child& child, int first_signal);
  void resetModesLeftOn();

  int input_fd_;
  int output_fd_;
  bool output_open_ = true;
  std::string interpreter_ = "/bin/sh";
  std::string directory_;
  std::string shell_directory_;  // last reported by the persistent interpreter
  int master_ = -1;
  std::string slave_path_;
  termios initial_settings_{};  // the pseudo-terminal's settings when it was opened
  Child shell_;
  UserScreenVterm screen_{25, 80};
};

// Whether `interpreter` (a path) names a POSIX shell that the runner can
// ask for the exit status and directory.
[[nodiscard]] bool isPosixShell(std::string_view interpreter);

}  // namespace dk
