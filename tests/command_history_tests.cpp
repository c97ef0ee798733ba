/*
 * Checks the command history by adding lines to it and comparing what comes back. Every test
 * builds its own History, which ties the object under test to a plain byte array, so a test can
 * look at the texts and at the raw bytes after the same add. The first tests cover what add stores
 * and what falls off the end. The later ones walk through positions with older, newer and
 * findStartingWith, starting from history_sentinel.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dk/core/command_history.h"

namespace dk {
namespace {

struct History {
  // Must stay declared before history: members are initialised in this order, and history works
  // directly on this array.
  std::array<std::uint8_t, command_history_size> bytes{};
  CommandHistory history{bytes};
  std::array<std::uint8_t, 128> upper = [] {
    std::array<std::uint8_t, 128> table{};
    // Indexed by character code minus 128; at first each code maps to itself, so entry 2 holds
    // 130, which is 0x82.
    for (int i = 0; i < 128; ++i) table[i] = static_cast<std::uint8_t>(128 + i);
    table[0x82 - 128] = 0x90;  // é -> É
    return table;
  }();
  std::vector<std::string> texts() const {
    std::vector<std::string> list;
    for (const auto& entry : history.entries()) list.emplace_back(entry.text);
    return list;
  }
};

using Texts = std::vector<std::string>;

TEST(CommandHistory, InsertionKeepsTheMostRecentFirstAndSkipsARepeat) {
  struct Case {
    Texts run;
    Texts expected;
  };
  // Only a line equal to the newest entry, case included, is skipped, so dir is stored again after
  // ls. An empty line is not stored.
  const Case cases[] = {
      {{"dir", "dir"}, {"dir"}},
      {{"dir", "DIR"}, {"DIR", "dir"}},
      {{"dir", "ls", "dir"}, {"dir", "ls", "dir"}},
      {{"", "a", ""}, {"a"}},
  };
  for (const Case& c : cases) {
    History h;
    for (const std::string& line : c.run) h.history.add(line);
    EXPECT_EQ(h.texts(), c.expected);
    EXPECT_EQ(h.bytes[0], 0);
  }
}

TEST(CommandHistory, EntriesThatNoLongerFitFallOffTheEnd) {
  History h;
  // Five 100-character lines: 505 bytes with their zeros, and the end zero
  // at 506. A sixth pushes the oldest out.
  for (char c : std::string("abcde")) h.history.add(std::string(100, c));
  ASSERT_EQ(h.texts().size(), 5u);
  // Byte 0 stays zero and the texts start at byte 1, so the end zero is at 1 + 5 x 101 = 506.
  EXPECT_EQ(h.bytes[506], 0);
  h.history.add(std::string(100, 'f'));
  const Texts texts = h.texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts.front(), std::string(100, 'f'));
  EXPECT_EQ(texts.back(), std::string(100, 'b'));
}

TEST(CommandHistory, AnEntryWhoseZeroWouldReachByte511IsDropped) {
  History h;
  // 5 x 101 bytes reach byte 505; a line of 4 characters + zero ends at 510.
  for (char c : std::string("abcde")) h.history.add(std::string(100, c));
  h.history.add("1234");  // shifts by 5: oldest entry's zero would be at 510 -> kept
  EXPECT_EQ(h.texts().size(), 6u);
  h.history.add("x");  // shifts by 2: its zero would be at 512 -> dropped
  const Texts texts = h.texts();
  EXPECT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts.back(), std::string(100, 'b'));
  EXPECT_EQ(h.bytes[511], 0);
}

TEST(CommandHistory, StepsOlderAndNewer) {
  History h;
  for (const char* line : {"one", "two", "three"}) h.history.add(line);
  const CommandHistory& hi = h.history;
  // Ctrl-X right after start stays on the sentinel, whose text is empty.
  EXPECT_EQ(hi.newer(history_sentinel), history_sentinel);
  EXPECT_EQ(hi.entryAt(history_sentinel), "");
  HistoryPosition p = hi.older(history_sentinel);
  EXPECT_EQ(hi.entryAt(p), "three");
  p = hi.older(p);
  EXPECT_EQ(hi.entryAt(p), "two");
  p = hi.older(p);
  EXPECT_EQ(hi.entryAt(p), "one");
  EXPECT_EQ(hi.older(p), p);  // Ctrl-E at the oldest entry stays
  p = hi.newer(p);
  EXPECT_EQ(hi.entryAt(p), "two");
  p = hi.newer(hi.newer(p));
  EXPECT_EQ(p, history_sentinel);
}

TEST(CommandHistory, CtrlEOnAnEmptyHistoryStaysOnTheSentinel) {
  History h;
  EXPECT_EQ(h.history.older(history_sentinel), history_sentinel);
  EXPECT_TRUE(h.history.entries().empty());
}

TEST(CommandHistory, FindsEntriesStartingWithWhatWasTypedWithoutRegardToCase) {
  History h;
  for (const char* line : {"copy a b", "dir", "COPY C D", "cd x", "\x82t\x82"}) h.history.add(line);
  const CommandHistory& hi = h.history;
  auto first = hi.findStartingWith(history_sentinel, "co", h.upper);
  ASSERT_TRUE(first);
  EXPECT_EQ(hi.entryAt(*first), "COPY C D");
  auto second = hi.findStartingWith(*first, "co", h.upper);
  ASSERT_TRUE(second);
  EXPECT_EQ(hi.entryAt(*second), "copy a b");
  // The search begins beyond the given position, towards older entries, and does not wrap round to
  // the newest.
  EXPECT_FALSE(hi.findStartingWith(*second, "co", h.upper));
  EXPECT_FALSE(hi.findStartingWith(history_sentinel, "copy a b c", h.upper));
  // The table turns 0x82 into 0x90 and t matches T, so the typed text fits the entry's first two
  // characters.
  auto accented = hi.findStartingWith(history_sentinel, "\x90T", h.upper);
  ASSERT_TRUE(accented);
  EXPECT_EQ(hi.entryAt(*accented), "\x82t\x82");
}

}  // namespace
}  // namespace dk
