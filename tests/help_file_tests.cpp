// Reading DK.HLP: a file written from the layout alone is read as written,
// and damaged files (truncated anywhere, pointers past the end, counts
// larger than the block, strings without their zero) fail cleanly.

#include <optional>

#include "dk/viewers/help_file.h"
#include "help_fixture.h"

namespace dk::testing {
namespace {

// Feeds the help file reader with files built by hand, whole and damaged, on a simulated drive.
// Opening checks the signature and fetches the index pointer; loading a page checks its header and
// text block; the items of a loaded page are looked up last. Each stage fails in its own way: open
// returns a status, load returns no page, and an item out of reach is an empty string. The helpers
// replace the file and open it again, so one test can go through many variants.
class HelpFileTest : public ::testing::Test {
 protected:
  // The drive has to be there before openBytes puts its file on it.
  HelpFileTest() { os.addDrive('C'); }
  HelpFile::Opened openBytes(const std::string& bytes) {
    os.addFile("C:\\DK.HLP", bytes);
    return file.open("C:\\DK.HLP");
  }
  // Opens the file and loads the index and every page it names: false at the first failure.
  bool walk(const std::string& bytes) {
    if (openBytes(bytes) != HelpFile::Opened::ok) return false;
    // Open does not follow the pointer, so a bad one shows up only here.
    auto index = file.load(file.indexPointer());
    if (!index) return false;
    for (int k = 0; k < index->itemCount(); ++k) {
      auto offset = index->entryOffset(k);
      if (!offset) return false;
      auto page = file.load(*offset);
      if (!page) return false;
      // The text is dropped because item has no failure to report; the call is there to touch each
      // item of a damaged page.
      for (int i = 0; i < page->itemCount(); ++i) (void)page->item(i);
    }
    return true;
  }

  // The order matters: disk is built from os and critical, and file from disk, and members are
  // built in the order they are declared.
  SimOs os;
  std::uint8_t critical = 0;
  DiskCall disk{os, critical};
  HelpFile file{disk};
};

TEST_F(HelpFileTest, AFileWrittenFromTheLayoutIsReadAsWritten) {
  HandHelpFile hand;
  // The pages lie out of order, 700 being entry 1 and 450 entry 0, so the reader has to go by the
  // offsets in the index. The count of 3 is the title and two lines.
  hand.putPage(700, 1, 3, 1, 1000, HandHelpFile::textBlock("Second", {"two ^rlines^r", "here"}));
  hand.putPage(450, 1, 2, 0, 1000, HandHelpFile::textBlock("First", {"one line"}));
  hand.putPage(1000, 0, 2, 0, 0xFFFFFFFF, HandHelpFile::indexBlock({450, 700}, {"First", "Second"}));
  hand.setIndexPointer(1000);
  ASSERT_EQ(openBytes(hand.bytes()), HelpFile::Opened::ok);
  EXPECT_EQ(file.indexPointer(), 1000u);

  auto index = file.load(1000);
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->isIndex());
  EXPECT_EQ(index->itemCount(), 2);
  EXPECT_EQ(index->item(0), "First");
  EXPECT_EQ(index->item(1), "Second");
  // Items 0 and 1 exist, so 2 is the first past the end: an empty title and no offset.
  EXPECT_EQ(index->item(2), "");
  EXPECT_EQ(index->entryOffset(0), 450u);
  EXPECT_EQ(index->entryOffset(1), 700u);
  EXPECT_FALSE(index->entryOffset(2));

  auto page = file.load(700);
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->isIndex());
  EXPECT_EQ(page->header.entry, 1);
  EXPECT_EQ(page->header.index_offset, 1000u);
  EXPECT_EQ(page->title(), "Second");
  // Here 3 - 1 = 2. The same sum works for the index, whose kind is 0 and whose titles all count
  // as items.
  EXPECT_EQ(page->itemCount(), 2);  // count - kind
  EXPECT_EQ(page->item(0), "two ^rlines^r");
  EXPECT_EQ(page->item(1), "here");
  EXPECT_EQ(page->item(2), "");
  EXPECT_EQ(file.load(450)->item(0), "one line");
}

TEST_F(HelpFileTest, TheSignatureMustMatchInEveryByte) {
  // The signature is the 13 bytes from 8 to 20, its closing zero included. The file is made anew
  // on each pass, so just one byte is wrong at a time.
  for (std::size_t i = 8; i < 21; ++i) {
    HandHelpFile hand = topicsFile(1);
    hand.bytes()[i] = static_cast<char>(hand.bytes()[i] + 1);
    EXPECT_EQ(openBytes(hand.bytes()), HelpFile::Opened::bad) << i;
  }
  HandHelpFile hand = topicsFile(1);
  hand.bytes()[7] = 'x';  // bytes outside the signature and the pointer are not read
  hand.bytes()[403] = 'x';
  EXPECT_TRUE(walk(hand.bytes()));
}

TEST_F(HelpFileTest, AMissingFileIsMissing) { EXPECT_EQ(file.open("C:\\NONE\\DK.HLP"), HelpFile::Opened::missing); }

TEST_F(HelpFileTest, ATruncationAnywhereFailsTheWalk) {
  const std::string whole = topicsFile(3).bytes();
  // The whole file has to pass first, or the failures below would prove nothing about the cut. The
  // index lies last in this file, so each cut takes at least the end of its block.
  ASSERT_TRUE(walk(whole));
  // Every length short of the whole: inside the signature, the pointer, every
  // header field of every page and every text block.
  for (std::size_t length = 0; length < whole.size(); ++length)
    EXPECT_FALSE(walk(whole.substr(0, length))) << length;
}

