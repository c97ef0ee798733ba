#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "novipar/return_list.h"

namespace novipar {

// Which configuration access -b asked for.
enum class MechanismChoice { askBios, mechanism1, mechanism2 };

struct Options {
  bool showUsage = false;  // -? (later arguments are not looked at)
  bool verbose = false;    // -v
  ReturnFlags flags;       // -s -u -d -x
  bool direct = false;     // -b
  MechanismChoice mechanism = MechanismChoice::askBios;
  std::vector<std::string> mapFiles;
};

// Arguments starting with "-", and short ones starting with "/", are options chosen by
// their second character (lower case only, unknown letters ignored); every other argument
// names a map file.
[[nodiscard]] Options parseOptions(std::span<const std::string> arguments);

}  // namespace novipar
