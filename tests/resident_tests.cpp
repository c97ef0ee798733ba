// The resident part's tracking of programs that stay resident, on the
// simulated DOS machine: TSR records with their checksum, the 18-record
// limit, the release routine and the vector-in-use rule, the installation
// check, and the memory map built from the memory-control-block chain.
#include "dk/core/resident_part.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dk/platform/sim/sim_os.h"
#include "dk/tools/memory_info.h"
#include "dk/tools/memory_map.h"

namespace dk {
namespace {

// The segment the fixture gives DK's resident part. Hook addresses and the installation check's
// answer are compared against it.
constexpr std::uint16_t resident_segment = 0x1000;

// Each test gets a fresh simulated machine with DK's hooks already in place. A test registers
// programs with addResidentProgram(), runs them with start(), and then looks at the records, the
// interrupt vectors and the block chain to see what the resident part did.
class ResidentTest : public ::testing::Test {
 protected:
  // The order matters: the program block is shrunk so that later programs have memory to load
  // into, the segment is set before install() places hooks that must point at it, and the old 21h
  // vector is read while it is still the old one.
  ResidentTest() {
    // DK keeps a small block, as its start-up leaves it.
    (void)os.resizeMemory(os.programSegment(), 0x0400);
    state.resident_segment = resident_segment;
    resident.setBeep([this] { ++beeps; });
    // Read after install() this would be DK's own hook, and the check that removal brings the old
    // vector back would compare against the wrong address.
    original_21 = os.memory().vector(0x21);
    resident.install();
  }

  // A program that hooks `vectors` (pointing them into itself) and stays
  // resident keeping `paragraphs`.
  void addResidentProgram(std::string_view path, std::vector<std::uint8_t> vectors, std::uint16_t paragraphs = 0x40) {
    // The lambda keeps its own copies of the arguments because it runs later, inside start(), when
    // this call's parameters are gone.
    os.addProgram(path, [vectors, paragraphs](SimProgramRun& run) {
      for (std::uint8_t v : vectors)
        run.os.memory().setVector(v, FarPointer{static_cast<std::uint16_t>(0x100 + v), run.program_segment});
      // A count of 16-byte paragraphs: the default 0x40 keeps 1024 bytes.
      run.stay_resident = paragraphs;
      return std::uint8_t{0};
    });
  }
  // Runs the program to its end and returns how it ended. The check inside is an EXPECT because an
  // ASSERT returns without a value, which a function with a result does not allow.
  std::uint16_t start(std::string_view path) {
    const auto status = os.execute(path, "");
    EXPECT_TRUE(status.ok());
    return status.value.termination;
  }
  // Builds the map from the present block chain. A version of 0 becomes 6.22, with the major
  // number in the low byte and the minor in the high one: 6 | 22 << 8 is 1606h. Whatever the
  // caller put into `tracked` is replaced by the resident part's current records.
  std::vector<MemoryDisplayRecord> map(DosMemoryFacts facts = {}) {
    if (facts.dos_version == 0) facts.dos_version = 6 | 22 << 8;
    facts.tracked = resident.records();
    return buildDosMemoryMap(os.memory(), facts);
  }
  // Returns the first record of that name, or null. The pointer leads into the vector passed in,
  // so with a temporary map it may be compared with null but not followed.
  static const MemoryDisplayRecord* named(const std::vector<MemoryDisplayRecord>& records, std::string_view name) {
    for (const auto& r : records)
      if (r.nameText() == name) return &r;
    return nullptr;
  }
  // Tells whether a block in the chain still belongs to the program with this prefix, which is how
  // the tests see if its memory was freed.
  bool owns(std::uint16_t prefix) {
    for (const MemoryBlock& block : os.memory().chain())
      if (block.owner == prefix) return true;
    return false;
  }

