/*
 * Reads an ELF file's header and program header table and lists the file ranges of its loadable
 * entries, checking sizes and offsets against the file length first and giving up the whole result
 * at the first mismatch.
 */
#include "dk/platform/host/os_program_image.h"

#include <elf.h>
#include <unistd.h>

#include <bit>
#include <cstring>

namespace dk::host {

namespace {

// Reads exactly `size` bytes or fails: pread may return less than asked, so it repeats, and the
// end of the file before the last byte is a failure. The descriptor's own position does not move.
bool readAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(into);
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

constexpr unsigned char own_byte_order = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

}  // namespace

std::optional<std::vector<FileRange>> loadableSegments(int fd, std::uint64_t fileSize) {
  Elf64_Ehdr header{};
  if (fileSize < sizeof header || !readAt(fd, &header, sizeof header, 0)) return std::nullopt;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != own_byte_order || header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
      header.e_phnum == PN_XNUM)
    return std::nullopt;
  // The entry count has 16 bits, so the 64-bit product cannot overflow.
  const std::uint64_t table_size = std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  // Subtracting instead of adding avoids wrap-around: in a file of 1000 bytes with the table at
  // 64, up to 936 bytes of table pass.
  if (header.e_phoff > fileSize || table_size > fileSize - header.e_phoff) return std::nullopt;
  std::vector<Elf64_Phdr> table(header.e_phnum);
  if (!readAt(fd, table.data(), table_size, header.e_phoff)) return std::nullopt;
  std::vector<FileRange> segments;
  for (const Elf64_Phdr& segment : table) {
    // A segment without file bytes is memory the loader only fills with zeros.
    if (segment.p_type != PT_LOAD || segment.p_filesz == 0) continue;
    if (segment.p_offset > fileSize || segment.p_filesz > fileSize - segment.p_offset) return std::nullopt;
    segments.push_back({segment.p_offset, segment.p_filesz});
  }
  if (segments.empty()) return std::nullopt;
  return segments;
}

}  // namespace dk::host
