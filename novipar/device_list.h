#pragma once

#include <cstdint>

namespace novipar {

// One PCI function found by the scan.
struct DeviceEntry {
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
  std::uint16_t bus = 0;
  std::uint16_t device = 0;
  std::uint16_t function = 0;

  friend bool operator==(const DeviceEntry&, const DeviceEntry&) = default;
};

// The slot number appended by -s: bus x 32 + device number.
[[nodiscard]] constexpr unsigned slotNumber(unsigned bus, unsigned device) {
  return bus * 32 + device;
}

}  // namespace novipar
