/*
 * Matches the records of one map file against the scanned devices. Vendor ID, names and return
 * string are kept in MatchState and stay in force until a later record replaces them, so they have
 * to stand before the device records they apply to. A device record starts the search: addMatch()
 * reports each device that fits and, where the list has room for it, builds and stores the value.
 * An exit code from a step ends the file at once.
 */
#include "novipar/map_file.h"

#include <cstdint>
#include <memory>

#include "novipar/allocation.h"
#include "novipar/text_format.h"

namespace novipar {
namespace {

constexpr std::size_t nameBufferLength = 512;

// A text buffer of fixed capacity: later assignments within it do not allocate.
std::unique_ptr<std::string> allocateText(std::size_t length) noexcept {
  // Both the string object and its characters are allocated, and either failure has to end as null
  // because no exception may leave a noexcept function.
  auto text = tryAllocate<std::string>();
  if (!text) return nullptr;
  try {
    text->reserve(length);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return text;
}

// The matching state of one map file; nothing of it carries over to the next file.
struct MatchState {
  std::uint16_t vendorId = 0;  // 0 matches no device
  std::unique_ptr<std::string> value;
  std::unique_ptr<std::string> vendorName;
  std::unique_ptr<std::string> deviceName;
  std::unique_ptr<std::string> returnString;
};

std::optional<ExitCode> allocateState(MatchState& state, Console console) {
  struct Buffer {
    // A reference, so that the loop below fills the pointers of the state itself.
    std::unique_ptr<std::string>& text;
    std::size_t length;
    const char* message;
  };
  const Buffer buffers[] = {
      {state.value, valueBufferLength, "Insufficient memory for p\n"},
      {state.vendorName, nameBufferLength, "Insufficient memory for vname\n"},
      {state.deviceName, nameBufferLength, "Insufficient memory for dname\n"},
      {state.returnString, nameBufferLength, "Insufficient memory for retstr\n"},
  };
  for (const Buffer& buffer : buffers) {
    buffer.text = allocateText(buffer.length);
    if (!buffer.text) {
      console.err << buffer.message;
      return exitOutOfMemory;
    }
  }
  return std::nullopt;
}

// A value that does not fit the 80-character value buffer is refused with the map file's
// line rather than cut short: a shortened value could name another driver.
ExitCode valueTooLong(const std::string& fileName, const MapFileContext& context) {
  context.console.err << formatText("file %s, line %u return value longer than %u characters\n",
                                    fileName.c_str(), context.tokenizer.lineNumber(),
                                    static_cast<unsigned>(valueBufferLength));
  return exitMapSyntaxError;
}

void buildValue(std::string& value, const std::string& returnString, const DeviceEntry& entry,
                ReturnFlags flags) {
  // The order is fixed: with all three flags, "e100" on bus 1, device 2 becomes "e100 34 1 2", the
  // numbers in decimal.
  value = returnString;
  if (flags.slot) value += formatText(" %u", slotNumber(entry.bus, entry.device));
  if (flags.bus) value += formatText(" %u", unsigned{entry.bus});
  if (flags.device) value += formatText(" %u", unsigned{entry.device});
}

std::optional<ExitCode> addMatch(const std::string& fileName, const MapFileContext& context,
                                 MatchState& state, const DeviceEntry& entry) {
  context.console.out << formatText("Found %s [%04X], %s [%04X], %X/%X/%X\n",
                                    state.vendorName->c_str(), unsigned{entry.vendorId},
                                    state.deviceName->c_str(), unsigned{entry.deviceId},
                                    unsigned{entry.bus}, unsigned{entry.device},
                                    unsigned{entry.function});
  // The lookup gets the bare return string, before any numbers are appended.
  const auto index = context.returnList.entryFor(*state.returnString, context.flags.duplicates);
  if (!index) {
    context.console.err << formatText("The return list is full, %u items on it.\n",
                                      static_cast<unsigned>(ReturnList::capacity));
    return exitOutOfMemory;
  }
  // An entry that already holds a value keeps it; the match has been printed and adds nothing
  // more.
  if (!context.returnList.isEmptyEntry(*index)) return std::nullopt;

  buildValue(*state.value, *state.returnString, entry, context.flags);
  // The length is checked again because the numbers count too: 78 characters pass as a return
  // string, but " 34" makes them 81.
  if (state.value->size() > valueBufferLength) return valueTooLong(fileName, context);
  // The list gets its own string, since the value buffer is overwritten by the next match.
  auto copy = tryAllocate<std::string>(*state.value);
  if (!copy) {
    context.console.err << formatText("Insufficient memory for env_list[%u].\n",
                                      static_cast<unsigned>(*index));
    return exitOutOfMemory;
  }
  context.returnList.append(std::move(*copy));
  return std::nullopt;
}

}  // namespace

std::optional<ExitCode> processMapFile(const std::string& fileName,
                                       const MapFileContext& context) {
  MatchState state;
  if (auto failed = allocateState(state, context.console)) return failed;

  // Declared outside the loop because the tokenizer reads the previous kind to decide whether a
  // bare ID continues a device record.
  RecordKind kind = RecordKind::none;
  std::uint16_t id = 0;
  std::string_view text;
  for (;;) {
    const RecordStatus status = context.tokenizer.nextMapRecord(fileName, kind, id, text);
    if (status == RecordStatus::syntaxError) return exitMapSyntaxError;
    // A file that could not be opened also arrives here, already reported by the tokenizer.
    if (status == RecordStatus::endOfFile) return std::nullopt;

    switch (kind) {
      case RecordKind::vendor:
        state.vendorId = id;
        // A vendor record without a string changes the ID and leaves the name as it was.
        if (!text.empty()) state.vendorName->assign(text);
        break;
      case RecordKind::returnString:
        if (text.size() > valueBufferLength) return valueTooLong(fileName, context);
        // The text is copied because it points into the tokenizer's line buffer, which the next
        // call overwrites.
        state.returnString->assign(text);
        break;
      case RecordKind::device:
        if (!text.empty()) state.deviceName->assign(text);
        // The search goes on after a match, so two cards with the same IDs are both reported.
        for (const DeviceEntry& entry : context.devices) {
          if (entry.vendorId != state.vendorId || entry.deviceId != id) continue;
          if (auto failed = addMatch(fileName, context, state, entry)) return failed;
        }
        break;
      case RecordKind::none:
        break;
    }
  }
}

}  // namespace novipar
