#pragma once
// The chunked search of ZOLTA: the file is read in chunks into one buffer whose first
// n bytes carry the last n bytes of the data seen before, so that a match spanning two
// chunks is found.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zolta/pattern.h"

namespace zolta {

// Bytes read at a time. The DOS program read 2,048; on Linux a chunk of this size keeps
// the buffer in the second-level cache while costing few read calls.
inline constexpr std::size_t chunkSize = 128 * 1024;

enum class SearchResult { notFound, found, readError };

// The carried-over tail of n bytes, zero-filled when allocated, then room for a chunk. The
// chunk starts at a page boundary: the kernel copies into an aligned destination several
// times faster.
class SearchBuffer {
public:
    static constexpr std::size_t alignment = 4096;

    static std::optional<SearchBuffer> allocate(std::size_t tailSize, std::size_t chunk);
    std::size_t tailSize() const { return tailSize_; }
    std::size_t chunk() const { return chunk_; }
    // The tail followed by the chunk.
    std::span<unsigned char> bytes() { return {storage_.data() + chunkStart_ - tailSize_, tailSize_ + chunk_}; }

private:
    SearchBuffer(std::vector<unsigned char> storage, std::size_t chunkStart, std::size_t tailSize,
                 std::size_t chunk)
        : storage_(std::move(storage)), chunkStart_(chunkStart), tailSize_(tailSize), chunk_(chunk) {}
    std::vector<unsigned char> storage_;
    std::size_t chunkStart_;
    std::size_t tailSize_;
    std::size_t chunk_;
};

// Reads `file` to its end or to the first match. The buffer's tail
// size must be the pattern's length; the pattern holds no zero byte, so the zero tail
// before the first chunk never takes part in a match.
SearchResult searchFile(std::FILE& file, const SearchPattern& pattern, SearchBuffer& buffer);

}  // namespace zolta
