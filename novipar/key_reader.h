#pragma once

#include <optional>

namespace novipar {

// A console key read without echo.
class KeyReader {
 public:
  virtual ~KeyReader() = default;
  // Whether there is a terminal to read keys from.
  [[nodiscard]] virtual bool hasTerminal() = 0;
  // The key's character; nothing when no key could be read.
  [[nodiscard]] virtual std::optional<char> readKey() = 0;
};

}  // namespace novipar
