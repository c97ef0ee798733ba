#include "zolta/pattern.h"

#include <experimental/simd>

namespace zolta {

namespace {

namespace stdx = std::experimental;
using ByteVector = stdx::native_simd<unsigned char>;
using ByteMask = ByteVector::mask_type;

constexpr std::size_t lanes = ByteVector::size();
// Positions are sifted a block at a time by the first and the last pattern byte, a
// vector of lanes at a time; only a block with a candidate is compared byte by byte.
constexpr std::size_t siftBlock = 4 * lanes;

class VectorTest {
public:
    explicit VectorTest(FoldedByteTest test) : mask_(test.mask), target_(test.target) {}
    ByteMask passes(const unsigned char* bytes) const {
        const ByteVector loaded(bytes, stdx::element_aligned);
        return (loaded | mask_) == target_;
    }

private:
    ByteVector mask_;
    ByteVector target_;
};

std::vector<unsigned char> foldText(std::string_view text) {
    std::vector<unsigned char> folded;
    folded.reserve(text.size());
    for (const char character : text) folded.push_back(foldByte(static_cast<unsigned char>(character)));
    return folded;
}

}  // namespace

SearchPattern::SearchPattern(std::string_view text) : folded_(foldText(text)) {
    if (!folded_.empty()) {
        first_ = foldedByteTest(folded_.front());
        last_ = foldedByteTest(folded_.back());
    }
}

bool SearchPattern::matchesAt(std::span<const unsigned char> window, std::size_t position) const {
    const auto bytes = window.subspan(position, folded_.size());
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (foldByte(bytes[index]) != folded_[index]) return false;
    }
    return true;
}

std::optional<std::size_t> SearchPattern::findFirst(std::span<const unsigned char> window) const {
    const std::size_t n = folded_.size();
    if (window.size() < n) return std::nullopt;
    const std::size_t positions = window.size() - n + 1;
    std::size_t position = 0;

    if (n > 0) {
        const unsigned char* const firsts = window.data();
        const unsigned char* const lasts = window.data() + (n - 1);
        const VectorTest first(first_);
        const VectorTest last(last_);
        const auto candidates = [&](std::size_t at) {
            return first.passes(firsts + at) && last.passes(lasts + at);
        };
        for (; position + siftBlock <= positions; position += siftBlock) {
            const ByteMask any = candidates(position) || candidates(position + lanes) ||
                                 candidates(position + 2 * lanes) || candidates(position + 3 * lanes);
            if (stdx::none_of(any)) continue;
            for (std::size_t offset = 0; offset < siftBlock; ++offset) {
                if (matchesAt(window, position + offset)) return position + offset;
            }
        }
    }
    for (; position < positions; ++position) {
        if (matchesAt(window, position)) return position;
    }
    return std::nullopt;
}

}  // namespace zolta
