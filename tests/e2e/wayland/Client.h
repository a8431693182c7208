// What the helpers that speak to the compositor share: owners for its proxies
// and the connection.
#pragma once

#include <wayland-client.h>

#include <memory>

template <typename T, void (*Destroy)(T*)>
struct Destroyer {
    void operator()(T* proxy) const { Destroy(proxy); }
};

template <typename T, void (*Destroy)(T*)>
using Owned = std::unique_ptr<T, Destroyer<T, Destroy>>;

using Display = Owned<wl_display, wl_display_disconnect>;
