#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "novipar/console.h"

namespace novipar {

// The program's environment list as the scanner sets it: texts of name, equals sign and
// value, in the order first set.
class EnvironmentList {
 public:
  // Sets or replaces the variable; false when the text has no name or memory is short.
  [[nodiscard]] bool set(std::string_view text);
  [[nodiscard]] const std::vector<std::string>& variables() const { return variables_; }

 private:
  std::vector<std::string> variables_;
};

// Where the environment list goes at the end of a run: the environment of the shell
// that runs the calling script.
class RootEnvironment {
 public:
  virtual ~RootEnvironment() = default;
  // Returns the exit code when the write-back fails.
  [[nodiscard]] virtual std::optional<ExitCode> writeBack(const EnvironmentList& list,
                                                          Console console) = 0;
};

// A child cannot change its shell's environment on Linux: the variables are written to
// a file of POSIX shell assignments for the script to source. Each value is single-quoted,
// so that sourcing the file can run nothing a map file holds. A variable with an empty
// value is left out of the environment, which for the shell means it is unset.
class ShellAssignmentFile final : public RootEnvironment {
 public:
  // The name of the environment variable naming the file.
  static constexpr const char* fileVariable = "NOVIPAR_ENV_FILE";

  // Without a path there is nowhere to write: the write-back says so and succeeds.
  explicit ShellAssignmentFile(std::optional<std::filesystem::path> path)
      : path_(std::move(path)) {}

  [[nodiscard]] std::optional<ExitCode> writeBack(const EnvironmentList& list,
                                                  Console console) override;

  [[nodiscard]] static std::string assignments(const EnvironmentList& list);

 private:
  std::optional<std::filesystem::path> path_;
};

// The text as one single-quoted shell word: ' becomes '\''.
[[nodiscard]] std::string shellQuoted(std::string_view text);

}  // namespace novipar
