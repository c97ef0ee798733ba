// The DOS memory model: the control-block chain, allocation strategies,
// upper memory linked behind conventional memory, programs with their
// prefix and environment, and the interrupt vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "dk/core/memory_arena.h"
#include "sim_fixture.h"

namespace dk {
namespace {

// Checks the memory model in MemoryArena: the chain of control blocks, allocation, resizing and
// freeing, the link to upper memory, loading and ending a program, and far pointers in low memory.
// Addresses are segments in paragraphs of 16 bytes. A control block takes one paragraph directly
// before the memory it describes, so a block's segment is its control segment plus 1, and the
// expected addresses follow from that. An arena has to be formatted, or booted with
// bootStandardDos, before anything is allocated. Tests on this fixture each start with a single
// free block from 1000h to 2000h.
class MemoryArenaTest : public ::testing::Test {
 protected:
  MemoryArenaTest() { arena.format(MemoryLayout{0x1000, 0x2000, 0, 0}); }
  // Returns 0 on failure, which cannot be mistaken for a block because the lowest one here is
  // 1001h. The largest free size is dropped; tests that need it call the arena directly.
  std::uint16_t allocate(std::uint16_t paragraphs) {
    std::uint16_t largest = 0;
    auto got = arena.allocate(paragraphs, 0x0500, largest);
    return got.ok() ? got.value : 0;
  }
  MemoryArena arena;
};

TEST_F(MemoryArenaTest, AllocationSplitsTheFreeBlockAndReportsTheLargestOnFailure) {
  // One free block from 1000h to the top at 2000h: FFEh paragraphs behind its control block.
  std::uint16_t a = allocate(0x100);
  // The control block at 1000h puts the memory at 1001h. It ends at 1101h, where the next control
  // block goes, so b starts at 1102h.
  EXPECT_EQ(a, 0x1001);
  std::uint16_t b = allocate(0x100);
  EXPECT_EQ(b, 0x1102);
  std::uint16_t largest = 0;
  auto too_big = arena.allocate(0x1000, 0x0500, largest);
  EXPECT_EQ(too_big.error, dos_error::not_enough_memory);
  // The third control block is at 1202h, which leaves 2000h - 1202h - 1 = DFDh paragraphs.
  EXPECT_EQ(largest, 0x2000 - 0x1202 - 1);
  auto chain = arena.chain();
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0].signature, 'M');
  // 'M' marks a block with another after it, 'Z' the last of the chain.
  EXPECT_EQ(chain[2].signature, 'Z');
  EXPECT_TRUE(chain[2].isFree());
}

// A new arena is zero; formatting it clears whatever was written above its
// first block, whichever way it was written, and keeps what lies below.
TEST(MemoryFormatTest, ANewArenaIsZeroAndFormattingClearsWhatWasWritten) {
  const MemoryLayout layout{0x1000, 0x2000, 0, 0};
  // One write for each way of changing memory, all above the first block; the word lies close to
  // the top of the first megabyte, at linear FFFF0h.
  const std::vector<std::pair<const char*, std::function<void(MemoryArena&)>>> writes = {
      {"byte", [](MemoryArena& m) { m.setByte(0x1500, 3, 0x22); }},
      {"word", [](MemoryArena& m) { m.setWord(0xF000, 0xFFF0, 0x3344); }},
      {"span", [](MemoryArena& m) { m.bytes(0x9000, 0, 4)[2] = 0x55; }},
  };
  for (const auto& [name, write] : writes) {
    MemoryArena arena;
    const MemoryArena& view = arena;
    // This view is taken once and read again after each format, so the arena must keep its storage
    // in place.
    const auto all = view.bytes(0, 0, MemoryArena::bytes_total);
    ASSERT_EQ(all.size(), MemoryArena::bytes_total);
    EXPECT_EQ(std::count(all.begin(), all.end(), 0), static_cast<std::ptrdiff_t>(all.size())) << name;
    write(arena);
    arena.format(layout);
    // The control block at 1000h occupies linear 10000h to 1000Fh and is not zero, so the count
    // starts at 10010h.
    EXPECT_EQ(std::count(all.begin() + 0x10010, all.end(), 0), static_cast<std::ptrdiff_t>(all.size() - 0x10010)) << name;
    EXPECT_EQ(arena.chain().size(), 1u) << name;
    // Linear 8000h is below the first block. It must survive the second format, which also has to
    // clear memory that was cleared and then written again.
    arena.setByte(0x0800, 0, 0x11);
    write(arena);
    arena.format(layout);
    EXPECT_EQ(view.byte(0x0800, 0), 0x11) << name;
    EXPECT_EQ(std::count(all.begin() + 0x10010, all.end(), 0), static_cast<std::ptrdiff_t>(all.size() - 0x10010)) << name;
  }
}

