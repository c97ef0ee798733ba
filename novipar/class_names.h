#pragma once

#include <cstdint>
#include <string_view>

namespace novipar {

// Names of the base class (configuration byte 0Bh) and subclass (byte 0Ah); "???" for
// a code without a name.
[[nodiscard]] std::string_view className(std::uint8_t baseClass);
[[nodiscard]] std::string_view subclassName(std::uint8_t baseClass, std::uint8_t subclass);

}  // namespace novipar
