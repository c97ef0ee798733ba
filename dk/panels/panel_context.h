#pragma once
// What the panel commands work with: the panels, the key reader, the mouse,
// the dialogs, the command line and the registry of the other commands.

#include <string_view>

#include "dk/core/command_registry.h"
#include "dk/data/key_words.h"
#include "dk/panels/panels.h"
#include "dk/screen/dialog.h"
#include "dk/screen/key_reader.h"
#include "dk/screen/mouse.h"

namespace dk {

// The command line as the panel commands see it.
class CommandLineEditor {
 public:
  [[nodiscard]] virtual bool empty() const = 0;
  virtual void draw() = 0;
  virtual void clear() = 0;
  // Puts the cursor on the command line (after every command).
  virtual void placeCursor() = 0;
  // Gives a key no command claimed to the line editor.
  virtual Continuation typeKey(KeyWord key) = 0;
  // Enter on the command line: the loop ends to run it, or goes on.
  virtual Continuation run() = 0;
  // Enter on a program in a panel: its name is run as a command.
  virtual Continuation runProgram(std::string_view name) = 0;

 protected:
  ~CommandLineEditor() = default;
};

struct PanelContext {
  Panels& panels;
  KeyReader& keys;
  Mouse& mouse;
  Dialogs& dialogs;
  CommandLineEditor& command_line;
  CommandRegistry& commands;

  [[nodiscard]] ProgramState& state() { return panels.state(); }
  [[nodiscard]] Screen& screen() { return panels.screen(); }
};

}  // namespace dk
