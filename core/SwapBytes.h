#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// Exchanges the two bytes of every pair in place; a lone last byte stays as it is.
inline void SwapBytes(std::uint8_t* data, std::size_t size) noexcept
{
    // Sixteen bytes at a time in a form every x86-64 and ARM64 has, which GCC
    // turns into vector shifts at -O2; a plain bswap16 loop it leaves scalar.
    using Words = std::uint16_t __attribute__((vector_size(16)));
    std::size_t at = 0;
    for (; at + sizeof(Words) <= size; at += sizeof(Words)) {
        Words words;
        std::memcpy(&words, data + at, sizeof words);
        words = (words << 8) | (words >> 8);
        std::memcpy(data + at, &words, sizeof words);
    }
    for (; at + 1 < size; at += 2)
        std::swap(data[at], data[at + 1]);
}
