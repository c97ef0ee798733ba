// The help compiler: its checks of the source, the bytes it writes, and the
// program failing the build with a clear message.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/help_compiler/help_source.h"

namespace dk::help_source {
namespace {

// Checks the help compiler at three levels: parse turns source text into topics and numbered
// problems, build turns parsed topics into the scrambled bytes of the help file, and the finished
// program is run through the shell. Control runs from parse to build, and each stage has its own
// way to refuse: parse reports markup, numbering and width, build reports a page that is too big.
// Tests that go on to build stop first if parse was not ok. The helper here joins the problems
// into one text, so that a failed assertion shows them.
std::string messages(const Parsed& parsed) {
  std::string all;
  for (const auto& p : parsed.problems) all += std::to_string(p.line) + ": " + p.message + "\n";
  return all;
}

TEST(HelpSourceTest, ReadsTopicsTitlesAndLines) {
  // The topics come in the order 2, 1 and are expected back sorted by number. Blank lines between
  // text lines are kept and those at the end of a page are dropped, so topic 2 has three lines.
  // The carriage return after "one" must not become part of the line.
  auto parsed = parse(
      "# comment\n@topics 2\n\n@topic 2 Second\nline ^rA^r\n\n  indented\n\n\n"
      "# a comment inside a page is skipped\n@topic 1 First\none\r\n");
  ASSERT_TRUE(parsed.ok()) << messages(parsed);
  ASSERT_EQ(parsed.source.topics.size(), 2u);
  EXPECT_EQ(parsed.source.topics[0].number, 1);
  EXPECT_EQ(parsed.source.topics[0].title, "First");
  EXPECT_EQ(parsed.source.topics[0].lines, std::vector<std::string>{"one"});
  EXPECT_EQ(parsed.source.topics[1].lines, (std::vector<std::string>{"line ^rA^r", "", "  indented"}));
}

TEST(HelpSourceTest, RefusesBadSources) {
  struct Case {
    const char* source;
    const char* message;
    int line;
  };
  // One cell over the limit of 62.
  const std::string wide(63, 'w');
  const std::string wideSource = "@topics 1\n@topic 1 T\n" + wide + "\n";
  // Markup takes no cells but ^A41 stands for one character, so 62 letters and that one make 63. A
  // check that counted source characters, or skipped ^A, would get another number.
  const std::string wideMarkup = "@topics 1\n@topic 1 T\n^r" + std::string(62, 'w') + "^r^A41\n";
  const Case cases[] = {
      {"@topics 2\n@topic 1 A\n", "topic 2 is missing", 0},
      {"@topic 1 A\n", "no \"@topics\" count", 0},
      {"@topics 1\n@topic 1 A\n@topic 1 B\n", "topic 1 is given twice (first on line 2)", 3},
      {"@topics 1\n@topic 1 A\n@topic 2 B\n", "topic 2 is beyond the 1 topics declared", 3},
      {"@topics 1\n@topic 1\n", "topic 1 has no title", 2},
      {"@topics 1\n@topic x A\n", "\"@topic\" needs a topic number from 1 to 254 and a title", 2},
      {"@topics 1\n@topic 1 A\n^q\n", "the line: unknown markup ^q", 3},
      {"@topics 1\n@topic 1 A\nend^\n", "the line: a lone ^ at the end of the line (write ^^ for a caret)", 3},
      {"@topics 1\n@topic 1 A\n^A4\n", "the line: ^A needs two hexadecimal digits", 3},
      {"@topics 1\n@topic 1 A\n^CZZ\n", "the line: ^C needs two hexadecimal digits", 3},
      {"@topics 1\n@topic 1 A\ttab\n", "the title: a tab character (use blanks)", 2},
      {"@topics 1\n@topic 1 A\n\xE9t\xE9\n", "the line: a character outside printable ASCII (write it as ^Ahh)", 3},
      {"@topics 1\ntext\n@topic 1 A\n", "text outside a topic", 2},
      {"@topics 1\n@include x\n@topic 1 A\n", "unknown directive \"@include\"", 2},
      {wideSource.c_str(), "the line is 63 cells wide, more than 62", 3},
      {wideMarkup.c_str(), "the line is 63 cells wide, more than 62", 3},
  };
  for (const auto& c : cases) {
    auto parsed = parse(c.source);
    ASSERT_FALSE(parsed.ok()) << c.source;
    // Only the first problem is compared, so a source may lead to further ones, but their order
    // matters.
    EXPECT_EQ(parsed.problems[0].message, c.message) << c.source;
    EXPECT_EQ(parsed.problems[0].line, c.line) << c.source;
  }
}

TEST(HelpSourceTest, MarkupWidths) {
  struct Case {
    const char* text;
    int width;
  };
  // In the fourth case ^A41 is one cell, ^Cf0 none and x one, which makes 2. The last case is made
  // of codes that print nothing.
  const Case cases[] = {{"abc", 3}, {"^rab^r", 2}, {"^^", 1}, {"^A41^Cf0x", 2}, {"^V^W^I^n^B^U", 0}};
  for (const auto& c : cases) EXPECT_EQ(displayWidth(c.text, nullptr), c.width) << c.text;
}

TEST(HelpSourceTest, APageOverTheSizeLimitIsRefused) {
  for (std::size_t lines : {10u, 100u}) {
    std::string source = "@topics 1\n@topic 1 Big\n";
    for (std::size_t i = 0; i < lines; ++i) source += std::string(40, 'x') + "\n";
    auto parsed = parse(source);
    // Both sizes parse without a problem, because the size of a page is checked in build alone.
    ASSERT_TRUE(parsed.ok());
    std::vector<Problem> problems;
    const auto bytes = build(parsed.source, problems);
    // 4 bytes of title, 41 a line: 10 lines fit, 100 do not.
    EXPECT_EQ(problems.empty(), lines == 10) << lines;
    if (!problems.empty()) {
      EXPECT_EQ(problems[0].message, "topic 1 \"Big\" takes 4104 bytes, the limit is 2967");
      EXPECT_TRUE(bytes.empty());
    }
  }
}

TEST(HelpSourceTest, WritesTheLayoutByteForByte) {
  auto parsed = parse("@topics 2\n@topic 1 A\nx\n@topic 2 BC\n");
  ASSERT_TRUE(parsed.ok());
  std::vector<Problem> problems;
  const auto bytes = build(parsed.source, problems);
  ASSERT_TRUE(problems.empty());
  // The same XOR scrambles and restores a byte. It applies to the index pointer, the headers and
  // the text blocks, but not to the signature or the filling before offset 408, which are read
  // from bytes directly.
  auto plain = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at] ^ 0xD6); };
  // Words are stored low byte first. The shift binds tighter than the |, so only the second byte
  // moves up.
  auto word = [&](std::size_t at) { return plain(at) | plain(at + 1) << 8; };
  auto dword = [&](std::size_t at) { return static_cast<std::uint32_t>(word(at) | word(at + 2) << 16); };
  // Index at 408: 26-byte header, 2 entries of 6 bytes, "A\0BC\0" = 17 bytes.
  // Page 1 at 451: header and "A\0x\0"; page 2 at 481: header and "BC\0".
  ASSERT_EQ(bytes.size(), 408u + 26 + 17 + 26 + 4 + 26 + 3);
  // The length of 13 is given so that the closing zero is compared too; without it the string
  // would end at 12 characters.
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 21), std::string("DK 4.01 Help\0", 13));
  EXPECT_EQ(dword(404), 408u);
  EXPECT_EQ(word(408), 0);        // kind: index
  EXPECT_EQ(word(410), 17);       // n
  EXPECT_EQ(word(412), 2);        // count
  // The field at 10 in a header holds the offset of the index. The index itself has none and
  // stores all ones here, while page 1 stores 408 in the same field, at 461.
  EXPECT_EQ(dword(418), 0xFFFFFFFFu);
  // The entries start after the header, at 408 + 26 = 434, and each keeps its page offset 2 bytes
  // in. The titles follow the last entry, at 434 + 2 * 6 = 446.
  EXPECT_EQ(dword(434 + 2), 451u);
  EXPECT_EQ(dword(440 + 2), 481u);
  EXPECT_EQ(plain(446), 'A');
  EXPECT_EQ(plain(447), 0);
  EXPECT_EQ(word(451), 1);        // kind: text page
  EXPECT_EQ(word(453), 4);
  EXPECT_EQ(word(455), 2);        // title and one line
  EXPECT_EQ(word(459), 0);        // entry
  EXPECT_EQ(dword(461), 408u);
  EXPECT_EQ(plain(477), 'A');
  EXPECT_EQ(plain(479), 'x');
  // Entries count from 0, so topic 2 is entry 1.
  EXPECT_EQ(word(481 + 8), 1);    // the second page is entry 1
  EXPECT_EQ(word(481 + 4), 1);    // its title alone
  // These are the first and last bytes of the two gaps around the signature. They are plain zeros,
  // not scrambled ones, which would read 0xD6.
  for (std::size_t i : {0u, 7u, 21u, 403u}) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(HelpCompilerProgramTest, FailsWithALineNumberedMessageAndWritesNothing) {
  // The process id keeps test runs at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("dk_help_compiler_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto source = dir / "bad.txt";
  const auto output = dir / "DK.HLP";
  std::ofstream(source) << "@topics 2\n@topic 1 Fine\n^zbad\n";
  const std::string command = std::string(HELP_COMPILER_BINARY) + " " + source.string() + " " + output.string() +
                              " 2>" + (dir / "err").string();
  EXPECT_NE(std::system(command.c_str()), 0);
  std::stringstream err;
  err << std::ifstream(dir / "err").rdbuf();
  EXPECT_NE(err.str().find(source.string() + ":3: error: the line: unknown markup ^z"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("error: topic 2 is missing"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(output));

  // Opening the file again empties it, so the same command now meets a good source.
  std::ofstream(source) << "@topics 1\n@topic 1 Fine\n";
  EXPECT_EQ(std::system(command.c_str()), 0);
  // The index takes 26 + 6 + 5 bytes and the page 26 + 5, which gives 476 with the 408 in front. A
  // topic with a title and no lines is valid.
  EXPECT_EQ(std::filesystem::file_size(output), 408u + 26 + 6 + 5 + 26 + 5);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dk::help_source
