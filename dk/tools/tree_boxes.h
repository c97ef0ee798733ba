#pragma once
// The scan's progress boxes, interrupt keys and beep on the program's screen.

#include "dk/screen/box_display.h"
#include "dk/screen/key_reader.h"
#include "dk/tools/tree_scan.h"

namespace dk {

class TreeBoxes final : public TreeScanScreen {
 public:
  TreeBoxes(Boxes& boxes, KeyReader& keys) : boxes_(boxes), keys_(keys) {}

  bool interruptKey() override { return keys_.pollInterruptKeys(); }
  void showScanning(char drive, std::size_t count) override;
  void updateScanning(std::size_t count) override;
  void showSaving() override;
  void closeBox() override;
  void beep() override { boxes_.screen().beep(); }

 private:
  Boxes& boxes_;
  KeyReader& keys_;
  BoxGeometry scanning_{};
  int open_ = 0;
};

}  // namespace dk
