#pragma once

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <type_traits>

// The handles the window layer holds, each given back by its own call when its owner goes.
template <auto Release>
struct TReleaser {
    template <typename Handle>
    void operator()(Handle handle) const { Release(handle); }
};

template <typename Handle, auto Release>
using TOwned = std::unique_ptr<std::remove_pointer_t<Handle>, TReleaser<Release>>;

using TFont = TOwned<HFONT, ::DeleteObject>;
// A menu until a window takes it, which destroys it with itself.
using TMenu = TOwned<HMENU, ::DestroyMenu>;
using THook = TOwned<HHOOK, ::UnhookWindowsHookEx>;
using TDrop = TOwned<HDROP, ::DragFinish>;
