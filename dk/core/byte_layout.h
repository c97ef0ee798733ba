#pragma once
// Building blocks of DK's fixed byte layouts (the options block, the
// carry-over block, the panel settings, DK.INI). Every field is made of
// single bytes, so a record has no padding and its bytes are exactly the
// bytes DOS kept; 16-bit words are stored low byte first whatever the host.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dk {

// A 16-bit word in DOS byte order (low byte first).
struct Word16 {
  std::array<std::uint8_t, 2> bytes{};

  constexpr Word16() = default;
  constexpr Word16(std::uint16_t value)  // NOLINT(google-explicit-constructor): a word field reads as its value
      : bytes{static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)} {}
  constexpr operator std::uint16_t() const {  // NOLINT(google-explicit-constructor)
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  constexpr Word16& operator=(std::uint16_t value) { return *this = Word16(value); }
};
static_assert(sizeof(Word16) == 2 && alignof(Word16) == 1);

// A fixed-size zero-terminated byte string field (ASCIIZ in code page 437).
template <std::size_t N>
struct AsciizField {
  std::array<char, N> bytes{};

  // The text up to the terminator (the whole field when there is none).
  [[nodiscard]] constexpr std::string_view text() const {
    std::size_t length = 0;
    while (length < N && bytes[length] != '\0') ++length;
    return {bytes.data(), length};
  }
  // Stores at most N - 1 characters and zero-fills the rest of the field.
  constexpr void assign(std::string_view value) {
    bytes.fill('\0');
    for (std::size_t i = 0; i < value.size() && i + 1 < N; ++i) bytes[i] = value[i];
  }
  // Zero-fills the bytes behind the terminator (no stale bytes are written out).
  constexpr void clearBehindTerminator() {
    for (std::size_t i = text().size(); i < N; ++i) bytes[i] = '\0';
  }
  [[nodiscard]] constexpr bool empty() const { return bytes[0] == '\0'; }
  [[nodiscard]] static constexpr std::size_t size() { return N; }
  friend constexpr bool operator==(const AsciizField&, const AsciizField&) = default;
};
static_assert(sizeof(AsciizField<13>) == 13 && alignof(AsciizField<13>) == 1);

}  // namespace dk
