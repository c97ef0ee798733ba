#include "zolta/search.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace zolta {

std::optional<SearchBuffer> SearchBuffer::allocate(std::size_t tailSize, std::size_t chunk) {
    try {
        return SearchBuffer(std::vector<unsigned char>(tailSize + chunk), tailSize);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

SearchResult searchFile(std::FILE& file, const SearchPattern& pattern, SearchBuffer& buffer) {
    const std::size_t n = buffer.tailSize();
    const auto bytes = buffer.bytes();
    for (;;) {
        const std::size_t k = std::fread(bytes.data() + n, 1, buffer.chunk(), &file);
        if (std::ferror(&file)) return SearchResult::readError;
        if (k == 0) return SearchResult::notFound;
        // Positions 0 .. k: the last comparison ends exactly at the end of the data read.
        if (pattern.findFirst(bytes.first(k + n))) return SearchResult::found;
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(k),
                  bytes.begin() + static_cast<std::ptrdiff_t>(k + n), bytes.begin());
    }
}

}  // namespace zolta