  // The resident part is built on references to `os` and `state`, so both are declared before it:
  // they are constructed first and destroyed last.
  SimOs os;
  ResidentState state;
  ResidentPart resident{os, state};
  int beeps = 0;
  FarPointer original_21{};
};

// Fixes the byte layout of a record as well as the round trip: the prefix low byte first, the
// vector count at byte 14, then five bytes for each vector (number, offset, segment), and the
// checksum in the last two bytes.
TEST(TsrRecordTest, BytesAndChecksumRoundTrip) {
  TsrRecord record;
  record.prefix = 0x1234;
  // Copies the nine characters without the terminating zero; the rest of the name field keeps its
  // initial value.
  std::copy_n("MOUSE.COM", 9, record.name.begin());
  record.vectors = {{0x33, FarPointer{0x0010, 0xF000}}, {0x08, FarPointer{0xFEA5, 0xF000}}};
  record.video_save = FarPointer{0x00A8, 0xC000};
  const std::vector<std::uint8_t> bytes = encodeTsrRecord(record);
  ASSERT_EQ(bytes.size(), tsrRecordSize(2));
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(bytes[14], 2);
  EXPECT_EQ(bytes[15], 0x33);
  EXPECT_EQ(bytes[16], 0x10);  // offset, then segment
  EXPECT_EQ(bytes[18], 0x00);
  EXPECT_EQ(bytes[19], 0xF0);
  // The checksum is a plain 16-bit sum that wraps at 65536. It covers the bytes before the last
  // two, which hold the sum itself, low byte first.
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < bytes.size() - 2; ++i) sum = static_cast<std::uint16_t>(sum + bytes[i]);
  EXPECT_EQ(bytes[bytes.size() - 2] | bytes[bytes.size() - 1] << 8, sum);

  MemoryArena memory;
  std::copy(bytes.begin(), bytes.end(), memory.bytes(0x2000, 0, bytes.size()).begin());
  EXPECT_EQ(readTsrRecord(memory, 0x2000), record);
  // One changed letter has to be enough for the reader to give nothing back instead of a record
  // with a wrong name.
  memory.setByte(0x2000, 3, 'X');  // the name changed, the sum not
  EXPECT_EQ(readTsrRecord(memory, 0x2000), std::nullopt);
}

// Both hooks must carry the segment set by the fixture. After the removal, 21h has to be the
// address read before install().
TEST_F(ResidentTest, TheHooksPointIntoTheResidentBlockAndComeBackAtTheEnd) {
  EXPECT_EQ(os.memory().vector(0x21), (FarPointer{resident_layout::dos_entry_handler, resident_segment}));
  EXPECT_EQ(os.memory().vector(0x27), (FarPointer{resident_layout::tsr_entry_handler, resident_segment}));
  resident.releaseAllAndRemove();
  EXPECT_EQ(os.memory().vector(0x21), original_21);
  EXPECT_FALSE(resident.installed());
}

TEST_F(ResidentTest, AResidentProgramGetsARecordWithTheVectorsItChanged) {
  const FarPointer before_08 = os.memory().vector(0x08);
  // DK's hook is already on 21h here, so this is DK's handler and not the machine's first one.
  // Releasing the program must bring DK's handler back.
  const FarPointer before_21 = os.memory().vector(0x21);
  addResidentProgram("C:\\TSR\\CLOCK.COM", {0x08, 0x21, 0x22});
  EXPECT_EQ(start("C:\\TSR\\CLOCK.COM"), termination::stayed_resident);
  const auto records = resident.records();
  ASSERT_EQ(records.size(), 1u);
  const TsrRecord& record = records[0].record;
  // The name is the last part of the path, without drive and directory.
  EXPECT_EQ(record.nameText(), "CLOCK.COM");
  // Vector 22h, the terminate address, is never recorded.
  EXPECT_EQ(record.vectors, (std::vector<TsrVector>{{0x08, before_08}, {0x21, before_21}}));
  // The record lies directly behind the paragraphs the program asked to keep.
  EXPECT_EQ(records[0].segment, record.prefix + 0x40);
  // The program keeps its paragraphs and the record's.
  const auto block = os.memory().blockAt(static_cast<std::uint16_t>(record.prefix - 1));
  ASSERT_TRUE(block.ok());
  // The record's bytes are rounded up to whole paragraphs: 16 bytes would take one, 17 would take
  // two. The block is looked up one paragraph below the prefix, where its control block lies.
  EXPECT_EQ(block.value.paragraphs, 0x40 + (tsrRecordSize(2) + 15) / 16);

  // A release is asked for by the segment of the record, not by the program's prefix. It must put
  // both vectors back, free the program's memory and drop the record.
  EXPECT_TRUE(resident.release(records[0].segment));
  EXPECT_EQ(os.memory().vector(0x08), before_08);
  EXPECT_EQ(os.memory().vector(0x21), before_21);
  EXPECT_FALSE(owns(record.prefix));
  EXPECT_TRUE(resident.records().empty());
}

TEST_F(ResidentTest, ThroughInterrupt27hTheByteCountIsRoundedUpToParagraphs) {
  os.addProgram("C:\\BYTES.COM", [](SimProgramRun& run) {
    run.os.memory().setVector(0x08, FarPointer{0x0180, run.program_segment});
    // 0401h is 1025 bytes, and (1025 + 15) / 16 gives 65 paragraphs, or 41h. Rounded down, the
    // record would start on the program's last byte.
    run.stay_resident_bytes = 0x0401;  // 64 paragraphs and one byte
    return std::uint8_t{0};
  });
  EXPECT_EQ(start("C:\\BYTES.COM"), termination::stayed_resident);
  const auto records = resident.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].segment, records[0].record.prefix + 0x41);
}

