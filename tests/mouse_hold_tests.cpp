// A mouse button pressed and never reported released: a key or the focus
// leaving ends the hold as a release where the pointer last was, and the key
// is then handled. From terminal bytes through the decoder to the input
// devices, and through the whole program on the simulated machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "dk/core/main_loop.h"
#include "dk/platform/host/terminal_input.h"
#include "panel_sim_fixture.h"

namespace dk {
namespace {

enum class Encoding { sgr, x10 };

const char* encodingName(Encoding e) { return e == Encoding::sgr ? "SGR" : "X10"; }

// The terminal's button numbers: 0 left, 1 middle, 2 right.
constexpr std::uint8_t terminal_button[3] = {0, 1, 2};
constexpr std::uint8_t button_bit[3] = {mouse_button::left, mouse_button::middle, mouse_button::right};
const char* const button_name[3] = {"left", "middle", "right"};

// A report at cell (column, row), 1-based as the terminal counts.
std::string press(Encoding e, int button, int column, int row) {
  if (e == Encoding::sgr)
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row) + "M";
  return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(32 + column) +
         static_cast<char>(32 + row);
}
std::string drag(Encoding e, int button, int column, int row) { return press(e, button + 32, column, row); }
std::string release(Encoding e, int button, int column, int row) {
  if (e == Encoding::sgr)
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row) + "m";
  return press(e, 3, column, row);
}

struct Change {
  std::uint8_t buttons;
  int x, y;
  bool operator==(const Change&) const = default;
};

// Everything the devices hand out, in order: each mouse change as it takes
// effect, then the key behind the changes (0 when none).
std::pair<std::vector<Change>, KeyWord> drain(InputDevices& devices) {
  std::vector<Change> changes;
  for (;;) {
    if (devices.applyOne()) {
      const MouseState m = devices.mouse().state();
      changes.push_back({m.buttons, m.x, m.y});
      continue;
    }
    return {changes, devices.takeKey().value_or(0)};
  }
}

TEST(MouseHold, AKeyEndsTheHoldAsAReleaseWhereThePointerWas) {
  const struct {
    const char* name;
    std::string_view bytes;
    KeyWord key;
  } keys[] = {
      {"F10", "\x1b[21~", keys::f10},
      {"a", "a", 0x1E61},
      {"Up", "\x1b[A", keys::up},
      {"kitty Enter", "\x1b[13u", keys::enter},
  };
  for (Encoding e : {Encoding::sgr, Encoding::x10}) {
    for (int b = 0; b < 3; ++b) {
      for (const auto& k : keys) {
        const std::string what = std::string(encodingName(e)) + " " + button_name[b] + ", then " + k.name;
        const int button = terminal_button[b];
        const std::string held = press(e, button, 10, 5) + drag(e, button, 12, 7);

        InputDevices devices;
        devices.mouse().reset(25);
        TerminalInputDecoder decoder(devices);
        decoder.feed(held + std::string(k.bytes));
        const auto [changes, key] = drain(devices);
        EXPECT_EQ(key, k.key) << what;
        // The drag arrived with the press and merged into it.
        const std::vector<Change> expected = {{button_bit[b], 88, 48}, {0, 88, 48}};
        EXPECT_EQ(changes, expected) << what;

        // The same as when the release had been reported.
        InputDevices reported;
        reported.mouse().reset(25);
        TerminalInputDecoder reference(reported);
        reference.feed(held + release(e, button, 12, 7) + std::string(k.bytes));
        EXPECT_EQ(drain(reported), std::make_pair(expected, k.key)) << what;

        // The hold is over in the decoder too: another button pressed now is
        // that button alone.
        const int other = terminal_button[(b + 1) % 3];
        decoder.feed(press(e, other, 3, 3));
        EXPECT_EQ(drain(devices).first, (std::vector<Change>{{button_bit[(b + 1) % 3], 16, 16}})) << what;
      }
    }
  }
}

