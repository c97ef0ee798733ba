#pragma once
// ASCII-only case folding: a-z become A-Z, every other byte stays as it is.
namespace zolta {

constexpr unsigned char foldByte(unsigned char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

}  // namespace zolta
