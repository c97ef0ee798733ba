#pragma once

#include "novipar/port_io.h"

namespace novipar {

// The machine's own ports through ioperm (x86 only, and only where the kernel lets this
// process use them). The permission is given back when the PortIo is destroyed.
class HostPortAccess final : public PortAccess {
 public:
  [[nodiscard]] std::unique_ptr<PortIo> openConfigurationPorts(std::string& whyNot) override;
};

}  // namespace novipar
