/*
 * Runs dialogs on a simulated display and compares what they draw, the result they return and the
 * values they hand back. In the keyboard tests script() loads the keys, a box helper or
 * dialogs.run() opens the dialog, and the read_key hook stores a picture of the screen buffer
 * before it hands out each key. So seen[0] is the freshly opened dialog and seen.back() the screen
 * just before the last key read takes effect. script() also clears the pictures and contexts, so
 * it has to come before each run that looks at them. The mouse tests drop the hook and queue timed
 * events on the sim instead.
 */
#include "dk/screen/dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dialog_fixture.h"
#include "dk/data/dialogs.h"
#include "dk/screen/menu_bar_line.h"
#include "dk/screen/message_box.h"

namespace dk {
namespace {

using testing::attributes;
using testing::characters;
using testing::typed;
using Picture = std::vector<std::string>;

struct DialogTest : ::testing::Test, testing::DialogFixture {
  // Turns attributes into letters: n and r for the first two roles, '.' for the fixture's
  // background 0x1E and s for the shadow 0x06. The shadow recolours the cells under it but leaves
  // their ':' standing, so a character picture alone can't show it. Slots 2 and 3 of the roles are
  // not used.
  std::map<std::uint8_t, char> legend(std::array<std::uint8_t, 4> roles) const {
    return {{screen.attributeOfRole(roles[0]), 'n'}, {screen.attributeOfRole(roles[1]), 'r'},
            {0x1E, '.'}, {0x06, 's'}};
  }
};

// Fixes the geometry of a box around one line of text. Each side takes 3 blank columns, the border
// and a space, and the shadow adds 2 columns on the right: 17 + 10 + 2 = 29. Rows 7 to 12 are the
// box itself, row 13 is the shadow.
TEST_F(DialogTest, MessageBoxCellByCell) {
  script({keys::enter});
  const BoxLine lines[] = {"The disk is full."};
  EXPECT_EQ(messageBox(dialogs, BoxTexts{.title = " Error ", .lines = lines, .buttons = " Ok ", .error = true, .inserted = {}}), 0);
  ASSERT_EQ(seen.size(), 1u);
  const Rect area{26, 7, 29, 7};  // w = 17: 29 x 7 centred on 40
  auto frame = [](int n) { std::string s; while (n--) s += "═"; return s; };
  EXPECT_EQ(characters(seen[0], area), (Picture{
      std::string(27, ' ') + "::",
      "   ╔" + frame(6) + " Error " + frame(6) + "╗   ::",
      "   ║ The disk is full. ║   ::",
      "   ║" + std::string(8, ' ') + " Ok " + std::string(7, ' ') + "║   ::",
      "   ╚" + frame(19) + "╝   ::",
      std::string(27, ' ') + "::",
      std::string(29, ':'),
  }));
  const std::string n27(27, 'n');
  // The button starts 3 blanks + 1 border + 8 spaces = 12 cells in, at screen column 26 + 12 = 38.
  // The shadow is set one row down and two columns right, which is why the first row ends in plain
  // background and the last one begins with it.
  EXPECT_EQ(attributes(seen[0], area, legend(box_roles::error)), (Picture{
      n27 + "..",
      n27 + "ss",
      n27 + "ss",
      "nnnnnnnnnnnnrrrrnnnnnnnnnnnss",  // " Ok ", the focused button
      n27 + "ss",
      n27 + "ss",
      ".." + std::string(27, 's'),
  }));
  // The hook was called once, with key bar context 1. A second entry would mean that Enter had not
  // closed the box.
  EXPECT_EQ(contexts, (std::vector<std::uint8_t>{1}));
  // The screen under the box is back.
  EXPECT_EQ(state->transient.screen_buffer.at(40, 9), (Cell{':', 0x1E}));
  // The display is checked as well as the buffer: cells put back in memory alone would leave the
  // box visible to the user.
  EXPECT_EQ(sim.shown().at(40, 9), (Cell{':', 0x1E}));
}

TEST_F(DialogTest, QuitQuestionCellByCell) {
  script({keys::enter});
  EXPECT_TRUE(confirmQuit(dialogs));
  auto frame = [](int n) { std::string s; while (n--) s += "═"; return s; };
  const Rect area{14, 7, 53, 7};
  // Shows where an odd spare column goes. The border encloses 43 columns: the title takes 22 and
  // leaves 21, split 11 and 10; the buttons take 8 and leave 35, split 18 and 17. The extra column
  // is on the left both times.
  EXPECT_EQ(characters(seen[0], area), (Picture{
      std::string(51, ' ') + "::",
      "   ╔" + frame(11) + " The Dravik Commander " + frame(10) + "╗   ::",
      "   ║ Do you want to quit the Dravik Commander? ║   ::",
      "   ║" + std::string(18, ' ') + "Yes   No" + std::string(17, ' ') + "║   ::",
      "   ╚" + frame(43) + "╝   ::",
      std::string(51, ' ') + "::",
      std::string(53, ':'),
  }));
  // "Yes" is focused (role 1), "No" in the normal role.
  const std::string n51(51, 'n');
  EXPECT_EQ(attributes(seen[0], area, legend(box_roles::dialog)), (Picture{
      n51 + "..",
      n51 + "ss",
      n51 + "ss",
      std::string(22, 'n') + "rrr" + std::string(26, 'n') + "ss",
      n51 + "ss",
      n51 + "ss",
      ".." + std::string(51, 's'),
  }));
  EXPECT_EQ(dialogs.helpTopic(), 26);

  struct Case {
    std::vector<KeyWord> keys;
    bool quits;
  };
  // Left twice goes from Yes round to No and back to Yes, so Enter then quits. Esc and F10 both
  // count as a refusal, as does the hot letter of No.
  const Case cases[] = {{{keys::right, keys::enter}, false}, {{typed('n')}, false}, {{typed('y')}, true},
                        {{keys::esc}, false},            {{keys::f10}, false},   {{keys::left, keys::left, keys::enter}, true}};
  for (const auto& c : cases) {
    script(c.keys);
    EXPECT_EQ(confirmQuit(dialogs), c.quits) << c.keys.size();
  }
  state->options().confirm_quit = 0;
  // With the option off the question must not be asked. The script is empty, so a box that did
  // open would read Esc and give false; the true result shows that none did.
  script({});
  EXPECT_TRUE(confirmQuit(dialogs));
  EXPECT_EQ(keysRead(), 0u);
}

// The offset of 6 is applied only where the template carries the flag: row 7 stays 7 without it
// and becomes 7 + 6 = 13 with it. Both boxes are error boxes, so the error colours alone don't
// move a box.
TEST_F(DialogTest, ErrorOffsetMovesTheBoxDown) {
  boxes.setErrorOffset(6);
  const BoxLine lines[] = {"No room"};
  for (auto [flags, top] : {std::pair{std::uint8_t{0}, 7}, std::pair{dialog_flag::error_offset, 13}}) {
    script({keys::enter});
    messageBox(dialogs, BoxTexts{.title = " Error ", .lines = lines, .buttons = " Ok ", .error = true,
                                 .column = 40, .row = 7, .help_topic = 0, .flags = flags, .inserted = {}});
    auto frame = [](int n) { std::string s; while (n--) s += "═"; return s; };
    EXPECT_EQ(characters(seen[0], Rect{31, top, 19, 7}), (Picture{
        std::string(17, ' ') + "::",
        "   ╔═ Error ═╗   ::",
        "   ║ No room ║   ::",
        "   ║    Ok   ║   ::",
        "   ╚" + frame(9) + "╝   ::",
        std::string(17, ' ') + "::",
        std::string(19, ':'),
    })) << top;
    const std::string n17(17, 'n');
    EXPECT_EQ(attributes(seen[0], Rect{31, top, 19, 7}, legend(box_roles::error)), (Picture{
        n17 + "..", n17 + "ss", n17 + "ss", "nnnnnnnrrrrnnnnnnss", n17 + "ss", n17 + "ss", ".." + std::string(17, 's'),
    })) << top;
    // The row above the box must be untouched. For top 13 that is row 12, which a box left at row
    // 7 would have covered.
    EXPECT_EQ(seen[0].at(40, top - 1), (Cell{':', 0x1E})) << top;
  }
}

// The sim starts with a shape other than the normal one, so that both the change on opening and
// the return on closing can be seen.
TEST_F(DialogTest, CursorShapeRestoredAndNormalShapeWhileOpen) {
  sim.setCursorShape(0x0D0E);
  std::uint16_t during = 0;
  DialogHooks hooks = scriptedHooks();
  // Copied before the hook is replaced: the new hook samples the cursor shape at the moment of the
  // read and then passes the call on to the scripted one, which still supplies the keys.
  auto read = hooks.read_key;
  hooks.read_key = [&](std::uint8_t context) {
    during = sim.cursorShape();
    return read(context);
  };
  dialogs.setHooks(hooks);
  std::array<char, 65> text{};
  script({keys::enter});
  inputBox(dialogs, " Name ", "Name", text);
  EXPECT_EQ(during, 0x0607);
  EXPECT_EQ(sim.cursorShape(), 0x0D0E);
}

// One template serves both panels: its column 20 is meant for the left panel, and the right_panel
// hook decides at run time whether everything moves 40 columns to the right.
TEST_F(DialogTest, PanelRelativeBoxMovesRightAndHighlightsItsTitle) {
  static constexpr BoxLine lines[] = {" Filter ", "Only these", " Ok "};
  // The parts are static because the template is constexpr and stores the address of its box; a
  // constant expression may hold only addresses of objects with static storage.
  static constexpr BoxDescriptor box = makeBox(box_roles::dialog, SaveAreaId::dialog, lines);
  static constexpr ButtonPlace ok[] = {{4, 0}};
  static constexpr ButtonLayout layouts[] = {ok};
  // Column 18 is a screen column, not an offset in the box: the button line is 4 wide and centred
  // on 20. Row 3 does count from the top of the box, so the button appears on row 4 + 3 = 7.
  static constexpr Control controls[] = {{ControlKind::button_row, 0, 0, 0, 0, 18, 3, 0, 0}};
  static constexpr DialogTemplate filter = {.box = &box, .column = 20, .row = 4, .check = nullptr,
                                            .key_bar_context = 1, .menu_title = menu_title_panel,
                                            .help_topic = 14, .flags = 0, .controls = controls,
                                            .layouts = layouts};
  for (bool right : {false, true}) {
    DialogHooks hooks = scriptedHooks();
    hooks.right_panel = [&] { return right; };
    dialogs.setHooks(hooks);
    script({keys::enter});
    EXPECT_EQ(dialogs.run(filter), 0);
    const int shift = right ? 40 : 0;
    EXPECT_EQ(seen[0].at(18 + shift, 7).character, ' ');
    EXPECT_EQ(seen[0].at(19 + shift, 7).character, 'O');
    EXPECT_EQ(seen[0].at(18 + shift, 7).attribute, screen.attributeOfRole(18));  // the focused button
    // The menu bar line shows with the panel's title selected, and goes again.
    const MenuTitle title = menuTitle(right ? 5 : 1);
    // Title 1 belongs to the left panel and title 5 to the right one. Title 3 is looked at too, to
    // show that only the panel's own title is highlighted and the rest of the line has the
    // ordinary role.
    EXPECT_EQ(seen[0].at(title.column, 0).attribute, screen.attributeOfRole(8));
    EXPECT_EQ(seen[0].at(menuTitle(3).column, 0).attribute, screen.attributeOfRole(7));
    EXPECT_EQ(sim.shown().at(title.column, 0), (Cell{':', 0x1E}));
  }
}

TEST_F(DialogTest, HotLettersChooseTheButtonContainingThem) {
  const BoxLine lines[] = {"The file exists."};
  // The bytes FF 02 stand for a run of two spaces. The literals are split after them because a hex
  // escape takes in every hex digit that follows: written in one piece, the A of "All" would
  // become part of the number.
  const BoxTexts texts{.title = " Copy ", .lines = lines,
                       .buttons = "Overwrite" "\xFF\x02" "All" "\xFF\x02" "aPpend" "\xFF\x02" "Skip", .inserted = {}};
  struct Case {
    KeyWord key;
    std::uint8_t result;
  };
  // A letter is matched with a button's capital, whichever case is typed: p finds the P of aPpend,
  // while A finds All and not the small a of aPpend. The result is the index of the button.
  for (const Case c : {Case{typed('p'), 2}, Case{typed('A'), 1}, Case{typed('o'), 0}, Case{typed('s'), 3},
                       Case{keys::esc, dialog_cancelled}}) {
    script({c.key});
    EXPECT_EQ(questionBox(dialogs, texts), c.result) << std::hex << c.key;
  }
  // Each offset is the previous one plus that button's width and the gap of 2: 0 + 9 + 2 = 11, 11
  // + 3 + 2 = 16, 16 + 6 + 2 = 24.
  EXPECT_EQ(buttonLayoutOf(texts.buttons), (std::vector<ButtonPlace>{{9, 0}, {3, 11}, {6, 16}, {4, 24}}));
}

TEST_F(DialogTest, ButtonLayoutsFromButtonLines) {
  auto layout = [](std::string_view line) {
    std::string out;
    for (auto p : buttonLayoutOf(line)) out += std::to_string(p.width) + "@" + std::to_string(p.offset) + " ";
    return out;
  };
  // Plain spaces belong to the buttons. Of the three between Retry and Abort one goes to each
  // button and the middle one separates them, giving two buttons 7 wide at 0 and 8. A coded run,
  // as between Yes and No below, is all gap and belongs to neither.
  EXPECT_EQ(layout(" Retry   Abort "), "7@0 7@8 ");
  EXPECT_EQ(layout(" Ok "), "4@0 ");
  EXPECT_EQ(layout("Yes" "\xFF\x03" "No"), "3@0 2@6 ");
}

// The ready-made templates state each button row's column and layout as constants beside the text
// they describe. This ties the two together, so a button line can't be reworded without its
// numbers being changed too.
TEST(DialogData, ButtonRowsSitOnTheirButtonLines) {
  for (const DialogTemplate* dialog : {&dialogs::quit, &dialogs::critical_error_retry, &dialogs::critical_error_ok,
                                       &dialogs::change_drive, &dialogs::save_setup, &dialogs::save_setup_failed}) {
    for (const Control& c : dialog->controls) {
      if (c.kind != ControlKind::button_row) continue;
      // Row 0 is the blank row above the border and row 1 the title, which is lines[0]; hence the
      // index row - 1. Row 0 would wrap round to a huge unsigned index, so the test must stop here
      // rather than carry on.
      ASSERT_GE(c.row, 1);
      const BoxLine line = dialog->box->lines[c.row - 1u];
      EXPECT_EQ(c.column, centredStart(dialog->column, textWidth(line))) << line;
      // For a button row, detail is the index of its layout and has to be in range before it is
      // used below.
      ASSERT_LT(std::size_t{c.detail}, dialog->layouts.size());
      const ButtonLayout layout = dialog->layouts[c.detail];
      EXPECT_EQ(std::vector<ButtonPlace>(layout.begin(), layout.end()), buttonLayoutOf(line)) << line;
    }
    EXPECT_EQ(dialog->box->line_count, dialog->box->lines.size());
  }
}

struct InputCase {
  std::string before;
  std::vector<KeyWord> keys;
  std::uint8_t result;
  std::string after;
};

// If the first key is a character, it replaces the whole text; a cursor key first keeps the text
// for editing. The cursor starts at the left, so Right and Backspace remove the O. Ctrl-Q also
// keeps the text and makes the Tab after it an ordinary character instead of a move to the next
// control.
TEST_F(DialogTest, InputLineFirstKeyRuleAndCopyOut) {
  const InputCase cases[] = {
      {"OLD.TXT", {typed('n'), typed('e'), typed('w'), keys::enter}, 0, "new"},
      {"OLD.TXT", {keys::end, typed('x'), keys::enter}, 0, "OLD.TXTx"},
      {"OLD.TXT", {keys::right, keys::backspace, keys::enter}, 0, "LD.TXT"},
      {"OLD.TXT", {typed('n'), keys::esc}, dialog_cancelled, "OLD.TXT"},
      {"OLD.TXT", {typed(' '), typed('a'), typed(' '), keys::enter}, 0, "a"},  // trimmed
      {"OLD.TXT", {0x1011 /* Ctrl-Q */, keys::tab, keys::enter}, 0, "\tOLD.TXT"},
  };
  for (const auto& c : cases) {
    // Zero-filled, so that the copied text is terminated; room for 64 characters and the final
    // zero.
    std::array<char, 65> text{};
    std::copy(c.before.begin(), c.before.end(), text.begin());
    script(c.keys);
    EXPECT_EQ(inputBox(dialogs, " Rename ", "Rename the file to", text), c.result) << c.before;
    EXPECT_EQ(std::string(text.data()), c.after);
  }
}

// The width of the input line follows from the caller's buffer: 65 characters less the final zero
// make 64 columns, which here also set the width of the box, 64 + 12 = 76 with the shadow.
TEST_F(DialogTest, InputBoxCellByCell) {
  std::array<char, 65> text{};
  std::string("C:\\DOCS").copy(text.data(), 7);
  script({keys::enter});
  inputBox(dialogs, " Make directory ", "Create the directory", text);
  const Rect area{3, 7, 76, 7};  // w = 64: 76 columns centred on 40
  auto frame = [](int n) { std::string s; while (n--) s += "═"; return s; };
  EXPECT_EQ(characters(seen[0], area), (Picture{
      std::string(74, ' ') + "::",
      "   ╔" + frame(25) + " Make directory " + frame(25) + "╗   ::",
      "   ║" + std::string(23, ' ') + "Create the directory" + std::string(23, ' ') + "║   ::",
      "   ║ C:\\DOCS" + std::string(57, ' ') + " ║   ::",
      "   ╚" + frame(66) + "╝   ::",
      std::string(74, ' ') + "::",
      std::string(76, ':'),
  }));
  // The input line in role 1, 5 columns in from the box's left.
  const std::string n74(74, 'n');
  EXPECT_EQ(attributes(seen[0], area, legend(box_roles::dialog)), (Picture{
      n74 + "..",
      n74 + "ss",
      n74 + "ss",
      "nnnnn" + std::string(64, 'r') + "nnnnnss",
      n74 + "ss",
      n74 + "ss",
      ".." + std::string(74, 's'),
  }));
  EXPECT_EQ(sim.cursorShape(), 0x0607);
}

// A settings form: an input line, a check box, a radio group of three and
// "Ok   Cancel".
//            ╔═══════════ Form ═══════════╗
//            ║          Name:           ║
//            ║ ____________________     ║   input line, 20 wide
//            ║        [ ] Sure          ║
//            ║        ( ) One           ║
//            ║        ( ) Two           ║
//            ║        ( ) Three         ║
//            ║       Ok   Cancel        ║
constexpr BoxLine form_lines[] = {" Form ",    "Name:",     "\xFF\x16",  "[ ] Sure ", "( ) One  ",
                                  "( ) Two  ", "( ) Three", "Ok" "\xFF\x03" "Cancel"};
// The widest line is the coded run of 0x16 = 22 spaces that holds the input line's place. It makes
// the box 22 + 10 = 32 columns without the shadow, so its left edge is at 40 - 16 = 24.
constexpr BoxDescriptor form_box = makeBox(box_roles::dialog, SaveAreaId::dialog, form_lines);
// Width and offset: Ok is 2 wide at 0, and Cancel follows the gap of 3 at 2 + 3 = 5.
constexpr ButtonPlace ok_cancel[] = {{2, 0}, {6, 5}};
constexpr ButtonLayout form_layouts[] = {ok_cancel};
// The neighbours are indexes into this array; a control that names itself has nothing on that
// side. Rows count from the top of the box. Columns count from its left edge, so 12 is screen
// column 24 + 12 = 36, but the button row's 34 is already a screen column, the start of 11
// characters centred on 40. The check box takes variables 1 and 2, so the radio group continues at
// 3.
constexpr Control form_controls[] = {
    // kind                   up down left right  col row var detail
    {ControlKind::input_line,  3,  1,   0,   0,    5,  3,  0, inputDetail(20)},
    {ControlKind::check_box,   0,  2,   1,   1,   12,  4,  1, 2},
    {ControlKind::radio_group, 1,  3,   2,   2,   12,  5,  3, 3},
    {ControlKind::button_row,  2 | neighbour::radio_last_option, 0, 3, 3, 34, 8, 4, 0},
};
// Returns true to let the dialog close. Only result 0 with an empty name is refused, so Cancel
// still works. It reads the text being edited through the run, because the caller's variable
// doesn't have it yet.
bool refuseEmptyName(std::uint8_t result, const DialogRun& run) { return result != 0 || !run.inputText(0).empty(); }
constexpr DialogTemplate form = {&form_box, 40, 1, nullptr, 1, menu_title_leave, 0, 0, form_controls, form_layouts};
// The same form with the check routine and with F10 acting as a button instead of cancelling.
constexpr DialogTemplate checked_form = {&form_box, 40, 1, refuseEmptyName, 1, menu_title_leave, 0,
                                         dialog_flag::f10_button, form_controls, form_layouts};

struct FormValues {
  std::array<char, 21> name{'a', 'b', 'c'};
  std::uint8_t working = 0;
  std::uint8_t setting = 0;
  // Chosen option in the low byte, cursor in the high byte. The value 1 means option 1 is chosen;
  // opening the dialog also moves the cursor there, making it 0x0101.
  std::uint16_t radio = 1;
  std::uint8_t button = 0;
  // The order must match the variable indexes in form_controls. The entries point into this
  // object, so it has to outlive the run that uses them.
  std::array<DialogVariable, 5> variables() {
    return {std::span<char>(name), &working, &setting, &radio, &button};
  }
};

TEST_F(DialogTest, ValuesAreCopiedOutOnlyForResultZero) {
  // The expected values are those in the caller's variables after the dialog has closed. With
  // Space pressed twice on the radio group, the choice goes from 1 to 2 and then wraps to 0.
  struct Case {
    std::vector<KeyWord> keys;
    std::uint8_t result;
    std::string name;
    std::uint8_t setting;
    std::uint16_t radio_chosen;
  };
  const Case cases[] = {
      // type, Tab to the check box, Space, Tab Tab to the buttons, Enter on Ok
      {{typed('x'), keys::tab, keys::space, keys::tab, keys::tab, keys::enter}, 0, "x", 1, 1},
      // the same ending on Cancel: nothing copied out
      {{typed('x'), keys::tab, keys::space, keys::tab, keys::tab, keys::right, keys::enter}, 1, "abc", 0, 1},
      // Esc after changes
      {{typed('x'), keys::tab, keys::space, keys::esc}, dialog_cancelled, "abc", 0, 1},
      // radio: Down to option 2, Space chooses it; Space on the chosen moves on, wrapping
      {{keys::tab, keys::tab, keys::down, keys::space, keys::enter}, 0, "abc", 0, 2},
      {{keys::tab, keys::tab, keys::space, keys::space, keys::enter}, 0, "abc", 0, 0},
      // Enter on an unchosen option chooses it; Enter again accepts
      {{keys::tab, keys::tab, keys::up, keys::enter, keys::enter}, 0, "abc", 0, 0},
      // End goes to the buttons choosing the first; Home back to the input line
      {{keys::tab, keys::end, keys::home, typed('q'), keys::enter}, 0, "q", 0, 1},
  };
  for (const auto& c : cases) {
    FormValues values;
    const auto variables = values.variables();
    script(c.keys);
    EXPECT_EQ(dialogs.run(form, DialogCall{{}, {}, variables}), c.result) << c.keys.size();
    EXPECT_EQ(std::string(values.name.data()), c.name);
    EXPECT_EQ(values.setting, c.setting);
    // The high byte holds the cursor, which isn't under test here, so it is masked off.
    EXPECT_EQ(values.radio & 0xFF, c.radio_chosen);
    // All the scripted keys were needed: a dialog that closed too early would leave some unread.
    EXPECT_EQ(keysRead(), c.keys.size());
  }
}

TEST_F(DialogTest, NeighboursAndRadioPlacement) {
  FormValues values;
  const auto variables = values.variables();
  // Up from the buttons goes to the radio group with its cursor on the last
  // option; Space chooses it.
  script({keys::shift_tab, keys::up, keys::space, keys::enter});
  EXPECT_EQ(dialogs.run(form, DialogCall{{}, {}, variables}), 0);
  EXPECT_EQ(values.radio & 0xFF, 2);
  // The dot moved from option 1 to option 2 (column 36, rows 7 and 8).
  EXPECT_EQ(seen.front().at(36, 7).character, 0x07);
  // The last picture is taken as Enter is about to be read, so it already shows what Space did.
  // Option n is drawn on row 6 + n.
  EXPECT_EQ(seen.back().at(36, 7).character, ' ');
  EXPECT_EQ(seen.back().at(36, 8).character, 0x07);
}

TEST_F(DialogTest, CheckRoutineRefusalKeepsTheDialogOpen) {
  FormValues values;
  values.name = {};
  const auto variables = values.variables();
  // The first Enter asks for result 0 with an empty name and is refused; z fills the line, and the
  // second Enter is accepted. That makes three keys in one run.
  script({keys::enter, typed('z'), keys::enter});
  EXPECT_EQ(dialogs.run(checked_form, DialogCall{{}, {}, variables}), 0);
  EXPECT_EQ(keysRead(), 3u);
  EXPECT_EQ(std::string(values.name.data()), "z");
}

// With the flag, F10 and Alt-F10 both give result 1, and the marker is what tells a caller which
// of them was pressed.
TEST_F(DialogTest, F10AndAltF10) {
  struct Case {
    const DialogTemplate* dialog;
    std::vector<KeyWord> keys;
    std::uint8_t result;
    bool marker;
  };
  const Case cases[] = {
      {&form, {keys::f10}, dialog_cancelled, false},
      {&form, {keys::alt_f10, keys::esc}, dialog_cancelled, false},  // ignored without flag 8
      {&checked_form, {typed('n'), keys::f10}, 1, false},
      {&checked_form, {typed('n'), keys::alt_f10}, 1, true},
  };
  for (const auto& c : cases) {
    FormValues values;
    const auto variables = values.variables();
    script(c.keys);
    EXPECT_EQ(dialogs.run(*c.dialog, DialogCall{{}, {}, variables}), c.result);
    EXPECT_EQ(dialogs.altF10Marker(), c.marker);
    EXPECT_EQ(keysRead(), c.keys.size());
    EXPECT_EQ(std::string(values.name.data()), "abc");  // result 1 copies nothing
  }
}

TEST_F(DialogTest, ButtonRowKeys) {
  const BoxLine lines[] = {"The file exists."};
  const BoxTexts texts{.title = " Copy ", .lines = lines,
                       .buttons = "Overwrite" "\xFF\x02" "All" "\xFF\x02" "aPpend" "\xFF\x02" "Skip", .inserted = {}};
  struct Case {
    std::vector<KeyWord> keys;
    std::uint8_t result;
  };
  // The choice starts at button 0 of 4. Backspace moves like Left, 0 to 3 to 2, and Space like
  // Right, 0 to 1. In the last case Up, Down and Tab must leave the choice of button 1 alone,
  // since there is no other control to go to.
  const Case cases[] = {
      {{keys::left, keys::enter}, 3},                                     // from the first: the last
      {{keys::backspace, keys::backspace, keys::enter}, 2},
      {{keys::right, keys::right, keys::right, keys::right, keys::enter}, 0},  // from the last: the first
      {{keys::space, keys::enter}, 1},
      {{keys::end, keys::enter}, 3},
      {{keys::left, keys::home, keys::enter}, 0},
      {{keys::right, keys::up, keys::down, keys::tab, keys::enter}, 1},  // keys the row leaves to the dialog
  };
  for (const auto& c : cases) {
    script(c.keys);
    EXPECT_EQ(questionBox(dialogs, texts), c.result) << c.keys.size() << " keys";
    EXPECT_EQ(keysRead(), c.keys.size());
  }
}

TEST_F(DialogTest, HomeEndPageUpPageDownAcrossTheControls) {
  struct Case {
    std::vector<KeyWord> keys;
    std::uint8_t result;
    std::uint16_t radio;  // cursor in the high byte, chosen option in the low
  };
  // In the fourth case 0x0201 means the cursor is on option 2 while option 1 is still the chosen
  // one. In the fifth, Home puts the radio cursor on option 0 and also goes to the input line; two
  // Tabs lead back to the group, where Space chooses option 0. The rows with result 1 still show
  // 0x0101 because the cursor byte is set on opening, not by the copy at the end.
  const Case cases[] = {
      // Cancel chosen, back to the check box: PgDn keeps Cancel, End chooses Ok.
      {{keys::shift_tab, keys::right, keys::tab, keys::tab, keys::page_down, keys::enter}, 1, 0x0101},
      {{keys::shift_tab, keys::right, keys::tab, keys::tab, keys::end, keys::enter}, 0, 0x0101},
      // In the buttons End chooses the last one.
      {{keys::shift_tab, keys::end, keys::enter}, 1, 0x0101},
      // In the radio group End puts its cursor on the last option and leaves
      // (to the buttons); nothing is chosen by it.
      {{keys::tab, keys::tab, keys::end, keys::enter}, 0, 0x0201},
      // PgUp from the buttons: the first control; Home in the radio group: its first option.
      {{keys::tab, keys::tab, keys::home, keys::tab, keys::tab, keys::space, keys::enter}, 0, 0x0000},
      {{keys::shift_tab, keys::page_up, typed('z'), keys::enter}, 0, 0x0101},
  };
  for (const auto& c : cases) {
    FormValues values;
    const auto variables = values.variables();
    script(c.keys);
    EXPECT_EQ(dialogs.run(form, DialogCall{{}, {}, variables}), c.result) << c.keys.size() << " keys";
    EXPECT_EQ(values.radio, c.radio) << c.keys.size() << " keys";
    EXPECT_EQ(keysRead(), c.keys.size());
  }
}

// Two input lines at once: the second works in the second edit buffer.
TEST_F(DialogTest, TwoInputLinesKeepTheirOwnTexts) {
  static constexpr BoxLine lines[] = {" Rename ", "From", "\xFF\x0C", "To", "\xFF\x0C"};
  static constexpr BoxDescriptor box = makeBox(box_roles::dialog, SaveAreaId::dialog, lines);
  // Up and Down both lead to the other line, as each names it on either side. The flag on the
  // second gives it an edit buffer of its own, so going back and forth doesn't mix the texts.
  static constexpr Control controls[] = {
      {ControlKind::input_line, 1, 1, 0, 0, 5, 3, 0, inputDetail(10)},
      {ControlKind::input_line, 0, 0, 1, 1, 5, 5, 1, inputDetail(10, input_flag::second_edit_buffer)},
  };
  static constexpr DialogTemplate rename = {&box, 40, 3, nullptr, 1, menu_title_leave, 0, 0, controls, {}};
  std::array<char, 11> from{'o', 'l', 'd'};
  std::array<char, 11> to{'n', 'e', 'w'};
  const std::array<DialogVariable, 2> variables{std::span<char>(from), std::span<char>(to)};
  // End makes the first key a cursor key, so 1 and 2 are appended. Coming back with Up doesn't
  // start the first line afresh: x goes behind the 1 and replaces nothing.
  script({keys::end, typed('1'), keys::down, keys::end, typed('2'), keys::up, typed('x'), keys::enter});
  EXPECT_EQ(dialogs.run(rename, DialogCall{{}, {}, variables}), 0);
  EXPECT_EQ(std::string(from.data()), "old1x");
  EXPECT_EQ(std::string(to.data()), "new2");
  EXPECT_EQ(characters(seen.back(), Rect{34, 6, 10, 1})[0], "old1x     ");  // left = 40 - 23 div 2 = 29
  EXPECT_EQ(characters(seen.back(), Rect{34, 8, 10, 1})[0], "new2      ");
}

TEST_F(DialogTest, NoBoxPlacesControlsOnTheScreenAsItIs) {
  // Column and row 0 are offsets from the template's own position, so without a box the line
  // covers columns 10 to 14 of row 20.
  static constexpr Control line[] = {{ControlKind::input_line, 0, 0, 0, 0, 0, 0, 0, inputDetail(5)}};
  static constexpr DialogTemplate inPlace = {.box = nullptr, .column = 10, .row = 20, .check = nullptr,
                                             .key_bar_context = 1, .menu_title = menu_title_leave,
                                             .help_topic = 0, .flags = dialog_flag::no_box, .controls = line,
                                             .layouts = {}};
  std::array<char, 6> text{'a', 'b'};
  const std::array<DialogVariable, 1> variables{std::span<char>(text)};
  script({keys::end, typed('c'), keys::enter});
  EXPECT_EQ(dialogs.run(inPlace, DialogCall{{}, {}, variables}), 0);
  EXPECT_EQ(std::string(text.data()), "abc");
  // Nothing else was drawn and nothing is restored: the line stays as typed.
  EXPECT_EQ(characters(state->transient.screen_buffer, Rect{8, 20, 9, 1})[0], "::abc  ::");
  EXPECT_EQ(state->transient.screen_buffer.at(12, 20).attribute, screen.attributeOfRole(18));
  EXPECT_EQ(state->transient.screen_buffer.at(10, 19), (Cell{':', 0x1E}));
}

// The mouse through the sim display's scripted pointer.
struct MouseDialogTest : ::testing::Test, testing::DialogFixture {
  // Empty hooks take the place of the scripted ones, so the dialogs read the keys and mouse events
  // queued on the sim. The script, seen and contexts play no part in these tests.
  MouseDialogTest() {
    dialogs.setHooks({});
  }
};

TEST_F(MouseDialogTest, ButtonsAcceptCancelAndClicks) {
  const BoxLine lines[] = {"Really?"};
  const BoxTexts texts{.title = " Question ", .lines = lines, .buttons = yes_no_buttons, .inserted = {}};
  // Yes at columns 36-38, No at 42-43 on row 10.
  struct Step {
    // buttons holds the buttons that are down at that moment; 0 is the release.
    int column, row;
    std::uint8_t buttons;
  };
  struct Case {
    std::vector<Step> steps;
    std::uint8_t result;
  };
  // A left click on a button that isn't chosen only chooses it; on the chosen one it accepts,
  // provided the release is still over that button. Hence No takes two clicks and Yes, chosen from
  // the start, just one. The right button accepts whatever is chosen, which is why the last case
  // still gives 1.
  const Case cases[] = {
      {{{5, 5, mouse_button::right}, {5, 5, 0}}, 0},                       // right: accept
      {{{42, 10, mouse_button::middle}, {42, 10, 0}}, dialog_cancelled},   // middle: cancel
      {{{2, 2, mouse_button::left}, {2, 2, 0}}, dialog_cancelled},         // left outside: cancel
      {{{42, 10, mouse_button::left}, {42, 10, 0}, {42, 10, mouse_button::left}, {43, 10, 0}}, 1},
      {{{37, 10, mouse_button::left}, {38, 10, 0}}, 0},                   // the chosen Yes: accepted on release
      {{{42, 10, mouse_button::left}, {42, 10, 0}, {42, 10, mouse_button::left}, {20, 10, 0},
        {5, 5, mouse_button::right}, {5, 5, 0}}, 1},                        // released away: not accepted
  };
  for (const auto& c : cases) {
    std::uint64_t at = clock.now() + 100;
    for (const Step& s : c.steps) sim.mouseAt(at += 100, s.column, s.row, s.buttons);
    EXPECT_EQ(questionBox(dialogs, texts), c.result) << c.steps.size();
  }
}

TEST_F(MouseDialogTest, ClickInAnInputLinePlacesTheCursorAndKeepsTheText) {
  std::array<char, 65> text{};
  std::string("abcdef").copy(text.data(), 6);
  // The input line starts at column 5 of the box (left = 3): column 8, row 10.
  sim.mouseAt(clock.now() + 100, 10, 10, mouse_button::left);
  // Column 10 is 10 - 8 = 2 characters into the line, so X goes between b and c. The click counts
  // as the first action, and the character typed after it no longer replaces the text.
  sim.mouseAt(clock.now() + 200, 10, 10, 0);
  sim.keyAt(clock.now() + 300, typed('X'));
  sim.keyAt(clock.now() + 400, keys::enter);
  EXPECT_EQ(inputBox(dialogs, " Name ", "Name", text), 0);
  EXPECT_EQ(std::string(text.data()), "abXcdef");
}

TEST_F(MouseDialogTest, ClearKeyboardAndBeepFlags) {
  const BoxLine lines[] = {"Really?"};
  struct Case {
    std::uint8_t flags;
    std::uint8_t result;  // "n" typed ahead answers No unless it is cleared away
    int beeps;
  };
  for (const Case c : {Case{0, 1, 0}, Case{dialog_flag::clear_keyboard, 0, 0}, Case{dialog_flag::beep, 1, 1},
                       Case{dialog_flag::clear_keyboard | dialog_flag::beep, 0, 1}}) {
    // Already waiting when the box opens, whereas Enter arrives 1000 later, after any clearing. So
    // 1 means n was read, and 0 means it was thrown away and Enter accepted Yes.
    sim.keyAt(clock.now(), typed('n'));
    sim.keyAt(clock.now() + 1000, keys::enter);
    const int before = sim.beeps();
    const BoxTexts texts{.title = " Question ", .lines = lines, .buttons = yes_no_buttons, .flags = c.flags,
                         .inserted = {}};
    EXPECT_EQ(questionBox(dialogs, texts), c.result) << int{c.flags};
    EXPECT_EQ(sim.beeps() - before, c.beeps) << int{c.flags};
    // When n has answered the box, Enter is still queued and would answer the next case's box.
    while (sim.takeKey()) {
    }
  }
}

TEST_F(MouseDialogTest, ClicksOnCheckBoxAndRadioLabels) {
  // The form's box: left 24, top 1; the check box on row 5 and the radio
  // options on rows 6-8, their marks in column 36 and the labels from 39.
  struct Click {
    int column, row;
  };
  // A click on the label works like one on the mark: row 5 is the check box, and row 8 is option 8
  // - 6 = 2. The third point lies within the box, where a left click must not cancel as it does
  // outside.
  const Click clicks[] = {
      {40, 5},  // "Sure": checked
      {40, 8},  // "Three" chosen
      {26, 3},  // inside the box, on nothing: nothing happens
  };
  // The whole sequence is queued before the dialog opens and is played back in time order while it
  // runs.
  std::uint64_t at = clock.now() + 100;
  for (const Click& c : clicks) {
    sim.mouseAt(at += 100, c.column, c.row, mouse_button::left);
    sim.mouseAt(at += 100, c.column, c.row, 0);
  }
  sim.mouseAt(at += 100, 5, 20, mouse_button::right);  // accepts on release
  sim.mouseAt(at += 100, 5, 20, 0);
  FormValues values;
  const auto variables = values.variables();
  EXPECT_EQ(dialogs.run(form, DialogCall{{}, {}, variables}), 0);
  EXPECT_EQ(values.setting, 1);
  EXPECT_EQ(values.radio & 0xFF, 2);
  EXPECT_EQ(std::string(values.name.data()), "abc");
}

TEST_F(MouseDialogTest, ErrorBoxesClearKeysTypedAhead) {
  const BoxLine lines[] = {"No room"};
  // The flags are left out, so it is the error setting alone that clears the waiting Esc. The
  // plain box reads it and is cancelled; the error box waits for the later Enter and gives 0.
  for (const bool error : {false, true}) {
    sim.keyAt(clock.now(), keys::esc);
    sim.keyAt(clock.now() + 1000, keys::enter);
    EXPECT_EQ(messageBox(dialogs, BoxTexts{.title = " Copy ", .lines = lines, .error = error, .inserted = {}}),
              error ? 0 : dialog_cancelled);
    while (sim.takeKey()) {
    }
  }
}

}  // namespace
}  // namespace dk
