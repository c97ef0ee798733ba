#pragma once

#include <optional>
#include <span>
#include <string>

#include "novipar/console.h"
#include "novipar/device_list.h"
#include "novipar/map_tokenizer.h"
#include "novipar/return_list.h"

namespace novipar {

// The value buffer holds 80 characters: the return string plus the appended numbers.
inline constexpr std::size_t valueBufferLength = 80;

struct MapFileContext {
  MapTokenizer& tokenizer;
  std::span<const DeviceEntry> devices;
  ReturnFlags flags;
  ReturnList& returnList;
  Console console;
};

// Reads every record of one map file, prints a "Found" line for every match and adds the
// values to the return list. An unopenable file is reported and skipped. Returns the exit
// code when the run must end (syntax error, full return list, memory).
[[nodiscard]] std::optional<ExitCode> processMapFile(const std::string& fileName,
                                                     const MapFileContext& context);

}  // namespace novipar