// A program may be released only while its vectors still point to it. B took 21h after A and saved
// A's handler, so with A gone first B would hold an address in freed memory.
TEST_F(ResidentTest, BothHookingVector21hMarkingOnlyTheOlderLeavesIt) {
  addResidentProgram("C:\\A.COM", {0x21});
  addResidentProgram("C:\\B.COM", {0x21, 0x09});
  start("C:\\A.COM");
  start("C:\\B.COM");
  auto records = resident.records();
  ASSERT_EQ(records.size(), 2u);
  // The records stand in the order the programs were started, so the first is the older one.
  const std::uint16_t a = records[0].segment, b = records[1].segment;
  const FarPointer b_handler = os.memory().vector(0x21);

  // With B not marked, nothing may change: both records stay and 21h still leads to B.
  resident.releaseMarked(std::vector<std::uint16_t>{a});
  EXPECT_EQ(resident.records().size(), 2u);
  EXPECT_EQ(os.memory().vector(0x21), b_handler);

  // Both: B first (A's handler comes back), then A (DK's hook comes back).
  resident.releaseMarked(std::vector<std::uint16_t>{a, b});
  EXPECT_TRUE(resident.records().empty());
  EXPECT_EQ(os.memory().vector(0x21), (FarPointer{resident_layout::dos_entry_handler, resident_segment}));
}

// The opposite case to the one before: nothing was hooked on top of B, so it can go alone, and the
// handler it saved, which is A's, returns to 21h.
TEST_F(ResidentTest, MarkingOnlyTheNewerReleasesIt) {
  addResidentProgram("C:\\A.COM", {0x21});
  addResidentProgram("C:\\B.COM", {0x21});
  start("C:\\A.COM");
  // Taken between the two starts, while 21h still points to A.
  const FarPointer a_handler = os.memory().vector(0x21);
  start("C:\\B.COM");
  const auto records = resident.records();
  resident.releaseMarked(std::vector<std::uint16_t>{records[1].segment});
  ASSERT_EQ(resident.records().size(), 1u);
  EXPECT_EQ(resident.records()[0].record.nameText(), "A.COM");
  EXPECT_EQ(os.memory().vector(0x21), a_handler);
}

// All nineteen programs hook the same vector, so they form one chain through 60h. This shows both
// that the refused program's hook is undone and that the final release runs in the right order.
TEST_F(ResidentTest, TheNineteenthBeepsItsHooksAreUndoneAndItEnds) {
  for (int i = 0; i < 19; ++i) addResidentProgram("C:\\T" + std::to_string(i) + ".COM", {0x60});
  for (int i = 0; i < 18; ++i) EXPECT_EQ(start("C:\\T" + std::to_string(i) + ".COM"), termination::stayed_resident);
  EXPECT_EQ(beeps, 0);
  // This is the handler of T17, the last program that found room. T18 hooks over it, and being
  // refused must bring it back.
  const FarPointer before = os.memory().vector(0x60);
  EXPECT_EQ(start("C:\\T18.COM"), termination::normal);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(os.memory().vector(0x60), before);
  EXPECT_EQ(resident.records().size(), 18u);

  // The exit path releases all of them, the most recent first: vector 60h
  // comes back to what it was before the first.
  const FarPointer first = resident.records()[0].record.vectors[0].previous;
  // T17 gives back T16's handler, and so on down to T0, which gives back `first`. Released oldest
  // first, the vector would end at T16's handler, in memory already freed.
  resident.releaseAllAndRemove();
  EXPECT_EQ(state.tsr_count, 0);
  EXPECT_EQ(os.memory().vector(0x60), first);
}

