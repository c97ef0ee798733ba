#pragma once
// Critical errors and drive prompts: the handler DOS calls on hardware-level
// failures (Retry / Abort), the drive retry prompt for a panel drive that
// cannot be read, and the diskette check that asks for the right diskette
// when one diskette drive serves two letters.

#include <string>
#include <string_view>

#include "dk/core/disk_call.h"
#include "dk/screen/dialog.h"

namespace dk {

class CriticalErrors final : public DrivePrompts {
 public:
  CriticalErrors(Dialogs& dialogs, DiskCall& disk);

  // Installs the handler, keeping the previous one in the transient globals;
  // restore puts the previous one back (before a command runs).
  void install();
  void restore();

  // The handler: fails at once while the happened or the suppression flag
  // is set, otherwise asks Retry / Abort (or Ok when retry is not allowed).
  CriticalAnswer handle(const CriticalError& error);

  // "Error on drive A", "Error on device PRN:".
  [[nodiscard]] static std::string firstLine(const CriticalError& error);
  [[nodiscard]] static std::string_view message(const CriticalError& error);

  // The drive retry prompt: the letter to read (the shown one or another
  // existing drive the user typed), or 0 when the user gave up.
  char driveRetryPrompt(char letter) override;

  // Before a disk access on `path` (its drive letter, else the current
  // drive): true when the access may go on; false when the user cancelled
  // the " Change drive " prompt.
  bool disketteCheck(std::string_view path) override;

 private:
  Dialogs& dialogs_;
  DiskCall& disk_;
};

}  // namespace dk
