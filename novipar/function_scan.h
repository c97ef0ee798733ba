#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "novipar/configuration_access.h"

namespace novipar {

// The 256-byte configuration space of the function read last: 64 registers, each stored
// low byte first as the PC keeps it.
struct ConfigurationImage {
  std::array<std::uint8_t, 256> bytes{};

  [[nodiscard]] std::uint16_t word(std::size_t offset) const {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  }
  [[nodiscard]] std::uint16_t vendorId() const { return word(0x00); }
  [[nodiscard]] std::uint16_t deviceId() const { return word(0x02); }
  [[nodiscard]] std::uint8_t subclass() const { return bytes[0x0A]; }
  [[nodiscard]] std::uint8_t baseClass() const { return bytes[0x0B]; }
  [[nodiscard]] std::uint8_t headerType() const { return bytes[0x0E]; }
};

struct PciFunction {
  FunctionAddress address;
  ConfigurationImage configuration;
};

// Steps through the functions present, bus by bus, device by device. A device's functions
// are followed while each present one has the multi-function bit (bit 7 of the header
// type) set; the first absent function ends the device.
class FunctionScan {
 public:
  FunctionScan(ConfigurationAccess& access, std::uint8_t lastBus)
      : access_(access), lastBus_(lastBus) {}

  // The next present function, or nothing after the last bus.
  [[nodiscard]] std::optional<PciFunction> next();
  void reset();

 private:
  static constexpr int devicesPerBus = 32;
  static constexpr int functionsPerDevice = 8;

  [[nodiscard]] bool readFunction(FunctionAddress address, ConfigurationImage& image);

  ConfigurationAccess& access_;
  int lastBus_;
  int bus_ = -1;
  int device_ = -1;
  int function_ = -1;
  bool multiFunction_ = true;
};

}  // namespace novipar
