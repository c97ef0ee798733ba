#pragma once

#include <cstdint>

#include "novipar/device_directory_bios.h"
#include "novipar/port_io.h"

namespace novipar {

// Configuration ports of a machine described by a device directory, answering both
// access mechanisms: mechanism 1 through the address at CF8h and the data at CFCh,
// mechanism 2 through the enable byte at CF8h, the forward byte at CFAh and the
// windows at C000h-CFFFh. Used with -b when a fixture directory stands in for the
// machine. Every other port reads as all ones.
class SimulatedPorts final : public PortIo {
 public:
  explicit SimulatedPorts(DeviceDirectoryBios& machine) : machine_(machine) {}

  std::uint8_t inByte(std::uint16_t port) override;
  std::uint32_t inDword(std::uint16_t port) override;
  void outByte(std::uint16_t port, std::uint8_t value) override;
  void outDword(std::uint16_t port, std::uint32_t value) override;

  // The registers as the configuration code left them.
  [[nodiscard]] std::uint32_t addressRegister() const { return address_; }
  [[nodiscard]] std::uint8_t enableRegister() const { return enable_; }
  [[nodiscard]] std::uint8_t forwardRegister() const { return forward_; }
  void setRegisters(std::uint32_t address, std::uint8_t enable, std::uint8_t forward) {
    address_ = address;
    enable_ = enable;
    forward_ = forward;
  }

 private:
  [[nodiscard]] std::uint32_t readRegister(unsigned bus, unsigned device, unsigned function,
                                           unsigned reg);

  DeviceDirectoryBios& machine_;
  std::uint32_t address_ = 0;
  std::uint8_t enable_ = 0;
  std::uint8_t forward_ = 0;
};

class SimulatedPortAccess final : public PortAccess {
 public:
  explicit SimulatedPortAccess(DeviceDirectoryBios& machine) : machine_(machine) {}
  [[nodiscard]] std::unique_ptr<PortIo> openConfigurationPorts(std::string& whyNot) override;

 private:
  DeviceDirectoryBios& machine_;
};

}  // namespace novipar
