#include "zolta/search.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace zolta {

std::optional<SearchBuffer> SearchBuffer::allocate(std::size_t tailSize, std::size_t chunk) {
    try {
        std::vector<unsigned char> storage(tailSize + chunk + 2 * alignment);
        const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
        const std::uintptr_t tailEnd = base + tailSize + alignment - 1;
        const std::size_t chunkStart = tailEnd - tailEnd % alignment - base;
        return SearchBuffer(std::move(storage), chunkStart, tailSize, chunk);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

namespace {

// Up to `size` bytes, fewer from a pipe or at the end of the file; -1 after a read error.
std::ptrdiff_t readSome(int descriptor, unsigned char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(descriptor, into, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

}  // namespace

SearchResult searchFile(int descriptor, const SearchPattern& pattern, SearchBuffer& buffer) {
    const std::size_t n = buffer.tailSize();
    const auto bytes = buffer.bytes();
    for (;;) {
        const std::ptrdiff_t got = readSome(descriptor, bytes.data() + n, buffer.chunk());
        if (got < 0) return SearchResult::readError;
        if (got == 0) return SearchResult::notFound;
        const auto k = static_cast<std::size_t>(got);
        // Positions 0 .. k: the last comparison ends exactly at the end of the data read.
        if (pattern.findFirst(bytes.first(k + n))) return SearchResult::found;
        std::memmove(bytes.data(), bytes.data() + k, n);
    }
}

}  // namespace zolta
