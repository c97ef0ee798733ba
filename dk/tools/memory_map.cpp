/*
 * Turns the chain of DOS memory blocks into display records, one per program, free run or other
 * area. MapBuilder works in four passes over shared lists: the chain becomes entries with a start
 * and an owner, entries are grouped into records, records get names, and interrupt vectors go to
 * the record whose memory they point into. The index lists record_of_ and record_entry_ link
 * entries and records in both directions. The passes must keep their order, since later ones read
 * what earlier ones left.
 */
#include "dk/tools/memory_map.h"

#include <algorithm>
#include <span>

#include "dk/data/memory_texts.h"

namespace dk {

namespace {

// One block of the list. It holds no size, because that follows from the start of the next entry;
// owner 0 means free.
struct BlockEntry {
  std::uint16_t segment = 0;
  std::uint16_t owner = 0;
};

void setName(MemoryDisplayRecord& record, std::string_view name) {
  record.name.fill(' ');
  std::copy_n(name.begin(), std::min(name.size(), record.name.size()), record.name.begin());
}

// The minor number gets two digits: 0x1E03 has major 3 and minor 30 and ends in "3.30".
std::string versionName(std::uint16_t version) {
  const int major = version & 0xFF;
  const int minor = version >> 8;
  std::string name(memory_text::dos_prefix);
  name += std::to_string(major);
  name += '.';
  name += static_cast<char>('0' + minor / 10 % 10);
  name += static_cast<char>('0' + minor % 10);
  return name;
}

// The program path after the strings of an environment block, when the
// block holds exactly one extra string; "" otherwise.
std::string programPathIn(std::span<const std::uint8_t> block) {
  std::size_t i = 0;
  while (i < block.size()) {
    if (block[i] == 0) break;  // an empty string ends the strings
    while (i < block.size() && block[i] != 0) ++i;
    // Steps over the closing zero. An unterminated string leaves i past the end, which the size
    // check below catches.
    ++i;
  }
  if (i + 3 > block.size()) return {};
  // The count is the word behind the empty string. For the bytes A=1, 0, 0, 1, 0, C:\X.COM, i is
  // 4, the count comes from 5 and 6, and the path starts at 7.
  const auto count = static_cast<std::uint16_t>(block[i + 1] | block[i + 2] << 8);
  if (count != 1) return {};
  std::string path;
  for (std::size_t at = i + 3; at < block.size() && block[at] != 0; ++at) path += static_cast<char>(block[at]);
  return path;
}

class MapBuilder {
 public:
  MapBuilder(MemoryArena& memory, const DosMemoryFacts& facts) : memory_(memory), facts_(facts) {}

  // Names come before vectors because findHookedVectors skips the records that nameRecords flagged
  // as releasable. The passes append to the member lists, so a builder serves one call.
  std::vector<MemoryDisplayRecord> build() {
    readBlocks();
    makeRecords();
    nameRecords();
    findHookedVectors();
    return records_;
  }

 private:
  // The block list, upper memory linked while it is read.
  void readBlocks() {
    const bool linked = memory_.upperMemoryLinked();
    (void)memory_.setUpperMemoryLink(true);
    entries_.push_back({dos_pseudo_segment, dos_owner});
    std::uint32_t end = 0;
    for (const MemoryBlock& block : memory_.chain()) {
      const std::uint16_t segment = block.segment();
      const bool given_back = segment == facts_.data_area_segment ||
                              (facts_.free_image_segment != 0 && segment == facts_.free_image_segment);
      // Owner 0 lets makeRecords join such a block with the free blocks before and after it.
      entries_.push_back({segment, given_back ? std::uint16_t{0} : block.owner});
      end = block.end();
    }
    (void)memory_.setUpperMemoryLink(linked);
    // The end marker gives the last block a successor to measure against. It is held at 0xFFFF
    // because a larger end would not fit a 16-bit segment.
    entries_.push_back({static_cast<std::uint16_t>(std::min<std::uint32_t>(end, 0xFFFF)), 0});
  }

