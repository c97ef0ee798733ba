#pragma once
// The environment block of DK: its variables, the program's own path after
// them, and the directories they name (home and temporary files).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/os_services.h"

namespace dk {

// The environment block: NUL-terminated strings up to an empty one, a
// 16-bit count, then the program's own path.
struct EnvironmentLayout {
  std::vector<std::uint8_t> block;
  std::size_t strings_end = 0;   // offset of the empty string that ends the variables
  std::size_t program_path = 0;  // offset of the program's own path (0 = none)
};

[[nodiscard]] EnvironmentLayout readEnvironment(OsServices& os);
// The string at `offset` of the block, up to its zero.
[[nodiscard]] std::string stringAt(const std::vector<std::uint8_t>& block, std::size_t offset);
// Offset of the value of NAME= (0 = absent).
[[nodiscard]] std::size_t valueOffset(const EnvironmentLayout& env, std::string_view name);
// The value of NAME= in the environment block, if present.
[[nodiscard]] std::optional<std::string> environmentValue(OsServices& os, std::string_view name);
// The program's own path, empty when the block has none.
[[nodiscard]] std::string programPath(OsServices& os);

// The home directory: DK= with "\" appended when missing, else the
// program's default home directory.
[[nodiscard]] std::string findHomeDirectory(OsServices& os);
// Where files DK only reads (DK.HLP, DK.MNU, DK.EXT) are looked for, in
// order: the home directory, the program's own directory and its data
// directory (SHARE\DK\ beside the program's directory, as "share/dk" lies
// beside "bin"); each ends in "\" and comes once.
[[nodiscard]] std::vector<std::string> readOnlyFileDirectories(OsServices& os, std::string_view homeDirectory);
// TEMP=, else TMPDIR=, else the home directory.
[[nodiscard]] std::string findTemporaryDirectory(OsServices& os, std::string_view home);

}  // namespace dk