// A damaged record cannot be relied on for its saved addresses, since a wrong one would send an
// interrupt to an arbitrary place. The release therefore reports false and leaves both the vector
// and the program's memory as they are.
TEST_F(ResidentTest, ARecordWithABadChecksumRestoresNothing) {
  addResidentProgram("C:\\BAD.COM", {0x1C});
  start("C:\\BAD.COM");
  const auto records = resident.records();
  ASSERT_EQ(records.size(), 1u);
  const FarPointer hooked = os.memory().vector(0x1C);
  // Byte 16 is the low byte of the first saved offset, behind the count at 14 and the vector
  // number at 15.
  os.memory().setByte(records[0].segment, 16, 0x55);  // a saved vector changed, the sum not
  EXPECT_FALSE(resident.release(records[0].segment));
  EXPECT_EQ(os.memory().vector(0x1C), hooked);
  EXPECT_TRUE(owns(records[0].record.prefix));
  EXPECT_EQ(state.tsr_count, 0);  // dropped: the exit path does not loop on it
}

TEST_F(ResidentTest, FreeingAProgramsPrefixDropsItsRecord) {
  addResidentProgram("C:\\GONE.COM", {0x2F});
  start("C:\\GONE.COM");
  const std::uint16_t prefix = resident.records().at(0).record.prefix;
  // The block is freed through the operating system and not through release(), so the resident
  // part has to notice the call by itself. A record left behind would describe memory that may
  // soon belong to another program.
  EXPECT_EQ(os.freeMemory(prefix), dos_error::none);
  EXPECT_TRUE(resident.records().empty());
}

// The check is a set-date call with agreed values in CX and DX, and AL selects which part of the
// save area the answer points to. DK answers with its own AX, its segment and the offset.
TEST_F(ResidentTest, TheInstallationCheckAnswersWithTheSaveArea) {
  struct Case {
    std::uint8_t al;
    std::uint16_t bx;
  } cases[] = {{0, resident_layout::save_area},
               {1, resident_layout::save_area + SaveArea::right_panel_offset},
               {7, resident_layout::save_area + SaveArea::record_offset}};
  for (const Case& c : cases)
    EXPECT_EQ(os.setDateCall(installation_cx, installation_dx, c.al),
              (SystemCallHook::Answer{installation_ax, resident_segment, c.bx}));
  // Any other set-date call is the date call.
  EXPECT_EQ(os.setDateCall(1999, 0x0C1F, 0).ax, 0x2B00);
  resident.releaseAllAndRemove();
  // With the hook gone, DOS itself receives the agreed values. They are no valid date, so it
  // answers FFh in AL.
  EXPECT_EQ(os.setDateCall(installation_cx, installation_dx, 0).ax, 0x2BFF);
}

// --- The memory map ----------------------------------------------------------

TEST_F(ResidentTest, TheMapNamesDosSystemTheInterpreterAndTrackedPrograms) {
  addResidentProgram("C:\\TSR\\KEYB.COM", {0x09, 0x16});
  start("C:\\TSR\\KEYB.COM");
  const auto records = map();
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(std::uint16_t{records[0].segment}, dos_pseudo_segment);
  EXPECT_EQ(records[0].nameText(), "DOS 6.22");
  EXPECT_EQ(records[1].nameText(), "system");
  EXPECT_EQ(records.back().nameText(), "free memory");
  const auto* keyb = named(records, "KEYB.COM");
  ASSERT_NE(keyb, nullptr);
  // Being tracked is what makes a program releasable; an untracked one found in the chain has no
  // flags.
  EXPECT_EQ(keyb->flags, memory_flag::releasable);
  EXPECT_EQ(std::uint16_t{keyb->blocks}, 2);  // its environment and its prefix block
  EXPECT_EQ(keyb->vector_count, 2);
  EXPECT_EQ(keyb->vectors[0], 0x09);
  EXPECT_EQ(keyb->vectors[1], 0x16);
  // Under DOS 6.22 the interpreter is named from its control block; DK's
  // hooks on 21h and 27h point into the interpreter's block here (the
  // resident block of this test lies in it).
  EXPECT_NE(named(records, "COMMAND"), nullptr);
}

