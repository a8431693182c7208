#pragma once

#include <cstddef>

// Whole-file buffers are touched once from end to end: where the system gives
// huge pages on request, asking for them saves most of the page faults.
void PreferHugePages(void* memory, std::size_t size) noexcept;

// A block for a buffer of this size, to be freed with free() and grown with
// realloc(): from 4 MiB on it starts on a 2 MiB boundary, so that its first huge
// page is not lost to the allocator's header. Null when there is no memory.
void* AllocateBuffer(std::size_t size) noexcept;
