/*
 * Remembers what resident programs changed so that it can be undone later. For DOS programs,
 * install sets the hooks, programStarting takes a snapshot, and stayingResident writes the
 * differences into a record in DOS memory; state_ keeps only the record segments, and the records
 * are read again from memory at each use. Process groups are held in groups_ instead and have no
 * vectors to restore. Both lists run oldest first and are released backwards, because a record
 * holds the vector values from before its own program started.
 */
#include "dk/core/resident_part.h"

#include <algorithm>

namespace dk {

namespace {

// Accepts drive, DOS and Unix separators: "C:\UTIL\CLOCK.COM" gives "CLOCK.COM" and three zero
// bytes. Longer names are cut at 12 characters, and a name of 12 or more has no terminating zero.
std::array<char, 12> fileNamePart(std::string_view path) {
  const std::size_t cut = path.find_last_of(":\\/");
  if (cut != std::string_view::npos) path.remove_prefix(cut + 1);
  std::array<char, 12> name{};
  std::copy_n(path.begin(), std::min(path.size(), name.size()), name.begin());
  return name;
}

}  // namespace

// A full 12-character name has no zero byte; the search then returns end() and the whole array is
// used.
std::string TrackedGroup::nameText() const {
  return std::string(name.begin(), std::find(name.begin(), name.end(), '\0'));
}

// The old vectors must be saved before the new ones are set; a second call would save DK's own
// handlers as the previous ones. resident_segment must already be filled in, and setProcesses must
// come first for process tracking to start here.
void ResidentPart::install() {
  MemoryArena& memory = os_.memory();
  state_.tsr_count = 0;
  state_.saved_dos_entry = memory.vector(dos_entry_vector);
  state_.saved_tsr_entry = memory.vector(tsr_entry_vector);
  memory.setVector(dos_entry_vector, FarPointer{resident_layout::dos_entry_handler, state_.resident_segment});
  memory.setVector(tsr_entry_vector, FarPointer{resident_layout::tsr_entry_handler, state_.resident_segment});
  state_.hooks_installed = true;
  os_.setSystemCallHook(this);
  if (processes_ != nullptr) processes_->startTracking();
}

void ResidentPart::releaseAllAndRemove() {
  while (state_.tsr_count > 0) {
    const std::uint16_t count = state_.tsr_count;
    release(state_.tsr_segments[count - 1u]);
    // A record the release could not drop (its memory already gone) goes here.
    if (state_.tsr_count == count) dropRecord(count - 1u);
  }
  while (!groups_.empty()) {
    const int group = groups_.back().group;
    (void)releaseGroup(group);
    // A group that could not be signalled is still listed; without this pop the loop would never
    // end.
    if (!groups_.empty() && groups_.back().group == group) groups_.pop_back();
  }
  // This comes after the releases, so the saved entries have the last word even if a record also
  // listed one of these two vectors.
  if (state_.hooks_installed) {
    MemoryArena& memory = os_.memory();
    memory.setVector(dos_entry_vector, state_.saved_dos_entry);
    memory.setVector(tsr_entry_vector, state_.saved_tsr_entry);
    state_.hooks_installed = false;
  }
  os_.setSystemCallHook(nullptr);
}

std::vector<TrackedRecord> ResidentPart::records() const {
  std::vector<TrackedRecord> out;
  for (std::size_t i = 0; i < state_.tsr_count; ++i) {
    const std::uint16_t segment = state_.tsr_segments[i];
    // Unreadable records are only skipped here; dropRecordsOf and freeingMemory remove them from
    // the list.
    if (auto record = readTsrRecord(os_.memory(), segment)) out.push_back({segment, std::move(*record)});
  }
  return out;
}

void ResidentPart::dropRecord(std::size_t index) {
  if (index >= state_.tsr_count) return;
  // Closes the gap and keeps the order: A, B, C with index 0 becomes B, C, and the freed last slot
  // is zeroed.
  std::copy(state_.tsr_segments.begin() + static_cast<std::ptrdiff_t>(index) + 1,
            state_.tsr_segments.begin() + state_.tsr_count, state_.tsr_segments.begin() + static_cast<std::ptrdiff_t>(index));
  --state_.tsr_count;
  state_.tsr_segments[state_.tsr_count] = 0;
}

// Drops every record that is invalid or belongs to `prefix` (0: only the invalid ones).
void ResidentPart::dropRecordsOf(std::uint16_t prefix) {
  // Runs backwards because dropRecord moves later entries down; those have already been checked.
  for (std::size_t i = state_.tsr_count; i-- > 0;) {
    const auto record = readTsrRecord(os_.memory(), state_.tsr_segments[i]);
    if (!record || (prefix != 0 && record->prefix == prefix)) dropRecord(i);
  }
}

bool ResidentPart::release(std::uint16_t segment) {
  // For a segment that is not listed, index equals tsr_count and dropRecord ignores it.
  const auto at = std::find(state_.tsr_segments.begin(), state_.tsr_segments.begin() + state_.tsr_count, segment);
  const auto index = static_cast<std::size_t>(at - state_.tsr_segments.begin());
  MemoryArena& memory = os_.memory();
  const auto record = readTsrRecord(memory, segment);
  if (!record) {
    dropRecord(index);
    return false;
  }
  for (const TsrVector& vector : record->vectors) memory.setVector(vector.number, vector.previous);
  memory.setVideoSavePointer(record->video_save);
  // Every block the program owns, upper memory included.
  const std::uint8_t strategy = memory.strategy();
  // The allocation strategy and link state belong to the whole system, so both are put back after
  // the blocks are freed.
  const bool linked = memory.upperMemoryLinked();
  (void)memory.setStrategy(allocation_strategy::upper_first);
  (void)memory.setUpperMemoryLink(true);
  for (const MemoryBlock& block : memory.chain())
    if (block.owner == record->prefix) (void)os_.freeMemory(block.segment());
  (void)memory.setUpperMemoryLink(linked);
  (void)memory.setStrategy(strategy);
  dropRecordsOf(record->prefix);
  return true;
}

void ResidentPart::releaseMarked(std::span<const std::uint16_t> marked) {
  // Marks vectors used by newer programs that stay. If A and then B changed vector 9 and only A is
  // marked, B sets in_use[9] and A stays; its own vectors then protect still older programs. With
  // both marked, B goes first and A follows.
  std::array<bool, 256> in_use{};
  // The records as they are now: releasing one changes the list.
  const std::vector<TrackedRecord> all = records();
  for (auto record = all.rbegin(); record != all.rend(); ++record) {
    const bool wanted = std::find(marked.begin(), marked.end(), record->segment) != marked.end();
    const bool used = std::any_of(record->record.vectors.begin(), record->record.vectors.end(),
                                  [&](const TsrVector& v) { return in_use[v.number]; });
    if (wanted && !used) {
      release(record->segment);
      continue;
    }
    for (const TsrVector& v : record->record.vectors) in_use[v.number] = true;
  }
}

// There is a single snapshot, overwritten at each program start, so stayingResident compares with
// the most recent start.
void ResidentPart::programStarting(std::string_view program) {
  const MemoryArena& memory = os_.memory();
  for (int number = 0; number < 256; ++number)
    state_.vector_snapshot[static_cast<std::size_t>(number)] = memory.vector(static_cast<std::uint8_t>(number));
  state_.video_snapshot = memory.videoSavePointer();
  state_.last_program = fileNamePart(program);
}

void ResidentPart::restoreSnapshot() {
  MemoryArena& memory = os_.memory();
  for (int number = 0; number < 256; ++number)
    memory.setVector(static_cast<std::uint8_t>(number), state_.vector_snapshot[static_cast<std::size_t>(number)]);
  memory.setVideoSavePointer(state_.video_snapshot);
}

// Returns the paragraphs the program is to keep: 0 at the record limit, the requested number when
// the block cannot grow (no record is made then), otherwise the request plus the record's size.
std::uint16_t ResidentPart::stayingResident(std::uint16_t prefix, std::uint16_t paragraphs) {
  if (state_.tsr_count >= tsr_record_limit) {
    beep();
    restoreSnapshot();
    return 0;
  }
  // Keeps at most one record per prefix when a program announces itself again.
  dropRecordsOf(prefix);
  if (!os_.resizeMemory(prefix, static_cast<std::uint16_t>(paragraphs + tsr_record_room)).ok()) return paragraphs;
  MemoryArena& memory = os_.memory();
  TsrRecord record;
  record.prefix = prefix;
  record.name = state_.last_program;
  for (int number = 0; number < 256; ++number) {
    const auto n = static_cast<std::uint8_t>(number);
    if (n == terminate_address_vector) continue;
    const FarPointer before = state_.vector_snapshot[n];
    // The value from before the program is stored, not the new one, since release writes it
    // straight back.
    if (memory.vector(n) != before) record.vectors.push_back({n, before});
  }
  record.video_save = state_.video_snapshot;
  const std::vector<std::uint8_t> bytes = encodeTsrRecord(record);
  const auto segment = static_cast<std::uint16_t>(prefix + paragraphs);
  const auto place = memory.bytes(segment, 0, bytes.size());
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(place.size()), place.begin());
  state_.tsr_segments[state_.tsr_count++] = segment;
  // Rounds the record up to whole paragraphs: 100 paragraphs and a 200-byte record give 100 + 13 =
  // 113, less than the room reserved above.
  return static_cast<std::uint16_t>(paragraphs + (bytes.size() + 15) / 16);
}

