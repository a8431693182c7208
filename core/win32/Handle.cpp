/*
 * Closes owned handles, and treats INVALID_HANDLE_VALUE as holding no handle.
 */
#include "Handle.h"

#include <windows.h>

void TCloseHandle::operator()(void* handle) const noexcept
{
    ::CloseHandle(handle);
}

THandle OwnHandle(void* handle) noexcept
{
    return THandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}
