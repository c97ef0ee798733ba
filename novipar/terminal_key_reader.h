#pragma once

#include "novipar/key_reader.h"

namespace novipar {

// Reads one key from the controlling terminal (/dev/tty) without echo, restoring the
// terminal's modes afterwards. A key that sends a sequence (arrows, function keys)
// counts as one key other than Esc.
class TerminalKeyReader final : public KeyReader {
 public:
  [[nodiscard]] bool hasTerminal() override;
  [[nodiscard]] std::optional<char> readKey() override;
};

}  // namespace novipar
