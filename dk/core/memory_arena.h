#pragma once
// The first megabyte of a DOS machine as DOS manages it: the interrupt-vector
// table at 0000:0000, the chain of memory control blocks in conventional
// memory (and, linked behind it, upper memory), program segment prefixes and
// environment blocks. Both implementations of the DOS services keep one, so
// that the start-up's memory layout, "Program too big to fit in memory", the
// resident part's vector snapshots and TSR records and the memory map are
// real operations on the host as in the simulated machine.
//
// Sizes are paragraphs (16 bytes); a block's segment is the paragraph after
// its control block.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dk/core/dos_types.h"

namespace dk {

// A memory control block as DOS lays it out (16 bytes, one paragraph).
struct [[gnu::packed]] MemoryControlBlock {
  char signature = 'Z';          // 'M' a block follows, 'Z' the last block
  std::uint16_t owner = 0;       // prefix segment of the owner; 0 free, 8 DOS
  std::uint16_t paragraphs = 0;  // size, not counting this paragraph
  std::array<std::uint8_t, 3> reserved{};
  std::array<char, 8> name{};    // DOS 4+: program name, NUL-padded
};
static_assert(sizeof(MemoryControlBlock) == 16);
static_assert(offsetof(MemoryControlBlock, owner) == 1);
static_assert(offsetof(MemoryControlBlock, paragraphs) == 3);
static_assert(offsetof(MemoryControlBlock, name) == 8);

// Offsets of the program segment prefix fields DK reads.
namespace prefix_field {
inline constexpr std::uint16_t top_of_memory = 0x02;  // first segment beyond the program's memory
inline constexpr std::uint16_t parent = 0x16;         // parent's prefix segment
inline constexpr std::uint16_t environment = 0x2C;    // environment block segment
inline constexpr std::uint16_t command_tail = 0x80;   // length byte, text, carriage return
inline constexpr std::uint16_t size = 0x100;
}  // namespace prefix_field

// Allocation strategy (function 5800h/5801h).
namespace allocation_strategy {
inline constexpr std::uint8_t first_fit = 0x00;
inline constexpr std::uint8_t best_fit = 0x01;
inline constexpr std::uint8_t last_fit = 0x02;
inline constexpr std::uint8_t upper_only = 0x40;
inline constexpr std::uint8_t upper_first = 0x80;  // upper memory first, then conventional
}  // namespace allocation_strategy

inline constexpr std::uint16_t dos_owner = 8;

struct MemoryBlock {
  std::uint16_t control = 0;  // segment of the control block
  char signature = 'Z';
  std::uint16_t owner = 0;
  std::uint16_t paragraphs = 0;
  std::string name;           // the name field up to its first NUL

  [[nodiscard]] std::uint16_t segment() const { return static_cast<std::uint16_t>(control + 1); }
  [[nodiscard]] std::uint32_t end() const { return std::uint32_t{control} + 1 + paragraphs; }
  [[nodiscard]] bool isFree() const { return owner == 0; }
};

// Where the memory of a machine lies.
struct MemoryLayout {
  std::uint16_t first_block = 0x0253;       // first control block (after DOS itself)
  std::uint16_t conventional_top = 0xA000;  // 640 KB
  std::uint16_t upper_start = 0xC800;       // first upper-memory block; 0: none
  std::uint16_t upper_end = 0xF000;
};

class MemoryArena {
 public:
  static constexpr std::uint32_t bytes_total = 0x100000;

  MemoryArena();

  // --- Bytes of the first megabyte ---------------------------------------
  [[nodiscard]] std::uint8_t byte(std::uint16_t segment, std::uint16_t offset) const;
  [[nodiscard]] std::uint16_t word(std::uint16_t segment, std::uint16_t offset) const;
  void setByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
  void setWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
  // `length` bytes from segment:offset (clipped at the end of the megabyte).
  std::span<std::uint8_t> bytes(std::uint16_t segment, std::uint16_t offset, std::size_t length);
  [[nodiscard]] std::span<const std::uint8_t> bytes(std::uint16_t segment, std::uint16_t offset,
                                                    std::size_t length) const;

