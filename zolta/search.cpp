/*
 * Searches a stream with one fixed buffer: each pass reads behind the kept tail, tests tail and
 * new bytes together, then saves a new tail.
 */
#include "zolta/search.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace zolta {

std::optional<SearchBuffer> SearchBuffer::allocate(std::size_t tailSize, std::size_t chunk) {
    try {
        std::vector<unsigned char> storage(tailSize + chunk + 2 * alignment);
        const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
        // Rounding this sum down gives the first aligned address at or after base + tailSize, so
        // the tail always fits in front of it.
        const std::uintptr_t tailEnd = base + tailSize + alignment - 1;
        const std::size_t chunkStart = tailEnd - tailEnd % alignment - base;
        return SearchBuffer(std::move(storage), chunkStart, tailSize, chunk);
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
        // Checked before k, since a failed read may also return 0 and would pass for end of file.
        if (std::ferror(&file)) return SearchResult::readError;
        if (k == 0) return SearchResult::notFound;
        // Positions 0 .. k: the last comparison ends exactly at the end of the data read.
        if (pattern.findFirst(bytes.first(k + n))) return SearchResult::found;
        // The ranges overlap when k < n: with n = 5 and k = 2, bytes 2..6 move to 0..4.
        std::memmove(bytes.data(), bytes.data() + k, n);
    }
}

}  // namespace zolta