  [[nodiscard]] std::size_t blockCount() const { return entries_.size() - 1; }  // without the end marker
  // The distance to the next entry in paragraphs: starts of 0x1000 and 0x1101 give 0x101. It needs
  // i below blockCount().
  [[nodiscard]] std::uint16_t sizeOf(std::size_t i) const {
    return static_cast<std::uint16_t>(entries_[i + 1].segment - entries_[i].segment);
  }
  // A program's main block is owned by its own segment; its other blocks, such as an environment,
  // name that segment as owner.
  [[nodiscard]] bool isProgram(std::size_t i) const {
    return entries_[i].owner != 0 && entries_[i].owner == entries_[i].segment && i > 0;
  }
  [[nodiscard]] std::optional<std::size_t> programEntry(std::uint16_t prefix) const {
    for (std::size_t i = 1; i < blockCount(); ++i)
      if (entries_[i].segment == prefix && isProgram(i)) return i;
    return std::nullopt;
  }

  void makeRecords() {
    record_of_.assign(blockCount(), no_record);
    std::vector<std::size_t> counted_later;
    for (std::size_t i = 0; i < blockCount(); ++i) {
      const BlockEntry& entry = entries_[i];
      if (entry.owner == 0 && i > 0) {
        // A free block right behind a free record extends it, so blocks of 0x10 and 0x20
        // paragraphs show as 2 blocks with 0x30.
        if (i > 0 && record_of_[i - 1] != no_record && records_[record_of_[i - 1]].segment != dos_pseudo_segment &&
            isFreeRecord(record_of_[i - 1])) {
          MemoryDisplayRecord& run = records_[record_of_[i - 1]];
          ++run.blocks;
          run.size = static_cast<std::uint16_t>(run.size + sizeOf(i));
          record_of_[i] = record_of_[i - 1];
          continue;
        }
        if (!addRecord(i, 1, sizeOf(i))) break;
        free_records_.push_back(record_of_[i]);
        continue;
      }
      if (isProgram(i)) {
        // Adds up the blocks owned by the program wherever they lie in the chain, its main block
        // included.
        std::uint16_t blocks = 0;
        std::uint32_t size = 0;
        for (std::size_t j = 1; j < blockCount(); ++j)
          if (entries_[j].owner == entry.segment) {
            ++blocks;
            size += sizeOf(j);
          }
        if (!addRecord(i, blocks, static_cast<std::uint16_t>(std::min<std::uint32_t>(size, 0xFFFF)))) break;
        continue;
      }
      // The program's record already counts this block but may still lie ahead, so the link is set
      // after the loop. Until then the entry has no record, which keeps free blocks on its two
      // sides apart.
      if (i > 0 && programEntry(entry.owner)) {
        counted_later.push_back(i);
        continue;
      }
      if (!addRecord(i, 1, sizeOf(i))) break;
    }
    for (std::size_t i : counted_later) {
      const auto owner = programEntry(entries_[i].owner);
      if (owner) record_of_[i] = record_of_[*owner];
    }
  }

  [[nodiscard]] bool isFreeRecord(std::size_t record) const {
    return std::find(free_records_.begin(), free_records_.end(), record) != free_records_.end();
  }

  bool addRecord(std::size_t entry, std::uint16_t blocks, std::uint16_t size) {
    // A full list ends the loop in makeRecords, and the entries not reached keep no_record.
    if (records_.size() >= memory_record_limit) return false;
    MemoryDisplayRecord record;
    record.segment = entries_[entry].segment;
    record.blocks = blocks;
    record.size = size;
    record_of_[entry] = records_.size();
    record_entry_.push_back(entry);
    records_.push_back(record);
    return true;
  }

