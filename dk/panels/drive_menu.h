#pragma once
// The drive menu: puts a panel on another drive.

#include <functional>
#include <optional>
#include <string>

#include "dk/panels/panels.h"

namespace dk {

// Letters the operating system accepts as current drive, A to Z (the
// current drive is selected again afterwards). Unless `skipSharedCheck`
// (option 272), A and B are left out when their physical drive answers to
// the other letter of the pair now.
[[nodiscard]] std::string availableDrives(DiskCall& disk, bool skipSharedCheck);

// Blanks between the letters: 3 up to 7 letters, 2 up to 9, 1 up to 14, none above.
[[nodiscard]] int driveSpacing(std::size_t letters);
// The letter row, "A   C   D".
[[nodiscard]] std::string driveLetterRow(std::string_view letters);

class DriveMenu {
 public:
  DriveMenu(Panels& panels, PanelRecord& panel);

  enum class Outcome : std::uint8_t { going_on, chosen, cancelled };
  // One key: moves the highlight, chooses or cancels (no mouse here).
  Outcome handleKey(KeyWord key);
  [[nodiscard]] std::size_t highlighted() const { return highlight_; }
  [[nodiscard]] const std::string& letters() const { return letters_; }
  [[nodiscard]] char chosenLetter() const { return letters_[highlight_]; }

  // Shows the box, runs its keys and mouse, removes it; on a chosen letter
  // puts the panel on that drive. Returns whether a drive was chosen.
  bool run(const std::function<KeyWord()>& readKey);

 private:
  void draw();
  // The letter index under screen cell (column, row), if any.
  [[nodiscard]] std::optional<std::size_t> letterAt(int column, int row) const;
  Outcome followMouse();
  void putPanelOnDrive(char letter);

  Panels& panels_;
  PanelRecord& panel_;
  std::string letters_;
  std::size_t highlight_ = 0;
  int letter_column_ = 0;
  int letter_row_ = 0;
  Rect box_{};
};

}  // namespace dk
