#pragma once
// The search string of ZOLTA and its comparison: ASCII-only case folding,
// bytes 80h-FFh compared as they are.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zolta {

constexpr unsigned char foldByte(unsigned char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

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
    std::vector<unsigned char> folded_;
    FoldedByteTest first_{};
    FoldedByteTest last_{};
};

}  // namespace zolta