TEST_F(MemoryArenaTest, ResizeGrowsIntoFreeMemoryAndFreedNeighboursJoin) {
  std::uint16_t a = allocate(0x100);
  std::uint16_t b = allocate(0x100);
  EXPECT_EQ(arena.resize(a, 0x200).error, dos_error::not_enough_memory);  // b is in the way
  auto most = arena.resize(a, 0x200);
  // A failed resize returns the largest size the block could have, here the 100h it already has.
  EXPECT_EQ(most.value, 0x100);
  ASSERT_EQ(arena.free(b), dos_error::none);
  // The 100h behind a, b's control block and its 100h give 201h paragraphs, and b's old memory
  // also borders on the free rest.
  auto grown = arena.resize(a, 0x200);
  EXPECT_EQ(grown.error, dos_error::none);
  EXPECT_EQ(arena.blockAt(static_cast<std::uint16_t>(a - 1)).value.paragraphs, 0x200);
  EXPECT_EQ(arena.resize(a, 0x10).error, dos_error::none);
  EXPECT_EQ(arena.chain().size(), 2u);  // the rest went back and joined the free block
  EXPECT_EQ(arena.free(0x1234), dos_error::invalid_memory_block);
}

// Freeing a and c leaves holes of 300h and 100h paragraphs. The two blocks of 10h stay allocated
// to keep the holes from joining each other or the free memory at the top.
TEST_F(MemoryArenaTest, StrategiesPickTheFirstTheBestOrTheLastFit) {
  std::uint16_t a = allocate(0x300);
  allocate(0x10);
  std::uint16_t c = allocate(0x100);
  allocate(0x10);
  arena.free(a);
  arena.free(c);
  EXPECT_EQ(allocate(0x80), a);  // first fit
  // Freed again so that the hole is back at 300h and best fit has the same choice; it then takes
  // c, the smallest hole that is large enough.
  arena.free(a);
  ASSERT_EQ(arena.setStrategy(allocation_strategy::best_fit), dos_error::none);
  EXPECT_EQ(allocate(0x80), c);
  arena.free(c);
  ASSERT_EQ(arena.setStrategy(allocation_strategy::last_fit), dos_error::none);
  std::uint16_t last = allocate(0x80);
  // Last fit cuts the request from the upper end of the block: 2000h - 80h = 1F80h.
  EXPECT_EQ(last + 0x80, 0x2000);  // the top of the last free block
  EXPECT_EQ(arena.setStrategy(0x03), dos_error::invalid_function);
}

TEST(UpperMemoryTest, LinkingMakesTheChainRunIntoUpperMemoryAndUpperFirstUsesIt) {
  MemoryArena arena;
  arena.format(MemoryLayout{0x0253, 0xA000, 0xC800, 0xF000});
  EXPECT_EQ(arena.chain().back().control, 0x0253);  // not linked: conventional memory only
  ASSERT_EQ(arena.setUpperMemoryLink(true), dos_error::none);
  auto chain = arena.chain();
  ASSERT_EQ(chain.size(), 3u);
  // The last paragraph of conventional memory holds a control block owned by DOS. It spans the gap
  // up to C800h, so the chain can run on without offering that range.
  EXPECT_EQ(chain[1].control, 0x9FFF);
  EXPECT_EQ(chain[1].owner, dos_owner);
  EXPECT_EQ(chain[1].name, "SC");
  EXPECT_EQ(chain[2].control, 0xC800);
  std::uint16_t largest = 0;
  arena.setStrategy(allocation_strategy::upper_first | allocation_strategy::first_fit);
  EXPECT_GE(arena.allocate(0x100, 0x0500, largest).value, 0xC800);
  arena.setStrategy(allocation_strategy::first_fit);
  EXPECT_LT(arena.allocate(0x100, 0x0500, largest).value, 0xA000);
  ASSERT_EQ(arena.setUpperMemoryLink(false), dos_error::none);
  // Cutting the link must give the chain an end in conventional memory again.
  EXPECT_EQ(arena.chain().back().signature, 'Z');
  EXPECT_LT(arena.chain().back().control, 0xA000);
  MemoryArena none;
  none.format(MemoryLayout{0x0253, 0xA000, 0, 0});
  EXPECT_EQ(none.setUpperMemoryLink(true), dos_error::invalid_function);
}

