// Map files run through the scanner on a fixture machine: standard output, error stream,
// exit code and the values returned.

#include <gtest/gtest.h>

#include "novipar_test_support.h"

namespace {

using namespace novipar_test;
using namespace std::string_literals;

// The machine every case runs on.
const FixtureFunction machine[] = {
    {0x00, 0x00, 0, 0x8086, 0x1237, 6, 0, 0},
    {0x00, 0x03, 0, 0x8086, 0x1229, 2, 0, 0},  // two identical cards
    {0x00, 0x04, 0, 0x8086, 0x1229, 2, 0, 0},
    {0x01, 0x02, 0, 0x8086, 0x2449, 2, 0, 0},
    {0x01, 0x05, 0, 0x1000, 0x000F, 1, 0, 0},
    {0x1A, 0x1F, 0, 0x1000, 0x0030, 1, 0, 0},
};

// Marks that stand in the content field in place of text. The leading control character keeps them
// apart from the content of the real map files in the table, and they are compared as text, not as
// pointers.
const char* const missing = "\x01missing";
const char* const directory = "\x01directory";

struct MapFile {
  std::string name;
  std::string content;  // missing: the file is not created
};

// One run of the scanner: the options come first on the command line, then the files in the order
// given. The name becomes part of the test's name, so it must be unique and made of letters and
// digits.
struct MapCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<MapFile> files;
  std::string out;  // "@/" stands for the map files' directory
  // "@/" is replaced here as well, because the messages name the map file by its full path.
  std::string err;
  int code;
  // The values as NAME=value, in the order returned. An empty list means that nothing may be
  // written, as after an error.
  std::vector<std::string> values;
};

