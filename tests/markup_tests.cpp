/*
 * Checks how marked-up text becomes screen cells and how argument strings are prepared for
 * display. The markup cases go through draw(), which renders into a fresh buffer and returns
 * characters and attributes as strings that can be compared, while textWidth and plainText must
 * agree with the drawn result. The argument cases call prepareArgument directly, covering its
 * flags, its shortening and its country case tables. Tests share only the constant role
 * attributes, so their order does not matter.
 */
#include "dk/screen/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace dk {
namespace {

// The four values must differ, and must match the switch in draw(), or a cell could not be traced
// back to its role.
constexpr RoleAttributes roles{0x10, 0x21, 0x32, 0x43};

// Characters and attributes of row 0 from column 0, as two strings: the
// characters, and one letter per cell naming the attribute (n r b u, or the
// hex digit pair for a raw one written as '?').
struct Drawn {
  std::string characters;
  std::string attributes;
};

Drawn draw(std::string_view text, const MarkupStrings& strings = {}, int limit = screen_columns) {
  CellBuffer buffer;
  // The dots mark untouched cells, so a count smaller than what was really drawn shows up below.
  for (auto& cell : buffer.row(0)) cell = Cell{'.', 0};
  const int count = drawText(buffer, 0, 0, text, roles, strings, limit);
  Drawn drawn;
  for (int c = 0; c < count; ++c) {
    const Cell cell = buffer.at(c, 0);
    drawn.characters.push_back(static_cast<char>(cell.character));
    switch (cell.attribute) {
      case 0x10: drawn.attributes.push_back('n'); break;
      case 0x21: drawn.attributes.push_back('r'); break;
      case 0x32: drawn.attributes.push_back('b'); break;
      case 0x43: drawn.attributes.push_back('u'); break;
      default: drawn.attributes.push_back('?'); break;
    }
  }
  // Reads one cell past the text, so a case has to leave at least one column of the row free.
  EXPECT_EQ(buffer.at(count, 0).character, '.') << "drew past its count: " << text;
  return drawn;
}

struct MarkupCase {
  std::string text;
  std::string characters;
  std::string attributes;
};

TEST(Markup, SequencesDrawTheirCellsInTheirRoles) {
  const MarkupStrings strings{"first", "2nd", "Select"};
  // Byte FF starts a run: a count below 80 hex gives that many blanks, while 84 C4 repeats C4 four
  // times. Literals are split before a hex letter because "\x03b" would be read as a single
  // escape. The explicit length 5 keeps the zero byte inside the string.
  const MarkupCase cases[] = {
      {"^r Space ^r!", " Space !", "rrrrrrrn"},
      {"a^^b", "a^b", "nnn"},
      {"[^V|^W|^I]", "[first|2nd|Select]", "nnnnnnnnnnnnnnnnnn"},
      {"^b1^u2^N3", "123", "bun"},
      {"^R1^r2", "12", "rn"},                  // the letter is not case-sensitive
      {"^r1^b2^b3", "123", "rbn"},             // the same letter again: back to normal
      {"^A41^a7e", "A~", "nn"},
      {"x^q^-y", "xy", "nn"},                  // unknown pairs vanish
      {"a\xFF\x03" "b", "a   b", "nnnnn"},
      {"\xFF\x84\xC4", "\xC4\xC4\xC4\xC4", "nnnn"},
      {"^rab^vcd", "abfirstcd", "rrrrrrrrr"},  // inserted strings take the current role
      {std::string("ab\0cd", 5), "ab", "nn"},  // byte 0 ends the text
      {"ab^", "ab", "nn"},
  };
  for (const auto& c : cases) {
    const Drawn drawn = draw(c.text, strings);
    EXPECT_EQ(drawn.characters, c.characters) << c.text;
    EXPECT_EQ(drawn.attributes, c.attributes) << c.text;
    EXPECT_EQ(textWidth(c.text, strings), static_cast<int>(c.characters.size())) << c.text;
  }
}

TEST(Markup, RawAttributeHoldsUntilNormal) {
  CellBuffer buffer;
  // ^C takes exactly two hex digits, so the "ab" after 4F is drawn although both are hex digits
  // too. The final ^C1e sets an attribute but draws no cell.
  drawText(buffer, 3, 2, "^C4Fab^Nc^C1e", roles);
  EXPECT_EQ(buffer.at(3, 2), (Cell{'a', 0x4F}));
  EXPECT_EQ(buffer.at(4, 2), (Cell{'b', 0x4F}));
  EXPECT_EQ(buffer.at(5, 2), (Cell{'c', 0x10}));
  EXPECT_EQ(textWidth("^C4Fab^Nc"), 3);
}

TEST(Markup, LimitAndRightEdgeStopDrawing) {
  EXPECT_EQ(draw("abcdef", {}, 3).characters, "abc");
  CellBuffer buffer;
  // Columns 77 to 79 hold "abc"; the rest is dropped rather than wrapped, and the count covers
  // drawn cells only.
  EXPECT_EQ(drawText(buffer, 77, 0, "abcdef", roles), 3);
  EXPECT_EQ(buffer.at(79, 0).character, 'c');
}

TEST(Markup, PlainTextResolvesMarkup) {
  EXPECT_EQ(plainText("^rOverwrite^r\xFF\x02" "aPpend ^V", {"x", {}, {}}), "Overwrite  aPpend x");
}

struct ArgumentCase {
  std::string source;
  std::uint8_t flags;
  std::uint8_t maximum;
  std::string expected;
};

TEST(ArgumentPreparation, FlagsAndShortening) {
  const std::string path30 = "C:\\DOCUMENTS\\LETTERS\\2026\\A.TX";  // 30 characters
  ASSERT_EQ(path30.size(), 30u);
  // Shortening keeps the drive prefix, puts in three dots and fills up with the tail: for maximum
  // 15, 3 + 3 + 9 characters. A text exactly as long as the maximum stays whole.
  const ArgumentCase cases[] = {
      {"  Readme.txt  ", argument_flag::trim, 80, "Readme.txt"},
      {"  ", argument_flag::trim, 80, ""},
      {" c:\\docs\\Readme.txt", argument_flag::upper_case, 80, " C:\\DOCS\\README.TXT"},
      {"c:\\docs\\Readme.TXT", argument_flag::path_case, 80, "C:\\DOCS\\readme.txt"},
      {"Readme.TXT", argument_flag::path_case, 80, "readme.txt"},
      {"a:xyz", argument_flag::path_case, 80, "A:xyz"},
      {path30, 0, 15, "C:\\...2026\\A.TX"},
      {path30, 0, 30, path30},
      {"D:ABCDEFGHIJKLMNOP", 0, 10, "D:...LMNOP"},
      {"ABCDEFGHIJKLMNOP", 0, 10, "...JKLMNOP"},
      {std::string("ab\0cd", 5), 0, 80, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(prepareArgument(c.source, c.flags, c.maximum), c.expected) << c.source;
}

TEST(ArgumentPreparation, SeventyCharacterPathShownWithMaximum64) {
  std::string path = "C:\\";
  while (path.size() < 70) path += "ABCDEFG\\";
  path.resize(70);
  const std::string shown = prepareArgument(path, 0, 64);
  EXPECT_EQ(shown.size(), 64u);
  EXPECT_EQ(shown.substr(0, 6), "C:\\...");
  // The prefix and dots use 6 of the 64 characters, leaving the last 58 of the path.
  EXPECT_EQ(shown.substr(6), path.substr(70 - 58));
}

TEST(ArgumentPreparation, CountryTablesMapCharactersFrom128) {
  std::array<std::uint8_t, 128> upper{};
  std::array<std::uint8_t, 128> lower{};
  // Each entry first maps to itself; the name's 84 stays unchanged only because of this, while the
  // directory's 84 becomes 8E.
  for (int c = 0; c < 128; ++c) upper[c] = lower[c] = static_cast<std::uint8_t>(c + 128);
  upper[0x84 - 128] = 0x8E;  // a umlaut -> A umlaut
  lower[0x8E - 128] = 0x84;
  const CaseTables tables{upper, lower};
  EXPECT_EQ(prepareArgument("c:\\b\x84r\\b\x84r", argument_flag::path_case, 80, tables),
            "C:\\B\x8ER\\b\x84r");
}

}  // namespace
}  // namespace dk
