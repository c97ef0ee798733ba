#pragma once
// Linear-time search of a folded pattern in unfolded bytes (Crochemore and Perrin's two-way
// algorithm): at most about two comparisons per byte of text whatever the data, with a
// last-byte skip for ordinary data.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace zolta {

class TwoWaySearch {
public:
    // `folded` is the pattern already folded to upper case; it must not be empty.
    explicit TwoWaySearch(std::span<const unsigned char> folded);

    // The first position of `text` where the pattern matches.
    std::optional<std::size_t> findFirst(std::span<const unsigned char> text) const;

private:
    std::vector<unsigned char> pattern_;
    std::size_t split_ = 0;   // the right part starts at split_
    std::size_t period_ = 1;  // the shift after a match of the right part
    bool periodic_ = false;   // the left part repeats with period_, so matched bytes are kept
    std::array<std::size_t, 256> skip_{};  // by folded byte: 1 + its last index in the pattern
};

}  // namespace zolta
