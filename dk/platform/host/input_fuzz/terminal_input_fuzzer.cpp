// libFuzzer target: any bytes as terminal input. The first byte chooses how
// the rest arrive: the terminal flavour (bit 0), the size of each read (bits
// 1-4, 0 = all at once) and whether the Esc wait runs out after every read
// that leaves a sequence unfinished (bit 5). Whatever came in:
// - a key is never handed out while a mouse button counts as held, and a
//   loop following a held button always gets to the release once a key
//   waits behind it (DK can never stop answering the keyboard);
// - once the Esc wait has run out, F10 typed next decodes as F10 and
//   nothing else.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "dk/data/key_words.h"
#include "dk/platform/host/terminal_input.h"

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

// What a key loop does: follows the buttons until they are all released,
// then takes the key. Returns false when nothing more is waiting.
bool readOne(dk::InputDevices& devices) {
  while (devices.mouse().state().buttons != 0) {
    if (devices.applyOne()) continue;
    if (devices.peekKey()) fail("a key waits behind a hold that never ends");
    return false;
  }
  if (const auto key = devices.takeKey()) {
    if (devices.mouse().state().buttons != 0) fail("a key handed out while a button is held");
    return true;
  }
  return devices.applyOne();
}

void drain(dk::InputDevices& devices) {
  while (readOne(devices)) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t how = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t read_size = (how >> 1 & 0x0F) == 0 ? bytes.size() + 1 : (how >> 1 & 0x0F);
  const bool slow = (how & 0x20) != 0;

  dk::InputDevices devices;
  devices.mouse().reset(25);
  dk::TerminalInputDecoder decoder(devices);
  decoder.setFlavour((how & 1) != 0 ? dk::TerminalInputDecoder::Flavour::linux_console
                                    : dk::TerminalInputDecoder::Flavour::xterm);

  for (std::size_t pos = 0; pos < bytes.size(); pos += read_size) {
    decoder.feed(bytes.substr(pos, read_size));
    if (slow && decoder.waitingForMore()) decoder.timeOut();
    drain(devices);
  }

  decoder.timeOut();
  drain(devices);
  if (decoder.waitingForMore() || decoder.pasting()) fail("input still waited for after the Esc wait");
  decoder.feed("\x1b[21~");
  if (decoder.waitingForMore()) fail("F10 left unfinished");
  while (devices.mouse().state().buttons != 0)
    if (!devices.applyOne()) fail("F10 waits behind a hold that never ends");
  if (devices.takeKey() != dk::keys::f10) fail("F10 did not decode as F10");
  if (devices.peekKey()) fail("F10 gave more than one key");
  return 0;
}
