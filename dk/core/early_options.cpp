/*
 * Compares a lone argument in full with the two option texts; a null one is turned away before a
 * string_view is built on it.
 */
#include "dk/core/early_options.h"

#include "dk/data/option_texts.h"

namespace dk {

std::optional<std::string_view> earlyOptionText(std::span<const char* const> arguments) {
  if (arguments.size() != 1 || arguments[0] == nullptr) return std::nullopt;
  const std::string_view argument = arguments[0];
  if (argument == option_text::version_option) return option_text::version;
  if (argument == option_text::help_option) return option_text::usage;
  return std::nullopt;
}

}  // namespace dk
