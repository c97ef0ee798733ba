/*
 * Walks the bus, device and function numbers like an odometer whose position survives between
 * calls to next(). Each call reads whole configuration spaces until one belongs to a present
 * function. Past the last bus next() keeps returning nothing until reset() is called.
 */
#include "novipar/function_scan.h"

namespace novipar {

void FunctionScan::reset() {
  bus_ = device_ = function_ = -1;
  multiFunction_ = true;
}

// All 64 registers are read, register 0 first; a failed read makes the function absent.
bool FunctionScan::readFunction(FunctionAddress address, ConfigurationImage& image) {
  for (std::size_t reg = 0; reg < image.bytes.size(); reg += 4) {
    const auto value = access_.readRegister(address, static_cast<std::uint8_t>(reg));
    if (!value) return false;
    for (std::size_t i = 0; i < 4; ++i) {
      // Register value 0x12298086 is stored as 86 80 29 12, from which word(0) gives 0x8086.
      image.bytes[reg + i] = static_cast<std::uint8_t>(*value >> (8 * i));
    }
  }
  return true;
}

std::optional<PciFunction> FunctionScan::next() {
  if (bus_ < 0) {
    bus_ = device_ = function_ = 0;
  } else {
    // The return below skips the loop's own increment, so the function returned last is stepped
    // over here.
    ++function_;
  }
  for (; bus_ <= lastBus_; ++bus_, device_ = 0) {
    for (; device_ < devicesPerBus; ++device_, function_ = 0, multiFunction_ = true) {
      for (; function_ < functionsPerDevice && multiFunction_; ++function_) {
        PciFunction found;
        found.address = {static_cast<std::uint8_t>(bus_), static_cast<std::uint8_t>(device_),
                         static_cast<std::uint8_t>(function_)};
        if (!readFunction(found.address, found.configuration) ||
            found.configuration.vendorId() == 0xFFFF || found.configuration.deviceId() == 0xFFFF) {
          break;
        }
        // With header type 0x00 the inner loop stops at the next call and the scan moves to the
        // next device.
        multiFunction_ = (found.configuration.headerType() & 0x80) != 0;
        return found;
      }
    }
  }
  return std::nullopt;
}

}  // namespace novipar
