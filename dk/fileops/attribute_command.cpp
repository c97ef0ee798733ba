/*
 * Applies one set of attribute bits and date/time stamps to the selected entries or to the current
 * one. attributeCommand repeats its dialog until the stamps parse or the user cancels, and folds
 * boxes and fields into a single AttributeChange. runSelectionLoop then hands the entries to an
 * AttributeOperation, which changes files and passes itself to walkDirectory for directories.
 * Cancelling the dialog returns before any file has been touched.
 */
#include "dk/fileops/attribute_command.h"

#include <array>
#include <memory>

#include "dk/data/attribute_dialogs.h"
#include "dk/data/attribute_texts.h"
#include "dk/fileops/directory_walk.h"
#include "dk/fileops/selection_loop.h"

namespace dk {

namespace texts = attribute_texts;

namespace {

// The check boxes in dialog order and the attribute bit each stands for.
constexpr std::array<std::uint8_t, 4> box_bits = {attribute::read_only, attribute::archive, attribute::hidden,
                                                  attribute::system};
// Masks every value given to setAttributes, so that other bits read from a file are not written
// back.
constexpr std::uint8_t changeable = attribute::read_only | attribute::archive | attribute::hidden | attribute::system;

std::uint8_t bitsOf(const std::array<std::uint8_t, 4>& boxes) {
  std::uint8_t bits = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i] != 0) bits |= box_bits[i];
  return bits;
}

class AttributeOperation {
 public:
  AttributeOperation(FileOpsEnvironment& env, const AttributeChange& change) : env_(env), change_(change) {}

  // For a file the order matters: old attributes are read first, the stamps are written next if
  // asked for, and the attributes are set last, since a new read-only bit would get in the way of
  // opening the file for writing.
  EntryResult operator()(std::string_view source, std::uint8_t attributes) {
    if ((attributes & attribute::directory) != 0) {
      const EntryOperation self = [this](std::string_view path, std::uint8_t a) { return (*this)(path, a); };
      switch (walkDirectory(env_, source, self)) {
        case WalkResult::all_done: return EntryResult::done;
        case WalkResult::some_not_done: return EntryResult::not_done;
        case WalkResult::abort: return EntryResult::abort;
      }
    }
    const std::string path(source);
    const std::array<std::string, 2> lines = {std::string(texts::setting_attributes), path};
    env_.showProgress(texts::title_attributes, lines, false);
    if (!env_.disketteCheck(path)) return EntryResult::abort;
    DiskCall& disk = env_.disk();
    auto old = disk([&](OsServices& dos) { return dos.getAttributes(path); });
    if (!old.ok()) return failure(old.error, path);
    if (change_.date != stamp_unchanged || change_.time != stamp_unchanged) {
      // A read-only file cannot be opened for writing, so the bit comes off before restamp. It
      // returns further down because the wanted bits are computed from old.value, read before the
      // clearing, unless the change itself removes it.
      if ((old.value & attribute::read_only) != 0) {
        const auto cleared = static_cast<std::uint8_t>(old.value & changeable & ~attribute::read_only);
        if (DosError e = disk([&](OsServices& dos) { return dos.setAttributes(path, cleared); }))
          return failure(e, path);
      }
      if (DosError e = restamp(path)) {
        // The read-only attribute that was cleared for the new date comes back.
        (void)disk([&](OsServices& dos) { return dos.setAttributes(path, old.value & changeable); });
        return failure(e, path);
      }
    }
    // For example, old 22h (archive, hidden) with keep DFh and set 01h gives 02h OR 01h = 03h. A
    // bit that is both cleared and set ends up set, because the OR comes last.
    const auto wanted = static_cast<std::uint8_t>(((old.value & change_.keep) | change_.set) & changeable);
    if (DosError e = disk([&](OsServices& dos) { return dos.setAttributes(path, wanted); })) return failure(e, path);
    return EntryResult::done;
  }

 private:
  // Opens the file for writing, replaces its date and/or time, closes it.
  DosError restamp(const std::string& path) {
    DiskCall& disk = env_.disk();
    auto handle = disk.open(path, OpenAccess::write_only_deny_none);
    if (!handle.ok()) return handle.error;
    DosFile file(env_.os(), handle.value);
    auto stamp = disk([&](OsServices& dos) { return dos.getFileTime(handle.value); });
    if (!stamp.ok()) return stamp.error;
    // setFileTime takes date and time as a pair, so the file's present pair is the starting point
    // and a half left at stamp_unchanged is written back as it was.
    OsServices::FileTime wanted = stamp.value;
    if (change_.date != stamp_unchanged) wanted.date = change_.date;
    if (change_.time != stamp_unchanged) wanted.time = change_.time;
    if (DosError e = disk([&](OsServices& dos) { return dos.setFileTime(handle.value, wanted); })) return e;
    return disk([&](OsServices&) { return file.close(); });
  }

  // After a critical error the run ends without a further question. Otherwise OK gives up this
  // file alone and the loop goes on, while another answer stops everything.
  EntryResult failure(DosError error, const std::string& path) {
    env_.closeProgress();
    if (error == dos_error::critical_error_failed) return EntryResult::abort;
    const bool missing = error == dos_error::file_not_found || error == dos_error::path_not_found;
    const std::uint8_t answer = env_.ask(missing ? texts::cant_find_file : texts::cant_set_attributes,
                                         texts::title_attributes, path);
    return answer == fileop_texts::answer::ok ? EntryResult::not_done : EntryResult::abort;
  }

  FileOpsEnvironment& env_;
  AttributeChange change_;
};

