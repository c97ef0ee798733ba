// Fuzzes the help file reader and the help window: the input's first byte
// is the help topic, the next eight choose the keys pressed, the rest is
// DK.HLP. Whatever the file holds, help shows a page, the error box or
// nothing, and never reads outside what it loaded.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dk/core/disk_call.h"
#include "dk/core/default_options.h"
#include "dk/platform/sim/sim_display.h"
#include "dk/platform/sim/sim_os.h"
#include "dk/screen/dialog.h"
#include "dk/viewers/help_file.h"
#include "dk/viewers/help_viewer.h"

namespace {

constexpr std::size_t prefix = 9;
constexpr std::array<dk::KeyWord, 16> key_choice{
    dk::keys::up,    dk::keys::down,   dk::keys::home,  dk::keys::end,       dk::keys::page_up, dk::keys::page_down,
    dk::keys::enter, dk::keys::enter,  dk::keys::left,  dk::keys::right,     dk::keys::space,   dk::keys::backspace,
    0x316E /* n */, 0x1970 /* p */,  0x1769 /* i */, dk::keys::enter,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < prefix) return 0;
  const int topic = data[0];
  std::array<dk::KeyWord, 8> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = key_choice[data[1 + i] & 0x0F];
  const std::string file(reinterpret_cast<const char*>(data) + prefix, size - prefix);

  dk::SimClock clock;
  dk::SimDisplay sim{clock};
  auto state = std::make_unique<dk::ProgramState>();
  state->options() = dk::defaultOptions();
  state->options().zooming_boxes = 0;
  state->transient.screen_rows = (data[1] & 0x80) != 0 ? 50 : 25;
  (void)sim.enterScreen();
  dk::Screen screen{sim, *state};
  dk::SimOs os;
  os.addDrive('C');
  os.addFile("C:\\DK\\DK.HLP", file);
  dk::Mouse mouse{screen, os};
  dk::KeyReader reader{screen, mouse, os};
  dk::Boxes boxes{screen};
  std::size_t next = 0;
  dk::DialogHooks hooks;
  hooks.read_key = [&](std::uint8_t) { return next < keys.size() ? keys[next++] : dk::keys::esc; };
  dk::Dialogs dialogs{boxes, reader, mouse, hooks};
  std::uint8_t critical = 0;
  dk::DiskCall disk{os, critical};
  const std::array<std::string, 1> directories{"C:\\DK\\"};
  dk::HelpServices services{dialogs, mouse, disk, directories, {}};
  dk::showHelp(services, topic == 0xFF ? 0 : topic);

  // The reader alone, over every entry the index names.
  dk::HelpFile help{disk};
  if (help.open("C:\\DK\\DK.HLP") != dk::HelpFile::Opened::ok) return 0;
  auto index = help.load(help.indexPointer());
  if (!index) return 0;
  const int count = std::min(index->itemCount(), 64);
  for (int k = 0; k < count; ++k) {
    (void)index->item(k);
    if (auto offset = index->entryOffset(k)) {
      if (auto page = help.load(*offset)) {
        (void)page->title();
        for (int i = 0; i < std::min(page->itemCount(), 64); ++i) (void)page->item(i);
      }
    }
  }
  return 0;
}
