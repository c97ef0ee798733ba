#pragma once
// The search string of ZOLTA and its comparison: ASCII-only case folding,
// bytes 80h-FFh compared as they are.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zolta/fold.h"
#include "zolta/two_way.h"

namespace zolta {

// A byte b folds to the folded pattern byte p exactly when (b | mask) == target: for a
// letter the mask 20h joins both cases, any other byte must be equal.
struct FoldedByteTest {
    unsigned char mask;
    unsigned char target;
};

constexpr FoldedByteTest foldedByteTest(unsigned char folded) {
    const auto mask = static_cast<unsigned char>(folded >= 'A' && folded <= 'Z' ? 0x20 : 0x00);
    return {mask, static_cast<unsigned char>(folded | mask)};
}

class SearchPattern {
public:
    explicit SearchPattern(std::string_view text);

    std::size_t size() const { return folded_.size(); }

    // True when the n bytes of `window` starting at `position` fold to the pattern.
    bool matchesAt(std::span<const unsigned char> window, std::size_t position) const;

    // Compares the pattern at positions 0, 1, ... of `window` in turn, up to the last
    // position where it still fits, and returns the first position that matches.
    std::optional<std::size_t> findFirst(std::span<const unsigned char> window) const;

private:
    // Positions are sifted by two pattern bytes, the rarest in ordinary files, both cases
    // of a letter at once, a vector of W positions at a time; a candidate is then compared
    // in full. Where candidates are so dense that the
    // comparisons cost more than the sifting saves, the rest of the window is searched
    // in linear time.
    // With `oneByte` the two places are the same (a pattern of one byte).
    template <std::size_t W, bool oneByte>
    std::optional<std::size_t> sift(const unsigned char* data, std::size_t positions) const;
    [[gnu::target("avx2")]] std::optional<std::size_t> siftAvx2(const unsigned char* data,
                                                                 std::size_t positions) const;
    std::optional<std::size_t> siftSse2(const unsigned char* data, std::size_t positions) const;

    // Compares the pattern at `at`; `compared` grows by the bytes looked at.
    bool matchesFrom(const unsigned char* at, std::size_t& compared) const;

    std::vector<unsigned char> folded_;
    TwoWaySearch linear_;
    std::size_t rare_;   // the places of the two sifting bytes in the pattern
    std::size_t other_;
    bool avx2_;
};

}  // namespace zolta
