#pragma once
// Running the commands of a command set through the command interpreter.
// The main image hands the terminal over in the user's state (its own
// screen and modes left), runs the commands one by one through this
// interface, and takes the terminal back afterwards. Two ways to run:
// - fresh_interpreter: each command gets its own interpreter (the "/C" form:
//   the interpreter started with "-c" and the command);
// - quick_execute: the commands go, one after another, to one persistent
//   interpreter, so that directory changes, variables and aliases last from
//   one command to the next and from one command set to the next.
// Either way the next command starts in the directory the last one left
// behind, and the interface reports it. The host runs commands on a
// pseudo-terminal whose output reaches the terminal and the user screen;
// the sim records what ran and answers as a test scripted it.

#include <cstdint>
#include <string>
#include <string_view>

#include "dk/core/cell.h"

namespace dk {

enum class CommandPath : std::uint8_t { fresh_interpreter, quick_execute };

enum class CommandStart : std::uint8_t {
  ran,                  // the interpreter ran the command; exit_status holds the outcome
  interpreter_missing,  // the interpreter was not found (DOS errors 2 and 3)
  start_failed,         // it could not be started for another reason
};

struct CommandResult {
  CommandStart start = CommandStart::ran;
  int exit_status = 0;  // 0..255; 128 + n when the command was ended by signal n
  friend bool operator==(const CommandResult&, const CommandResult&) = default;
};

enum class RetryAnswer : std::uint8_t { retry, abort };

struct ScreenPlace {
  int column = 0;
  int row = 0;
  friend bool operator==(const ScreenPlace&, const ScreenPlace&) = default;
};

// The reload: DK's own program file started in loader mode hands back its
// image sum.
struct LoaderAnswer {
  CommandStart start = CommandStart::ran;  // interpreter_missing: the file is not there
  int exit_status = 0;                      // the loader's exit code (128 + n for signal n)
  std::uint16_t image_sum = 0;              // the word the loader put in place of the end offset
  friend bool operator==(const LoaderAnswer&, const LoaderAnswer&) = default;
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;

  // The interpreter (host path: COMSPEC, else $SHELL, else /bin/sh); "" when
  // there is none, which makes every run report interpreter_missing.
  virtual void setInterpreter(std::string_view host_path) = 0;
  [[nodiscard]] virtual std::string interpreter() const = 0;
  // The host directory the next command starts in: set before a command set
  // (DK's current directory), moved by the commands themselves.
  virtual void setWorkingDirectory(std::string_view host_path) = 0;
  [[nodiscard]] virtual std::string workingDirectory() const = 0;

  // Runs one command (at most 123 characters; a carriage return or line feed
  // ends it) and returns when it is over. Keys typed meanwhile go to it.
  virtual CommandResult run(std::string_view command, CommandPath path) = 0;
  // Text written as the BIOS teletype writes it (echoes, messages; "\r\n"
  // line ends): on the terminal and into the user screen.
  virtual void write(std::string_view text) = 0;
  // Waits for exactly Enter (retry) or Esc (abort); other keys are ignored.
  // A terminal that is gone answers abort.
  virtual RetryAnswer waitForEnterOrEscape() = 0;
  // What the terminal shows: the first 80 columns of `rows` rows, as code
  // page 437 characters and PC attributes; the cursor's place in them.
  virtual ScreenPlace captureUserScreen(CellBuffer& into, int rows) = 0;
  // Before a command set: the terminal shows these `rows` rows of cells
  // with the cursor at `cursor` (the user screen DK put back), and so does
  // the user screen that the commands then print on.
  virtual void showUserScreen(const CellBuffer& cells, int rows, ScreenPlace cursor) = 0;
  // Starts DK's own program file in loader mode, hands it `image_end` and
  // takes back the word it answers with.
  virtual LoaderAnswer startLoader(std::string_view program_host_path, std::uint16_t image_end) = 0;
  // The process of the persistent interpreter, 0 when none runs (or where
  // commands are no processes).
  [[nodiscard]] virtual int persistentProcess() const { return 0; }
};

}  // namespace dk
