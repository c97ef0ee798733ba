#pragma once

#include <cstdint>
#include <optional>

#include "novipar/pci_bios.h"
#include "novipar/port_io.h"

namespace novipar {

struct FunctionAddress {
  std::uint8_t bus = 0;
  std::uint8_t device = 0;    // 0-31
  std::uint8_t function = 0;  // 0-7
};

// Reads one 32-bit configuration register of a function; nothing on failure.
class ConfigurationAccess {
 public:
  virtual ~ConfigurationAccess() = default;
  [[nodiscard]] virtual std::optional<std::uint32_t> readRegister(FunctionAddress address,
                                                                  std::uint8_t reg) = 0;
};

// Through the PCI BIOS: two word reads, at reg and reg + 2.
class BiosConfigurationAccess final : public ConfigurationAccess {
 public:
  explicit BiosConfigurationAccess(PciBios& bios) : bios_(bios) {}
  [[nodiscard]] std::optional<std::uint32_t> readRegister(FunctionAddress address,
                                                          std::uint8_t reg) override;

 private:
  PciBios& bios_;
};

// Mechanism 1: the address at CF8h, the data at CFCh; CF8h keeps its previous content.
class Mechanism1Access final : public ConfigurationAccess {
 public:
  explicit Mechanism1Access(PortIo& ports) : ports_(ports) {}
  [[nodiscard]] std::optional<std::uint32_t> readRegister(FunctionAddress address,
                                                          std::uint8_t reg) override;

 private:
  PortIo& ports_;
};

// Mechanism 2: the enable byte at CF8h and the forward byte at CFAh select bus and
// function, the device's 256-byte window at C000h + device x 100h holds the registers.
// Only devices 0-15 exist; both ports get their bytes back.
class Mechanism2Access final : public ConfigurationAccess {
 public:
  explicit Mechanism2Access(PortIo& ports) : ports_(ports) {}
  [[nodiscard]] std::optional<std::uint32_t> readRegister(FunctionAddress address,
                                                          std::uint8_t reg) override;

 private:
  PortIo& ports_;
};

}  // namespace novipar
