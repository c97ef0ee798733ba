#include "novipar/options.h"

namespace novipar {
namespace {

// DOS options also start with "/", which on Linux starts every absolute path: "/" makes
// an option only in the short forms "/v" and "/b2", so that "/etc/pci.map" names a file.
bool isOption(std::string_view argument) {
  if (argument.starts_with('-')) return true;
  return argument.starts_with('/') && argument.size() <= 3 &&
         argument.find('/', 1) == std::string_view::npos;
}

}  // namespace

Options parseOptions(std::span<const std::string> arguments) {
  Options options;
  for (const std::string& argument : arguments) {
    if (!isOption(argument)) {
      options.mapFiles.push_back(argument);
      continue;
    }
    const char letter = argument.size() > 1 ? argument[1] : '\0';
    switch (letter) {
      case '?':
        options.showUsage = true;
        return options;
      case 'v': options.verbose = true; break;
      case 's': options.flags.slot = true; break;
      case 'u': options.flags.bus = true; break;
      case 'd': options.flags.device = true; break;
      case 'x': options.flags.duplicates = true; break;
      case 'b': {
        options.direct = true;
        const char choice = argument.size() > 2 ? argument[2] : '\0';
        options.mechanism = choice == '1'   ? MechanismChoice::mechanism1
                            : choice == '2' ? MechanismChoice::mechanism2
                                            : MechanismChoice::askBios;
        break;
      }
      default: break;
    }
  }
  return options;
}

}  // namespace novipar
