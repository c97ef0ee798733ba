#include "zolta/pattern.h"

#include <cstdint>
#include <cstring>
#include <utility>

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

// How common a folded byte is in ordinary files, higher for more common: the letters of text
// in the order of their frequency in English, white space, digits and the punctuation of text,
// the 00h and FFh that fill binary data.
constexpr int commonness(unsigned char byte) {
    constexpr std::string_view letters = "ETAOINSHRDLCUMWFGYPBVKJXQZ";
    constexpr std::string_view textPunctuation = ".,-_/()=:;\"'*<>";
    if (byte >= 'A' && byte <= 'Z') return 200 - 4 * static_cast<int>(letters.find(static_cast<char>(byte)));
    if (byte == ' ') return 255;
    if (byte == '\n' || byte == 0x00 || byte == 0xFF) return 230;
    if (byte == '\r' || byte == '\t') return 180;
    if (byte >= '0' && byte <= '9') return 150;
    if (textPunctuation.find(static_cast<char>(byte)) != std::string_view::npos) return 120;
    if (byte < 0x20 || byte == 0x7F) return 40;
    if (byte >= 0x80) return 60;
    return 80;
}

// The place of the rarest pattern byte and of the rarest byte of another value (the latest
// place among equals), or of another place where all bytes are the same.
std::pair<std::size_t, std::size_t> siftingPlaces(const std::vector<unsigned char>& folded) {
    const std::size_t n = folded.size();
    if (n == 0) return {0, 0};
    std::size_t rare = 0;
    for (std::size_t index = 0; index < n; ++index) {
        if (commonness(folded[index]) <= commonness(folded[rare])) rare = index;
    }
    std::size_t other = rare == 0 ? n - 1 : 0;
    bool otherValue = false;
    for (std::size_t index = 0; index < n; ++index) {
        if (folded[index] == folded[rare]) continue;
        if (!otherValue || commonness(folded[index]) <= commonness(folded[other])) other = index;
        otherValue = true;
    }
    return {rare, other};
}

// The folded pattern's own bytes for the linear search; an empty pattern needs none.
std::span<const unsigned char> linearPattern(const std::vector<unsigned char>& folded) {
    static constexpr unsigned char placeholder = 0;
    return folded.empty() ? std::span<const unsigned char>(&placeholder, 1) : std::span(folded);
}

}  // namespace

SearchPattern::SearchPattern(std::string_view text)
    : folded_(foldText(text)),
      linear_(linearPattern(folded_)),
      rare_(siftingPlaces(folded_).first),
      other_(siftingPlaces(folded_).second),
      avx2_(__builtin_cpu_supports("avx2")) {}

bool SearchPattern::matchesAt(std::span<const unsigned char> window, std::size_t position) const {
    const auto bytes = window.subspan(position, folded_.size());
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (foldByte(bytes[index]) != folded_[index]) return false;
    }
    return true;
}

bool SearchPattern::matchesFrom(const unsigned char* at, std::size_t& compared) const {
    // Byte by byte: a candidate nearly always differs within its first bytes, where vector
    // comparisons cost more than they save.
    for (std::size_t index = 0; index < folded_.size(); ++index) {
        ++compared;
        if (foldByte(at[index]) != folded_[index]) return false;
    }
    return true;
}

template <std::size_t W, bool oneByte>
[[gnu::always_inline]] inline std::optional<std::size_t> SearchPattern::sift(const unsigned char* data,
                                                                            std::size_t positions) const {
    using Bytes = typename Vectors<W>::Bytes;
    using Words = typename Vectors<W>::Words;
    const std::size_t n = folded_.size();
    const unsigned char* const rares = data + rare_;
    const unsigned char* const others = data + other_;
    const FoldedByteTest rareTest = foldedByteTest(folded_[rare_]);
    const FoldedByteTest otherTest = foldedByteTest(folded_[other_]);
    const Bytes rareMask = Bytes{} + rareTest.mask;
    const Bytes rareTarget = Bytes{} + rareTest.target;
    const Bytes otherMask = Bytes{} + otherTest.mask;
    const Bytes otherTarget = Bytes{} + otherTest.target;
    // A byte of all ones for each of the W positions from `at` whose two sifting bytes fit.
    const auto candidates = [&](std::size_t at, Words& fits) {
        Bytes rare;
        Bytes other;
        std::memcpy(&rare, rares + at, W);
        if constexpr (!oneByte) std::memcpy(&other, others + at, W);
        if constexpr (oneByte) {
            fits = (Words)((rare | rareMask) == rareTarget);
        } else {
            fits = (Words)(((rare | rareMask) == rareTarget) & ((other | otherMask) == otherTarget));
        }
    };
    constexpr std::size_t group = 4;  // vectors sifted before one test for any candidate
    std::size_t compared = 0;
    std::size_t position = 0;
    for (; position + group * W <= positions; position += group * W) {
        Words fits[group];  // written out: only so does the compiler keep them in registers
        candidates(position, fits[0]);
        candidates(position + W, fits[1]);
        candidates(position + 2 * W, fits[2]);
        candidates(position + 3 * W, fits[3]);
        const Words any = (fits[0] | fits[1]) | (fits[2] | fits[3]);
        std::uint64_t seen = 0;
        for (std::size_t lane = 0; lane < W / 8; ++lane) seen |= any[lane];
        if (seen == 0) continue;
        for (std::size_t index = 0; index < group; ++index) {
            // One bit per position: each lane's eight bytes gathered into one byte.
            const Words bits = fits[index] & (Words{} + 0x0101010101010101ULL);
            std::uint64_t positionBits = 0;
            for (std::size_t lane = 0; lane < W / 8; ++lane) {
                positionBits |= ((bits[lane] * 0x0102040810204080ULL) >> 56) << (8 * lane);
            }
            for (; positionBits != 0; positionBits &= positionBits - 1) {
                const std::size_t at = position + index * W + static_cast<std::size_t>(__builtin_ctzll(positionBits));
                if (matchesFrom(data + at, compared)) return at;
                if (compared > at + comparisonAllowance) {
                    const auto found = linear_.findFirst({data + at + 1, positions - 1 - at + (n - 1)});
                    if (found) return at + 1 + *found;
                    return std::nullopt;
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
    return rare_ == other_ ? sift<32, true>(data, positions) : sift<32, false>(data, positions);
}

std::optional<std::size_t> SearchPattern::siftSse2(const unsigned char* data, std::size_t positions) const {
    return rare_ == other_ ? sift<16, true>(data, positions) : sift<16, false>(data, positions);
}

std::optional<std::size_t> SearchPattern::findFirst(std::span<const unsigned char> window) const {
    const std::size_t n = folded_.size();
    if (window.size() < n) return std::nullopt;
    if (n == 0) return 0;
    const std::size_t positions = window.size() - n + 1;
    return avx2_ ? siftAvx2(window.data(), positions) : siftSse2(window.data(), positions);
}

}  // namespace zolta