  void nameRecords() {
    const int major = facts_.dos_version & 0xFF;
    for (std::size_t r = 0; r < records_.size(); ++r) {
      MemoryDisplayRecord& record = records_[r];
      const std::size_t i = record_entry_[r];
      const BlockEntry& entry = entries_[i];
      if (isFreeRecord(r)) {
        setName(record, memory_text::free_memory);
        continue;
      }
      if (i == 0) {
        setName(record, versionName(facts_.dos_version));
        continue;
      }
      const auto tracked = std::find_if(facts_.tracked.begin(), facts_.tracked.end(),
                                        [&](const TrackedRecord& t) { return t.record.prefix == entry.segment; });
      if (isProgram(i) && tracked != facts_.tracked.end()) {
        record.flags |= memory_flag::releasable;
        record.name = tracked->record.name;
        for (char& c : record.name)
          if (c == '\0') c = ' ';
        // The count comes from the whole list, though at most eight numbers are stored: ten
        // vectors give a count of 10.
        record.vector_count = static_cast<std::uint8_t>(tracked->record.vectors.size());
        for (std::size_t v = 0; v < tracked->record.vectors.size() && v < memory_vectors_kept; ++v)
          record.vectors[v] = tracked->record.vectors[v].number;
        continue;
      }
      if (entry.owner <= dos_owner) {
        setName(record, memory_text::system);
        continue;
      }
      // The owner has no program block in the list; otherwise makeRecords would have merged this
      // block into that program's record.
      if (entry.owner != entry.segment) {
        setName(record, memory_text::unknown);
        continue;
      }
      setName(record, programName(entry.segment, major));
    }
  }

  // Tries the path in the program's environment first, then the name in its memory control block,
  // and falls back to the "unknown" text.
  std::string programName(std::uint16_t prefix, int major) {
    const std::uint16_t environment = memory_.word(prefix, prefix_field::environment);
    bool own_environment = false;
    // The environment word is used only while the program still owns that block; after a release
    // the memory may hold something else.
    for (std::size_t i = 1; i < blockCount(); ++i)
      if (entries_[i].segment == environment && entries_[i].owner == prefix && environment != 0) own_environment = true;
    if (own_environment) {
      const auto block = memory_.blockAt(static_cast<std::uint16_t>(environment - 1));
      if (block.ok()) {
        const std::string path =
            programPathIn(memory_.bytes(environment, 0, std::size_t{block.value.paragraphs} * 16));
        // Keeps what follows the last colon or backslash: C:\TOOLS\KEYB.COM gives KEYB.COM.
        const std::size_t cut = path.find_last_of(":\\");
        const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        if (!name.empty()) return name;
      }
      if (major < 4 && memory_.word(prefix, prefix_field::parent) == prefix) return std::string(memory_text::command_com);
    }
    if (major >= 4 || facts_.dr_dos_version >= 0x65) {
      // The control block lies one paragraph before the prefix.
      const auto block = memory_.blockAt(static_cast<std::uint16_t>(prefix - 1));
      if (block.ok() && !block.value.name.empty()) return block.value.name;
    }
    return std::string(memory_text::unknown);
  }

  void findHookedVectors() {
    for (int number = 0; number < 256; ++number) {
      // Linear addresses are compared because many segment and offset pairs name the same byte.
      const std::uint32_t address = memory_.vector(static_cast<std::uint8_t>(number)).linear();
      for (std::size_t i = 0; i < blockCount(); ++i) {
        if (address < std::uint32_t{entries_[i].segment} * 16 || address >= std::uint32_t{entries_[i + 1].segment} * 16)
          continue;
        const std::size_t r = record_of_[i];
        // A releasable record already has the vectors from its TSR record, so adding to them here
        // would count them twice.
        if (r == no_record || (records_[r].flags & memory_flag::releasable) != 0) break;
        MemoryDisplayRecord& record = records_[r];
        // Numbers beyond the eighth are counted but not stored, and the count stops at 255 instead
        // of wrapping to 0.
        if (record.vector_count < memory_vectors_kept) record.vectors[record.vector_count] = static_cast<std::uint8_t>(number);
        if (record.vector_count < 255) ++record.vector_count;
        break;
      }
    }
  }

  static constexpr std::size_t no_record = static_cast<std::size_t>(-1);
  MemoryArena& memory_;
  const DosMemoryFacts& facts_;
  std::vector<BlockEntry> entries_;
  // Parallel to entries_ without the end marker: the index of each entry's record, or no_record.
  std::vector<std::size_t> record_of_;
  // Parallel to records_: the entry that opened the record.
  std::vector<std::size_t> record_entry_;
  std::vector<std::size_t> free_records_;
  std::vector<MemoryDisplayRecord> records_;
};

}  // namespace

std::string MemoryDisplayRecord::nameText() const {
  std::string text(name.begin(), name.end());
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

std::vector<MemoryDisplayRecord> buildDosMemoryMap(MemoryArena& memory, const DosMemoryFacts& facts) {
  return MapBuilder(memory, facts).build();
}

}  // namespace dk
