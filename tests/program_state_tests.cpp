/*
 * Pins the byte layout and the helpers of the program's state: the options block, the record that
 * holds it with the carry-over data, the save area, the panel settings and the case tables.
 * Expected values are written out as raw bytes or offsets, so a field that is moved or resized
 * fails here even when the code using it by name still compiles. Each test builds its own objects,
 * so the tests share only constants and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dk/core/program_state.h"
#include "dk/core/default_options.h"
#include "dk/core/panel_settings.h"

namespace dk {
namespace {

// The default colour table as the image carries it, role by role.
constexpr std::uint8_t expected_colour_table[234] = {
    0x07, 0x07, 0x1B, 0x07, 0x07, 0x07, 0x70, 0x70, 0x30, 0x70, 0x70, 0x70, 0x0F, 0x0F, 0x1E, 0x0F, 0x0F, 0x0F,
    0x7F, 0x09, 0x3E, 0x09, 0x70, 0x70, 0x0F, 0x0F, 0x1E, 0x0F, 0x0F, 0x0F, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x70, 0x70, 0x30, 0x70, 0x70, 0x70, 0x70, 0x70, 0x30, 0x70, 0x70, 0x70, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,
    0x70, 0x70, 0x30, 0x70, 0x70, 0x70, 0x70, 0x70, 0x3F, 0x70, 0x70, 0x70, 0x7F, 0x70, 0x3E, 0x70, 0x70, 0x70,
    0x07, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0E, 0x0F, 0x0F, 0x0F, 0x70, 0x70, 0x30, 0x70, 0x70, 0x70,
    0x70, 0x70, 0x33, 0x70, 0x70, 0x70, 0x07, 0x07, 0x70, 0x07, 0x07, 0x07, 0x0F, 0x0F, 0x7E, 0x0F, 0x0F, 0x0F,
    0x70, 0x70, 0x30, 0x70, 0x70, 0x70, 0x07, 0x07, 0x3F, 0x07, 0x07, 0x07, 0x70, 0x70, 0x0F, 0x70, 0x70, 0x70,
    0x0F, 0x0F, 0x3E, 0x0F, 0x0F, 0x0F, 0x7F, 0x09, 0x0E, 0x09, 0x70, 0x70, 0x70, 0x70, 0x3F, 0x70, 0x70, 0x70,
    0x07, 0x07, 0x0F, 0x07, 0x07, 0x07, 0x07, 0x07, 0x13, 0x07, 0x07, 0x07, 0x70, 0x70, 0x30, 0x70, 0x70, 0x70,
    0x07, 0x07, 0x30, 0x07, 0x07, 0x07, 0x0F, 0x0F, 0x3F, 0x0F, 0x0F, 0x0F, 0x70, 0x70, 0x0F, 0x70, 0x70, 0x70,
    0x0F, 0x09, 0x3E, 0x09, 0x0F, 0x0F, 0x07, 0x07, 0x4F, 0x07, 0x07, 0x07, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70,
    0x0F, 0x0F, 0x4E, 0x0F, 0x0F, 0x0F, 0x70, 0x70, 0x30, 0x70, 0x70, 0x70, 0x0F, 0x0F, 0x1E, 0x0F, 0x0F, 0x0F,
    0x07, 0x07, 0x0B, 0x07, 0x07, 0x07, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x02, 0x02, 0x01, 0x02, 0x00, 0x00,
};

// Options 234..279 by offset, as the defaults table lists them.
constexpr std::uint8_t expected_tail[46] = {
    2, 2, 2, 2, 2, 2,                    // 234 reserved
    1, 0, 1, 1, 1, 0, 1, 0, 1, 1,        // 240..249
    1, 5, 1, 1, 1, 0, 0, 1, 1, 1,        // 250..259
    0, 0, 1, 1, 2, 1, 1, 1, 1, 0,        // 260..269
    1, 1, 1, 60, 0, 250, 249, 7, 4, 15,  // 270..279
};

// The two tables meet without a gap: 234 colour bytes plus 46 further options make the 280 bytes
// copied. Inserting an option shifts everything after it and breaks the comparison.
TEST(ProgramState, DefaultOptionsAreTheImageBytesOptionByOption) {
  std::uint8_t bytes[280];
  std::memcpy(bytes, &defaultOptions(), sizeof bytes);
  EXPECT_EQ(0, std::memcmp(bytes, expected_colour_table, 234));
  EXPECT_EQ(0, std::memcmp(bytes + 234, expected_tail, 46));
}

TEST(ProgramState, NamedOptionsSitAtTheirOffsets) {
  const OptionsBlock& o = defaultOptions();
  // Viewing the block as bytes makes each pointer difference below a byte offset. Cases hold byte
  // pointers, so only one-byte options can be listed.
  const auto* base = reinterpret_cast<const std::uint8_t*>(&o);
  struct Case {
    const std::uint8_t* field;
    std::size_t offset;
  };
  const Case cases[] = {{&o.full_screen, 240},  {&o.key_bar, 242},       {&o.clock, 247},
                        {&o.colour_set, 250},   {&o.exec_flags, 252},    {&o.sound, 254},
                        {&o.confirm_quit, 263}, {&o.right_panel_active, 268},
                        {&o.star_stages[4], 279}};
  for (const Case& c : cases) EXPECT_EQ(static_cast<std::size_t>(c.field - base), c.offset);
}

// Options fill the first 280 bytes of the record and carry-over data follows, hence the "280 +" in
// the indexes below.
TEST(ProgramState, RecordRoundTripsThroughTheSaveArea) {
  ProgramState state;
  state.options() = defaultOptions();
  state.carryOver().selection_mask.assign("*.*");
  state.carryOver().last_mouse_x = 0x1234;
  state.carryOver().comspec_position = 0xBEEF;
  state.carryOver().search_string.assign("needle");
  state.carryOver().command_buffer[0] = 'd';
  state.carryOver().command_buffer_guard[1] = 0x5A;
  state.storeRecord();

  // Words are stored low byte first at their offsets within the 2,683 bytes.
  auto saved = state.resident.save_area.record();
  // 0x1234 is split into 0x34 at 1336 and 0x12 at 1337.
  EXPECT_EQ(saved[280 + 1056], 0x34);
  EXPECT_EQ(saved[280 + 1057], 0x12);
  EXPECT_EQ(saved[280 + 1068], 0xEF);
  EXPECT_EQ(saved[280 + 1401], 'd');
  // The second guard byte is the very last of the record: index 2682 of 2683.
  EXPECT_EQ(saved[2682], 0x5A);
  // Offset 250 is the colour set, which is 1 in the defaults assigned above.
  EXPECT_EQ(saved[250], 1);

  // The live record is blanked after the copy is taken, so equality afterwards can only come from
  // what loadRecord reads back.
  const ProgramRecord before = state.record;
  state.record = ProgramRecord{};
  state.loadRecord();
  EXPECT_EQ(state.record, before);
  EXPECT_EQ(state.carryOver().search_string.text(), "needle");
}

TEST(ProgramState, SaveAreaHoldsTwoCompactCopiesAndTheRecord) {
  EXPECT_EQ(SaveArea::size, 3422u * 2 + 2683u);
  SaveArea area;
  // Two copies of 3422 bytes come first, so the record starts at 6844.
  EXPECT_EQ(area.record().data() - area.all().data(), 6844);
  EXPECT_EQ(area.lastSetupCopy().data(), area.all().data());
}

TEST(ProgramState, DefaultPanelSettings) {
  const PanelSettings s = defaultPanelSettings();
  const std::uint8_t expected[7] = {0, 0, 1, 1, 0, 8, 0};
  // Compares the leading seven bytes raw, so the order of the fields counts as well as their
  // values.
  EXPECT_EQ(0, std::memcmp(&s, expected, 7));
  EXPECT_TRUE(s.filter_mask.empty());
  EXPECT_TRUE(s.path.empty());
}

TEST(ProgramState, ClearStaleBytesZeroFillsBehindTheTerminators) {
  PanelSettings s;
  s.path.assign("C:\\WORK\\SRC");
  // The path has 11 characters and its terminator at index 11; byte 40 lies behind it, where
  // text() does not reach. Byte 10 of the mask likewise lies behind the terminator at index 3.
  s.path.bytes[40] = 'x';
  s.filter_mask.assign("*.c");
  s.filter_mask.bytes[10] = 'y';
  s.clearStaleBytes();
  EXPECT_EQ(s.path.text(), "C:\\WORK\\SRC");
  EXPECT_EQ(s.path.bytes[40], 0);
  EXPECT_EQ(s.filter_mask.bytes[10], 0);
}

// Four bytes hold three characters and the zero, so a longer text is cut rather than left
// unterminated.
TEST(ProgramState, AsciizFieldKeepsRoomForItsTerminator) {
  AsciizField<4> field;
  field.assign("ABCDEF");
  EXPECT_EQ(field.text(), "ABC");
  EXPECT_EQ(field.bytes[3], 0);
}

TEST(ProgramState, CaseTablesCoverLettersAndTheCountryRange) {
  TransientGlobals g;
  // The tables cover codes 128 to 255 only, indexed by code minus 128. Each entry first maps to
  // itself; then 0x81 (index 1) and 0x9A (index 26) are paired.
  for (int i = 0; i < 128; ++i) {
    g.upper_case[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(128 + i);
    g.lower_case[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(128 + i);
  }
  g.upper_case[0x81 - 128] = 0x9A;  // u umlaut
  g.lower_case[0x9A - 128] = 0x81;
  // ASCII codes have no table entry, so these letters must be converted without one, and a digit
  // must come back unchanged.
  EXPECT_EQ(g.upperCase('q'), 'Q');
  EXPECT_EQ(g.upperCase(0x81), 0x9A);
  EXPECT_EQ(g.lowerCase(0x9A), 0x81);
  EXPECT_EQ(g.lowerCase('Q'), 'q');
  EXPECT_EQ(g.upperCase('1'), '1');
}

}  // namespace
}  // namespace dk
