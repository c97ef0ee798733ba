#pragma once

#include <cstdint>
#include <optional>

namespace novipar {

// The answer of the PCI BIOS installation check (function B101h).
struct BiosInstallation {
  bool present = false;
  std::uint8_t lastBus = 0;     // CL
  std::uint8_t mechanisms = 0;  // AL: bit 0 mechanism 1, bit 1 mechanism 2
};

// The PCI BIOS: the installation check and the configuration-word read (function B109h).
class PciBios {
 public:
  virtual ~PciBios() = default;
  [[nodiscard]] virtual BiosInstallation installationCheck() = 0;
  // deviceFunction is device x 8 + function; nothing on failure (carry set).
  [[nodiscard]] virtual std::optional<std::uint16_t> readConfigurationWord(
      std::uint8_t bus, std::uint8_t deviceFunction, std::uint16_t reg) = 0;
};

}  // namespace novipar