std::string repeat(std::string_view text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// The one return string serves both dev records. Three cards match, all with the same value, so
// the default is one returned value and -x gives three.
const std::string wellFormed =
    "ven=8086 \"Intel\"\n"
    "ret=\"e100b\"\n"
    "dev=1229 \"EtherExpress\"\n"
    "dev=2449 \"ICH\"\n";
// The order is that of the dev records first and of the scan second: both 1229 cards come before
// the 2449 card because their record does.
const std::string foundWellFormed =
    "Found Intel [8086], EtherExpress [1229], 0/3/0\n"
    "Found Intel [8086], EtherExpress [1229], 0/4/0\n"
    "Found Intel [8086], ICH [2449], 1/2/0\n";
const std::string foundCards =
    "Found  [8086],  [1229], 0/3/0\n"
    "Found  [8086],  [1229], 0/4/0\n";

// Matches the same single card with a different string on each line. The values differ, so none is
// dropped as a duplicate and count lines give count values.
std::string distinctReturns(int count) {
  std::string text = "ven=8086\n";
  for (int i = 1; i <= count; ++i) text += "ret=\"v" + std::to_string(i) + "\" dev=2449\n";
  return text;
}
// Variables are numbered from 0 and the strings from 1, so v1 is expected in PCI0 and v20 in
// PCI19.
std::vector<std::string> distinctValues(int count) {
  std::vector<std::string> values;
  for (int i = 1; i <= count; ++i) values.push_back("PCI" + std::to_string(i - 1) + "=v" + std::to_string(i));
  return values;
}

// The longest value accepted; one more character, or an appended slot number, is refused. It must
// stay above the table, because these constants are set up in the order they are written and the
// table copies them.
const std::string eighty(80, 'r');

// IDs keep their low 16 bits: 18086 becomes 8086, but 10000 becomes 0 and is refused, as is FFFF.
// Lines are read in pieces of at most 511 characters, each counted as a line: 500 blanks leave
// room for 11 characters, so the vendor name is cut after its first letter. Found lines appear as
// records are read, so they can precede an error, which still returns no value. With 11 records
// for two cards, the 21st match is the first of the last record, and its Found line is printed
// before the list overflows.
const MapCase mapCases[] = {
    {"WellFormedExampleReturnsOneValueForThreeMatches", {}, {{"a.map", wellFormed}},
     foundWellFormed, "", 0, {"PCI0=e100b"}},
    {"DuplicatesFlagReturnsEveryMatch", {"-x"}, {{"a.map", wellFormed}},
     foundWellFormed, "", 0, {"PCI0=e100b", "PCI1=e100b", "PCI2=e100b"}},
    {"SlotFlagAppendsDifferentSlotNumbers", {"-s"}, {{"a.map", wellFormed}},
     foundWellFormed, "", 0, {"PCI0=e100b 3", "PCI1=e100b 4", "PCI2=e100b 34"}},
    {"NumbersAppendedSlotBusDeviceWhateverTheOptionOrder", {"-d", "/u", "-s"},
     {{"a.map", wellFormed}}, foundWellFormed, "", 0,
     {"PCI0=e100b 3 0 3", "PCI1=e100b 4 0 4", "PCI2=e100b 34 1 2"}},
    {"FoundLineHexFields", {}, {{"a.map", "ven=1000 \"LSI\" ret=\"sym\" dev=f \"810\" 30 \"875\"\n"}},
     "Found LSI [1000], 810 [000F], 1/5/0\nFound LSI [1000], 875 [0030], 1A/1F/0\n", "", 0,
     {"PCI0=sym"}},
    {"CommentAfterLeadingBlanksBlankLinesAndCarriageReturns", {},
     {{"a.map", "   ; a comment\n\t\n\nvendor = 8086 \"Intel\"\r\nreturn = \"e100b\"\r\n"
                "device = 1229 \"EtherExpress\"\r\n"}},
     "Found Intel [8086], EtherExpress [1229], 0/3/0\n"
     "Found Intel [8086], EtherExpress [1229], 0/4/0\n", "", 0, {"PCI0=e100b"}},
    {"SemicolonAfterVendorRecordIsSyntaxError", {},
     {{"a.map", "ven=8086 \"Intel\" ; Intel\n"}}, "",
     "file @/a.map, line 1 syntax error at '; Intel'\n", 253, {}},
    {"SemicolonAfterDeviceRecordIsInvalidId", {},
     {{"a.map", "ven=8086\nret=\"e\"\ndev=1229 ; two cards\n"}}, foundCards,
     "file @/a.map, line 3 invalid ID 0h\n", 253, {}},
    {"VendorWithoutEquals", {}, {{"a.map", "ven 8086 \"Intel\"\n"}}, "",
     "file @/a.map, line 1 expected '=' after 'ven'\n", 253, {}},
    {"TextBetweenKeywordAndEqualsIsSkipped", {},
     {{"a.map", "vendor Intel's id = 8086 \"Intel\"\nretstr: \"x\" = \"e\"\ndevices are = 2449\n"}},
     "Found Intel [8086],  [2449], 1/2/0\n", "", 0, {"PCI0=e"}},
    {"BareIdOnNextLineIsDeviceOfSameVendor", {},
     {{"a.map", "ven=8086 \"Intel\"\nret=\"e100b\"\ndev=1229 \"EtherExpress\"\n  2449 \"ICH\"\n"}},
     foundWellFormed, "", 0, {"PCI0=e100b"}},
    {"BareIdAfterReturnRecordIsSyntaxError", {},
     {{"a.map", "ven=8086\ndev=1237\nret=\"x\"\n2449\n"}}, "Found  [8086],  [1237], 0/0/0\n",
     "file @/a.map, line 4 syntax error at '2449'\n", 253, {}},
    {"IdWrapsTo16BitsSo10000IsInvalidIdZero", {}, {{"a.map", "ven=10000 \"Intel\"\n"}}, "",
     "file @/a.map, line 1 invalid ID 0h\n", 253, {}},
    {"IdFFFFIsInvalid", {}, {{"a.map", "ven=8086\ndev=fFfF\n"}}, "",
     "file @/a.map, line 2 invalid ID FFFFh\n", 253, {}},
    {"ExtraLeadingDigitsAreLost", {}, {{"a.map", "ven=18086 ret=\"w\" dev=00002449\n"}},
     "Found  [8086],  [2449], 1/2/0\n", "", 0, {"PCI0=w"}},
    {"IdFollowedByLetterIsSyntaxError", {}, {{"a.map", "ven=8086x \"Intel\"\n"}}, "",
     "file @/a.map, line 1 syntax error at 'x \"Intel\"'\n", 253, {}},
    {"DeviceBeforeAnyReturnRecordReturnsEmptyValue", {},
     {{"a.map", "ven=8086 \"Intel\"\ndev=2449 \"ICH\"\n"}}, "Found Intel [8086], ICH [2449], 1/2/0\n",
     "", 0, {"PCI0="}},
    {"DeviceBeforeAnyReturnRecordWithSlotReturnsJustTheNumber", {"-s"},
     {{"a.map", "ven=8086 \"Intel\"\ndev=2449 \"ICH\"\n"}}, "Found Intel [8086], ICH [2449], 1/2/0\n",
     "", 0, {"PCI0= 34"}},
    {"UnopenableMapFileIsSkipped", {}, {{"missing.map", missing}, {"a.map", wellFormed}},
     foundWellFormed, "Error opening \"@/missing.map\" in read mode\n", 0, {"PCI0=e100b"}},
    {"DirectoryIsNoMapFile", {}, {{"maps", directory}, {"a.map", wellFormed}}, foundWellFormed,
     "Error opening \"@/maps\" in read mode\n", 0, {"PCI0=e100b"}},
    {"TwentyValuesFit", {}, {{"a.map", distinctReturns(20)}},
     repeat("Found  [8086],  [2449], 1/2/0\n", 20), "", 0, distinctValues(20)},
    {"TwentyFirstValueEndsTheRun", {}, {{"a.map", distinctReturns(21)}},
     repeat("Found  [8086],  [2449], 1/2/0\n", 21), "The return list is full, 20 items on it.\n",
     255, {}},
    {"TwentyFirstDuplicateEndsTheRun", {"-x"},
     {{"a.map", "ven=8086\nret=\"v\"\n" + repeat("dev=1229\n", 11)}},
     repeat("Found  [8086],  [1229], 0/3/0\nFound  [8086],  [1229], 0/4/0\n", 10) +
         "Found  [8086],  [1229], 0/3/0\n",
     "The return list is full, 20 items on it.\n", 255, {}},
    {"ReturnWithoutEquals", {}, {{"a.map", "ret \"x\"\n"}}, "",
     "file @/a.map, line 1 expected '=' after 'ret'\n", 253, {}},
    {"DeviceWithoutEquals", {}, {{"a.map", "ven=8086\ndev 1229\n"}}, "",
     "file @/a.map, line 2 expected '=' after 'dev'\n", 253, {}},
    {"ReturnWithoutString", {}, {{"a.map", "ret=  e100b \n"}}, "",
     "file @/a.map, line 1 expected start of string, not 'e100b '\n", 253, {}},
    {"ReturnWithNothingAfterEquals", {}, {{"a.map", "ret=\n"}}, "",
     "file @/a.map, line 1 expected start of string, not ''\n", 253, {}},
    {"UnterminatedVendorString", {}, {{"a.map", "ven=8086 \"Intel\n"}}, "",
     "file @/a.map, line 1 unterminated string\n", 253, {}},
    {"UnterminatedReturnString", {}, {{"a.map", "\nret= \"e100b \n"}}, "",
     "file @/a.map, line 2 unterminated string {e100b }\n", 253, {}},
    {"UnterminatedDeviceString", {}, {{"a.map", "ven=8086\ndev=1229 \"Ether\n"}}, "",
     "file @/a.map, line 2 unterminated string 'Ether'\n", 253, {}},
    {"UnterminatedBareDeviceString", {}, {{"a.map", "ven=8086\nret=\"e\"\ndev=1229\n2449 \"ICH"}},
     foundCards, "file @/a.map, line 4 unterminated string 'ICH'\n", 253, {}},
    {"SyntaxErrorWithLineNumber", {}, {{"a.map", "; c\n\n  \n ret=\"a\"\r\nbogus stuff\r\n"}}, "",
     "file @/a.map, line 5 syntax error at 'bogus stuff\r'\n", 253, {}},
    {"KeywordsAreLowerCase", {}, {{"a.map", "VEN=8086\n"}}, "",
     "file @/a.map, line 1 syntax error at 'VEN=8086'\n", 253, {}},
    {"RecordsShareOneLine", {},
     {{"a.map", "ven=8086 \"Intel\" ret=\"e100b\" dev=1229 \"EtherExpress\" 2449 \"ICH\"\n"}},
     foundWellFormed, "", 0, {"PCI0=e100b"}},
    {"VendorNameKeptWhenRecordHasNone", {},
     {{"a.map", "ven=8086 \"Intel\"\nven=8086\nret=\"e\"\ndev=2449 \"ICH\"\n"}},
     "Found Intel [8086], ICH [2449], 1/2/0\n", "", 0, {"PCI0=e"}},
    {"NamesVendorAndReturnStringDoNotCarryOverToNextFile", {},
     {{"a.map", "ven=8086 \"Intel\"\nret=\"a\"\ndev=2449 \"ICH\"\n"}, {"b.map", "dev=2449\n"},
      {"c.map", "ven=8086\ndev=1229\n"}},
     "Found Intel [8086], ICH [2449], 1/2/0\n" + foundCards, "", 0, {"PCI0=a", "PCI1="}},
    {"NoMatchingDeviceReturnsNothing", {}, {{"a.map", "ven=10de \"nVidia\"\nret=\"nv\"\ndev=0020\n"}},
     "", "", 0, {}},
    {"LongLineIsReadAsSeveralCountedLines", {},
     {{"a.map", std::string(511, ' ') + "ven=8086 \"Intel\"\noops\n"}}, "",
     "file @/a.map, line 3 syntax error at 'oops'\n", 253, {}},
    {"RecordCutByTheLineLengthLimit", {},
     {{"a.map", std::string(500, ' ') + "ven=8086 \"Intel\"\n"}}, "",
     "file @/a.map, line 1 unterminated string\n", 253, {}},
    {"TextAfterNulByteIsIgnored", {},
     {{"a.map", "ven=8086 \"Intel\"\0garbage \"\nret=\"e\" dev=2449\n"s}},
     "Found Intel [8086],  [2449], 1/2/0\n", "", 0, {"PCI0=e"}},
    {"NulByteEndsAString", {}, {{"a.map", "ven=8086\nret=\"ab\0c\"\n"s}}, "",
     "file @/a.map, line 2 unterminated string {ab}\n", 253, {}},
    {"ReturnStringOfEightyCharactersFits", {}, {{"a.map", "ret=\"" + eighty + "\"\nven=8086\ndev=2449\n"}},
     "Found  [8086],  [2449], 1/2/0\n", "", 0, {"PCI0=" + eighty}},
    {"ReturnStringLongerThanValueBufferIsRefused", {},
     {{"a.map", "ret=\"" + eighty + "r\"\nven=8086\ndev=2449\n"}}, "",
     "file @/a.map, line 1 return value longer than 80 characters\n", 253, {}},
    {"ValueWithNumbersLongerThanValueBufferIsRefused", {"-s"},
     {{"a.map", "ret=\"" + eighty + "\"\nven=8086\ndev=2449\n"}}, "Found  [8086],  [2449], 1/2/0\n",
     "file @/a.map, line 3 return value longer than 80 characters\n", 253, {}},
};

// Found by googletest through the type's namespace. Without it a failing case would be described
// by a dump of the bytes of the struct.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class MapFileTest : public testing::TestWithParam<MapCase> {};

// Puts the temporary directory into an expected text, since its path is not known when the table
// is written.
std::string expand(std::string text, const fs::path& dir) {
  const std::string replacement = dir.string() + "/";
  // The search goes on behind the inserted path, so a path that itself contains "@/" is not
  // expanded again and the loop ends.
  for (std::size_t at = text.find("@/"); at != std::string::npos;
       at = text.find("@/", at + replacement.size())) {
    text.replace(at, 2, replacement);
  }
  return text;
}

// Each case gets its own fixture and directory, so no case sees the files of another.
TEST_P(MapFileTest, OutputErrorsExitCodeAndValues) {
  const MapCase& c = GetParam();
  FixtureMachine fixture;
  for (const FixtureFunction& f : machine) fixture.add(f);
  TempDir maps;
  std::vector<std::string> arguments = c.options;
  for (const MapFile& file : c.files) {
    // A directory in place of a file tests that a path which exists but holds no readable text is
    // reported like a missing one.
    if (file.content == directory) {
      fs::create_directory(maps / file.name);
    } else if (file.content != missing) {
      writeFile(maps / file.name, file.content);
    }
    // The path is passed even when no file was made, because the scanner's message about it is
    // what such a case checks.
    arguments.push_back((maps / file.name).string());
  }
  CapturedEnvironment environment;
  ScriptedKeys keys;
  const RunResult result = runScanner(arguments, fixture.root(), environment, keys);
  EXPECT_EQ(result.out, expand(c.out, maps.path()));
  // No banner is expected here, unlike in the tests that run the program itself and find it at the
  // start of the error stream.
  EXPECT_EQ(result.err, expand(c.err, maps.path()));
  EXPECT_EQ(result.code, c.code);
  EXPECT_EQ(environment.written, c.values);
  // All values go out in a single write, and none happens when there is nothing to return. An
  // empty value such as "PCI0=" still counts as a value and is written.
  EXPECT_EQ(environment.writes, c.values.empty() ? 0 : 1);
}

// Names the tests after their cases instead of numbering them, so one case can be picked with a
// filter and keeps its name when others are added above it.
INSTANTIATE_TEST_SUITE_P(Cases, MapFileTest, testing::ValuesIn(mapCases),
                         [](const testing::TestParamInfo<MapCase>& param) { return param.param.name; });

// Verbose mode adds the listing, the count and a "Returning" line per value.
TEST(MapFileVerbose, ReturningLinesFollowTheFoundLines) {
  FixtureMachine fixture;
  fixture.add({0, 3, 0, 0x8086, 0x1229, 2, 0, 0});
  TempDir maps;
  writeFile(maps / "a.map", "ven=8086 \"Intel\"\nret=\"e100b\"\ndev=1229 \"EtherExpress\"\n");
  // The slot is appended to the value, so the Returning line must show "e100b 3", the text that is
  // returned, and not the bare string of the ret record.
  const RunResult result = runScanner({"-v", "-s", (maps / "a.map").string()}, fixture.root());
  EXPECT_EQ(result.out,
            "Bus Dev Func Slot Vend Dev. Class Name           Subclass Name       \n" +
                std::string(64, '-') + "\n" +
                "  0   3    0    3 8086 1229 Network              Ethernet            \n"
                "1 PCI devices found\n"
                "Found Intel [8086], EtherExpress [1229], 0/3/0\n"
                "Returning PCI0=\"e100b 3\"\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.code, 0);
}

// Bad input never crashes: binary garbage and a 10 MB line end with a defined message.
TEST(MapFileBadInput, BinaryGarbageEndsWithASyntaxErrorOrNothing) {
  FixtureMachine fixture;
  fixture.add({0, 3, 0, 0x8086, 0x1229, 2, 0, 0});
  TempDir maps;
  // A fixed start value makes the garbage the same on each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  for (int round = 0; round < 20; ++round) {
    std::string garbage(4096, '\0');
    for (char& c : garbage) {
      // Unsigned arithmetic wraps at 32 bits by definition, which the generator relies on. The
      // byte is taken from the top because the low bits of such a generator repeat after a short
      // cycle.
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>(seed >> 24);
    }
    writeFile(maps / "g.map", garbage);
    const RunResult result = runScanner({(maps / "g.map").string()}, fixture.root());
    EXPECT_TRUE(result.code == 0 || result.code == 253) << result.code;
    // Only the start of the message is fixed, since the line number depends on where the first
    // line feeds fall in the garbage.
    if (result.code == 253) {
      EXPECT_TRUE(result.err.starts_with("file " + (maps / "g.map").string() + ", line "))
          << result.err;
    }
  }
}

TEST(MapFileBadInput, TenMegabyteLineIsReadInCountedPieces) {
  FixtureMachine fixture;
  fixture.add({0, 3, 0, 0x8086, 0x1229, 2, 0, 0});
  TempDir maps;
  const std::size_t blanks = 10 * 1024 * 1024;
  // The blanks stand before a valid record and a bad one, so the test shows both that reading goes
  // on after the long line and that its pieces were counted.
  writeFile(maps / "big.map", std::string(blanks, ' ') + "\nven=8086 ret=\"e\" dev=1229\nx\n");
  const RunResult result = runScanner({(maps / "big.map").string()}, fixture.root());
  EXPECT_EQ(result.out, "Found  [8086],  [1229], 0/3/0\n");
  // The blanks fill pieces of 511 characters; the line feed ends the last one.
  const std::size_t pieces = blanks / 511 + 1;
  EXPECT_EQ(result.err, "file " + (maps / "big.map").string() + ", line " +
                            std::to_string(pieces + 2) + " invalid ID 0h\n");
  EXPECT_EQ(result.code, 253);

  writeFile(maps / "big.map", std::string(blanks, 'x'));
  const RunResult garbage = runScanner({(maps / "big.map").string()}, fixture.root());
  EXPECT_EQ(garbage.err, "file " + (maps / "big.map").string() + ", line 1 syntax error at '" +
                             std::string(511, 'x') + "'\n");
  EXPECT_EQ(garbage.code, 253);
}

}  // namespace