TEST_F(ResidentTest, NamesByDosVersion) {
  struct Case {
    std::uint16_t version;
    std::string_view dos;
    std::string_view interpreter;
  } cases[] = {{3 | 30 << 8, "DOS 3.30", "COMMAND.COM"}, {4 | 1 << 8, "DOS 4.01", "COMMAND"},
               {5 | 0 << 8, "DOS 5.00", "COMMAND"}};
  // The minor number is shown with two digits, so 1 gives "4.01" and 0 gives "5.00". The
  // interpreter's name changes from version 4 on, where it appears without its extension.
  for (const Case& c : cases) {
    DosMemoryFacts facts;
    facts.dos_version = c.version;
    const auto records = map(facts);
    EXPECT_EQ(records[0].nameText(), c.dos);
    EXPECT_NE(named(records, c.interpreter), nullptr) << c.dos;
  }
  // DR-DOS answering 4452h with 65h or more also has the control-block names.
  DosMemoryFacts dr;
  dr.dos_version = 3 | 31 << 8;
  dr.dr_dos_version = 0x65;
  EXPECT_NE(named(map(dr), "COMMAND.COM"), nullptr);  // the environment rule comes first
}

TEST_F(ResidentTest, AProgramIsNamedFromItsEnvironmentAndABlockOfNoProgramIsUnknown) {
  // Without tracking the program is named from the path in its environment.
  resident.releaseAllAndRemove();
  os.addProgram("C:\\UTIL\\NET.EXE", [](SimProgramRun& run) {
    run.stay_resident = 0x30;
    return std::uint8_t{0};
  });
  start("C:\\UTIL\\NET.EXE");
  std::uint16_t largest = 0;
  // No program has its prefix at 7777h, so the owner of this block leads to no name.
  const auto stray = os.memory().allocate(0x10, 0x7777, largest);
  ASSERT_TRUE(stray.ok());
  const auto records = map();
  const auto* net = named(records, "NET.EXE");
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->flags, 0);
  // Starts as false, so the test also fails when the map has no record at the block's segment.
  bool unknown = false;
  for (const auto& r : records)
    if (r.segment == stray.value) unknown = r.nameText() == "unknown";
  EXPECT_TRUE(unknown);
}

// In the chain both blocks still belong to DK. Only the two segments in the facts tell the map
// that DK has given them back, so the same chain is mapped with one and then with both.
TEST_F(ResidentTest, GivenBackBlocksShowAsFreeMemory) {
  std::uint16_t largest = 0;
  const auto data = os.memory().allocate(0x100, os.memory().currentProgram(), largest);
  const auto image = os.memory().allocate(0x80, os.memory().currentProgram(), largest);
  ASSERT_TRUE(data.ok() && image.ok());
  // A record stands for a run of blocks and carries the segment of the first. A segment without a
  // record of its own was therefore joined to another, which the fallback text says.
  auto nameAt = [](const std::vector<MemoryDisplayRecord>& records, std::uint16_t segment) {
    for (const auto& r : records)
      if (r.segment == segment) return r.nameText();
    return std::string("(counted with another)");
  };
  DosMemoryFacts facts;
  facts.data_area_segment = data.value;
  EXPECT_EQ(nameAt(map(facts), data.value), "free memory");
  EXPECT_EQ(nameAt(map(facts), image.value), "(counted with another)");  // with DK
  facts.free_image_segment = image.value;
  const auto records = map(facts);
  // The data area, the image block and the free memory behind them are one run now.
  EXPECT_EQ(nameAt(records, data.value), "free memory");
  EXPECT_EQ(nameAt(records, image.value), "(counted with another)");
  for (const auto& r : records)
    if (r.segment == data.value) {
      EXPECT_EQ(std::uint16_t{r.blocks}, 3);
    }
}

