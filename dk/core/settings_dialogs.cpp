/*
 * Runs two option dialogs on local copies of the program's options and writes the copies back only
 * when the dialog returns 0. Each function turns the stored bytes into dialog variables, hands
 * them over in a fixed order and tells the caller through a Continuation what to do next. The
 * configuration dialog also redraws the screen after a change, since its settings affect how the
 * screen looks.
 */
#include "dk/core/settings_dialogs.h"

#include <array>

#include "dk/core/program.h"
#include "dk/data/setup_dialogs.h"
#include "dk/screen/menu_bar_line.h"

namespace dk {

namespace {

// Puts the option into both bytes, so option 2 becomes 0x0202. After the dialog the low byte is
// read as the choice.
std::uint16_t radioWord(int option) { return static_cast<std::uint16_t>(option << 8 | option); }

}  // namespace

int blankDelayChoice(std::uint8_t minutes) {
  // The list runs from long to short delays, so the first match is the nearest one not above the
  // stored value: 30 minutes selects 20, index 1.
  for (std::size_t i = 0; i < setup_dialogs::blank_delays.size(); ++i)
    if (setup_dialogs::blank_delays[i] <= minutes) return static_cast<int>(i);
  return static_cast<int>(setup_dialogs::blank_delays.size()) - 1;
}

Continuation configurationDialog(Program& program) {
  OptionsBlock& o = program.state.options();
  // A colour set above 2 draws as Color.
  std::uint16_t colours = radioWord(o.colour_set > colour_set::laptop ? colour_set::color : o.colour_set);
  std::uint16_t delay = radioWord(blankDelayChoice(o.screen_blank_delay));
  std::array<std::uint8_t, 7> working{};
  std::array<std::uint8_t*, 7> options{&o.ins_moves_down,   &o.auto_change_directory, &o.menu_bar_always_visible,
                                       &o.auto_save_setup,  &o.zooming_boxes,         &o.left_handed_mouse,
                                       &o.fast_mouse_reset};
  std::array<std::uint8_t, 7> settings{};
  // Any non-zero byte becomes 1, so confirming the dialog also stores such an option as 1.
  for (std::size_t i = 0; i < options.size(); ++i) settings[i] = *options[i] != 0 ? 1 : 0;
  std::uint8_t button = 0;
  // The order is the dialog's: two radio groups at 0 and 1, seven working bytes at 2 to 8, seven
  // settings at 9 to 15 and the button at 16.
  std::array<DialogVariable, 17> variables{};
  variables[0] = &colours;
  variables[1] = &delay;
  for (std::size_t i = 0; i < working.size(); ++i) {
    variables[2 + i] = &working[i];
    variables[9 + i] = &settings[i];
  }
  variables[16] = &button;
  if (program.dialogs.run(setup_dialogs::configuration, DialogCall{{}, {}, variables}) != 0)
    return Continuation::auto_save;

  for (std::size_t i = 0; i < options.size(); ++i) *options[i] = settings[i];
  o.colour_set = static_cast<std::uint8_t>(colours & 0xFF);
  // The limit of 5 keeps the index on the last of the six delays.
  o.screen_blank_delay = setup_dialogs::blank_delays[std::min<std::size_t>(delay & 0xFF, 5)];
  Screen& screen = program.screen;
  // The rectangle leaves out the bottom row: with 25 rows it covers rows 0 to 23. The key bar is
  // redrawn separately.
  screen.showUserScreenInRectangle(Rect{0, 0, screen_columns, screen.rows() - 1});
  program.key_bar.forceRedraw();
  drawMenuBarLineWhenVisible(screen);
  program.command_line.draw();
  return program.panels.active().isVisible() ? Continuation::refresh_panels : Continuation::show_screen;
}

Continuation advancedOptionsDialog(Program& program) {
  OptionsBlock& o = program.state.options();
  std::array<std::uint8_t*, 6> options{&o.alt_alone_selects_menu, &o.escape_toggles_panels, &o.alternative_viewer,
                                       &o.alternative_editor,     &o.quick_execute,         &o.clear_keyboard_buffer};
  std::array<std::uint8_t, 6> working{};
  std::array<std::uint8_t, 6> settings{};
  for (std::size_t i = 0; i < options.size(); ++i) settings[i] = *options[i] != 0 ? 1 : 0;
  std::uint8_t button = 0;
  std::array<DialogVariable, 13> variables{};
  for (std::size_t i = 0; i < working.size(); ++i) {
    variables[i] = &working[i];
    // Six working bytes come first, then the six settings at 6 to 11; the button follows at 12.
    variables[6 + i] = &settings[i];
  }
  variables[12] = &button;
  if (program.dialogs.run(setup_dialogs::advanced_options, DialogCall{{}, {}, variables}) == 0)
    for (std::size_t i = 0; i < options.size(); ++i) *options[i] = settings[i];
  return Continuation::auto_save;
}

}  // namespace dk
