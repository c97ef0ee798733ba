#pragma once

#include <string>

#include "novipar/function_scan.h"

namespace novipar {

// The verbose listing: the column header with its rule, and one line per function.
[[nodiscard]] std::string listingHeader();
[[nodiscard]] std::string listingLine(const PciFunction& function);

}  // namespace novipar
