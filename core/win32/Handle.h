#pragma once

#include <memory>

// Owns one Windows HANDLE (a void*) and closes it on every path, without
// bringing <windows.h> into the headers that hold one.
struct TCloseHandle {
    void operator()(void* handle) const noexcept;
};
using THandle = std::unique_ptr<void, TCloseHandle>;

// Empty for INVALID_HANDLE_VALUE, as CreateFileW reports a failure.
THandle OwnHandle(void* handle) noexcept;
