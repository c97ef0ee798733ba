// TREEINFO.NCD: a file built by hand from the layout is read as it is and
// written back byte for byte; every damaged or inconsistent file is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dk/tools/tree_file.h"
#include "tree_support.h"

namespace dk {
namespace {

using testing::entryBytes;
using testing::treeFileBytes;
using testing::wordBytes;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// \ ; DOS (UTIL, a 12-character name) ; WINDOWS (SYSTEM)
std::string knownEntries() {
  // After the name come the level, the first-child flag and the later-sibling flag. UTIL is the
  // first entry below DOS and has a sibling after it (1, 1); LONGNAME.EXT is neither first nor
  // followed (0, 0).
  return entryBytes("\\", 0, 1, 0) + entryBytes("DOS", 1, 1, 1) + entryBytes("UTIL", 2, 1, 1) +
         entryBytes("LONGNAME.EXT", 2, 0, 0) + entryBytes("WINDOWS", 1, 0, 0) + entryBytes("SYSTEM", 2, 1, 0);
}

TEST(TreeFile, KnownFileIsReadAsItIsAndWrittenBackByteForByte) {
  const std::string file = treeFileBytes(knownEntries());
  // Each entry takes 16 bytes. The other 11 are the 9 header bytes in front (magic, a zero byte,
  // count word, check word) and the entry check word at the end, 107 bytes in all.
  ASSERT_EQ(file.size(), 6u * 16 + 11);
  TreeBuffer tree;
  ASSERT_TRUE(decodeTreeFile(bytesOf(file), tree));
  EXPECT_EQ(testing::treeLines(tree),
            (std::vector<std::string>{"0 \\", "1 DOS", "2 UTIL", "2 LONGNAME.EXT", "1 WINDOWS", "2 SYSTEM"}));
  EXPECT_EQ(tree.fullPath('C', 3), "C:\\DOS\\LONGNAME.EXT");
  EXPECT_EQ(tree.fullPath('C', 5), "C:\\WINDOWS\\SYSTEM");
  EXPECT_EQ(tree.fullPath('C', 0), "C:\\");
  // The search ignores case and a backslash at the end. A path that is not in the tree gives the
  // count, one past the last valid index, so callers must compare with it before using the result.
  EXPECT_EQ(tree.find('C', "c:\\windows\\system\\"), 5u);
  EXPECT_EQ(tree.find('C', "C:\\WINDOWS\\NONE"), tree.count);
  EXPECT_EQ(encodeTreeFile(tree), bytesOf(file));
}

TEST(TreeFile, WriterClearsPendingFlagsAndComputesBothChecks) {
  TreeBuffer tree;
  tree.resetToRoot();
  tree.entries[1].setName("A");
  tree.entries[1].level = 1;
  tree.entries[1].first_child = 1;
  // Set here so that the comparison below can show it does not reach the file; the decoder refuses
  // an entry that carries it.
  tree.entries[1].pending = tree_pending;
  tree.count = 2;
  const std::string expected = treeFileBytes(entryBytes("\\", 0, 1, 0) + entryBytes("A", 1, 1, 0));
  EXPECT_EQ(encodeTreeFile(tree), bytesOf(expected));
  // "PNCI", 0, count 2, header sum 'P'+'N'+'C'+'I'+2 = 0x12A.
  EXPECT_EQ(expected.substr(5, 4), wordBytes(2) + wordBytes(0x50 + 0x4E + 0x43 + 0x49 + 2));
}

// One damaged file and the label that SCOPED_TRACE prints when its case fails.
struct BadFile {
  const char* what;
  std::string bytes;
};

// The file is taken by value, so the good one stays intact for the cases after it. The offset must
// lie inside the string.
std::string withByte(std::string file, std::size_t offset, char value) {
  file[offset] = value;
  return file;
}

std::vector<BadFile> badFiles() {
  const std::string good = treeFileBytes(knownEntries());
  std::string full512;
  // The flags stay consistent: only the first child has the first-child flag, and only the last
  // entry lacks a later sibling. The size is 512 * 16 + 11 = 8,203 bytes, one entry above the
  // largest tree accepted below.
  for (int i = 0; i < 512; ++i) full512 += i == 0 ? entryBytes("\\", 0, 1, 0) : entryBytes("D", 1, i == 1, i < 511);
  std::string wrongCount = good;
  wrongCount.replace(5, 2, wordBytes(5));
  // The header check covers the seven bytes before it. It is computed again so that the count, 5
  // for six entries, is what the decoder has to notice, not a bad sum.
  wrongCount.replace(7, 2, wordBytes(testing::byteSum(wrongCount.substr(0, 7))));
  return {
      {"empty", ""},
      {"10 bytes", good.substr(0, 10)},
      {"8,203 bytes (512 entries)", treeFileBytes(full512)},
      {"100,000 bytes", good + std::string(100000 - good.size(), '\0')},
      {"truncated by one byte", good.substr(0, good.size() - 1)},
      {"one byte more", good + '\0'},
      {"wrong magic", withByte(good, 0, 'Q')},
      {"byte 4 not zero", withByte(good, 4, 1)},
      {"wrong count, header check fixed", wrongCount},
      {"wrong header check", withByte(good, 7, static_cast<char>(good[7] + 1))},
      {"wrong entry check", withByte(good, good.size() - 2, static_cast<char>(good[good.size() - 2] + 1))},
      {"count 0", treeFileBytes("")},
      {"name without terminator",
       treeFileBytes(entryBytes("\\", 0, 1, 0) + entryBytes("ABCDEFGHIJKL", 1, 1, 0))},
      {"bytes behind the terminator", treeFileBytes(entryBytes("\\", 0, 1, 0) + [] {
         std::string e = entryBytes("AB", 1, 1, 0);
         // AB ends at byte 2, so byte 5 lies behind the terminator. It is changed before
         // treeFileBytes adds the checks, which therefore still fit.
         e[5] = 'X';
         return e;
       }())},
      {"empty name", treeFileBytes(entryBytes("\\", 0, 1, 0) + entryBytes("", 1, 1, 0))},
      {"level jumps by two", treeFileBytes(entryBytes("\\", 0, 1, 0) + entryBytes("A", 1, 1, 0) +
                                           entryBytes("B", 3, 1, 0))},
      {"a second level 0", treeFileBytes(entryBytes("\\", 0, 1, 0) + entryBytes("A", 0, 0, 0))},
      {"root not first", treeFileBytes(entryBytes("A", 0, 1, 0) + entryBytes("\\", 1, 1, 0))},
      {"first entry deeper", treeFileBytes(entryBytes("A", 1, 1, 0))},
      {"pending flag set", treeFileBytes(entryBytes("\\", 0, 1, 0) + [] {
         std::string e = entryBytes("A", 1, 1, 0);
         e[12] = static_cast<char>(0xFF);
         return e;
       }())},
      {"later-sibling flag out of order", treeFileBytes(entryBytes("\\", 0, 1, 0) + entryBytes("A", 1, 1, 0) +
                                                        entryBytes("B", 1, 0, 0))},
      {"first-child flag out of order", treeFileBytes(entryBytes("\\", 0, 1, 0) + entryBytes("A", 1, 0, 0))},
      {"character DOS forbids", treeFileBytes(entryBytes("\\", 0, 1, 0) + entryBytes("A*B", 1, 1, 0))},
  };
}

TEST(TreeFile, DamagedOrInconsistentFilesAreRefusedAndLeaveTheTreeAlone) {
  for (const BadFile& bad : badFiles()) {
    SCOPED_TRACE(bad.what);
    TreeBuffer tree;
    tree.resetToRoot();
    // The decoder must not leave a half-read tree behind when it refuses a file, so count and root
    // are compared with this copy.
    const TreeBuffer before = tree;
    EXPECT_FALSE(decodeTreeFile(bytesOf(bad.bytes), tree));
    EXPECT_EQ(tree.count, before.count);
    EXPECT_EQ(tree.entries[0], before.entries[0]);
  }
}

TEST(TreeFile, TheLargestTreeFitsBelowTheBuffer) {
  std::string entries = entryBytes("\\", 0, 1, 0);
  // The root and 510 children make 511 entries: 511 * 16 + 11 = 8,187 bytes.
  for (int i = 1; i < 511; ++i) entries += entryBytes("D" + std::to_string(i), 1, i == 1, i < 510);
  const std::string file = treeFileBytes(entries);
  EXPECT_EQ(file.size(), 8187u);
  TreeBuffer tree;
  ASSERT_TRUE(decodeTreeFile(bytesOf(file), tree));
  EXPECT_EQ(tree.count, 511);
}

}  // namespace
}  // namespace dk
