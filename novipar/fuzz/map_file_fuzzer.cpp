// libFuzzer target: any bytes as a map file, through the tokenizer and the matching
// against a small device list. The first byte chooses the -s, -u, -d and -x flags.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "novipar/map_file.h"

namespace {

const novipar::DeviceEntry devices[] = {
    {0x8086, 0x1229, 0, 3, 0}, {0x8086, 0x1229, 0, 4, 0}, {0x8086, 0x2449, 1, 2, 0},
    {0x1000, 0x000F, 0x1A, 0x1F, 7}, {0x0001, 0x0001, 255, 31, 7},
};

// The map file lives in memory and is opened by name like any other.
int mapFileDescriptor() {
  static const int descriptor = [] {
    const int fd = ::memfd_create("novipar-map", 0);
    if (fd < 0) std::abort();
    return fd;
  }();
  return descriptor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  novipar::ReturnFlags flags;
  if (size > 0) {
    flags = {(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0, (data[0] & 8) != 0};
    ++data;
    --size;
  }
  const int fd = mapFileDescriptor();
  if (::ftruncate(fd, 0) != 0) std::abort();
  if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  const std::string name = "/proc/self/fd/" + std::to_string(fd);

  std::ostringstream out;
  std::ostringstream err;
  const novipar::Console console{out, err};
  novipar::MapTokenizer tokenizer(console);
  novipar::ReturnList returnList;
  const novipar::MapFileContext context{tokenizer, devices, flags, returnList, console};
  const auto stopped = novipar::processMapFile(name, context);
  if (stopped && *stopped != novipar::exitMapSyntaxError && *stopped != novipar::exitOutOfMemory) {
    std::abort();
  }
  if (!stopped && !err.str().empty()) std::abort();  // messages come only with an exit code
  if (returnList.entries().size() > novipar::ReturnList::capacity) std::abort();
  for (const std::string& value : returnList.entries()) {
    if (value.size() > novipar::valueBufferLength) std::abort();
  }
  return 0;
}
