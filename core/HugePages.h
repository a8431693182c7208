#pragma once

#include <cstddef>

// Whole-file buffers are touched once from end to end: where the system gives
// huge pages on request, asking for them saves most of the page faults.
void PreferHugePages(void* memory, std::size_t size) noexcept;
