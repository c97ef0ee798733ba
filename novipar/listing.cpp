/*
 * Formats the verbose listing as text columns, where the field widths of the header and of the
 * function lines have to agree.
 */
#include "novipar/listing.h"

#include "novipar/class_names.h"
#include "novipar/device_list.h"
#include "novipar/text_format.h"

namespace novipar {

std::string listingHeader() {
  return formatText("%-3.3s %-3.3s %-4.4s %-4.4s %-4.4s %-4.4s %-20.20s %-20.20s\n", "Bus", "Dev",
                    "Func", "Slot", "Vend", "Dev.", "Class Name", "Subclass Name") +
         std::string(64, '-') + "\n";
}

std::string listingLine(const PciFunction& function) {
  const FunctionAddress& address = function.address;
  const ConfigurationImage& configuration = function.configuration;
  // The copies own null-terminated text for %s and live until the line is formatted.
  const std::string classText(className(configuration.baseClass()));
  const std::string subclassText(subclassName(configuration.baseClass(), configuration.subclass()));
  // The numbers are printed in hexadecimal, the slot too: bus 1, device 2 is slot 34 and appears
  // as 22. The IDs keep their leading zeros, as in 000F.
  return formatText("%3X %3X %4X ", unsigned{address.bus}, unsigned{address.device},
                    unsigned{address.function}) +
         formatText("%4X ", slotNumber(address.bus, address.device)) +
         formatText("%4.04X ", unsigned{configuration.vendorId()}) +
         formatText("%4.04X ", unsigned{configuration.deviceId()}) +
         formatText("%-20.20s %-20.20s\n", classText.c_str(), subclassText.c_str());
}

}  // namespace novipar
