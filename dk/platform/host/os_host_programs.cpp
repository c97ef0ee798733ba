// Programs on the host: load and execute as a host process started in the
// host directory of the current directory, and the persistent interpreter
// of the back door.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dk/platform/host/os_host.h"
#include "dk/platform/host/os_interpreter.h"

// Runs host programs for the DOS side and turns their endings into DOS results. Two of the ways in
// resolve the program to an executable host file, spawn it in the host directory of the current
// directory and wait for it. The third keeps one shell alive between calls and talks to it over
// two pipes, one for command lines and one for answers. Where a shell ran the command, the
// directory it ended in comes back through a pipe and is adopted as the current one. Spawn errors
// become DOS errors, and wait statuses become an exit code.
extern char** environ;

namespace dk {

namespace {

// The argv of posix_spawn: pointers into `arguments`, ended by a null pointer.
std::vector<char*> argumentVector(std::vector<std::string>& arguments) {
  // The pointers lead into the strings themselves, so the vector passed in must stay alive and
  // unchanged until the spawn has returned.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

std::string HostOs::interpreterHostPath() {
  auto block = environmentBlock();
  std::string comspec;
  // The block is a run of zero-ended strings closed by an empty one, so a zero where a string
  // should start ends the loop. Of several COMSPEC entries the last one counts.
  for (std::size_t i = 0; i < block.size() && block[i] != 0;) {
    std::string text;
    while (i < block.size() && block[i] != 0) text += static_cast<char>(block[i++]);
    ++i;
    if (text.starts_with("COMSPEC=")) comspec = text.substr(8);
  }
  auto host = comspec.empty() ? DosResult<std::string>::failure(dos_error::file_not_found) : hostPathOf(comspec);
  // Without a COMSPEC, or with one that has no host path, the host's own shell stands in, so the
  // caller gets a path in every case.
  return host.ok() ? host.value : std::string("/bin/sh");
}

// Checks in an order that decides the error: first the DOS name, then its host place, then whether
// a file is there, then whether it may be executed. A file without execute permission is thus
// bad_format, not file_not_found.
DosResult<HostOs::ProgramPlace> HostOs::programPlace(std::string_view program) {
  using Result = DosResult<ProgramPlace>;
  auto resolved = programFile(program);
  if (!resolved.ok()) return Result::failure(resolved.error);
  auto where = host_.place(resolved.value);
  if (!where.ok()) return Result::failure(where.error);
  // A link that leads nowhere is a program that is not there.
  struct stat info {};
  if (::stat(where.value.host.c_str(), &info) != 0) return Result::failure(dos_error::file_not_found);
  if (::access(where.value.host.c_str(), X_OK) != 0) return Result::failure(dos_error::bad_format);
  return {dos_error::none, ProgramPlace{resolved.value.canonical(), where.value.host}};
}

DosResult<ExitStatus> HostOs::execute(std::string_view program, std::string_view tail) {
  using Result = DosResult<ExitStatus>;
  auto place = programPlace(program);
  if (!place.ok()) return Result::failure(place.error);
  if (systemCallHook() != nullptr) systemCallHook()->programStarting(place.value.canonical);
  // A DOS command tail is 128 bytes: a length byte, up to 126 characters and the closing carriage
  // return.
  tail = tail.substr(0, 126);

  std::vector<std::string> arguments{place.value.host};
  int directory_pipe[2] = {-1, -1};
  bool interpreter = place.value.host == interpreterHostPath();
  std::string_view rest = tail;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // The switch has this meaning for the COMSPEC program alone; to another program "/C" is an
  // ordinary argument.
  if (interpreter && rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'C' || rest[1] == 'c')) {
    // COMMAND /C: the command runs through the interpreter, which then
    // reports the directory it ended in (DOS keeps one current directory
    // for all programs).
    rest.remove_prefix(2);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (::pipe2(directory_pipe, O_CLOEXEC) != 0) return Result::failure(dos_error::not_enough_memory);
    arguments.push_back("-c");
    // The status is saved before pwd replaces it, so the command's own code is what the shell
    // exits with. A command such as "exit 3" leaves before pwd runs: the code is 3, the pipe stays
    // empty and the current directory is kept.
    arguments.push_back(std::string(rest) + "\n__dk_status=$?; pwd -P >&9 2>/dev/null; exit $__dk_status");
  } else {
    while (!rest.empty()) {
      // Blanks and tabs separate, and quotes have no meaning here. "A  B" gives "A", then an empty
      // piece at the second blank, which is skipped, then "B".
      auto cut = rest.find_first_of(" \t");
      if (cut != 0) arguments.emplace_back(rest.substr(0, cut));
      rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
  }
  auto argv = argumentVector(arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string directory = hostCurrentDirectory();
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // The copy on 9 loses the close-on-exec flag and reaches the shell, while the original pipe ends
  // close at the exec.
  if (directory_pipe[1] >= 0) posix_spawn_file_actions_adddup2(&actions, directory_pipe[1], 9);
  pid_t child = -1;
  int failure = ::posix_spawn(&child, place.value.host.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Must come before the read loop: while this process holds a write end, the read would not see
  // the end of the pipe.
  if (directory_pipe[1] >= 0) ::close(directory_pipe[1]);
  if (failure != 0) {
    if (directory_pipe[0] >= 0) ::close(directory_pipe[0]);
    // ENOENT is still possible after the checks, for instance for a script whose "#!" line names a
    // missing interpreter.
    return Result::failure(failure == ENOENT ? dos_error::file_not_found
                           : failure == ENOEXEC ? dos_error::bad_format
                                                : dos_error::not_enough_memory);
  }
  std::string ended_in;
  if (directory_pipe[0] >= 0) {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(directory_pipe[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
      if (got > 0) ended_in.append(buffer, static_cast<std::size_t>(got));
    ::close(directory_pipe[0]);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  while (!ended_in.empty() && ended_in.back() == '\n') ended_in.pop_back();
  if (!ended_in.empty()) adoptHostDirectory(ended_in);
  ExitStatus out;
  if (WIFEXITED(status)) {
    out.code = static_cast<std::uint8_t>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    // A death by signal follows the shell convention: SIGTERM (15) gives 143, and SIGINT (2) gives
    // 130 and is also marked as ended by Ctrl-C.
    out.code = static_cast<std::uint8_t>(128 + WTERMSIG(status));
    out.termination = WTERMSIG(status) == SIGINT ? termination::ctrl_c : termination::normal;
  }
  return {dos_error::none, out};
}

DosResult<ExitStatus> HostOs::startDirectly(std::string_view program, std::string_view file,
                                            std::span<const std::uint8_t> parameters) {
  using Result = DosResult<ExitStatus>;
  auto place = programPlace(program);
  if (!place.ok()) return Result::failure(place.error);
  auto shown = hostPathOf(file);
  if (!shown.ok()) return Result::failure(shown.error);

  std::vector<std::string> arguments{place.value.host, shown.value};
  auto argv = argumentVector(arguments);
  // The environment with the parameter block in DK_PARAMETERS.
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string block = "DK_PARAMETERS=";
  // Two hex digits a byte, high half first: 0x3F becomes "3F". This keeps zero bytes out of the
  // variable's text, which they would cut short.
  for (const std::uint8_t byte : parameters) {
    block += digits[byte >> 4];
    block += digits[byte & 0x0F];
  }
  std::vector<std::string> variables{block};
  // An inherited DK_PARAMETERS is dropped, so the program finds just the block of this call.
  for (char** v = environ; *v != nullptr; ++v)
    if (!std::string_view(*v).starts_with("DK_PARAMETERS=")) variables.emplace_back(*v);
  auto envp = argumentVector(variables);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string directory = hostCurrentDirectory();
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // The program has the terminal: Ctrl-C and Ctrl-\ are its own, DK waits.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);
  sigset_t none;
  sigemptyset(&none);
  // Needed because SIGINT and SIGQUIT are set to be ignored below, before the spawn, and an
  // ignored signal stays ignored across an exec.
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_interrupt {};
  struct sigaction old_quit {};
  ::sigaction(SIGINT, &ignore, &old_interrupt);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  pid_t child = -1;
  const int failure = ::posix_spawn(&child, place.value.host.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  int status = 0;
  if (failure == 0) {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::sigaction(SIGINT, &old_interrupt, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  if (failure != 0)
    return Result::failure(failure == ENOENT ? dos_error::file_not_found
                           : failure == ENOEXEC ? dos_error::bad_format
                                                : dos_error::not_enough_memory);
  ExitStatus out;
  if (WIFEXITED(status)) {
    out.code = static_cast<std::uint8_t>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    out.code = static_cast<std::uint8_t>(128 + WTERMSIG(status));
  }
  return {dos_error::none, out};
}

DosError HostOs::commandInterpreterBackDoor(std::string_view command) {
  if (!interpreter_) {
    int commands[2], answers[2];
    // Close-on-exec keeps the parent's ends out of the shell. If it held the write end of its own
    // command pipe, its read would not end when DK closes that pipe.
    if (::pipe2(commands, O_CLOEXEC) != 0) return dos_error::invalid_function;
    if (::pipe2(answers, O_CLOEXEC) != 0) {
      ::close(commands[0]);
      ::close(commands[1]);
      return dos_error::invalid_function;
    }
    // The shell reads each command line from descriptor 8 and answers on 9
    // with the exit status and the directory it is in; the commands
    // themselves keep the terminal as their standard input and output.
    std::string script =
        "while IFS= read -r __dk_line <&8; do eval \"$__dk_line\"; printf '%s\\n%s\\n' \"$?\" \"$(pwd -P)\" >&9; done";
    std::string shell = "/bin/sh";
    std::vector<std::string> arguments{shell, "-c", script};
    auto argv = argumentVector(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string directory = hostCurrentDirectory();
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // The ends handed down are moved above 9 first: neither may sit on 8
    // or 9, where the other one is put.
    for (int* end : {&commands[0], &answers[1]}) {
      if (*end > 9) continue;
      int moved = ::fcntl(*end, F_DUPFD_CLOEXEC, 10);
      if (moved < 0) continue;
      ::close(*end);
      *end = moved;
    }
    posix_spawn_file_actions_adddup2(&actions, commands[0], 8);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 9);
    auto interpreter = std::make_unique<Interpreter>();
    int failure = ::posix_spawn(&interpreter->pid, shell.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(commands[0]);
    ::close(answers[1]);
    interpreter->commands = commands[1];
    interpreter->answers = answers[0];
    if (failure != 0) {
      interpreter->pid = -1;
      return dos_error::invalid_function;
    }
    interpreter_ = std::move(interpreter);
  }
  std::string line(command);
  // One call must be one line: a second line would bring a second pair of answers, and later calls
  // would read the wrong ones.
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::erase(line, '\r');
  line += '\n';
  if (::write(interpreter_->commands, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    // Dropping the interpreter makes the next call start a new one.
    interpreter_.reset();
    return dos_error::invalid_function;
  }
  std::string answer;
  char c;
  int lines = 0;
  // Read a byte at a time up to the second newline, since the pipe stays open between commands and
  // has no end to wait for.
  while (lines < 2) {
    ssize_t got = ::read(interpreter_->answers, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      interpreter_.reset();  // the commands ended the interpreter ("exit")
      return dos_error::none;
    }
    if (c == '\n') ++lines;
    answer += c;
  }
  auto cut = answer.find('\n');
  // Takes the second line without its newline: for "0\n/home\n" the cut is 1 and the size 8, so 5
  // characters from position 2 give "/home". The status in the first line is not passed on.
  std::string directory = answer.substr(cut + 1, answer.size() - cut - 2);
  if (!directory.empty()) adoptHostDirectory(directory);
  return dos_error::none;
}

}  // namespace dk
