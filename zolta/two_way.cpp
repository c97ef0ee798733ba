/*
 * Finds a pattern by cutting it in two at a point derived from its maximal suffixes. The
 * constructor computes the cut, the shift and the skip table once; findFirst only reads them. At
 * each position it tests the last byte, then the right part forwards, then the left part
 * backwards.
 */
#include "zolta/two_way.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "zolta/fold.h"

namespace zolta {

namespace {

// The start of the maximal suffix of `pattern` (minus one) under the byte order, or under
// the reversed order, and the period of that suffix.
std::pair<std::ptrdiff_t, std::size_t> maximalSuffix(std::span<const unsigned char> pattern, bool reversed) {
    const auto size = static_cast<std::ptrdiff_t>(pattern.size());
    // Stays one below the suffix start, so -1 stands for the whole pattern and start + 1 is the
    // cut.
    std::ptrdiff_t start = -1;
    std::ptrdiff_t candidate = 0;
    std::ptrdiff_t offset = 1;
    std::ptrdiff_t period = 1;
    while (candidate + offset < size) {
        const unsigned char a = pattern[static_cast<std::size_t>(start + offset)];
        const unsigned char b = pattern[static_cast<std::size_t>(candidate + offset)];
        if (a == b) {
            if (offset == period) {
                candidate += period;
                offset = 1;
            } else {
                ++offset;
            }
        } else if (reversed ? a < b : a > b) {
            candidate += offset;
            offset = 1;
            period = candidate - start;
        } else {
            start = candidate++;
            offset = period = 1;
        }
    }
    return {start, static_cast<std::size_t>(period)};
}

}  // namespace

TwoWaySearch::TwoWaySearch(std::span<const unsigned char> folded) : pattern_(folded.begin(), folded.end()) {
    const std::size_t size = pattern_.size();
    auto [start, period] = maximalSuffix(pattern_, false);
    const auto [reversedStart, reversedPeriod] = maximalSuffix(pattern_, true);
    // The later of the two starts is the cut the algorithm relies on. For ABAB the results are (0,
    // 2) and (-1, 2), so split_ is 1 and the period 2.
    if (reversedStart > start) {
        start = reversedStart;
        period = reversedPeriod;
    }
    split_ = static_cast<std::size_t>(start + 1);
    periodic_ = std::memcmp(pattern_.data(), pattern_.data() + period, split_) == 0;
    // Without repetition the shift is the longer part plus one: ABC splits at 2 and shifts by 3.
    period_ = periodic_ ? period : std::max(split_, size - split_) + 1;
    for (std::size_t index = 0; index < size; ++index) skip_[pattern_[index]] = index + 1;
}

std::optional<std::size_t> TwoWaySearch::findFirst(std::span<const unsigned char> text) const {
    const std::size_t size = pattern_.size();
    // For ABAB, a shift by 2 puts the first two pattern bytes on text that just matched the last
    // two.
    const std::size_t kept = periodic_ ? size - period_ : 0;
    const unsigned char* const bytes = text.data();
    std::size_t matched = 0;  // bytes at the start of the position already known to match
    for (std::size_t position = 0; position + size <= text.size();) {
        const std::size_t lastIndex = skip_[foldByte(bytes[position + size - 1])];
        if (lastIndex != size) {
            // With ABAB, a window ending in A has lastIndex 3 and allows a shift of 1; a byte not
            // in the pattern gives 0 and a shift of 4.
            position += std::max(size - lastIndex, matched);
            matched = 0;
            continue;
        }
        std::size_t index = std::max(split_, matched);
        while (index < size && pattern_[index] == foldByte(bytes[position + index])) ++index;
        if (index < size) {
            position += index - split_ + 1;
            matched = 0;
            continue;
        }
        index = split_;
        while (index > matched && pattern_[index - 1] == foldByte(bytes[position + index - 1])) --index;
        // Also true when the remembered prefix covers the whole left part and the loop above never
        // ran.
        if (index <= matched) return position;
        position += period_;
        matched = kept;
    }
    return std::nullopt;
}

}  // namespace zolta