// Only forgets the record; vectors are left as they are. Freeing a block other than the prefix
// block does not match.
void ResidentPart::freeingMemory(std::uint16_t segment) {
  for (std::size_t i = state_.tsr_count; i-- > 0;) {
    const auto record = readTsrRecord(os_.memory(), state_.tsr_segments[i]);
    if (!record || record->prefix == segment) dropRecord(i);
  }
}

std::optional<SystemCallHook::Answer> ResidentPart::setDateCall(std::uint16_t cx, std::uint16_t dx, std::uint8_t al) {
  // As a year, CX would be 17483, outside the range DOS accepts, so a valid date never matches and
  // passes through as nullopt.
  if (cx != installation_cx || dx != installation_dx) return std::nullopt;
  const std::uint16_t offset = al == 0   ? resident_layout::save_area + SaveArea::left_panel_offset
                               : al == 1 ? resident_layout::save_area + SaveArea::right_panel_offset
                                         : resident_layout::save_area + SaveArea::record_offset;
  return Answer{installation_ax, state_.resident_segment, offset};
}

void ResidentPart::trackProcessGroups(std::span<const int> excluded) {
  if (processes_ == nullptr || !state_.hooks_installed) return;
  // Done first so that groups that have ended do not take up places under the limit.
  std::erase_if(groups_, [&](const TrackedGroup& g) { return !processes_->group(g.group).has_value(); });
  for (const ProcessGroupFacts& found : processes_->groups(excluded)) {
    const bool known = std::any_of(groups_.begin(), groups_.end(), [&](const TrackedGroup& g) { return g.group == found.group; });
    if (known) continue;
    if (groups_.size() >= tsr_record_limit) {
      beep();
      (void)processes_->endGroup(found.group);
      continue;
    }
    groups_.push_back({found.group, fileNamePart(found.name)});
  }
}

void ResidentPart::releaseMarkedGroups(std::span<const int> marked) {
  // A copy, because releaseGroup erases from groups_ during the walk.
  const std::vector<TrackedGroup> all = groups_;
  for (auto group = all.rbegin(); group != all.rend(); ++group)
    if (std::find(marked.begin(), marked.end(), group->group) != marked.end()) (void)releaseGroup(group->group);
}

GroupEnd ResidentPart::releaseGroup(int group) {
  // Without a process service the group counts as gone, so its entry is still removed.
  const GroupEnd end = processes_ != nullptr ? processes_->endGroup(group) : GroupEnd::gone;
  if (end != GroupEnd::not_permitted)
    std::erase_if(groups_, [&](const TrackedGroup& g) { return g.group == group; });
  return end;
}

}  // namespace dk
