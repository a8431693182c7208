#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "StreamErrors.h"

// The one buffer a conversion streams through. Small enough to stay in the
// processor's cache between the read, the swap and the write, large enough
// that the system calls cost little: 64 KiB and 256 KiB measured alike here,
// 1 MiB up to a third slower, most on disk. Even, so that no pair is ever
// split between two chunks.
class TConversionBuffer {
public:
    static constexpr std::size_t ChunkSize = 256 * 1024;
    static_assert(ChunkSize % 2 == 0);

    // Aligned new rather than aligned_alloc, which the Windows C runtime lacks.
    TConversionBuffer()
        : memory_(static_cast<std::uint8_t*>(::operator new(ChunkSize, std::align_val_t{PageSize}, std::nothrow)))
    {
        if (!memory_)
            ThrowOutOfMemory();
    }

    std::uint8_t* Data() const noexcept { return memory_.get(); }
    static constexpr std::size_t Size() noexcept { return ChunkSize; }

private:
    static constexpr std::size_t PageSize = 4096;

    struct FreeMemory {
        void operator()(std::uint8_t* memory) const noexcept { ::operator delete(memory, std::align_val_t{PageSize}); }
    };
    std::unique_ptr<std::uint8_t, FreeMemory> memory_;
};
