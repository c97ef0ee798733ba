/*
 * Opens a file behind a loading box and reads it through an object that closes its handle.
 * startReading() checks the diskette, opens the file, refuses devices, looks for an interrupt key
 * and then measures the size; an early end takes the box down, and closes the file if it was open.
 * On success the caller owns the open file and can read parts of it with readAt().
 */
#include "dk/viewers/file_start.h"

#include <algorithm>
#include <array>

#include "dk/data/viewer_texts.h"
#include "dk/screen/markup.h"
#include "dk/screen/message_box.h"

namespace dk {

void ViewedFile::close() {
  if (!open_) return;
  // Cleared before the call, so a second close, such as the destructor's, does nothing.
  open_ = false;
  (void)disk_([&](OsServices& dos) { return dos.close(handle_); });
}

std::uint64_t ViewedFile::measure() {
  auto end = disk_([&](OsServices& dos) { return dos.seek(handle_, 0, SeekOrigin::end); });
  (void)disk_([&](OsServices& dos) { return dos.seek(handle_, 0, SeekOrigin::start); });
  // To the caller a failed seek looks the same as an empty file.
  return end.ok() ? end.value : 0;
}

ViewedFile::ReadResult ViewedFile::readAt(std::uint64_t position, std::span<std::uint8_t> into, std::size_t* got) {
  if (got != nullptr) *got = 0;
  auto landed = disk_([&](OsServices& dos) {
    return dos.seek(handle_, static_cast<std::int64_t>(position), SeekOrigin::start);
  });
  if (!landed.ok() || landed.value != position) return ReadResult::missed_position;
  std::size_t total = 0;
  // A read may return less than asked, so it is repeated until the span is full or 0 bytes mark
  // the end. Asking for 100 bytes with 30 left gives 30 and still ReadResult::read.
  while (total < into.size()) {
    auto read = disk_([&](OsServices& dos) { return dos.read(handle_, into.subspan(total)); });
    // `got` stays 0 on a failure, even when earlier rounds read something.
    if (!read.ok()) return ReadResult::failed;
    if (read.value == 0) break;
    total += read.value;
  }
  if (got != nullptr) *got = total;
  return ReadResult::read;
}

std::string shownName(const ViewerServices& services, std::string_view path, int maximum) {
  const auto& t = services.state.transient;
  // The limit is passed on in one byte, so it must not exceed 255.
  return prepareArgument(path, argument_flag::path_case, static_cast<std::uint8_t>(maximum),
                         CaseTables{t.upper_case, t.lower_case});
}

void closeLoadingBox(ViewerServices& services) { services.dialogs.boxes().closeBox(SaveAreaId::progress); }

namespace {

void cannotFind(ViewerServices& services, std::string_view path, std::string_view title) {
  services.dialogs.boxes().setArgument(1, shownName(services, path, viewer_texts::name_maximum));
  const std::array<BoxLine, 2> lines{viewer_texts::cannot_find, "^V"};
  BoxTexts texts;
  texts.title = title;
  texts.lines = lines;
  texts.error = true;
  (void)messageBox(services.dialogs, texts);
}

}  // namespace

std::optional<StartedFile> startReading(ViewerServices& services, std::string_view path, std::string_view title) {
  Boxes& boxes = services.dialogs.boxes();
  boxes.setArgument(1, shownName(services, path, viewer_texts::name_maximum));
  boxes.clearOnceFlag();
  (void)boxes.showBoxOnce(viewer_texts::reading, 40, 7, BoxCall{title, {}});

  if (services.diskette_check && !services.diskette_check(path)) {
    closeLoadingBox(services);
    return std::nullopt;
  }
  DiskCall disk(services.os, services.state.transient.critical_error_happened);
  auto handle = disk.open(path, OpenAccess::read_only_deny_none);
  if (!handle.ok()) {
    closeLoadingBox(services);
    if (handle.error != dos_error::critical_error_failed) cannotFind(services, path, title);
    return std::nullopt;
  }
  StartedFile started{ViewedFile(services.os, services.state.transient.critical_error_happened, handle.value)};
  // A device is no file to read: reading it could wait for ever.
  auto info = disk([&](OsServices& dos) { return dos.deviceInformation(handle.value); });
  // Bit 7 marks a character device in DOS. When the query itself fails, the handle is treated as
  // an ordinary file.
  if (info.ok() && (info.value & 0x80) != 0) {
    // Closed first, so that the device is not held open while the message box waits.
    started.file.close();
    closeLoadingBox(services);
    cannotFind(services, path, title);
    return std::nullopt;
  }
  if (services.keys.pollInterruptKeys()) {
    started.file.close();
    closeLoadingBox(services);
    return std::nullopt;
  }
  started.size = started.file.measure();
  started.saved_clock = services.state.options().clock;
  started.saved_key_bar = services.state.options().key_bar;
  return started;
}

}  // namespace dk