TEST_F(ResidentTest, TheMapStopsAtThe144thRecord) {
  std::uint16_t largest = 0;
  // Each block gets a different owner because blocks of one program are counted in one record.
  // With a common owner the 150 blocks would never reach the limit.
  for (int i = 0; i < 150; ++i)
    ASSERT_TRUE(os.memory().allocate(1, static_cast<std::uint16_t>(0x7000 + i), largest).ok());
  const auto records = map();
  EXPECT_EQ(records.size(), memory_record_limit);
}

TEST_F(ResidentTest, HookedVectorsAreFoundByAddressWithDotsAfterEight) {
  // With the tracking gone there is no list of changed vectors, so the map has to find them by
  // seeing which ones point into the program's memory.
  resident.releaseAllAndRemove();
  os.addProgram("C:\\MANY.COM", [](SimProgramRun& run) {
    for (int v = 0x60; v < 0x6A; ++v)
      run.os.memory().setVector(static_cast<std::uint8_t>(v), FarPointer{0x0200, run.program_segment});
    run.stay_resident = 0x40;
    return std::uint8_t{0};
  });
  start("C:\\MANY.COM");
  const auto records = map();
  const auto* many = named(records, "MANY.COM");
  ASSERT_NE(many, nullptr);
  // The count covers all ten vectors, 60h to 69h, and the eighth is still stored. The text line is
  // narrower: it shows seven numbers and then the dots, so 67 must not appear in it.
  EXPECT_EQ(many->vector_count, 10);
  EXPECT_EQ(many->vectors[7], 0x67);
  const auto lines = dosMemoryLines(records, {});
  for (const MemoryLine& line : lines) {
    if (line.name != "MANY.COM") continue;
    const std::string text = memoryLineText(line, CountryInfo{});
    EXPECT_NE(text.find(" 60 61 62 63 64 65 66 ..."), std::string::npos) << text;
    EXPECT_EQ(text.find(" 67"), std::string::npos);
  }
}

TEST(MemoryLineTest, Columns) {
  MemoryLine line;
  line.flags = memory_flag::releasable | memory_flag::marked;
  line.address = "0A3F";
  line.blocks = 2;
  line.bytes = 12'345;
  line.name = "MOUSE.COM";
  line.vector_count = 2;
  line.vectors = {0x33, 0x10};
  // The first character is the mark of a chosen line. The blank after it also ends the hex escape,
  // which would otherwise take in the digits that follow.
  EXPECT_EQ(memoryLineText(line, CountryInfo{}), std::string("\xFB 0A3F     2    12,345   MOUSE.COM      33 10"));
  line.flags = 0;
  line.address = "1234567";  // a process id takes the blanks after it
  line.vector_count = 0;
  EXPECT_EQ(memoryLineText(line, CountryInfo{}), std::string("  1234567   2    12,345   MOUSE.COM     "));
}

}  // namespace
}  // namespace dk

namespace dk {
namespace {

// Process groups as a test lists them.
class FakeProcesses final : public ResidentProcesses {
 public:
  // The simulated system's state: groups() and group() read it, and endGroup() takes ended groups
  // out of it.
  std::vector<ProcessGroupFacts> running;
  std::vector<int> not_permitted;
  // Keeps the order in which groups were ended, which the exit path test depends on.
  std::vector<int> ended;
  bool tracking = false;