TEST(ProgramMemoryTest, AProgramGetsItsEnvironmentAndTheLargestBlockAndLeavesNothingBehind) {
  MemoryArena arena;
  std::vector<std::string> environment{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"};
  arena.bootStandardDos(MemoryLayout{}, environment);
  std::uint16_t interpreter = arena.currentProgram();
  EXPECT_EQ(arena.word(interpreter, prefix_field::parent), interpreter);  // its own parent
  // Kept for the end of the test, where the free memory must be back to this size.
  auto before = arena.chain();
  auto program = arena.loadProgram("C:\\DK\\DK.EXE", environment, " /X");
  ASSERT_TRUE(program.ok());
  std::uint16_t prefix = program.value;
  EXPECT_EQ(arena.currentProgram(), prefix);
  EXPECT_EQ(arena.word(prefix, prefix_field::parent), interpreter);
  // The end of its block: the DOS block over the video area starts at 9FFFh.
  EXPECT_EQ(arena.word(prefix, prefix_field::top_of_memory), 0x9FFF);
  // The tail is stored as a count, the characters and a carriage return: " /X" is 3 characters at
  // +1 to +3, so the return is at +4.
  EXPECT_EQ(arena.byte(prefix, prefix_field::command_tail), 3);
  EXPECT_EQ(arena.byte(prefix, prefix_field::command_tail + 4), '\r');
  EXPECT_EQ(arena.blockAt(static_cast<std::uint16_t>(prefix - 1)).value.name, "DK");
  auto block = arena.environmentOf(prefix);
  std::string text(block.begin(), block.end());
  // The length is given because the text contains zero bytes. 23 and 12 bytes for the two strings,
  // 1 for the zero that ends the list, 2 for the word 1 and 13 for the program path make 51.
  EXPECT_EQ(text, std::string("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\DOS\0\0\1\0C:\\DK\\DK.EXE\0", 51));
  std::uint16_t largest = 0;
  EXPECT_EQ(arena.allocate(1, prefix, largest).error, dos_error::not_enough_memory);  // it has everything

  arena.terminateProgram();
  EXPECT_EQ(arena.currentProgram(), interpreter);
  std::uint16_t free_after = 0;
  // Asks for more than there can be; the call is made for the largest free size it reports.
  arena.allocate(0xFFFF, 0, free_after);
  EXPECT_EQ(free_after, before.back().paragraphs);
}

TEST(VectorTest, VectorsAndTheVideoSavePointerAreFarPointersInLowMemory) {
  MemoryArena arena;
  arena.bootStandardDos(MemoryLayout{}, {});
  FarPointer dos_entry = arena.vector(0x21);
  EXPECT_EQ(dos_entry.segment, 0x0070);
  arena.setVector(0x24, {0x1234, 0x5678});
  // Vector n lies at 4 * n, offset word first and segment word after it: 24h is at 90h and 92h.
  EXPECT_EQ(arena.word(0, 0x24 * 4), 0x1234);
  EXPECT_EQ(arena.word(0, 0x24 * 4 + 2), 0x5678);
  EXPECT_EQ(arena.vector(0x24), (FarPointer{0x1234, 0x5678}));
  arena.setVideoSavePointer({0x0010, 0xC000});
  EXPECT_EQ(arena.word(0x40, 0xA8), 0x0010);
  // C000h * 16 + 10h = C0010h.
  EXPECT_EQ(FarPointer({0x0010, 0xC000}).linear(), 0xC0010u);
}

TEST(ProgramMemoryTest, TheStartUpLayoutFitsTheStandardMachineAndATooSmallOneRefusesIt) {
  // DK's first block is resized to the resident block plus the image block
  // (75,968 bytes) and the largest free block must give 80,000 bytes.
  for (auto [top, fits] : std::vector<std::pair<std::uint16_t, bool>>{{0xA000, true}, {0x2400, false}}) {
    SimOs os;
    os.setMemoryLayout(MemoryLayout{0x0253, top, 0, 0});
    std::uint16_t self = os.programSegment();
    bool resized = os.resizeMemory(self, 75968 / 16).ok();
    // Meant to fail, since the failure carries the largest free size. 75,968 bytes are 4,748
    // paragraphs and 80,000 bytes are 5,000, together 9,748; below 2400h there are 2400h - 253h =
    // 8,621, so the small machine cannot hold both.
    auto data = os.allocateMemory(0xFFFF);
    std::uint16_t largest = data.value.largest_free;
    EXPECT_EQ(resized && largest >= 5000, fits) << std::hex << top;
  }
}

}  // namespace
}  // namespace dk
