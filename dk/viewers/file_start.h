#pragma once
// The start shared by the viewer and the editor: the loading box, the
// diskette check, the open (read-only, deny none), the interrupt keys, the
// size and the two screen options that are saved; and reading the open
// file through the disk-call wrapper.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "dk/core/disk_call.h"
#include "dk/viewers/viewer_services.h"

namespace dk {

// An open file read through the disk-call wrapper; closed when it goes.
class ViewedFile {
 public:
  ViewedFile(OsServices& os, std::uint8_t& criticalErrorHappened, FileHandle handle)
      : disk_(os, criticalErrorHappened), handle_(handle) {}
  ViewedFile(const ViewedFile&) = delete;
  ViewedFile& operator=(const ViewedFile&) = delete;
  ViewedFile(ViewedFile&& other) noexcept : disk_(other.disk_), handle_(other.handle_), open_(other.open_) {
    other.open_ = false;
  }
  ViewedFile& operator=(ViewedFile&&) = delete;
  ~ViewedFile() { close(); }

  void close();
  // The size found by seeking to the end (0 when that fails); the position
  // is set back to 0.
  std::uint64_t measure();
  enum class ReadResult : std::uint8_t { read, missed_position, failed };
  // Reads `into` from `position` when the seek lands exactly there; returns
  // the bytes read in `got` (a short file reads fewer).
  ReadResult readAt(std::uint64_t position, std::span<std::uint8_t> into, std::size_t* got = nullptr);

 private:
  DiskCall disk_;
  FileHandle handle_;
  bool open_ = true;
};

struct StartedFile {
  ViewedFile file;
  std::uint64_t size = 0;
  std::uint8_t saved_clock = 0;    // option 247
  std::uint8_t saved_key_bar = 0;  // option 242
};

// The start the viewer and the editor share. Nothing when the start ended (check cancelled,
// open failed and reported, interrupt key waiting): the box is gone then.
// On success the loading box is still shown; `closeLoadingBox` removes it.
[[nodiscard]] std::optional<StartedFile> startReading(ViewerServices& services, std::string_view path,
                                                      std::string_view title);
void closeLoadingBox(ViewerServices& services);

// The name as boxes show it: path case, at most `maximum` characters.
[[nodiscard]] std::string shownName(const ViewerServices& services, std::string_view path, int maximum);

}  // namespace dk
