/*
 * Allocates and advises buffers so that large ones can use 2 MiB pages; under 4 MiB both do
 * nothing special.
 */
#include "HugePages.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace {

constexpr std::uintptr_t PageSize = 4096;
constexpr std::size_t HugePageSize = 2 * 1024 * 1024;

}

void PreferHugePages(void* memory, std::size_t size) noexcept
{
    if (size < 2 * HugePageSize)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    // Advice must start on a page boundary: a block at 4100 is advised from 8192, leaving its
    // partial first page out.
    const auto start = (begin + PageSize - 1) & ~(PageSize - 1);
    // Only advice: where it is refused, the buffer works the same with small pages.
    ::madvise(reinterpret_cast<void*>(start), begin + size - start, MADV_HUGEPAGE);
}

void* AllocateBuffer(std::size_t size) noexcept
{
    if (size < 2 * HugePageSize)
        return std::malloc(size);
    void* memory = nullptr;
    return ::posix_memalign(&memory, HugePageSize, size) == 0 ? memory : nullptr;
}
