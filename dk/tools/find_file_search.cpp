/*
 * Turns the typed file name into start directories and a name pattern, then searches each
 * directory tree and writes the matches as lines into the shared list. run covers one start
 * directory: searchDirectory lists that directory's own matches first, reading candidates through
 * fileContains when a content test is set, and then recurses through the walk. The end and found
 * members carry over between runs, so after an early end later runs do nothing.
 */
#include "dk/tools/find_file_search.h"

#include <algorithm>

#include "dk/core/path_text.h"
#include "dk/fileops/directory_walk.h"

namespace dk {

namespace {

constexpr std::uint8_t all_but_label = 0x37;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool searchedKind(DiskCall& disk, DriveNumber drive) {
  const auto kind = disk([&](OsServices& dos) { return dos.driveKind(drive); });
  return kind.ok() && (kind.value == OsServices::DriveKind::fixed || kind.value == OsServices::DriveKind::network);
}

// The directory part of `text` ("C:\DOCS\", "C:", "..", "") resolved on its
// drive: "C:\DOCS", the root as "C:\".
std::string startDirectory(DiskCall& disk, std::string_view part) {
  DriveNumber drive = disk.currentDrive();
  if (part.size() >= 2 && part[1] == ':') {
    drive = static_cast<DriveNumber>(upper(part[0]) - 'A');
    part.remove_prefix(2);
  }
  std::string path{driveLetter(drive), ':', '\\'};
  if (!part.empty() && part.front() == '\\') {
    path += part.substr(1);
  } else {
    // The call counts drives from 1, so C: (2) is asked for as 3. Part "SUB\" with the current
    // directory "DOCS" becomes "C:\DOCS\SUB"; if the call fails, the part is taken from the root.
    const auto current =
        disk([&](OsServices& dos) { return dos.getCurrentDirectory(static_cast<std::uint8_t>(drive + 1)); });
    if (current.ok() && !current.value.empty()) {
      path += current.value;
      if (!part.empty()) path += '\\';
    }
    path += part;
  }
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  // DOS resolves the dots; if it cannot, the path is returned unresolved.
  if (path.find("..") != std::string::npos || path.find(".\\") != std::string::npos) {
    const auto canonical = disk([&](OsServices& dos) { return dos.canonicalPath(path); });
    if (canonical.ok() && !canonical.value.empty()) path = canonical.value;
  }
  return path;
}

}  // namespace

FindFileStart findFileStart(DiskCall& disk, std::string_view fileNameText) {
  FindFileStart start;
  std::string text;
  for (char c : fileNameText)
    if (c != ' ') text += c;
  if (text.empty()) return start;

  std::vector<std::string> texts;
  if (text.starts_with("*:")) {
    std::string rest = text.substr(2);
    // "*:DOCS\*.TXT" is read from the root of each drive, as "C:\DOCS\*.TXT", not from its current
    // directory.
    if (rest.empty() || rest.front() != '\\') rest.insert(rest.begin(), '\\');
    for (DriveNumber drive = 0; drive < drive_count; ++drive)
      if (searchedKind(disk, drive)) texts.push_back(std::string{driveLetter(drive), ':'} + rest);
  } else {
    texts.push_back(text);
  }
  start.pattern = std::string(lastDosComponent(text));
  for (const std::string& each : texts) {
    // Keeping the separator matters: "C:\X.TXT" gives "C:\", the root, while "C:X.TXT" gives "C:",
    // the drive's current directory.
    const auto at = each.find_last_of("\\:");
    start.directories.push_back(startDirectory(disk, at == std::string::npos ? std::string_view{}
                                                                            : std::string_view(each).substr(0, at + 1)));
  }
  return start;
}

// "READ" becomes "READ*.*" and an empty pattern "*.*". "LONGFILENAME.TXT" loses its extension in
// the cut to 12 and becomes "LONGFILENAME*.*".
std::string findFileMask(std::string_view pattern) {
  std::string mask(pattern.substr(0, 12));
  if (mask.find('.') == std::string::npos) mask += "*.*";
  return mask;
}

ContentResult fileContains(DiskCall& disk, std::string_view path, const SearchPatterns& patterns,
                           std::span<std::uint8_t> buffer) {
  const auto handle = disk.open(path, OpenAccess::read_only_deny_none);
  if (handle.error == dos_error::critical_error_failed) return ContentResult::abort;
  if (!handle.ok()) return ContentResult::cannot_open;
  DosFile file = disk.file(handle.value);
  buffer = buffer.first(std::min(buffer.size(), find_content_chunk));
  for (;;) {
    const auto got = disk([&](OsServices& dos) { return dos.read(handle.value, buffer); });
    if (got.error == dos_error::critical_error_failed) return ContentResult::abort;
    if (!got.ok()) return ContentResult::not_found;
    if (findPattern(patterns, std::span<const std::uint8_t>(buffer.data(), got.value))) return ContentResult::found;
    // A short read is the end of the file. A read of 80 bytes or fewer must also stop here, since
    // going back 80 would make no headway and the loop would not end.
    if (got.value < buffer.size() || got.value <= find_content_overlap) return ContentResult::not_found;
    // A full chunk of 32848 bytes moves the file on by 32768, so text of up to 80 bytes cut by the
    // chunk's end lies whole in the next one.
    const auto back = disk([&](OsServices& dos) {
      return dos.seek(handle.value, -static_cast<std::int64_t>(find_content_overlap), SeekOrigin::current);
    });
    if (back.error == dos_error::critical_error_failed) return ContentResult::abort;
    if (!back.ok()) return ContentResult::not_found;
  }
}

void FindFileSearch::run(std::string_view directory) {
  if (end != SearchEnd::complete) return;
  // The walk polls the same keys between its entries.
  std::function<bool()> kept = std::move(env.hooks().interrupted);
  // The hook belongs to the shared environment, so it is put back below. stopped_by_keys keeps the
  // latest poll, letting searchDirectory tell a key stop from a failed walk.
  env.hooks().interrupted = [this] { return stopped_by_keys = progress.stop && progress.stop(false); };
  (void)searchDirectory(directory);
  env.hooks().interrupted = std::move(kept);
}

EntryResult FindFileSearch::searchDirectory(std::string_view directory) {
  // Returning here also leaves out everything below the directory, because the walk comes last.
  if (directory.size() >= find_file_path_limit) return EntryResult::not_done;
  if (may_enter && !may_enter(directory)) return EntryResult::not_done;
  if (progress.scanning) progress.scanning(directory);

  std::string path(directory);
  if (path.back() != '\\') path += '\\';
  const std::size_t nameAt = path.size();
  const std::string search = path + mask;
  bool headerAdded = false;

  FindRecord record;
  if (!env.disketteCheck(search)) {
    end = SearchEnd::aborted;
    return EntryResult::abort;
  }
  DosError error = env.disk()([&](OsServices& dos) { return dos.findFirst(search, all_but_label, record); });
  for (; error == dos_error::none; error = env.disk()([&](OsServices& dos) { return dos.findNext(record); })) {
    const std::string_view name(record.name.data());
    // Skips "." and "..", and with them every other name that begins with a dot.
    if (name.empty() || name.front() == '.') continue;
    if (progress.stop && progress.stop(true)) {
      end = SearchEnd::stopped;
      return EntryResult::abort;
    }
    if (content != nullptr) {
      if ((record.attribute & attribute::directory) != 0) continue;
      path.resize(nameAt);
      path += name;
      if (env.entryKind(path) == EntryKind::special) continue;
      // The read buffer is the unused tail of the list's own memory. It shrinks with each record
      // added, so it is fetched anew for every file.
      const std::span<std::uint8_t> buffer = list.freeBytes();
      if (buffer.size() < find_content_minimum) {
        end = SearchEnd::no_memory;
        return EntryResult::abort;
      }
      const ContentResult result = fileContains(env.disk(), path, *content, buffer);
      if (result == ContentResult::abort) {
        end = SearchEnd::aborted;
        return EntryResult::abort;
      }
      if (result != ContentResult::found) continue;
    }
    // Room for the separator and header a new directory needs, the file
    // line and one record to spare.
    const std::size_t needed = (headerAdded ? 0 : list.count() == 0 ? 1 : 2) + 2;
    // That is 3 records for the list's first directory, 4 for a later one and 2 once the header
    // stands. The adds below rely on this check and ignore their results.
    if (list.freeRecords() < needed) {
      end = SearchEnd::list_full;
      return EntryResult::abort;
    }
    if (!headerAdded) {
      if (list.count() != 0) list.add(separatorRecord());
      list.add(headerRecord(directory));
      headerAdded = true;
    }
    list.add(fileRecord(record, env.os().countryInfo()));
    ++found;
    if (progress.added) progress.added();
  }
  // Other errors, such as no more files, are the normal end of the loop.
  if (error == dos_error::critical_error_failed) {
    end = SearchEnd::aborted;
    return EntryResult::abort;
  }

  const WalkResult walked = walkDirectory(
      env, directory,
      [this](std::string_view entry, std::uint8_t attributes) {
        if ((attributes & attribute::directory) == 0) return EntryResult::done;
        return searchDirectory(entry);
      },
      false, OsServices::WalkSearch::directory_names, static_cast<bool>(may_enter));
  if (walked == WalkResult::abort) {
    // A nested search sets end before it aborts; if end is still complete, the walk itself broke
    // off.
    if (end == SearchEnd::complete) end = stopped_by_keys ? SearchEnd::stopped : SearchEnd::aborted;
    return EntryResult::abort;
  }
  return EntryResult::done;
}

}  // namespace dk
