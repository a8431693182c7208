#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Writes the bytes of from to to, the two of every pair exchanged and a lone
// last byte as it is. The spans may not overlap.
inline void SwapBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t size) noexcept
{
    // Sixteen bytes at a time in a form every x86-64 and ARM64 has, which GCC
    // turns into vector shifts at -O2; a plain bswap16 loop it leaves scalar.
    using Words = std::uint16_t __attribute__((vector_size(16)));
    std::size_t at = 0;
    for (; at + sizeof(Words) <= size; at += sizeof(Words)) {
        Words words;
        std::memcpy(&words, from + at, sizeof words);
        words = (words << 8) | (words >> 8);
        std::memcpy(to + at, &words, sizeof words);
    }
    for (; at + 1 < size; at += 2) {
        to[at] = from[at + 1];
        to[at + 1] = from[at];
    }
    if (at < size)
        to[at] = from[at];
}
