/*
 * Models the memory of a DOS machine in one flat buffer: segment and offset addressing, the
 * interrupt vectors, and the chain of memory blocks that programs are loaded into. The chain is
 * kept in the buffer itself, a one-paragraph control block ahead of each block's data, signed M
 * when another follows and Z at the end. control() returns a copy, so a change takes effect only
 * through setControl(). format() or bootStandardDos() has to lay out the chain before allocate(),
 * and loadProgram() and terminateProgram() move current_program_ to the new program and back to
 * its parent.
 */
#include "dk/core/memory_arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace dk {
namespace {

// A segment step is 16 bytes: 0x0040:0x00A8 becomes 0x4A8. The sum can reach 0x10FFEF, so the
// accessors wrap or clamp it.
constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
  return (std::uint32_t{segment} << 4) + offset;
}

constexpr std::uint16_t paragraphsFor(std::size_t bytes) { return static_cast<std::uint16_t>((bytes + 15) / 16); }

// Keeps what follows the last separator, cut at the first dot and at eight characters, in upper
// case: C:\BIN\dk.exe gives DK.
std::string programBaseName(std::string_view path) {
  auto cut = path.find_last_of("\\/:");
  if (cut != std::string_view::npos) path.remove_prefix(cut + 1);
  path = path.substr(0, path.find('.'));
  std::string name(path.substr(0, 8));
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

}  // namespace

// calloc gives zeroed memory, which format() relies on to skip its fill while written_ is false.
MemoryArena::MemoryArena() : memory_(static_cast<std::uint8_t*>(std::calloc(bytes_total, 1))) {
  if (!memory_) throw std::bad_alloc();
}

std::uint8_t MemoryArena::byte(std::uint16_t segment, std::uint16_t offset) const {
  return memory_[linear(segment, offset) % bytes_total];
}

// Low byte first. The offset of the high byte wraps within the segment, so a word at 0xFFFF takes
// its high byte from offset 0.
std::uint16_t MemoryArena::word(std::uint16_t segment, std::uint16_t offset) const {
  return static_cast<std::uint16_t>(byte(segment, offset) | byte(segment, static_cast<std::uint16_t>(offset + 1)) << 8);
}

void MemoryArena::setByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  written_ = true;
  memory_[linear(segment, offset) % bytes_total] = value;
}

void MemoryArena::setWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  setByte(segment, offset, static_cast<std::uint8_t>(value));
  setByte(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}

// Counts as a write at once, since the caller may store through the span later. Unlike byte(), it
// clamps at the end of the buffer instead of wrapping, so the span can be shorter than length or
// empty.
std::span<std::uint8_t> MemoryArena::bytes(std::uint16_t segment, std::uint16_t offset, std::size_t length) {
  written_ = true;
  auto start = std::min<std::size_t>(linear(segment, offset), bytes_total);
  return std::span<std::uint8_t>(memory_.get(), bytes_total).subspan(start, std::min(length, bytes_total - start));
}

std::span<const std::uint8_t> MemoryArena::bytes(std::uint16_t segment, std::uint16_t offset,
                                                 std::size_t length) const {
  auto start = std::min<std::size_t>(linear(segment, offset), bytes_total);
  return std::span<const std::uint8_t>(memory_.get(), bytes_total).subspan(start, std::min(length, bytes_total - start));
}

FarPointer MemoryArena::vector(std::uint8_t number) const {
  auto at = static_cast<std::uint16_t>(number * 4);
  return {word(0, at), word(0, static_cast<std::uint16_t>(at + 2))};
}

void MemoryArena::setVector(std::uint8_t number, FarPointer value) {
  auto at = static_cast<std::uint16_t>(number * 4);
  setWord(0, at, value.offset);
  setWord(0, static_cast<std::uint16_t>(at + 2), value.segment);
}

FarPointer MemoryArena::videoSavePointer() const { return {word(0x40, 0xA8), word(0x40, 0xAA)}; }

