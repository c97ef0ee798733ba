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

// n + chunk bytes, zero-filled when allocated: the carried-over tail, then the chunk.
class SearchBuffer {
public:
    static std::optional<SearchBuffer> allocate(std::size_t tailSize, std::size_t chunk);
    std::size_t tailSize() const { return tailSize_; }
    std::size_t chunk() const { return bytes_.size() - tailSize_; }
    std::span<unsigned char> bytes() { return bytes_; }

private:
    SearchBuffer(std::vector<unsigned char> bytes, std::size_t tailSize)
        : bytes_(std::move(bytes)), tailSize_(tailSize) {}
    std::vector<unsigned char> bytes_;
    std::size_t tailSize_;
};

// Reads `file` to its end or to the first match. The buffer's tail size must be the
// pattern's length; the pattern holds no zero byte, so the zero tail before the first
// chunk never takes part in a match.
SearchResult searchFile(std::FILE& file, const SearchPattern& pattern, SearchBuffer& buffer);

}  // namespace zolta
