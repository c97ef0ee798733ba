/*
 * Gathers facts about the current drive and directory, not the panel's own path, in a local state
 * and moves them into the panel only when the read as a whole has worked. The read flag links the
 * steps: diskette check, free space, DIRINFO, label; after a failure the rest are skipped.
 */
#include "dk/panels/info_panel.h"

#include <algorithm>

namespace dk {

ReadResult readInfoPanel(PanelRecord& panel, PanelServices& services) {
  panel.reread_needed = 1;
  InfoPanelState state;
  std::string_view current = services.current_directory;
  state.drive = current.empty() ? 'C' : current[0];
  const auto drive = static_cast<DriveNumber>(state.drive - 'A');
  DiskCall& disk = services.disk;
  bool read = disk.disketteCheck(drive);
  if (read) {
    auto space = disk([&](OsServices& dos) { return dos.freeSpace(drive); });
    if (space.ok())
      state.free_space = space.value;
    else
      read = false;
  }
  if (read) {
    std::string path(current);
    if (path.empty() || path.back() != '\\') path += '\\';
    path += "DIRINFO";
    // A missing DIRINFO is normal and leaves has_dirinfo as it was; other open errors and a failed
    // read fail the whole panel.
    auto opened = disk([&](OsServices& dos) { return dos.open(path, OpenAccess::read_only_deny_none); });
    if (opened.ok()) {
      DosFile file = disk.file(opened.value);
      std::array<std::uint8_t, max_dirinfo_bytes> text{};
      auto got = disk([&](OsServices& dos) { return dos.read(opened.value, text); });
      if (got.ok()) {
        state.dirinfo.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(got.value));
        state.has_dirinfo = true;
      } else {
        read = false;
      }
    } else if (opened.error != dos_error::file_not_found) {
      read = false;
    }
  }
  if (read) {
    // A network drive shows its server name (up to 11 characters) as label.
    const std::string root = std::string{state.drive} + ":\\";
    auto truePath = disk([&](OsServices& dos) { return dos.canonicalPath(root); });
    if (truePath.ok() && truePath.value.starts_with("\\\\")) {
      // \\SERVER\VOL gives SERVER; with no further backslash find returns npos and the limit of 11
      // applies.
      std::string_view server = std::string_view(truePath.value).substr(2);
      state.label = std::string(server.substr(0, std::min(server.find('\\'), std::size_t{11})));
    } else {
      // Only a critical error fails the read here; after other errors the label is left unset.
      auto label = disk([&](OsServices& dos) { return dos.getVolumeLabel(drive); });
      if (label.ok())
        state.label = label.value;
      else if (label.error == dos_error::critical_error_failed)
        read = false;
    }
  }
  if (read) {
    panel.info = std::move(state);
  } else {
    // After a failure only the drive letter is kept, so no facts of an earlier read remain.
    panel.info = InfoPanelState{};
    panel.info.drive = state.drive;
  }
  panel.reread_needed = read ? 0 : 1;
  return read ? ReadResult::read : ReadResult::failed;
}

}  // namespace dk