void MemoryArena::setVideoSavePointer(FarPointer value) {
  setWord(0x40, 0xA8, value.offset);
  setWord(0x40, 0xAA, value.segment);
}

// The segment is that of the control block itself, one below the data segment that allocate()
// hands out.
MemoryControlBlock MemoryArena::control(std::uint16_t segment) const {
  MemoryControlBlock block;
  std::memcpy(&block, &memory_[linear(segment, 0) % bytes_total], sizeof block);
  return block;
}

void MemoryArena::setControl(std::uint16_t segment, const MemoryControlBlock& block) {
  written_ = true;
  std::memcpy(&memory_[linear(segment, 0) % bytes_total], &block, sizeof block);
}

// Starts over with one free block, plus the video block and a free upper block when the layout has
// upper memory. Memory below first_block keeps its contents.
void MemoryArena::format(const MemoryLayout& layout) {
  // A new arena is all zero already, and its pages stay untouched until used.
  if (written_) std::fill(memory_.get() + linear(layout.first_block, 0), memory_.get() + bytes_total, std::uint8_t{0});
  layout_ = layout;
  strategy_ = allocation_strategy::first_fit;
  upper_linked_ = false;
  current_program_ = 0;
  // With upper memory, a DOS block at the last paragraph of conventional
  // memory covers the video area and links the two parts.
  std::uint16_t boundary = layout.conventional_top - 1;
  std::uint16_t end = layout.upper_start == 0 ? layout.conventional_top : boundary;
  setControl(layout.first_block, {'Z', 0, static_cast<std::uint16_t>(end - layout.first_block - 1), {}, {}});
  if (layout.upper_start == 0) return;
  // The size makes the next header fall on upper_start: with conventional_top 0xA000 and
  // upper_start 0xC800 the boundary is 0x9FFF and the block has 0x2800 paragraphs. Being owned, it
  // keeps joinFreeAfter() from merging across it.
  MemoryControlBlock video{'M', dos_owner, static_cast<std::uint16_t>(layout.upper_start - boundary - 1), {}, {}};
  std::memcpy(video.name.data(), "SC", 2);
  setControl(boundary, video);
  setControl(layout.upper_start, {'Z', 0, static_cast<std::uint16_t>(layout.upper_end - layout.upper_start - 1), {}, {}});
}

DosResult<MemoryBlock> MemoryArena::blockAt(std::uint16_t segment) const {
  auto block = control(segment);
  if (block.signature != 'M' && block.signature != 'Z')
    return DosResult<MemoryBlock>::failure(dos_error::memory_blocks_destroyed);
  MemoryBlock out{segment, block.signature, block.owner, block.paragraphs, {}};
  for (char c : block.name) {
    if (c == 0) break;
    out.name += c;
  }
  return {dos_error::none, out};
}

// Damage ends the list quietly: on a bad signature the blocks found so far are returned.
std::vector<MemoryBlock> MemoryArena::chain() const {
  std::vector<MemoryBlock> out;
  std::uint32_t at = layout_.first_block;
  while (at < 0xFFFF) {
    auto block = blockAt(static_cast<std::uint16_t>(at));
    if (!block.ok()) break;
    out.push_back(block.value);
    if (block.value.signature == 'Z') break;
    at = block.value.end();
  }
  return out;
}

void MemoryArena::setBlockName(std::uint16_t segment, std::string_view name) {
  auto block = control(static_cast<std::uint16_t>(segment - 1));
  block.name.fill(0);
  std::memcpy(block.name.data(), name.data(), std::min<std::size_t>(name.size(), 8));
  setControl(static_cast<std::uint16_t>(segment - 1), block);
}

void MemoryArena::setOwner(std::uint16_t segment, std::uint16_t owner) {
  auto block = control(static_cast<std::uint16_t>(segment - 1));
  block.owner = owner;
  setControl(static_cast<std::uint16_t>(segment - 1), block);
}

