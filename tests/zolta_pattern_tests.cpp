/*
 * Tests the case-insensitive byte search of SearchPattern and TwoWaySearch by comparing it with a
 * deliberately simple search. plainFindFirst folds both sides with foldByte and tries positions
 * from left to right, so the random tests need no stored answers; foldByte itself is checked
 * separately against all 256 byte values. Fixed inputs cover byte pairs and window ends, while
 * seeded generators cover short patterns, repetitive text and long dense windows. The seeds are
 * constants, so a failing round comes back on the next run with the same standard library.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "zolta/pattern.h"
#include "zolta/two_way.h"

namespace zolta {
namespace {

std::vector<unsigned char> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The comparison written out plainly: every position in turn, byte by byte.
std::optional<std::size_t> plainFindFirst(std::string_view pattern, std::string_view window) {
    if (window.size() < pattern.size()) return std::nullopt;
    // The last position tried is window size minus pattern size, and the first equal one returns
    // at once, which makes the result the leftmost match.
    for (std::size_t position = 0; position + pattern.size() <= window.size(); ++position) {
        bool equal = true;
        for (std::size_t index = 0; index < pattern.size() && equal; ++index) {
            equal = foldByte(static_cast<unsigned char>(window[position + index])) ==
                    foldByte(static_cast<unsigned char>(pattern[index]));
        }
        if (equal) return position;
    }
    return std::nullopt;
}

TEST(ZoltaFoldByte, FoldsOnlyAsciiLowerCaseLetters) {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        // Code 97, 'a', has to become 65, while 'A', '{' and E4h stay as they are.
        const auto expected = value >= 'a' && value <= 'z' ? value - 32 : value;
        EXPECT_EQ(foldByte(byte), expected) << value;
    }
}

// Byte pairs whose codes differ by 20h like the two cases of a letter, and real case pairs.
struct BytePair {
    char inPattern;
    char inFile;
    bool matches;
};
// '[' is 5Bh and '{' is 7Bh, so a comparison that merely ignored bit 20h would accept them.
// Several pairs appear both ways round, since either side could be folded wrongly.
constexpr BytePair bytePairs[] = {
    {'a', 'A', true},       {'Z', 'z', true},       {'m', 'm', true},       {'1', '1', true},
    {'[', '{', false},      {'{', '[', false},      {'@', '`', false},      {'^', '~', false},
    {'\xE4', '\xC4', false}, {'\xC4', '\xE4', false}, {'\xFF', '\xDF', false}, {'\xE4', '\xE4', true},
};

TEST(ZoltaSearchPattern, ComparesEachBytePairAtEveryPlaceInThePattern) {
    for (const auto& pair : bytePairs) {
        for (const std::size_t place : {0, 2, 4}) {  // first, inner and last byte of five
            std::string pattern = "x1y2z";
            std::string text = "X1Y2Z";
            pattern[place] = pair.inPattern;
            text[place] = pair.inFile;
            // Enough positions before the text that the vector sifting takes part.
            const std::string window = std::string(300, '.') + text + std::string(40, '.');
            const auto found = SearchPattern(pattern).findFirst(bytesOf(window));
            EXPECT_EQ(found.has_value(), pair.matches)
                << int(static_cast<unsigned char>(pair.inPattern)) << " vs "
                << int(static_cast<unsigned char>(pair.inFile)) << " at " << place;
            if (pair.matches) {
                EXPECT_EQ(found, 300u);
            }
        }
    }
}

TEST(ZoltaSearchPattern, LastComparedPositionEndsAtTheEndOfTheWindow) {
    const SearchPattern pattern("end");
    EXPECT_EQ(pattern.findFirst(bytesOf(std::string(1000, '-') + "END")), 1000u);
    EXPECT_EQ(pattern.findFirst(bytesOf(std::string(1000, '-') + "EN")), std::nullopt);
    EXPECT_EQ(pattern.findFirst(bytesOf("en")), std::nullopt);
    EXPECT_EQ(pattern.findFirst(bytesOf("")), std::nullopt);
}

// Small alphabets make candidates and near misses frequent in every part of a window.
TEST(ZoltaSearchPattern, FindsTheFirstPositionLikeThePlainComparison) {
    std::mt19937 generator(2048);
    const std::string alphabet = "aAbB[{\xE4\xC4";
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    const auto randomText = [&](std::size_t size, std::size_t letters) {
        std::string text;
        // The remainder limits the choice to the first `letters` entries: with 2, only 'a' and 'A'
        // appear, which fold to the same byte.
        for (std::size_t index = 0; index < size; ++index) text += alphabet[letter(generator) % letters];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        // round % 7 sets both numbers: round 0 gives 2 letters and a pattern of 1 byte, round 6
        // gives 8 letters and 7 bytes. The window of round 6 has 6 bytes, so there the pattern
        // cannot fit.
        const std::size_t letters = 2 + static_cast<std::size_t>(round) % (alphabet.size() - 1);
        const std::string pattern = randomText(1 + static_cast<std::size_t>(round) % 7, letters);
        const std::string window = randomText(static_cast<std::size_t>(round) % 400, letters);
        ASSERT_EQ(SearchPattern(pattern).findFirst(bytesOf(window)), plainFindFirst(pattern, window))
            << "pattern " << pattern << " window " << window;
    }
}

// Two-byte alphabets give patterns with every kind of period and windows full of near misses.
TEST(ZoltaTwoWaySearch, FindsTheFirstPositionLikeThePlainComparison) {
    std::mt19937 generator(4096);
    const std::string alphabet = "aAbB";
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    const auto randomText = [&](std::size_t size) {
        std::string text;
        for (std::size_t index = 0; index < size; ++index) text += alphabet[letter(generator)];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string pattern = randomText(1 + static_cast<std::size_t>(round) % 12);
        const std::string window = randomText(static_cast<std::size_t>(round) % 90);
        std::vector<unsigned char> folded;
        // TwoWaySearch is given the pattern already folded but the window raw, unlike
        // SearchPattern, which gets both as written.
        for (const char character : pattern) folded.push_back(foldByte(static_cast<unsigned char>(character)));
        ASSERT_EQ(TwoWaySearch(folded).findFirst(bytesOf(window)), plainFindFirst(pattern, window))
            << "pattern " << pattern << " window " << window;
    }
}

// "ab" repeated in both cases, where half the positions pass the sifting bytes and each
// comparison runs far before it fails: long enough that the search changes to the linear
// method part way through the window.
TEST(ZoltaSearchPattern, FindsTheFirstPositionInDenseWindows) {
    std::mt19937 generator(512);
    std::uniform_int_distribution<std::size_t> place(0, 30000);
    std::uniform_int_distribution<int> coin(0, 1);
    const auto inRandomCase = [&](std::string text) {
        for (char& character : text) {
            // Flipping bit 20h changes the case of a letter, but it also turns '@' into '`', so a
            // planted copy with '@' in the middle stays a real match only about half the time.
            if (coin(generator) == 1) character = static_cast<char>(character ^ 0x20);
        }
        return text;
    };
    const auto repeated = [](std::size_t times) {
        std::string text;
        for (std::size_t index = 0; index < times; ++index) text += "ab";
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        const std::size_t before = 1 + static_cast<std::size_t>(round) % 40;
        const std::size_t after = round % 7 == 0 ? 750 : static_cast<std::size_t>(round) % 23;
        // Neither middle byte fits the plain repetition: '@' does not occur in it, and "b" after
        // "ab" puts two b's side by side. A window left unchanged therefore holds no match.
        const std::string middle = round % 3 == 0 ? "@" : "b";
        const std::string pattern = repeated(before) + middle + repeated(after);
        std::string window = inRandomCase(repeated(20000));
        if (round % 4 != 3) {
            // The longest pattern has 80 + 1 + 1,500 = 1,581 bytes and the window 40,000, so a
            // copy fits wherever it starts, and replacing equal lengths keeps the window's size.
            const std::size_t at = std::min(place(generator), window.size() - pattern.size());
            window.replace(at, pattern.size(), inRandomCase(pattern));
        }
        // This may also land inside the planted copy and spoil it; the expected answer is worked
        // out from the changed window, so the comparison still holds.
        if (round % 5 == 1) window[place(generator)] = round % 3 == 0 ? '`' : 'B';  // near misses
        ASSERT_EQ(SearchPattern(pattern).findFirst(bytesOf(window)), plainFindFirst(pattern, window))
            << "round " << round;
    }
}

}  // namespace
}  // namespace zolta
