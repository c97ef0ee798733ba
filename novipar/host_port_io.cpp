/*
 * Obtains the kernel's permission for the PCI configuration ports and hands out a PortIo that uses
 * them. The object is created only after both ranges are granted, and its destructor withdraws
 * them again. On a processor other than x86 opening fails with a reason in whyNot.
 */
#include "novipar/host_port_io.h"

#include <cerrno>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define NOVIPAR_HAS_PORTS 1
#endif

namespace novipar {
namespace {

#ifdef NOVIPAR_HAS_PORTS

struct PortRange {
  unsigned long first;
  unsigned long count;
};
// Each range is a first port and a count: 0xCF8 to 0xCFF, and 0xC000 to 0xCFFF.
constexpr PortRange configurationPorts[] = {{0xCF8, 8}, {0xC000, 0x1000}};

class HostPortIo final : public PortIo {
 public:
  HostPortIo() = default;
  // A copy's destructor would withdraw the ports while the other object still uses them.
  HostPortIo(const HostPortIo&) = delete;
  HostPortIo& operator=(const HostPortIo&) = delete;
  ~HostPortIo() override {
    for (const PortRange& range : configurationPorts) ::ioperm(range.first, range.count, 0);
  }

  std::uint8_t inByte(std::uint16_t port) override { return ::inb(port); }
  std::uint32_t inDword(std::uint16_t port) override { return ::inl(port); }
  void outByte(std::uint16_t port, std::uint8_t value) override { ::outb(value, port); }
  void outDword(std::uint16_t port, std::uint32_t value) override { ::outl(value, port); }
};

#endif

}  // namespace

std::unique_ptr<PortIo> HostPortAccess::openConfigurationPorts(std::string& whyNot) {
#ifdef NOVIPAR_HAS_PORTS
  for (const PortRange& range : configurationPorts) {
    if (::ioperm(range.first, range.count, 1) != 0) {
      // The ioperm calls that undo a partial grant may overwrite errno, so it is saved first.
      const int error = errno;
      for (const PortRange& granted : configurationPorts) ::ioperm(granted.first, granted.count, 0);
      whyNot = std::strerror(error);
      return nullptr;
    }
  }
  return std::make_unique<HostPortIo>();
#else
  whyNot = "this processor has no I/O ports";
  return nullptr;
#endif
}

}  // namespace novipar
