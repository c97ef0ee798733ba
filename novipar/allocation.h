#pragma once

#include <memory>
#include <new>
#include <utility>

namespace novipar {

// Allocations whose failure the scanner reports with its own message and exit code.
template <typename T, typename... Arguments>
[[nodiscard]] std::unique_ptr<T> tryAllocate(Arguments&&... arguments) noexcept {
  try {
    return std::make_unique<T>(std::forward<Arguments>(arguments)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace novipar
