#include "zolta/pattern.h"

#include <cstdint>
#include <cstring>

namespace zolta {

namespace {

template <std::size_t W>
struct Vectors;
template <>
struct Vectors<16> {
    typedef unsigned char Bytes __attribute__((vector_size(16)));
    typedef std::uint64_t Words __attribute__((vector_size(16)));
};
template <>
struct Vectors<32> {
    typedef unsigned char Bytes __attribute__((vector_size(32)));
    typedef std::uint64_t Words __attribute__((vector_size(32)));
};

// Comparisons of up to this many bytes per position seen cost less than searching the rest
// of the window in linear time.
constexpr std::size_t comparisonAllowance = 4096;

std::vector<unsigned char> foldText(std::string_view text) {
    std::vector<unsigned char> folded;
    folded.reserve(text.size());
    for (const char character : text) folded.push_back(foldByte(static_cast<unsigned char>(character)));
    return folded;
}

std::vector<unsigned char> masksOf(const std::vector<unsigned char>& folded) {
    std::vector<unsigned char> masks;
    masks.reserve(folded.size());
    for (const unsigned char byte : folded) masks.push_back(foldedByteTest(byte).mask);
    return masks;
}

std::vector<unsigned char> targetsOf(const std::vector<unsigned char>& folded, const std::vector<unsigned char>& masks) {
    std::vector<unsigned char> targets(folded.size());
    for (std::size_t index = 0; index < folded.size(); ++index) {
        targets[index] = static_cast<unsigned char>(folded[index] | masks[index]);
    }
    return targets;
}

// The folded pattern's own bytes for the linear search; an empty pattern needs none.
std::span<const unsigned char> linearPattern(const std::vector<unsigned char>& folded) {
    static constexpr unsigned char placeholder = 0;
    return folded.empty() ? std::span<const unsigned char>(&placeholder, 1) : std::span(folded);
}

}  // namespace

SearchPattern::SearchPattern(std::string_view text)
    : folded_(foldText(text)),
      masks_(masksOf(folded_)),
      targets_(targetsOf(folded_, masks_)),
      linear_(linearPattern(folded_)),
      avx2_(__builtin_cpu_supports("avx2")) {}

bool SearchPattern::matchesAt(std::span<const unsigned char> window, std::size_t position) const {
    const auto bytes = window.subspan(position, folded_.size());
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (foldByte(bytes[index]) != folded_[index]) return false;
    }
    return true;
}

bool SearchPattern::innerBytesMatch(const unsigned char* at, std::size_t& compared) const {
    const std::size_t n = folded_.size();
    if (n <= 2) return true;
    const std::size_t end = n - 1;
    std::size_t index = 1;
    if (end - index < 16) {
        for (; index < end; ++index) {
            ++compared;
            if (foldByte(at[index]) != folded_[index]) return false;
        }
        return true;
    }
    using Bytes = Vectors<16>::Bytes;
    using Words = Vectors<16>::Words;
    const auto equal16 = [&](std::size_t from) {
        Bytes text;
        Bytes mask;
        Bytes target;
        std::memcpy(&text, at + from, 16);
        std::memcpy(&mask, masks_.data() + from, 16);
        std::memcpy(&target, targets_.data() + from, 16);
        const auto equal = (Words)((text | mask) == target);
        compared += 16;
        return (equal[0] & equal[1]) == ~std::uint64_t{0};
    };
    for (; index + 16 <= end; index += 16) {
        if (!equal16(index)) return false;
    }
    return index == end || equal16(end - 16);
}

template <std::size_t W>
[[gnu::always_inline]] inline std::optional<std::size_t> SearchPattern::sift(const unsigned char* data,
                                                                            std::size_t positions) const {
    using Bytes = typename Vectors<W>::Bytes;
    using Words = typename Vectors<W>::Words;
    const std::size_t n = folded_.size();
    const unsigned char* const lasts = data + (n - 1);
    const Bytes firstMask = Bytes{} + masks_.front();
    const Bytes firstTarget = Bytes{} + targets_.front();
    const Bytes lastMask = Bytes{} + masks_.back();
    const Bytes lastTarget = Bytes{} + targets_.back();
    // One bit per position of W whose first and last byte both fit.
    const auto candidates = [&](std::size_t at, Words& bits) {
        Bytes first;
        Bytes last;
        std::memcpy(&first, data + at, W);
        std::memcpy(&last, lasts + at, W);
        bits = (Words)(((first | firstMask) == firstTarget) & ((last | lastMask) == lastTarget)) &
               (Words{} + 0x0101010101010101ULL);
    };
    std::size_t compared = 0;
    std::size_t position = 0;
    for (; position + 2 * W <= positions; position += 2 * W) {
        Words low;
        Words high;
        candidates(position, low);
        candidates(position + W, high);
        const Words any = low | high;
        std::uint64_t seen = 0;
        for (std::size_t lane = 0; lane < W / 8; ++lane) seen |= any[lane];
        if (seen == 0) continue;
        for (std::size_t half = 0; half < 2; ++half) {
            const Words bits = half == 0 ? low : high;
            for (std::size_t lane = 0; lane < W / 8; ++lane) {
                for (std::uint64_t lanes = bits[lane]; lanes != 0; lanes &= lanes - 1) {
                    const std::size_t at =
                        position + half * W + lane * 8 + static_cast<std::size_t>(__builtin_ctzll(lanes)) / 8;
                    if (innerBytesMatch(data + at, compared)) return at;
                    if (compared > at + comparisonAllowance) {
                        const auto found = linear_.findFirst({data + at + 1, positions - 1 - at + (n - 1)});
                        if (found) return at + 1 + *found;
                        return std::nullopt;
                    }
                }
            }
        }
    }
    for (; position < positions; ++position) {
        if (matchesAt({data, positions + n - 1}, position)) return position;
    }
    return std::nullopt;
}

std::optional<std::size_t> SearchPattern::siftAvx2(const unsigned char* data, std::size_t positions) const {
    return sift<32>(data, positions);
}

std::optional<std::size_t> SearchPattern::siftSse2(const unsigned char* data, std::size_t positions) const {
    return sift<16>(data, positions);
}

std::optional<std::size_t> SearchPattern::findFirst(std::span<const unsigned char> window) const {
    const std::size_t n = folded_.size();
    if (window.size() < n) return std::nullopt;
    if (n == 0) return 0;
    const std::size_t positions = window.size() - n + 1;
    return avx2_ ? siftAvx2(window.data(), positions) : siftSse2(window.data(), positions);
}

}  // namespace zolta