bool MemoryArena::isUpper(std::uint16_t segment) const {
  return layout_.upper_start != 0 && segment >= layout_.upper_start;
}

// Takes the segment of a control block, not of its data. Folds the free blocks that follow into a
// free one, and each adds its own header paragraph: 0x10 and 0x20 paragraphs make 0x31.
void MemoryArena::joinFreeAfter(std::uint16_t segment) {
  auto block = control(segment);
  if (block.owner != 0) return;
  while (block.signature == 'M') {
    std::uint32_t next_at = std::uint32_t{segment} + 1 + block.paragraphs;
    if (next_at >= 0xFFFF) break;
    auto next = control(static_cast<std::uint16_t>(next_at));
    if (next.owner != 0 || (next.signature != 'M' && next.signature != 'Z')) break;
    block.paragraphs = static_cast<std::uint16_t>(block.paragraphs + 1 + next.paragraphs);
    block.signature = next.signature;
  }
  setControl(segment, block);
}

// Cuts a block to the given size and makes the rest a free block, whose header costs one
// paragraph: 10 cut to 4 leaves 5. One spare paragraph still gives a rest, of size 0.
void MemoryArena::split(std::uint16_t segment, std::uint16_t paragraphs) {
  auto block = control(segment);
  if (block.paragraphs <= paragraphs) return;
  // The rest inherits the signature before this block becomes M, so a Z stays at the end of the
  // chain.
  MemoryControlBlock rest{block.signature, 0, static_cast<std::uint16_t>(block.paragraphs - paragraphs - 1), {}, {}};
  setControl(static_cast<std::uint16_t>(segment + 1 + paragraphs), rest);
  block.signature = 'M';
  block.paragraphs = paragraphs;
  setControl(segment, block);
}

// Walks the chain once, noting the best candidate and the largest free block of conventional and
// upper memory apart, then tries the areas in the order the strategy sets. Returns the data
// segment; when memory runs out, the value is the largest free size in the areas tried.
DosResult<std::uint16_t> MemoryArena::allocate(std::uint16_t paragraphs, std::uint16_t owner, std::uint16_t& largest) {
  using Result = DosResult<std::uint16_t>;
  largest = 0;
  const std::uint8_t fit = strategy_ & 0x03;
  const bool upper_first = (strategy_ & (allocation_strategy::upper_first | allocation_strategy::upper_only)) != 0;
  const bool upper_only = (strategy_ & allocation_strategy::upper_only) != 0;
  // Best candidate in conventional (0) and upper (1) memory.
  std::array<std::uint16_t, 2> chosen{0, 0};
  std::array<std::uint16_t, 2> chosen_size{0, 0};
  std::array<std::uint16_t, 2> largest_in{0, 0};
  std::uint32_t at = layout_.first_block;
  while (at < 0xFFFF) {
    auto segment = static_cast<std::uint16_t>(at);
    // free() does not merge neighbours, so free runs are joined here before their size is judged.
    joinFreeAfter(segment);
    auto block = control(segment);
    if (block.signature != 'M' && block.signature != 'Z') return Result::failure(dos_error::memory_blocks_destroyed);
    if (block.owner == 0) {
      std::size_t area = isUpper(segment) ? 1 : 0;
      largest_in[area] = std::max<std::uint16_t>(largest_in[area], std::uint16_t{block.paragraphs});
      if (block.paragraphs >= paragraphs) {
        // First fit keeps the earliest candidate, last fit lets each later one replace it, and
        // best fit wants a strictly smaller one, so of equals the lowest wins. Zero in chosen
        // means none yet.
        bool take = chosen[area] == 0 || fit == allocation_strategy::last_fit ||
                    (fit == allocation_strategy::best_fit && block.paragraphs < chosen_size[area]);
        if (take) {
          chosen[area] = segment;
          chosen_size[area] = block.paragraphs;
        }
      }
    }
    if (block.signature == 'Z') break;
    at = at + 1 + block.paragraphs;
  }
  std::array<std::size_t, 2> order = upper_first ? std::array<std::size_t, 2>{1, 0} : std::array<std::size_t, 2>{0, 1};
  for (std::size_t area : order) {
    if (upper_only && area == 0) continue;
    if (!upper_first && area == 1) continue;
    largest = std::max(largest, largest_in[area]);
    if (chosen[area] == 0) continue;
    std::uint16_t segment = chosen[area];
    if (fit == allocation_strategy::last_fit && chosen_size[area] > paragraphs) {
      // Last fit takes the top of the block.
      split(segment, static_cast<std::uint16_t>(chosen_size[area] - paragraphs - 1));
      segment = static_cast<std::uint16_t>(segment + chosen_size[area] - paragraphs);
    } else {
      split(segment, paragraphs);
    }
    auto block = control(segment);
    block.owner = owner;
    block.name.fill(0);
    setControl(segment, block);
    return {dos_error::none, static_cast<std::uint16_t>(segment + 1)};
  }
  if (!upper_first && !upper_only) largest = largest_in[0];
  return {dos_error::not_enough_memory, largest};
}

