#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace novipar {

// The I/O ports used by the configuration mechanisms.
class PortIo {
 public:
  virtual ~PortIo() = default;
  [[nodiscard]] virtual std::uint8_t inByte(std::uint16_t port) = 0;
  [[nodiscard]] virtual std::uint32_t inDword(std::uint16_t port) = 0;
  virtual void outByte(std::uint16_t port, std::uint8_t value) = 0;
  virtual void outDword(std::uint16_t port, std::uint32_t value) = 0;
};

// Grants the ports of both mechanisms (CF8h-CFFh and C000h-CFFFh), or says why it cannot.
class PortAccess {
 public:
  virtual ~PortAccess() = default;
  [[nodiscard]] virtual std::unique_ptr<PortIo> openConfigurationPorts(std::string& whyNot) = 0;
};

}  // namespace novipar