TEST(MouseHold, TheFocusLeavingEndsEveryHold) {
  for (Encoding e : {Encoding::sgr, Encoding::x10}) {
    InputDevices devices;
    devices.mouse().reset(25);
    TerminalInputDecoder decoder(devices);
    // Left held, then right too (X10 cannot report two buttons at once).
    decoder.feed(press(e, 0, 20, 10) + press(e, 2, 20, 10) + "\x1b[O");
    auto [changes, key] = drain(devices);
    EXPECT_EQ(key, 0) << encodingName(e);
    ASSERT_FALSE(changes.empty()) << encodingName(e);
    EXPECT_EQ(changes.back(), (Change{0, 152, 72})) << encodingName(e);
    decoder.feed("\x1b[I" + press(e, 1, 1, 1));
    EXPECT_EQ(drain(devices).first, (std::vector<Change>{{mouse_button::middle, 0, 0}})) << encodingName(e);
  }
  // No button held: losing the focus changes nothing.
  InputDevices devices;
  TerminalInputDecoder decoder(devices);
  decoder.feed("\x1b[O");
  EXPECT_FALSE(devices.changeWaiting());
}

// The whole program: eight files in the right panel (rows 2-9), a button
// pressed on the first and dragged over three more, the release reported or
// not, then Down, F10 and Enter (quit) as terminal bytes. Every report and
// key comes in 60 ms after the one before, as a terminal sends them.
class MouseHoldInProgram : public testing::ProgramOnSim,
                           public ::testing::WithParamInterface<std::tuple<Encoding, int, bool>> {
 protected:
  void SetUp() override {
    quietMainLoop();
    program.mouse.initialise();
  }

  // Decodes `bytes` and schedules what comes out at `moment`.
  void arrive(std::uint64_t moment, const std::string& bytes) {
    decoder_.feed(bytes);
    // Motion with nothing waiting moves the pointer at once, without a change.
    auto note = [&] {
      const MouseState m = staging_.mouse().state();
      if (m.buttons == scheduled_.buttons && m.x == scheduled_.x && m.y == scheduled_.y) return;
      display.mouseAt(moment, m.x / 8, m.y / 8, m.buttons);
      scheduled_ = m;
    };
    note();
    for (;;) {
      if (staging_.applyOne()) {
        note();
        continue;
      }
      const auto key = staging_.takeKey();
      if (!key) return;
      display.keyAt(moment, *key);
    }
  }

  static std::string upper(std::string_view name) {
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
  }

  InputDevices staging_;
  MouseState scheduled_{};
  TerminalInputDecoder decoder_{staging_};
};

TEST_P(MouseHoldInProgram, TheKeyAfterTheHoldIsHandledAsAfterARelease) {
  const auto [encoding, b, released] = GetParam();
  for (int i = 0; i < 8; ++i) os.addFile("C:\\F" + std::to_string(i) + ".TXT", "x");
  startIn("C:\\");
  staging_.mouse().reset(25);
  scheduled_ = staging_.mouse().state();
  const int button = terminal_button[b];
  std::uint64_t moment = clock.now();
  arrive(moment += 60, press(encoding, button, 46, 3));  // cell (45, 2): F0
  for (int row = 4; row <= 6; ++row) arrive(moment += 60, drag(encoding, button, 46, row));
  if (released) arrive(moment += 60, release(encoding, button, 46, 6));
  arrive(moment += 60, "\x1b[B");
  arrive(moment += 60, "\x1b[21~");
  arrive(moment += 60, "\r");

  MainLoop loop(program);
  EXPECT_EQ(loop.run(), Continuation::quit);
  std::vector<std::string> selected;
  for (const FileEntry& e : active().shownEntries())
    if (e.isSelected()) selected.push_back(upper(e.nameView()));
  // A right-button drag selects what it covered; the other buttons move the
  // cursor. Down then moves on from the last entry under the pointer.
  const std::vector<std::string> expected_selection =
      button_bit[b] == mouse_button::right ? std::vector<std::string>{"F0.TXT", "F1.TXT", "F2.TXT", "F3.TXT"}
                                           : std::vector<std::string>{};
  EXPECT_EQ(selected, expected_selection);
  EXPECT_EQ(upper(cursorName(active())), "F4.TXT");
  EXPECT_EQ(program.mouse.state().buttons, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryButtonAndEncoding, MouseHoldInProgram,
    ::testing::Combine(::testing::Values(Encoding::sgr, Encoding::x10), ::testing::Values(0, 1, 2),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<Encoding, int, bool>>& param_info) {
      return std::string(encodingName(std::get<0>(param_info.param))) + "_" +
             button_name[std::get<1>(param_info.param)] +
             (std::get<2>(param_info.param) ? "_released" : "_release_lost");
    });

}  // namespace
}  // namespace dk