TEST_F(HelpFileTest, TheTextBlockMustBeShorterThan2968Bytes) {
  for (std::size_t length : {2966u, 2967u, 2968u, 65535u}) {
    HandHelpFile hand;
    std::string text(std::min<std::size_t>(length, 3000), 'a');
    hand.putPage(408, 1, 1, 0, 0, text, static_cast<std::uint16_t>(length));
    hand.setIndexPointer(408);
    // The length is not looked at until the page is loaded, so opening succeeds for each of them.
    ASSERT_EQ(openBytes(hand.bytes()), HelpFile::Opened::ok);
    // 2967 is the largest length that loads and 2968 the first that is refused.
    EXPECT_EQ(file.load(408).has_value(), length < 2968) << length;
  }
}

TEST_F(HelpFileTest, PointersPastTheEndFail) {
  HandHelpFile hand = topicsFile(2);
  // Adding the 26 bytes of a header to this offset in 32 bits would wrap round to 10, which lies
  // inside the file. The load must fail all the same.
  hand.setIndexPointer(0xFFFFFFF0);
  ASSERT_EQ(openBytes(hand.bytes()), HelpFile::Opened::ok);
  EXPECT_FALSE(file.load(file.indexPointer()));
  // The first offset is exactly the end of the file, with nothing to read. The second leaves 10
  // bytes, less than a header.
  EXPECT_FALSE(file.load(static_cast<std::uint32_t>(hand.bytes().size())));
  EXPECT_FALSE(file.load(static_cast<std::uint32_t>(hand.bytes().size() - 10)));

  HandHelpFile entries;
  // The index itself is sound; the walk fails when it loads the page at 123456.
  entries.putPage(408, 0, 1, 0, 0xFFFFFFFF, HandHelpFile::indexBlock({123456}, {"Far"}));
  entries.setIndexPointer(408);
  EXPECT_FALSE(walk(entries.bytes()));
}

TEST_F(HelpFileTest, CountsLargerThanTheBlockReadAsEmptyItems) {
  HandHelpFile hand;
  hand.putPage(408, 1, 60000, 0, 0, HandHelpFile::textBlock("Few", {"a", "b"}));
  hand.putPage(600, 0, 5000, 0, 0xFFFFFFFF, HandHelpFile::indexBlock({408}, {"Only"}));
  hand.setIndexPointer(600);
  ASSERT_EQ(openBytes(hand.bytes()), HelpFile::Opened::ok);
  auto page = file.load(408);
  ASSERT_TRUE(page);
  // The count in the header is believed as it stands, 60000 - 1, and is not cut down to what the
  // block holds. So callers may ask for items that are not there, and those must read as empty.
  EXPECT_EQ(page->itemCount(), 59999);
  EXPECT_EQ(page->item(1), "b");
  EXPECT_EQ(page->item(2), "");
  EXPECT_EQ(page->item(59998), "");
  auto index = file.load(600);
  ASSERT_TRUE(index);
  // The block has 11 bytes, an entry of 6 and a title of 5, while 5000 entries would put the
  // titles at 30000.
  EXPECT_EQ(index->itemCount(), 5000);
  EXPECT_EQ(index->entryOffset(0), 408u);  // the block holds the first entry
  EXPECT_FALSE(index->entryOffset(1));     // and no more: the titles would start past the block
  EXPECT_EQ(index->item(0), "");
  EXPECT_EQ(index->item(4999), "");
}

TEST_F(HelpFileTest, AKindLargerThanTheCountShowsNoItems) {
  HandHelpFile hand;
  // The count less the kind is 2 - 9 = -7, which has to come out as 0 items and not as a negative
  // or huge number.
  hand.putPage(408, 9, 2, 0, 0, HandHelpFile::textBlock("Odd", {"a"}));
  hand.setIndexPointer(408);
  ASSERT_EQ(openBytes(hand.bytes()), HelpFile::Opened::ok);
  auto page = file.load(408);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->itemCount(), 0);
  EXPECT_EQ(page->item(0), "");
}

TEST_F(HelpFileTest, StringsWithoutTheirZeroEndAtTheBlock) {
  HandHelpFile hand;
  // The length of 22 keeps the zero after "Title" and stops at the last letter, so the block ends
  // without a zero.
  hand.putPage(408, 1, 3, 0, 0, std::string("Title\0line without end", 22));
  hand.setIndexPointer(408);
  ASSERT_EQ(openBytes(hand.bytes()), HelpFile::Opened::ok);
  auto page = file.load(408);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), "Title");
  EXPECT_EQ(page->item(0), "line without end");
  EXPECT_EQ(page->item(1), "");

  HandHelpFile bare;
  bare.putPage(408, 1, 2, 0, 0, "no zero at all");
  // The first 6 bytes are one entry: two zeros, then 0x198 low byte first, which is 408. The title
  // after it runs to the end of the block.
  bare.putPage(500, 0, 1, 0, 0xFFFFFFFF, std::string("\0\0\x98\x01\0\0Unended", 13));
  bare.setIndexPointer(408);
  ASSERT_EQ(openBytes(bare.bytes()), HelpFile::Opened::ok);
  EXPECT_EQ(file.load(408)->title(), "no zero at all");
  // The title has used up the block, so the first line starts past its end.
  EXPECT_EQ(file.load(408)->item(0), "");
  EXPECT_EQ(file.load(500)->item(0), "Unended");
}

TEST_F(HelpFileTest, AReadFailureOnTheDiskFailsTheOpen) {
  os.addFile("C:\\DK.HLP", topicsFile(1).bytes());
  os.failReads('C');
  // Any result but ok will do here; the test does not fix which one a disk error gives.
  EXPECT_NE(file.open("C:\\DK.HLP"), HelpFile::Opened::ok);
  os.clearFaults('C');
}

}  // namespace
}  // namespace dk::testing
