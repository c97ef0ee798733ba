#pragma once
// Loader mode: DK started by a copy of itself with the reload tail answers
// with its image sum and ends.

#include <cstdint>
#include <optional>

#include "dk/core/disk_call.h"
#include "dk/core/image_sum.h"

namespace dk {

// The parent's handle when the command tail is the reload tail
// (length byte 10, "QZX", five zero bytes, the handle, a carriage return).
[[nodiscard]] std::optional<std::uint16_t> reloadTailHandle(OsServices& os);
// Loader mode: hands the image sum to the parent through its handle and
// takes the parent's end offset from it; exit code 0 when the end offsets agree.
[[nodiscard]] int runLoaderMode(DiskCall& disk, std::uint16_t parentHandle, const ImageSum& image);

}  // namespace dk
