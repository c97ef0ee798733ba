/*
 * Saves a block of bytes under a DOS path, either straight to a device or through a temporary file
 * that then replaces the old one. saveFileSafely chooses the route by the last path component; for
 * a file it finds a free temporary name, writes and closes that file, moves it into place and then
 * sets the attributes. Both routes share writeContent, whose `complete` flag tells a short write
 * apart from a DOS error. The calls go through the caller's DiskCall.
 */
#include "dk/core/safe_save.h"

#include <algorithm>
#include <cstdio>

#include "dk/core/dos_names.h"
#include "dk/core/path_text.h"

namespace dk {

namespace {

constexpr std::size_t write_piece = 65280;
constexpr int temporary_names = 100;
constexpr std::uint16_t console_output_bit = 0x02;

// Writes every piece; the error of a failed write, or 0 with `complete`
// false when the disk took fewer bytes than asked.
DosError writeContent(DiskCall& disk, FileHandle handle, std::span<const std::uint8_t> content, bool& complete) {
  complete = true;
  // The last piece may be shorter: 70,000 bytes go out as 65,280 and then 4,720. Empty content
  // makes no write call and counts as complete.
  for (std::size_t at = 0; at < content.size(); at += write_piece) {
    const auto piece = content.subspan(at, std::min(write_piece, content.size() - at));
    const auto written = disk([&](OsServices& os) { return os.write(handle, piece); });
    if (!written.ok()) return written.error;
    if (written.value != piece.size()) {
      complete = false;
      return dos_error::none;
    }
  }
  return dos_error::none;
}

SafeSave saveToDevice(DiskCall& disk, std::string_view path, std::span<const std::uint8_t> content) {
  const auto opened = disk([&](OsServices& os) { return os.create(path, 0); });
  if (!opened.ok()) return {false, opened.error, true};
  DosFile file = disk.file(opened.value);
  const auto info = disk([&](OsServices& os) { return os.deviceInformation(opened.value); });
  // With the console output bit set the save counts as done although nothing is written. If the
  // query itself fails, the content is written as to any other device.
  if (info.ok() && (info.value & console_output_bit) != 0) return {true, dos_error::none, true};
  bool complete = true;
  if (DosError e = writeContent(disk, opened.value, content, complete)) return {false, e, true};
  if (!complete) return {false, dos_error::none, true};
  if (DosError e = disk([&](OsServices&) { return file.close(); })) return {false, e, true};
  return {true, dos_error::none, true};
}

}  // namespace

std::string temporaryNameBeside(std::string_view path, int number) {
  const std::string_view name = lastDosComponent(path);
  // Cuts off as many characters as the last component has, so the directory keeps its separator:
  // "C:\DOCS\A.TXT" leaves "C:\DOCS\".
  std::string out(path.substr(0, path.size() - name.size()));
  char temporary[16];
  std::snprintf(temporary, sizeof temporary, "DKSAVE%02d.$$$", number % 100);
  return out + temporary;
}

SafeSave saveFileSafely(DiskCall& disk, std::string_view path, std::span<const std::uint8_t> content,
                        std::optional<std::uint8_t> attributes) {
  if (deviceName(lastDosComponent(path))) return saveToDevice(disk, path, content);

  // As DOS refuses to create over a read-only file, a read-only file is not
  // replaced (the editor asks and clears the attribute first).
  const auto old = disk([&](OsServices& os) { return os.getAttributes(path); });
  if (old.ok() && (old.value & attribute::read_only) != 0) return {false, dos_error::access_denied};

  std::string temporary;
  FileHandle handle = 0;
  for (int number = 0;; ++number) {
    // The numbers 0 to 99 give a hundred different names; when they are all taken the save gives
    // up before anything is written.
    if (number == temporary_names) return {false, dos_error::access_denied};
    temporary = temporaryNameBeside(path, number);
    const auto created = disk([&](OsServices& os) { return os.createNew(temporary, attribute::archive); });
    if (created.ok()) {
      handle = created.value;
      break;
    }
    // Only a name that is already taken leads to the next number. Another error ends the search at
    // once, and no temporary file exists yet that would need removing.
    if (created.error != dos_error::file_exists) return {false, created.error};
  }
  // Removing what is left of the temporary file after a failure: outside the
  // wrapper, so that after an Abort no second dialog appears.
  auto discard = [&](DosError error) {
    (void)disk.quietly([&](OsServices& os) { return os.deleteFile(temporary); });
    return SafeSave{false, error};
  };
  {
    DosFile file = disk.file(handle);
    bool complete = true;
    const DosError failed = writeContent(disk, handle, content, complete);
    // A short write arrives here with error 0, and discard passes that 0 on as the sign of a full
    // disk.
    if (failed != dos_error::none || !complete) {
      (void)file.close();
      return discard(failed);
    }
    // The close has to succeed before the replace, because an error can still surface here; until
    // then the old file is untouched.
    if (DosError e = disk([&](OsServices&) { return file.close(); })) return discard(e);
  }
  if (DosError e = disk([&](OsServices& os) { return os.replaceFile(temporary, path); })) return discard(e);
  if (attributes) {
    const DosError set = disk([&](OsServices& os) { return os.setAttributes(path, *attributes); });
    if (set != dos_error::none && set != dos_error::access_denied) return {false, set};
  }
  return {true, dos_error::none};
}

}  // namespace dk
