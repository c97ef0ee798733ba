// The view buffer: the line-start table, line stepping and the shifts.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dk/viewers/view_buffer.h"

namespace dk {
namespace {

// A buffer of `size` bytes over a file held in memory.
struct Paged {
  // The reader keeps `this`, so a Paged must stay where it was built, neither copied nor moved.
  // `file` has to be declared before `buffer`, whose initialiser asks for its size.
  explicit Paged(std::string content, std::uint32_t size = view_buffer_maximum)
      : file(std::move(content)), storage(size), buffer(storage, file.size(), [this](std::uint64_t at, std::span<std::uint8_t> into) {
          // Bytes asked for past the end of the file are left as they were, and no error is
          // reported.
          for (std::size_t i = 0; i < into.size() && at + i < file.size(); ++i) into[i] = static_cast<std::uint8_t>(file[at + i]);
        }) {
    buffer.loadAt(0);
  }
  std::vector<std::uint32_t> entries() const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < buffer.entryCount(); ++i) out.push_back(buffer.entry(i));
    return out;
  }
  // Every line start the given mode steps through from the top.
  std::vector<std::uint32_t> lines(LineMode mode) const {
    // Offsets count from the start of the buffer, not of the file; after a shift add
    // bufferFileOffset() to compare them.
    std::vector<std::uint32_t> out{0};
    while (auto next = buffer.nextLine(out.back(), mode)) out.push_back(*next);
    return out;
  }
  // The invariants that hold after every operation.
  void check() const {
    // Data and table share one storage: the data may end where the table begins but must not run
    // into it.
    ASSERT_LE(buffer.dataLength(), buffer.tableBottom());
    ASSERT_EQ(buffer.entry(0), 0);
    // Strictly rising, so a line start entered twice fails too.
    for (std::uint32_t i = 1; i < buffer.entryCount(); ++i) ASSERT_LT(buffer.entry(i - 1), buffer.entry(i));
    const auto data = buffer.data();
    // Catches a shift that moves the bytes without the file offset, or the other way round.
    ASSERT_EQ(std::string(data.begin(), data.end()), file.substr(buffer.bufferFileOffset(), buffer.dataLength()));
  }

  std::string file;
  std::vector<std::uint8_t> storage;
  ViewBuffer buffer;
};

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ViewBufferTable, LinesOfEightyColumnsAndAPairTakeOneRowEach) {
  Paged p(repeated(std::string(80, 'x') + "\r\n", 3));
  // Each line is 80 + 2 = 82 bytes; 246 is the empty line behind the last pair.
  EXPECT_EQ(p.entries(), (std::vector<std::uint32_t>{0, 82, 164, 246}));
  p.check();
}

TEST(ViewBufferTable, TheLineBreaksAndTheRowsTheyGive) {
  struct Case {
    std::string content;
    std::vector<std::uint32_t> wrapped;
    std::vector<std::uint32_t> unwrapped;
  };
  // In the fourth case the lone LF takes one column like any character: 100 + 1 + 100 = 201 bytes,
  // so rows start at 0, 80 and 160.
  const std::vector<Case> cases = {
      {std::string(81, 'a') + "\r\nb", {0, 80, 83}, {0, 83}},              // 81 characters: two rows
      {std::string(80, 'a') + "\r\nb", {0, 82}, {0, 82}},                  // exactly 80: one row
      {std::string(78, 'a') + "\tb", {0, 79}, {0}},                         // a tab at 78 reaches 80
      {std::string(100, 'a') + "\n" + std::string(100, 'b'), {0, 80, 160}, {0}},  // lone LF: one line
      {"ab\n\rcd", {0, 4}, {0, 4}},                                          // LF CR ends a line
      {"ab\rcd", {0}, {0}},                                                  // a lone CR does not
      {"ab\r\n", {0, 4}, {0, 4}},                                            // an empty last line
      {"", {0}, {0}},
  };
  for (const Case& c : cases) {
    Paged p(c.content);
    EXPECT_EQ(p.lines(LineMode::wrapped), c.wrapped) << c.content;
    EXPECT_EQ(p.lines(LineMode::unwrapped), c.unwrapped) << c.content;
    p.check();
  }
}

TEST(ViewBufferTable, ShortLinesFillAboutHalfTheBufferAndNeverReachTheTable) {
  Paged p(repeated("\r\n", 60000));
  p.check();
  // Two-byte lines need about as much table as data, so the data stops near the middle, 64 bytes
  // either way.
  EXPECT_GT(p.buffer.dataLength(), view_buffer_maximum / 2 - 64);
  EXPECT_LT(p.buffer.dataLength(), view_buffer_maximum / 2 + 64);
  EXPECT_FALSE(p.buffer.containsEnd());
}

