/*
 * Keeps what is written to the configuration registers and turns each data read into a lookup in
 * the simulated machine. Dword and byte writes to CF8h land in separate fields, so the address of
 * mechanism 1 and the enable byte of mechanism 2 do not overwrite each other.
 */
#include "novipar/simulated_ports.h"

namespace novipar {

std::uint32_t SimulatedPorts::readRegister(unsigned bus, unsigned device, unsigned function,
                                           unsigned reg) {
  const auto configuration = machine_.readConfiguration(
      static_cast<std::uint8_t>(bus), static_cast<std::uint8_t>(device * 8 + function));
  if (!configuration) return 0xFFFFFFFF;
  std::uint32_t value = 0;
  // Goes from the highest byte down, so the lowest offset ends in bits 7-0: bytes 34h 12h 78h 56h
  // give 56781234h.
  for (unsigned i = 4; i-- > 0;) value = (value << 8) | (*configuration)[(reg & 0xFC) + i];
  return value;
}

std::uint8_t SimulatedPorts::inByte(std::uint16_t port) {
  if (port == 0xCF8) return enable_;
  if (port == 0xCFA) return forward_;
  return 0xFF;
}

std::uint32_t SimulatedPorts::inDword(std::uint16_t port) {
  if (port == 0xCF8) return address_;
  if (port == 0xCFC) {
    if ((address_ & 0x80000000u) == 0) return 0xFFFFFFFF;
    // Address 80001008h, for example, is bus 0, device 2, function 0, register 08h.
    return readRegister((address_ >> 16) & 0xFF, (address_ >> 11) & 0x1F, (address_ >> 8) & 7,
                        address_ & 0xFC);
  }
  if (port >= 0xC000 && port <= 0xCFFF) {
    // The enable byte's key (bits 7-4) opens the windows; bits 3-1 hold the function.
    if ((enable_ & 0xF0) == 0) return 0xFFFFFFFF;
    // With enable byte F2h, port C208h reads register 08h of device 2, function 1.
    return readRegister(forward_, (port >> 8) & 0x0F, (enable_ >> 1) & 7, port & 0xFF);
  }
  return 0xFFFFFFFF;
}

void SimulatedPorts::outByte(std::uint16_t port, std::uint8_t value) {
  if (port == 0xCF8) enable_ = value;
  if (port == 0xCFA) forward_ = value;
}

void SimulatedPorts::outDword(std::uint16_t port, std::uint32_t value) {
  if (port == 0xCF8) address_ = value;
}

std::unique_ptr<PortIo> SimulatedPortAccess::openConfigurationPorts(std::string&) {
  return std::make_unique<SimulatedPorts>(machine_);
}

}  // namespace novipar