// Shrinking cuts the block and merges the rest with free memory behind it. Growing uses only the
// free memory directly behind; if that is too small, the block keeps its size and the value is the
// size it could reach.
DosResult<std::uint16_t> MemoryArena::resize(std::uint16_t segment, std::uint16_t paragraphs) {
  using Result = DosResult<std::uint16_t>;
  auto at = static_cast<std::uint16_t>(segment - 1);
  auto block = control(at);
  if (block.signature != 'M' && block.signature != 'Z') return Result::failure(dos_error::invalid_memory_block);
  if (paragraphs <= block.paragraphs) {
    split(at, paragraphs);
    if (control(at).signature == 'M') joinFreeAfter(static_cast<std::uint16_t>(at + 1 + paragraphs));
    return {dos_error::none, paragraphs};
  }
  std::uint32_t available = block.paragraphs;
  if (block.signature == 'M') {
    auto next_at = static_cast<std::uint16_t>(at + 1 + block.paragraphs);
    joinFreeAfter(next_at);
    auto next = control(next_at);
    if (next.owner == 0) available += 1u + next.paragraphs;
    if (available >= paragraphs) {
      // Takes in the whole free neighbour first and lets split() give back the surplus: 4
      // paragraphs plus a free 10 make 15, and a request for 8 leaves 6 free.
      block.paragraphs = static_cast<std::uint16_t>(available);
      block.signature = next.signature;
      setControl(at, block);
      split(at, paragraphs);
      return {dos_error::none, paragraphs};
    }
  }
  return {dos_error::not_enough_memory, static_cast<std::uint16_t>(available)};
}

// Only clears the owner; merging waits for a later allocate() or resize() that reaches the block.
DosError MemoryArena::free(std::uint16_t segment) {
  auto at = static_cast<std::uint16_t>(segment - 1);
  auto block = control(at);
  if (block.signature != 'M' && block.signature != 'Z') return dos_error::invalid_memory_block;
  block.owner = 0;
  setControl(at, block);
  return dos_error::none;
}

DosError MemoryArena::setStrategy(std::uint8_t strategy) {
  // The low six bits name the fit, and the top two, the upper-memory flags, may not both be set. A
  // refused value leaves the strategy as it was.
  if ((strategy & 0x3F) > allocation_strategy::last_fit || (strategy & 0xC0) == 0xC0) return dos_error::invalid_function;
  strategy_ = strategy;
  return dos_error::none;
}