  void startTracking() override { tracking = true; }
  std::vector<ProcessGroupFacts> groups(std::span<const int> excluded) override {
    std::vector<ProcessGroupFacts> out;
    for (const auto& g : running)
      if (std::find(excluded.begin(), excluded.end(), g.group) == excluded.end()) out.push_back(g);
    return out;
  }
  std::optional<ProcessGroupFacts> group(int id) override {
    for (const auto& g : running)
      if (g.group == id) return g;
    return std::nullopt;
  }
  // Permission is checked first, so a protected group stays in `running` and is not noted as
  // ended. After that an unchanged size means that no such group existed, which is reported as
  // gone.
  GroupEnd endGroup(int id) override {
    if (std::find(not_permitted.begin(), not_permitted.end(), id) != not_permitted.end()) return GroupEnd::not_permitted;
    const auto before = running.size();
    std::erase_if(running, [&](const ProcessGroupFacts& g) { return g.group == id; });
    if (running.size() == before) return GroupEnd::gone;
    ended.push_back(id);
    return GroupEnd::ended;
  }
  ProcessGroupFacts self() override { return {1, "DK", 1, 4096, 0}; }
  std::optional<ProcessGroupFacts> process(int pid) override { return group(pid); }
  std::uint64_t availableMemory() override { return 1 << 30; }
};

class TrackedGroupsTest : public ::testing::Test {
 protected:
  // The process source is set before install(), which is expected to start the tracking on it.
  TrackedGroupsTest() {
    resident.setProcesses(&fake);
    resident.setBeep([this] { ++beeps; });
    resident.install();
  }
  void leaveRunning(int group, std::string name) { fake.running.push_back({group, std::move(name), 1, 8192, 0}); }
  std::vector<int> tracked() const {
    std::vector<int> out;
    for (const auto& g : resident.groups()) out.push_back(g.group);
    return out;
  }

  SimOs os;
  ResidentState state;
  // Declared before the resident part, which is given its address, so that it outlives it.
  FakeProcesses fake;
  ResidentPart resident{os, state};
  int beeps = 0;
};

// Groups 100 to 118 are nineteen, one more than the limit, so 118 is ended with a beep. The
// interpreter's group 500 is passed as excluded and must be neither recorded nor ended.
TEST_F(TrackedGroupsTest, GroupsLeftRunningAreTrackedAndTheNineteenthIsEnded) {
  EXPECT_TRUE(fake.tracking);
  for (int g = 100; g < 119; ++g) leaveRunning(g, "sleep");
  leaveRunning(500, "bash");  // the persistent interpreter
  const int interpreter[] = {500};
  resident.trackProcessGroups(interpreter);
  EXPECT_EQ(resident.groups().size(), 18u);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(fake.ended, std::vector<int>{118});
  EXPECT_EQ(resident.groups()[0].nameText(), "sleep");
  // Known groups are not recorded twice; a group that has ended goes.
  std::erase_if(fake.running, [](const ProcessGroupFacts& g) { return g.group == 105; });
  // Of the eighteen groups, 105 has ended by itself, which leaves seventeen. Were the known ones
  // recorded again, the limit would be reached and a second beep would come.
  resident.trackProcessGroups(interpreter);
  EXPECT_EQ(resident.groups().size(), 17u);
  EXPECT_EQ(beeps, 1);
}

TEST_F(TrackedGroupsTest, AGroupDkMayNotSignalStaysListedAndNothingHangs) {
  leaveRunning(200, "daemon");
  leaveRunning(201, "sleep");
  fake.not_permitted = {200};
  resident.trackProcessGroups({});
  // Only 201 can be ended. 200 has to keep its record, as it is still running, and the release
  // must return instead of trying it again without end.
  resident.releaseMarkedGroups(std::vector<int>{200, 201});
  EXPECT_EQ(tracked(), std::vector<int>{200});
  const auto lines = hostMemoryLines(fake, resident.groups(), 0);
  ASSERT_EQ(lines.size(), 3u);  // DK, the daemon, free memory
  EXPECT_EQ(lines[1].name, "daemon");
  EXPECT_EQ(lines[1].flags, memory_flag::releasable);
  EXPECT_EQ(lines[2].name, "free memory");
  // The exit path gives up on it.
  resident.releaseAllAndRemove();
  EXPECT_TRUE(resident.groups().empty());
  // Giving up drops the record alone: the daemon itself goes on running.
  EXPECT_EQ(fake.running.size(), 1u);
}

TEST_F(TrackedGroupsTest, TheExitPathEndsTheGroupsTheMostRecentFirst) {
  leaveRunning(300, "a");
  resident.trackProcessGroups({});
  leaveRunning(301, "b");
  leaveRunning(302, "c");
  // The second pass adds 301 and 302 behind 300, so the order at the end has to hold across passes
  // as well as within one.
  resident.trackProcessGroups({});
  resident.releaseAllAndRemove();
  EXPECT_EQ(fake.ended, (std::vector<int>{302, 301, 300}));
}

}  // namespace
}  // namespace dk