  // --- Interrupt vectors (functions 35h / 25h) ---------------------------
  [[nodiscard]] FarPointer vector(std::uint8_t number) const;
  void setVector(std::uint8_t number, FarPointer value);
  // The video save pointer of the BIOS data area (0040:00A8).
  [[nodiscard]] FarPointer videoSavePointer() const;
  void setVideoSavePointer(FarPointer value);

  // --- The chain ---------------------------------------------------------
  // Makes one free block from layout.first_block to the top of conventional
  // memory and, when there is upper memory, a DOS block over the video area
  // and a free upper-memory block behind it (not linked).
  void format(const MemoryLayout& layout);
  [[nodiscard]] const MemoryLayout& layout() const { return layout_; }
  // First control block (from the list of lists, function 52h).
  [[nodiscard]] std::uint16_t firstBlock() const { return layout_.first_block; }
  // Error 7 when no valid control block stands at `control`.
  [[nodiscard]] DosResult<MemoryBlock> blockAt(std::uint16_t control) const;
  // Every block from the first while the signature is 'M', and the 'Z' one
  // that ends the walk. Stops early at a damaged block.
  [[nodiscard]] std::vector<MemoryBlock> chain() const;
  void setBlockName(std::uint16_t segment, std::string_view name);
  void setOwner(std::uint16_t segment, std::uint16_t owner);

  // --- Functions 48h, 4Ah, 49h, 58h --------------------------------------
  // On error 8 `largest` holds the largest block that could be had.
  DosResult<std::uint16_t> allocate(std::uint16_t paragraphs, std::uint16_t owner, std::uint16_t& largest);
  // On error 8 the value holds the largest size the block could have; the
  // block keeps its size. Error 9 for a segment without a control block.
  DosResult<std::uint16_t> resize(std::uint16_t segment, std::uint16_t paragraphs);
  DosError free(std::uint16_t segment);
  [[nodiscard]] std::uint8_t strategy() const { return strategy_; }
  DosError setStrategy(std::uint8_t strategy);
  [[nodiscard]] bool upperMemoryLinked() const { return upper_linked_; }
  // Error 1 when the machine has no upper memory.
  DosError setUpperMemoryLink(bool linked);

  // --- Programs ----------------------------------------------------------
  // Loads a program the way load and execute does: an environment block
  // (the strings, a double NUL, the count 1 and `programPath`) and then the
  // program's block, both owned by its new prefix; `paragraphs` 0 takes the
  // largest free block. Writes the prefix fields and the command tail, names
  // the block after the program (DOS 4+) and makes it the current program.
  // Error 8 when there is no room.
  DosResult<std::uint16_t> loadProgram(std::string_view programPath, std::span<const std::string> environment,
                                       std::string_view commandTail, std::uint16_t paragraphs = 0);
  // Ends the current program: all its blocks are freed unless it stays
  // resident keeping `keepParagraphs` of its prefix block (its environment
  // stays too); the parent becomes the current program again.
  void terminateProgram(bool stayResident = false, std::uint16_t keepParagraphs = 0);
  [[nodiscard]] std::uint16_t currentProgram() const { return current_program_; }
  // The environment block of the program with prefix `programSegment`,
  // from its first byte to the end of the program path.
  [[nodiscard]] std::vector<std::uint8_t> environmentOf(std::uint16_t programSegment) const;

  // A machine as DOS leaves it before DK starts: the vectors pointing into
  // the BIOS and DOS, a DOS block, the command interpreter (its own parent,
  // its environment without a program path), then free memory.
  void bootStandardDos(const MemoryLayout& layout, std::span<const std::string> interpreterEnvironment);

 private:
  [[nodiscard]] MemoryControlBlock control(std::uint16_t segment) const;
  void setControl(std::uint16_t segment, const MemoryControlBlock& block);
  // Joins free blocks that follow the block at `control`.
  void joinFreeAfter(std::uint16_t control);
  [[nodiscard]] bool isUpper(std::uint16_t control) const;
  void split(std::uint16_t control, std::uint16_t paragraphs);

  // Zeroed by the allocator, so that pages the programs never use are
  // never touched.
  struct FreeBytes {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<std::uint8_t[], FreeBytes> memory_;
  bool written_ = false;  // since the arena was made
  MemoryLayout layout_{};
  std::uint8_t strategy_ = allocation_strategy::first_fit;
  bool upper_linked_ = false;
  std::uint16_t current_program_ = 0;
};

}  // namespace dk
