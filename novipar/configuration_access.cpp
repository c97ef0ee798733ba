/*
 * Reads a 32-bit PCI configuration register in three interchangeable ways: by BIOS calls or by
 * either of two port mechanisms. The port versions save the selecting ports, make the access and
 * put the old contents back. Only the BIOS version can return nothing.
 */
#include "novipar/configuration_access.h"

namespace novipar {

std::optional<std::uint32_t> BiosConfigurationAccess::readRegister(FunctionAddress address,
                                                                   std::uint8_t reg) {
  // Device 31, function 3 packs to 31 * 8 + 3 = 251.
  const auto deviceFunction = static_cast<std::uint8_t>(address.device * 8 + address.function);
  const auto low = bios_.readConfigurationWord(address.bus, deviceFunction, reg);
  if (!low) return std::nullopt;
  const auto high =
      bios_.readConfigurationWord(address.bus, deviceFunction, static_cast<std::uint16_t>(reg + 2));
  if (!high) return std::nullopt;
  return static_cast<std::uint32_t>(*low) | (static_cast<std::uint32_t>(*high) << 16);
}

std::optional<std::uint32_t> Mechanism1Access::readRegister(FunctionAddress address,
                                                            std::uint8_t reg) {
  // Bus 0, device 31, function 3, register 0x08 gives 0x8000FB08; the low two register bits are
  // dropped, so the read is aligned.
  const std::uint32_t configurationAddress = 0x80000000u | (std::uint32_t{address.bus} << 16) |
                                             (std::uint32_t{address.device & 0x1Fu} << 11) |
                                             (std::uint32_t{address.function & 7u} << 8) |
                                             (reg & 0xFCu);
  const std::uint32_t saved = ports_.inDword(0xCF8);
  ports_.outDword(0xCF8, configurationAddress);
  const std::uint32_t value = ports_.inDword(0xCFC);
  ports_.outDword(0xCF8, saved);
  return value;
}

std::optional<std::uint32_t> Mechanism2Access::readRegister(FunctionAddress address,
                                                            std::uint8_t reg) {
  // All ones is what an absent function reads as, so callers see an empty slot, not a failed read.
  if (address.device > 15) return 0xFFFFFFFFu;
  const std::uint8_t savedEnable = ports_.inByte(0xCF8);
  const std::uint8_t savedForward = ports_.inByte(0xCFA);
  ports_.outByte(0xCFA, address.bus);
  ports_.outByte(0xCF8, static_cast<std::uint8_t>(0x80 + address.function * 2));
  // Device 3, register 0x10 is read at port 0xC310.
  const auto window = static_cast<std::uint16_t>(0xC000 + address.device * 0x100 + (reg & 0xFF));
  const std::uint32_t value = ports_.inDword(window);
  ports_.outByte(0xCF8, savedEnable);
  ports_.outByte(0xCFA, savedForward);
  return value;
}

}  // namespace novipar
