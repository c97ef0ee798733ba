#pragma once
// The internal viewer: one file, read-only, full screen, as wrapped or
// unwrapped text or as a hex dump, paged through a view buffer that slides
// over the file, with a forward search for a text or a byte list.
//
//   ViewerServices services{state, os, dialogs, keys, search, disketteCheck};
//   runViewer(services, "C:\\DOCS\\README.TXT");  // the typed-name buffer's text
//
// The viewer returns once the user leaves it: the screen buffer holds the
// screen as it was before (the caller redraws the panels and resumes).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dk/data/viewer_keys.h"
#include "dk/core/cell.h"
#include "dk/viewers/file_start.h"
#include "dk/viewers/view_buffer.h"
#include "dk/viewers/viewer_services.h"

namespace dk {

enum class ViewerOutcome : std::uint8_t {
  not_started,  // the start ended early; the screen is as it was
  left,         // viewed and left with Esc or F10
};

ViewerOutcome runViewer(ViewerServices& services, std::string_view dosPath);

// The window of the viewer: colour roles and the last column offset.
namespace viewer_role {
inline constexpr int text = 0;
inline constexpr int match = 1;
inline constexpr int status = 7;
inline constexpr int arrow = 35;
}  // namespace viewer_role
inline constexpr std::uint32_t column_offset_maximum = 65455;

class Viewer {
 public:
  Viewer(ViewerServices& services, std::string_view path, StartedFile started);
  // The key loop, until Esc or F10.
  void run();

  [[nodiscard]] const ViewBuffer& buffer() const { return buffer_; }
  [[nodiscard]] std::uint32_t columnOffset() const { return column_offset_; }
  [[nodiscard]] bool endFlag() const { return end_flag_; }

 private:
  struct Match {
    std::uint64_t position = 0;
    std::uint32_t length = 0;
    MatchKind kind = MatchKind::text;
  };

  [[nodiscard]] LineMode mode() const;
  [[nodiscard]] bool hexMode() const { return services_.search.hex_mode; }
  [[nodiscard]] int windowHeight() const { return screen_.rows() - 2; }
  [[nodiscard]] int keyBarContext() const;
  void readInto(std::uint64_t position, std::span<std::uint8_t> into);

  void drawStatusFrame();
  void updateStatus();
  void endCheck();
  void drawWindow();
  void drawTextRow(int row, std::uint32_t from, std::uint32_t to);
  void drawHexRow(int row, std::uint32_t from, std::uint32_t to);
  [[nodiscard]] bool inMatch(std::uint32_t offset) const;

  // Returns false when the viewer is to be left.
  bool command(ViewerCommand command);
  void mouse(const MouseReading& pointer);
  void lineDown();
  void lineUp();
  void pageDown();
  void pageUp();
  void fileStart();
  void fileEnd();
  void shiftColumns(int by);
  void search(bool askFirst);
  void placeMatch(const Match& match);

  ViewerServices& services_;
  Screen& screen_;
  std::string path_;
  ViewedFile file_;
  std::uint64_t file_size_;
  std::vector<std::uint8_t> own_storage_;
  ViewBuffer buffer_;
  std::uint32_t column_offset_ = 0;
  bool wrap_ = true;
  bool end_flag_ = false;
  std::optional<Match> match_;
  bool mouse_held_ = false;
  bool mouse_acts_ = false;
};

}  // namespace dk
