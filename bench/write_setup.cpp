// Writes DK.INI for the benchmark scripts: the default settings with quick
// execute on or off, and the memory option (exec flags) when given.
//   dk_bench_setup DIRECTORY QUICK_EXECUTE(0|1) [EXEC_FLAGS]
#include <cstdio>
#include <fstream>
#include <string>

#include "dk/core/default_options.h"
#include "dk/core/setup_file.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: dk_bench_setup DIRECTORY QUICK_EXECUTE [EXEC_FLAGS]\n");
    return 2;
  }
  dk::OptionsBlock options = dk::defaultOptions();
  options.quick_execute = std::string(argv[2]) == "1" ? 1 : 0;
  if (argc == 4) options.exec_flags = static_cast<std::uint8_t>(std::stoi(argv[3]) & 0x7F);
  const dk::SetupImage bytes = dk::buildSetupImage(dk::defaultPanelSettings(), dk::defaultPanelSettings(), options);
  std::ofstream out(std::string(argv[1]) + "/DK.INI", std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