// At most 9 characters are stored and the rest is zeros; readStamps depends on that terminator,
// since it builds its views from data() alone.
void storeField(std::array<char, 10>& field, std::string_view text) {
  field.fill(0);
  text.copy(field.data(), std::min<std::size_t>(text.size(), field.size() - 1));
}

// Turns the two fields into the change; false (and the message shown) when
// either is invalid.
bool readStamps(FileOpsEnvironment& env, const std::array<char, 10>& date, const std::array<char, 10>& time,
                std::string_view shownDate, std::string_view shownTime, AttributeChange& change) {
  const CountryInfo country = env.os().countryInfo();
  const std::string_view dateText(date.data());
  const std::string_view timeText(time.data());
  // A field still equal to the text first shown is not parsed and means no change. The two-column
  // dialog passes empty shown texts, so there a blank field keeps the file's stamp.
  const auto newDate = dateText == shownDate ? std::optional<std::uint16_t>(stamp_unchanged)
                                             : parseDateField(dateText, country);
  const auto newTime = timeText == shownTime ? std::optional<std::uint16_t>(stamp_unchanged)
                                             : parseTimeField(timeText, country);
  // Both fields are checked before either is stored, so an invalid time does not leave a new date
  // behind in the change.
  if (!newDate || !newTime) {
    env.ask(texts::illegal_date_or_time, texts::title_attributes);
    return false;
  }
  change.date = *newDate;
  change.time = *newTime;
  return true;
}

// Where the one-column dialog starts: the file's attributes, date and time.
struct FileFacts {
  std::uint8_t attributes = 0;
  std::string date;
  std::string time;
};

std::optional<FileFacts> factsOf(FileOpsEnvironment& env, const std::string& name) {
  FileFacts facts;
  FindRecord record;
  // 27h admits read-only, hidden, system and archive files to the search, but not directories.
  DosError e = env.disk()([&](OsServices& dos) { return dos.findFirst(name, 0x27, record); });
  if (e) return std::nullopt;
  const CountryInfo country = env.os().countryInfo();
  facts.attributes = record.attribute;
  facts.date = formatDateField(record.date, country);
  facts.time = formatTimeField(record.time, country);
  return facts;
}

// Runs an attribute dialog on the boxes and fields (kept between runs); false
// when it was cancelled.
bool askAttributes(FileOpsEnvironment& env, const DialogTemplate& dialog, std::string_view inserted,
                   std::span<std::uint8_t> boxes, std::array<char, 10>& date, std::array<char, 10>& time) {
  std::uint8_t chosen = 0;
  std::vector<DialogVariable> variables;
  // The variables are bound in the order boxes, date, time, button, and they refer to the caller's
  // storage; that is how typed values survive a second run after an invalid date.
  for (auto& b : boxes) variables.emplace_back(&b);
  variables.emplace_back(std::span<char>(date));
  variables.emplace_back(std::span<char>(time));
  variables.emplace_back(&chosen);
  return env.dialogs().run(dialog, DialogCall{inserted, {}, variables}) == 0;
}

}  // namespace

// The returned function holds the operation through a shared pointer, so copies of it work on the
// same object and it outlives this call.
EntryOperation attributeOperation(FileOpsEnvironment& env, const AttributeChange& change) {
  auto operation = std::make_shared<AttributeOperation>(env, change);
  return [operation](std::string_view source, std::uint8_t attributes) { return (*operation)(source, attributes); };
}

bool attributeCommand(FileOpsEnvironment& env, FilePanels panels) {
  PanelRecord& active = panels.active;
  if (!active.isVisible() || !active.isFileList()) return false;
  const FileEntry* current = active.cursorEntry();
  const bool selection = hasSelection(active);
  if (!selection && (current == nullptr || current->isParent())) return false;
  env.dialogs().setHelpTopic(texts::help_attributes);
  env.dialogs().boxes().clearOnceFlag();

  AttributeChange change;
  std::array<char, 10> date{};
  std::array<char, 10> time{};
  // The cursor entry may be null when there is a selection; testing the selection first keeps it
  // from being dereferenced.
  if (selection || current->isDirectory()) {
    std::array<std::uint8_t, 8> boxes{};
    do {
      if (!askAttributes(env, attribute_dialogs::two_column, {}, boxes, date, time)) return false;
    } while (!readStamps(env, date, time, {}, {}, change));
    // The first four boxes name the bits to set and the last four those to clear, which are
    // inverted into the keep mask.
    change.set = bitsOf({boxes[0], boxes[1], boxes[2], boxes[3]});
    change.keep = static_cast<std::uint8_t>(~bitsOf({boxes[4], boxes[5], boxes[6], boxes[7]}));
  } else {
    const std::string name(current->nameView());
    const auto facts = factsOf(env, name);
    if (!facts) {
      env.ask(texts::cant_find_file, texts::title_attributes, name);
      return false;
    }
    std::array<std::uint8_t, 4> boxes{};
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = (facts->attributes & box_bits[i]) != 0 ? 1 : 0;
    storeField(date, facts->date);
    storeField(time, facts->time);
    do {
      env.dialogs().boxes().setArgument(1, name);
      if (!askAttributes(env, attribute_dialogs::one_column, texts::for_file, boxes, date, time)) return false;
    } while (!readStamps(env, date, time, facts->date, facts->time, change));
    change.set = bitsOf(boxes);
    // With keep equal to set the old bits drop out of the formula, so the file gets exactly the
    // boxes as they stand.
    change.keep = change.set;
  }

  OperationState state;
  state.reset();
  const SelectionLoopResult result =
      runSelectionLoop(env, state, active, &panels.passive, attributeOperation(env, change));
  env.closeProgress();
  return result.changed;
}

}  // namespace dk
