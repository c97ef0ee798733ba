#pragma once
// The host with drive D: mapped to a directory, for the benchmarks.

#include <string>

#include "dk/platform/host/os_host.h"

namespace dk::bench {

inline HostSettings settingsFor(const std::string& path) {
  HostSettings settings;
  DriveMapping mapping;
  mapping.host_root = path;
  settings.drives.set(3, mapping);
  settings.working_directory = path;
  settings.environment = {"COMSPEC=/bin/sh"};
  return settings;
}

}  // namespace dk::bench