TEST(ViewBufferTable, HexRowsAreSixteenBytes) {
  Paged p(std::string(40, 'x'));
  EXPECT_EQ(p.lines(LineMode::hex), (std::vector<std::uint32_t>{0, 16, 32}));
  // Offset 40 is the end of the file and belongs to the row at 32, so the row before it is 16;
  // offset 15 is still in row 0 and has none before it.
  EXPECT_EQ(p.buffer.previousLine(40, LineMode::hex), 16U);
  EXPECT_FALSE(p.buffer.previousLine(15, LineMode::hex));
  EXPECT_EQ(p.buffer.lastLine(LineMode::hex), 32U);
}

TEST(ViewBufferShift, ForwardAndBackwardShiftsKeepTheDataAndTheTableApart) {
  // The fixed seed gives the same content on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string content;
  const std::string alphabet = "abc\t\r\n\r\n    xyz";
  for (int i = 0; i < 400000; ++i) content.push_back(alphabet[random() % alphabet.size()]);
  Paged p(content, 8192);
  p.check();
  int forward = 0;
  while (!p.buffer.containsEnd()) {
    p.buffer.forwardShift();
    p.check();
    ++forward;
  }
  // More than 90 shifts through 400,000 bytes means each moves less than about 4,400 bytes on
  // average, roughly half the 8,192-byte buffer.
  EXPECT_GT(forward, 90);
  // Ends only if the shifts land exactly on offset 0.
  while (p.buffer.bufferFileOffset() != 0) {
    p.buffer.backwardShift();
    p.check();
  }
}

TEST(ViewBufferShift, OneLongLinePagesToItsEndWrappedAndUnwrapped) {
  Paged p(std::string(200000, 'q') + "\r\nend");
  while (!p.buffer.containsEnd()) {
    // Until its pair is in the buffer the line has no start but offset 0.
    EXPECT_EQ(p.lines(LineMode::unwrapped).size(), 1U);
    p.buffer.forwardShift();
    p.check();
  }
  // The rows of the line and the short last line follow in the tail.
  const auto rows = p.lines(LineMode::wrapped);
  // The last entry is the start of "end", three bytes before the end of the data.
  EXPECT_EQ(p.buffer.entry(p.buffer.entryCount() - 1) + 3, p.buffer.dataLength());
  EXPECT_GT(rows.size(), 100U);
  EXPECT_EQ(p.buffer.bufferFileOffset() + p.buffer.dataLength(), p.file.size());
}

TEST(ViewBufferShift, ABackwardShiftKeepsTheRowsFromTheAnchorOn) {
  Paged p(repeated("hello world, this is a line of text\r\n", 2000), 8192);
  p.buffer.forwardShift();
  p.buffer.forwardShift();
  const std::uint64_t base = p.buffer.bufferFileOffset();
  std::vector<std::uint64_t> before;
  // Kept as file offsets, since the backward shift changes what a buffer offset refers to.
  for (auto start : p.lines(LineMode::wrapped)) before.push_back(base + start);
  p.buffer.backwardShift();
  p.check();
  std::vector<std::uint64_t> after;
  for (auto start : p.lines(LineMode::wrapped)) after.push_back(p.buffer.bufferFileOffset() + start);
  // Every line start known before (but the first, mid-line one) is a line start now.
  for (std::size_t i = 1; i < before.size(); ++i) {
    // Starts beyond the end of the shifted buffer have dropped out of it and can't be compared.
    if (before[i] < p.buffer.bufferFileOffset() + p.buffer.dataLength()) {
      EXPECT_NE(std::find(after.begin(), after.end(), before[i]), after.end()) << before[i];
    }
  }
}

TEST(ViewBufferLoad, TheTailIsHalfABufferAlignedToTheFileSize) {
  Paged p(std::string(100003, 'z'), 8192);
  p.buffer.loadTail();
  // 100,003 % 16 is 3, so the tail is 4,096 - 16 + 3 = 4,083 bytes and starts at 95,920, a
  // multiple of 16 as the hex rows need.
  EXPECT_EQ(p.buffer.dataLength(), 8192 / 2 - 16 + 100003 % 16);
  EXPECT_TRUE(p.buffer.containsEnd());
  EXPECT_EQ(p.buffer.bufferFileOffset() % 16, 0U);
  p.check();
}

}  // namespace
}  // namespace dk
