// The text of DK.MNU and the extension files: lines, menu entries and hot
// keys, the entry of an extension, and the command set an entry makes.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "dk/tools/user_file.h"

namespace dk {
namespace {

// The lines of a text kept for the whole test program (the lines point into it).
std::vector<UserLine> linesOf(std::string text) {
  // A deque leaves its elements where they are when another is added at the end, so lines from
  // earlier calls stay valid. A vector would move its strings as it grows, and the bytes of short
  // ones move with them.
  static std::deque<std::string> kept;
  const std::string& bytes = kept.emplace_back(std::move(text));
  // The span leaves out the string's terminating zero, so a text without a final line end really
  // stops at its last character.
  return userFileLines(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::string> texts(const std::vector<UserLine>& lines) {
  std::vector<std::string> out;
  for (const UserLine& line : lines) out.emplace_back(line.text);
  return out;
}

// Folds a to z alone: 6Dh 'm' becomes 4Dh 'M', while digits, signs and bytes from 80h up stay as
// they are.
std::uint8_t asciiUpper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

// Puts the "@" back in front of a silent command, so one comparison of strings checks both the
// text and the flag.
std::vector<std::string> commandsOfSet(const CommandSet& set) {
  std::vector<std::string> out;
  for (const CommandToRun& command : commandsOf(set.view()))
    out.push_back((command.silent ? "@" : "") + std::string(command.text));
  return out;
}

// A substitution context of the DOS example: readme.txt in C:\DOC.
Substitutions readmeInDoc(int* listWrites = nullptr) {
  // The values agree with each other: stem is name up to its dot. A test that changes one field
  // alone, as the one with the long name does, leaves the others as set here.
  Substitutions s;
  s.drive = "C:";
  s.directory = "\\DOC\\";
  s.name = "readme.txt";
  s.stem = "readme";
  // The callback counts its calls through a pointer, so the caller's counter must outlive the
  // Substitutions. With a null pointer nothing is counted.
  s.list_file = [listWrites] {
    if (listWrites != nullptr) ++*listWrites;
    return std::string("C:\\TEMP\\dk.lst");
  };
  return s;
}

struct Built {
  CommandSet set;
  BuiltCommandSet result;
};

// The commands are written into b.set through the view and the outcome goes into b.result, so a
// test can look at the buffer even when the set was refused.
Built build(std::vector<std::string_view> commands, Substitutions s) {
  Built b;
  b.result = buildCommandSet(commands, s, b.set.view());
  return b;
}

TEST(UserFileLines, EndAtTheFirst1AhAndAtEveryKindOfLineEnd) {
  // The line ends here are CR LF, LF CR, LF and CR in turn, each counted once. "\x1A" is a literal
  // of its own because the "a" and "f" of "after" would otherwise be read as more hexadecimal
  // digits of the escape.
  const std::string text = "a:\r\n one\n\rtwo\nthree\r" "four" "\x1A" "after:\r\n";
  EXPECT_EQ(texts(linesOf(text)), (std::vector<std::string>{"a:", " one", "two", "three", "four"}));
  // No final line end: the end of the data ends the last line.
  EXPECT_EQ(texts(linesOf("x:\r\n last")), (std::vector<std::string>{"x:", " last"}));
  // The first character decides the kind: an apostrophe makes a comment, a tab or blank a command,
  // other text a header. The empty line counts as a line too, hence four.
  const auto kinds = linesOf("'note\r\n\r\n\tcmd\r\nhead\r\n");
  ASSERT_EQ(kinds.size(), 4u);
  EXPECT_EQ(kinds[0].kind, UserLineKind::comment);
  EXPECT_EQ(kinds[1].kind, UserLineKind::empty);
  EXPECT_EQ(kinds[2].kind, UserLineKind::command);
  EXPECT_EQ(kinds[3].kind, UserLineKind::header);
}

TEST(UserMenuEntries, PrefixesBindKeysWithoutRegardToCase) {
  const auto lines = linesOf(
      "F5: Compile\r\n make\r\nf1:\tHelp me\r\nm: Mail\r\nM:Mirror\r\nF12: Last\r\nF13: Not a key\r\n"
      "Plain entry\r\n'comment\r\nF10:Ten\r\n");
  // Eight entries come from the eight header lines; the command line under F5 and the comment add
  // none. The limit of 100 plays no part here.
  const auto entries = menuEntries(lines, 100, asciiUpper);
  ASSERT_EQ(entries.size(), 8u);
  struct Expect {
    std::string prefix, label;
    KeyWord function;
    std::uint8_t character;
  };
  // An entry has a function key or a character, not both, and the other field is zero. The prefix
  // comes out in capitals without its colon and the blank or tab after it. F13 is no known key, so
  // that line stays whole as a label without a hot key. The two M entries are both kept.
  const Expect expected[] = {{"F5", "Compile", 0x3F00, 0},      {"F1", "Help me", 0x3B00, 0},
                             {"M", "Mail", 0, 'M'},             {"M", "Mirror", 0, 'M'},
                             {"F12", "Last", 0x8600, 0},        {"", "F13: Not a key", 0, 0},
                             {"", "Plain entry", 0, 0},         {"F10", "Ten", 0x4400, 0}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].prefix, expected[i].prefix);
    EXPECT_EQ(entries[i].label, expected[i].label);
    EXPECT_EQ(entries[i].hot_function_key, expected[i].function);
    EXPECT_EQ(entries[i].hot_character, expected[i].character);
  }
  EXPECT_TRUE(isHotKey(entries[0], 0x3F00, asciiUpper));   // F5
  EXPECT_FALSE(isHotKey(entries[0], 0x5800, asciiUpper));  // Shift-F5
  // The character is in the low byte of the key word: 6Dh is folded to 4Dh and meets the stored
  // 'M', just as 4Dh does in the next check.
  EXPECT_TRUE(isHotKey(entries[2], 0x326D, asciiUpper));   // m
  EXPECT_TRUE(isHotKey(entries[2], 0x324D, asciiUpper));   // M
  // A plain entry has zero in both key fields, and that zero must not match a key.
  EXPECT_FALSE(isHotKey(entries[6], 0x1C0D, asciiUpper));  // Enter: no hot key
  // Only as many entries as the screen has room for.
  EXPECT_EQ(menuEntries(lines, 3, asciiUpper).size(), 3u);
}

TEST(ExtensionHeaders, PatternsAgainstTheBlankPaddedExtension) {
  struct Case {
    const char* header;
    const char* name;
    bool matches;
  };
  // The extension starts after the first dot, so ARCHIVE.TAR.GZ counts as TAR. It is padded to
  // three characters: "C" becomes "C" and two blanks, which "?" matches, while "CC" fails at its
  // second character. Pattern characters after the third are ignored, a blank or tab ends the
  // pattern, and a line without a colon is no header.
  const Case cases[] = {
      {"txt: edit !.!", "README.TXT", true}, {"TXT:", "readme.txt", true}, {"txt:", "README.TX", false},
      {"c: cc !.!", "A.C", true},            {"c:", "A.CPP", false},       {"c:", "MAKEFILE", false},
      {":", "MAKEFILE", true},               {":", "A.C", false},          {"*:", "A.CPP", true},
      {"*:", "MAKEFILE", true},              {"c*:", "A.CPP", true},       {"c*:", "A.H", false},
      {"?:", "A.C", true},                   {"?:", "A.CC", false},        {"??x:", "A.TEY", false},
      {"t?t:", "A.TXT", true},               {"txtfiles: x", "A.TXT", true}, {"c\tfiles: x", "A.C", true},
      {"no colon", "A.NO ", false},          {"txt:", "ARCHIVE.TAR.GZ", false}, {"tar:", "ARCHIVE.TAR.GZ", true},
  };
  for (const Case& c : cases) EXPECT_EQ(extensionHeaderMatches(c.header, c.name), c.matches) << c.header << " " << c.name;
}

TEST(ExtensionEntries, TheFirstMatchingHeaderWins) {
  const auto lines = linesOf("txt: edit !.!\r\n second\r\n*: list !.!\r\nbak: never\r\n");
  const auto txt = findExtensionEntry(lines, "README.TXT");
  ASSERT_TRUE(txt.has_value());
  EXPECT_EQ(txt->line, 0u);
  const auto commands = entryCommands(lines, txt->line, txt->on_header);
  EXPECT_EQ(commands, (std::vector<std::string_view>{"edit !.!", "second"}));
  const auto bak = findExtensionEntry(lines, "OLD.BAK");
  ASSERT_TRUE(bak.has_value());
  EXPECT_EQ(bak->line, 2u);  // *: catches it first
  // With the order turned round, "*:" takes the name although a closer pattern follows it.
  const auto first = linesOf("*: list !.!\r\ntxt: edit !.!\r\n");
  EXPECT_EQ(findExtensionEntry(first, "README.TXT")->line, 0u);
  EXPECT_FALSE(findExtensionEntry(linesOf("doc: x\r\n"), "README.TXT").has_value());
}

TEST(ExtensionEntries, CommentsAndEmptyLinesAreSkippedAndAllCommentsMakeNoCommand) {
  const auto lines = linesOf("txt:\r\n'only a comment\r\n\r\n'another\r\nnext: x\r\n");
  const auto found = findExtensionEntry(lines, "A.TXT");
  ASSERT_TRUE(found.has_value());
  // Comments and empty lines do not end an entry; the header "next:" does. An entry can thus be
  // found and still give no commands, which is not the same as finding none.
  EXPECT_TRUE(entryCommands(lines, found->line, found->on_header).empty());
}

TEST(CommandSets, EverySequenceOfTheDosExample) {
  int writes = 0;
  const Built b = build({"edit !.!", "copy !:!\\!.! !!backup", "ren !.! !.bak", "type !@ & type !@"},
                        readmeInDoc(&writes));
  EXPECT_EQ(commandsOfSet(b.set), (std::vector<std::string>{"edit readme.txt", "copy C:\\DOC\\readme.txt !backup",
                                                            "ren readme.txt readme.bak",
                                                            "type C:\\TEMP\\dk.lst & type C:\\TEMP\\dk.lst"}));
  EXPECT_EQ(writes, 1);  // the list once for the whole set
  EXPECT_EQ(b.result.first, "edit readme.txt");
  EXPECT_FALSE(b.result.quiet);
  // A "!" at the end of a line is the name without its extension.
  EXPECT_EQ(commandsOfSet(build({"echo !"}, readmeInDoc()).set), (std::vector<std::string>{"echo readme"}));
}

TEST(CommandSets, AFirstAtSignMakesTheSetQuietAndTabsBecomeBlanks) {
  // The first command's "@" turns into a blank and sets quiet for the whole set. A later "@" marks
  // just its own command as silent, so commandsOfSet shows it again.
  const Built b = build({"@cls", "\techo\t!.!", "@rem later"}, readmeInDoc());
  EXPECT_TRUE(b.result.quiet);
  EXPECT_EQ(commandsOfSet(b.set), (std::vector<std::string>{" cls", " echo readme.txt", "@rem later"}));
}

TEST(CommandSets, LongLinesAreCutAndTheSetEndsWhereTheBufferIsFull) {
  const std::string long_line(200, 'x');
  const Built cut = build({long_line}, readmeInDoc());
  ASSERT_EQ(commandsOfSet(cut.set).size(), 1u);
  EXPECT_EQ(commandsOfSet(cut.set)[0], std::string(123, 'x'));
  // Eight commands of 123 characters (124 bytes each with the zero) fill
  // 992 bytes; a ninth does not fit beside the ending empty command.
  const std::string full(123, 'y');
  std::vector<std::string_view> many(10, full);
  // After eight commands 998 - 992 = 6 bytes are left, too few for another 124, so the last two of
  // the ten are dropped whole.
  const Built filled = build(many, readmeInDoc());
  EXPECT_EQ(commandsOfSet(filled.set).size(), 8u);
  // A set that fills the 998 bytes exactly: 8 x 124 + a command of 4 and
  // its zero, then the ending zero.
  many = std::vector<std::string_view>(8, full);
  many.push_back("abcd");
  const Built exact = build(many, readmeInDoc());
  EXPECT_EQ(commandsOfSet(exact.set).size(), 9u);
  // "abcd" takes bytes 992 to 995, its zero byte 996, and the empty command that ends the set byte
  // 997.
  EXPECT_EQ(exact.set.bytes[992 + 4], '\0');
  EXPECT_EQ(exact.set.bytes[997], '\0');
  // One character more needs 5 + 1 + 1 = 7 bytes where 6 are left, so the ninth command is left
  // out rather than shortened.
  many.back() = "abcde";
  EXPECT_EQ(commandsOfSet(build(many, readmeInDoc()).set).size(), 8u);
}

TEST(CommandSets, ALineANameMadeTooLongIsRefusedNotCut) {
  Substitutions s = readmeInDoc();
  // The name has 1 + 130 + 5 = 136 characters, more than the 123 a command can hold. Cutting it
  // would hand rm a different path, so the whole set is emptied, "echo first" included.
  s.name = "/" + std::string(130, 'd') + "/file";
  const Built b = build({"echo first", "rm !.!"}, s);
  EXPECT_TRUE(b.result.refused);
  EXPECT_TRUE(commandsOfSet(b.set).empty());
}

TEST(CommandSets, ALineHoldingAZeroByteIsRefused) {
  // The length is given because a view made from the bare literal would stop at the inner zero.
  // Commands in the buffer end with a zero, so this line would otherwise be read as "rm -rf
  // C:\DOC\" with the rest split off.
  const std::string_view line("rm -rf !:!\\\0tmp", 16);
  const Built b = build({"echo first", line}, readmeInDoc());
  EXPECT_TRUE(b.result.refused);
  EXPECT_TRUE(commandsOfSet(b.set).empty());
}

TEST(CommandSets, MenuAndProgramCommands) {
  using V = std::vector<std::string_view>;
  // A menu command is the entry's one and only command: a bare name ending in .mnu in either case,
  // with trailing blanks allowed. A second command, a word in front or a "!" in the name makes it
  // an ordinary set.
  EXPECT_TRUE(isMenuCommand(V{"tools.mnu"}));
  EXPECT_TRUE(isMenuCommand(V{"C:\\MENUS\\TOOLS.MNU  "}));
  EXPECT_FALSE(isMenuCommand(V{"tools.mnu", "echo"}));
  EXPECT_FALSE(isMenuCommand(V{"edit tools.mnu"}));
  EXPECT_FALSE(isMenuCommand(V{"!.mnu"}));
  // The same idea for .com and .exe: the name must stand alone, and with a parameter after it the
  // line is an ordinary command.
  EXPECT_TRUE(isProgramCommand(V{"LIST.COM"}));
  EXPECT_TRUE(isProgramCommand(V{"view.exe"}));
  EXPECT_FALSE(isProgramCommand(V{"less"}));
  EXPECT_FALSE(isProgramCommand(V{"list.com !.!"}));
}

}  // namespace
}  // namespace dk
