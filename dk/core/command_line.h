#pragma once
// The command line below the panels: the prompt (the drive of the current
// directory, its path with the path prompt option, "?" when it cannot be
// read, then ">") and the command buffer of the carry-over block, edited
// by the line editor with the maximum of 123 characters. Enter puts the line
// into the history and hands it over to be run; the history is stepped
// through (Ctrl-E, Ctrl-X), completed from (Ctrl-Enter), and names and
// directories of the panels are inserted into the line as the host names
// them, quoted for the shell.

#include <string>
#include <string_view>

#include "dk/core/command_history.h"
#include "dk/panels/panel_context.h"
#include "dk/screen/line_editor.h"

namespace dk {

// Columns before the cursor kept visible when the line scrolls.
inline constexpr int command_line_scroll_margin = 5;

class CommandLine final : public CommandLineEditor {
 public:
  explicit CommandLine(Panels& panels) : panels_(panels) {}

  // The text of the command line.
  [[nodiscard]] std::string typed() const { return std::string(line().view()); }
  [[nodiscard]] std::string prompt() const;

  [[nodiscard]] bool empty() const override;
  void draw() override;
  void clear() override;
  void placeCursor() override { draw(); }
  Continuation typeKey(KeyWord key) override;
  // Enter: the line goes into the history (unless empty or the same as the
  // most recent entry) and is handed over to be run.
  Continuation run() override;
  // Enter on a program file: its name is typed into the empty line and run.
  Continuation runProgram(std::string_view name) override;

  // Replaces the line with `text` (cursor at its end).
  void replace(std::string_view text);
  // Inserts `text` at the cursor; false, nothing inserted, when it does not
  // fit within the 123 characters.
  bool insert(std::string_view text);
  // The name of a panel entry, or a directory, as a command takes it: its
  // host name or path, quoted for the shell. Empty when there is none.
  [[nodiscard]] std::string commandNameOf(std::string_view directory, std::string_view name);
  [[nodiscard]] std::string commandPathOf(std::string_view directory);

  // Whether names are host paths ("/...") rather than DOS paths.
  [[nodiscard]] bool hostNames();
  [[nodiscard]] EditedLine line() const;
  [[nodiscard]] CommandHistory history() const;
  [[nodiscard]] Panels& panels() { return panels_; }

  // Ctrl-Enter: completion steps through the entries starting with what
  // was typed before the first Ctrl-Enter.
  void complete();

 private:
  void keepRowBelowPanel();
  Panels& panels_;
  std::string completion_prefix_;
  std::string completed_;  // the line as the last completion left it
};

}  // namespace dk