// Finds the conventional block that ends right at the boundary and changes its signature: M lets
// the chain run on into the video block and upper memory, Z ends it there. Fails when no block
// ends at the boundary.
DosError MemoryArena::setUpperMemoryLink(bool linked) {
  if (layout_.upper_start == 0) return dos_error::invalid_function;
  std::uint16_t boundary = layout_.conventional_top - 1;
  std::uint32_t at = layout_.first_block;
  while (at < boundary) {
    auto block = control(static_cast<std::uint16_t>(at));
    if (block.signature != 'M' && block.signature != 'Z') return dos_error::memory_blocks_destroyed;
    std::uint32_t next = at + 1 + block.paragraphs;
    if (next == boundary) {
      block.signature = linked ? 'M' : 'Z';
      setControl(static_cast<std::uint16_t>(at), block);
      upper_linked_ = linked;
      return dos_error::none;
    }
    at = next;
  }
  return dos_error::memory_blocks_destroyed;
}

// Allocates the environment block and then the program, and fills the prefix; the new program
// becomes current, with the former one as its parent. A size of 0 asks for the largest block left.
// When the program does not fit, the environment is freed again.
DosResult<std::uint16_t> MemoryArena::loadProgram(std::string_view programPath,
                                                  std::span<const std::string> environment,
                                                  std::string_view commandTail, std::uint16_t paragraphs) {
  using Result = DosResult<std::uint16_t>;
  std::vector<std::uint8_t> block;
  for (const auto& text : environment) {
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  if (environment.empty()) block.push_back(0);
  block.push_back(0);
  block.push_back(1);
  block.push_back(0);
  block.insert(block.end(), programPath.begin(), programPath.end());
  block.push_back(0);

  std::uint16_t largest = 0;
  // 0xFFFF is a placeholder owner that keeps the block from counting as free until the prefix
  // segment is known.
  auto environment_segment = allocate(paragraphsFor(block.size()), 0xFFFF, largest);
  if (!environment_segment.ok()) return Result::failure(dos_error::not_enough_memory);
  if (paragraphs == 0) {
    // A request meant to fail, made only to learn the largest free size. It comes after the
    // environment's allocation so that the figure holds for what is left.
    allocate(0xFFFF, 0, largest);
    paragraphs = largest;
  }
  auto program = paragraphs < paragraphsFor(prefix_field::size)
                     ? Result::failure(dos_error::not_enough_memory)
                     : allocate(paragraphs, 0xFFFF, largest);
  if (!program.ok()) {
    free(environment_segment.value);
    return Result::failure(dos_error::not_enough_memory);
  }
  std::uint16_t prefix = program.value;
  setOwner(environment_segment.value, prefix);
  setOwner(prefix, prefix);
  setBlockName(prefix, programBaseName(programPath));
  std::copy(block.begin(), block.end(), bytes(environment_segment.value, 0, block.size()).begin());

  auto prefix_bytes = bytes(prefix, 0, prefix_field::size);
  std::fill(prefix_bytes.begin(), prefix_bytes.end(), std::uint8_t{0});
  setByte(prefix, 0, 0xCD);
  setByte(prefix, 1, 0x20);
  setWord(prefix, prefix_field::top_of_memory, static_cast<std::uint16_t>(prefix + paragraphs));
  setWord(prefix, prefix_field::parent, current_program_ != 0 ? current_program_ : prefix);
  setWord(prefix, prefix_field::environment, environment_segment.value);
  // With the length byte and the carriage return, 126 characters fill 128 bytes. The length byte
  // does not count the return.
  commandTail = commandTail.substr(0, 126);
  setByte(prefix, prefix_field::command_tail, static_cast<std::uint8_t>(commandTail.size()));
  for (std::size_t i = 0; i < commandTail.size(); ++i)
    setByte(prefix, static_cast<std::uint16_t>(prefix_field::command_tail + 1 + i),
            static_cast<std::uint8_t>(commandTail[i]));
  setByte(prefix, static_cast<std::uint16_t>(prefix_field::command_tail + 1 + commandTail.size()), '\r');
  current_program_ = prefix;
  return {dos_error::none, prefix};
}

// A resident program has its block resized to keepParagraphs and keeps its others; otherwise the
// blocks in the chain that it owns are freed. A program that is its own parent, such as the
// interpreter, stays current.
void MemoryArena::terminateProgram(bool stayResident, std::uint16_t keepParagraphs) {
  std::uint16_t prefix = current_program_;
  if (prefix == 0) return;
  if (stayResident) {
    resize(prefix, keepParagraphs);
  } else {
    // chain() returns a copy of the list, so freeing while looping does not disturb it.
    for (const auto& block : chain())
      if (block.owner == prefix) free(block.segment());
  }
  std::uint16_t parent = word(prefix, prefix_field::parent);
  if (parent != prefix) current_program_ = parent;
}

// Returns the strings, the count and, when the count is not zero, the program path, without the
// padding behind them. For A=1 and the path P that is 9 bytes: four for the string, one for the
// empty string, two for the count and two for the path.
std::vector<std::uint8_t> MemoryArena::environmentOf(std::uint16_t programSegment) const {
  std::uint16_t segment = word(programSegment, prefix_field::environment);
  auto block = blockAt(static_cast<std::uint16_t>(segment - 1));
  if (segment == 0 || !block.ok()) return {};
  auto area = bytes(segment, 0, std::size_t{block.value.paragraphs} * 16);
  std::size_t i = 0;
  while (i + 1 < area.size() && !(area[i] == 0 && (i == 0 || area[i - 1] == 0))) ++i;
  // i is on the NUL that ends the strings; the count and the path follow.
  std::size_t end = std::min(area.size(), i + 3);
  if (end == i + 3 && (area[i + 1] | area[i + 2] << 8) != 0) {
    while (end < area.size() && area[end] != 0) ++end;
    end = std::min(area.size(), end + 1);
  }
  return {area.begin(), area.begin() + static_cast<std::ptrdiff_t>(end)};
}

// Formats the arena itself, then allocates the DOS block, the interpreter and its environment.
// First fit on a fresh chain places them upward from first_block, so their order here fixes their
// addresses.
void MemoryArena::bootStandardDos(const MemoryLayout& layout, std::span<const std::string> interpreterEnvironment) {
  format(layout);
  for (int number = 0; number < 256; ++number) {
    auto n = static_cast<std::uint8_t>(number);
    bool dos = number >= 0x20 && number <= 0x2F;
    setVector(n, dos ? FarPointer{static_cast<std::uint16_t>(0x0100 + number * 8), 0x0070}
                     : FarPointer{static_cast<std::uint16_t>(0xE000 + number * 8), 0xF000});
  }
  setVideoSavePointer({0x0000, 0xC000});
  std::uint16_t largest = 0;
  auto dos = allocate(0x0100, dos_owner, largest);
  setBlockName(dos.value, "SD");
  // The primary interpreter: its prefix block, then its environment, which
  // holds no program path; it is its own parent.
  auto interpreter = allocate(0x00A0, 0xFFFF, largest);
  std::uint16_t prefix = interpreter.value;
  setOwner(prefix, prefix);
  setBlockName(prefix, "COMMAND");
  auto environment = allocate(0x0020, prefix, largest);
  std::vector<std::uint8_t> block;
  for (const auto& text : interpreterEnvironment) {
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  block.push_back(0);
  // Cut to 510 bytes so that the zero count after it still fits the 0x20 paragraphs, 512 bytes.
  block.resize(std::min<std::size_t>(block.size(), 0x200 - 2));
  block.push_back(0);
  block.push_back(0);
  std::copy(block.begin(), block.end(), bytes(environment.value, 0, block.size()).begin());
  setByte(prefix, 0, 0xCD);
  setByte(prefix, 1, 0x20);
  setWord(prefix, prefix_field::top_of_memory, layout.conventional_top);
  setWord(prefix, prefix_field::parent, prefix);
  setWord(prefix, prefix_field::environment, environment.value);
  setByte(prefix, prefix_field::command_tail, 0);
  setByte(prefix, prefix_field::command_tail + 1, '\r');
  current_program_ = prefix;
}

}  // namespace dk
