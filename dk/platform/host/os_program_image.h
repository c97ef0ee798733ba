#pragma once
// The image of a program file on Linux: what the loader maps of it. For an
// ELF file these are the file contents of its loadable segments (which take
// in the ELF header and the program headers); debug information and
// symbol tables are not part of it.

#include <cstdint>
#include <optional>
#include <vector>

namespace dk::host {

struct FileRange {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// The file ranges of the loadable segments of the open file `fd` of
// `fileSize` bytes, in the order of its program headers; nothing when the
// file is not a well-formed 64-bit ELF file of this machine's byte order
// (its whole content is then its image).
[[nodiscard]] std::optional<std::vector<FileRange>> loadableSegments(int fd, std::uint64_t fileSize);

}  // namespace dk::host
