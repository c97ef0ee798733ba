#pragma once
// The command line below the panels: the prompt (the current directory, or
// its drive alone without the path prompt option) and what was typed after
// it. Printable characters are added, Backspace takes the last one back, Esc
// clears the line; running what was typed is not there yet, so Enter on it
// leaves it as it is.

#include <string>
#include <string_view>

#include "dk/panels/panel_context.h"

namespace dk {

class CommandLine final : public CommandLineEditor {
 public:
  explicit CommandLine(Panels& panels) : panels_(panels) {}

  [[nodiscard]] const std::string& typed() const { return typed_; }

  [[nodiscard]] bool empty() const override { return typed_.empty(); }
  void draw() override;
  void clear() override;
  void placeCursor() override { draw(); }
  Continuation typeKey(KeyWord key) override;
  Continuation run() override { return Continuation::auto_save; }
  Continuation runProgram(std::string_view) override { return Continuation::auto_save; }

 private:
  Panels& panels_;
  std::string typed_;
};

}  // namespace dk
