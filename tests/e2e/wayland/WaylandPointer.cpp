// A pointer for a headless compositor, which has no input device of its own:
// a virtual pointer on the compositor's seat, so that clients are given a
// wl_pointer and the compositor's own cursor commands reach them. Says "ready"
// once the compositor has it, then holds it until the compositor goes.
#include "Client.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <cstdio>
#include <cstring>

namespace {

struct Globals {
    Owned<wl_seat, wl_seat_destroy> seat;
    Owned<zwlr_virtual_pointer_manager_v1, zwlr_virtual_pointer_manager_v1_destroy> pointers;
};

void Announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat)
        globals.seat.reset(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && !globals.pointers)
        globals.pointers.reset(static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1)));
}

void Removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener{Announced, Removed};

}

int main()
{
    const Display display(wl_display_connect(nullptr));
    if (!display) {
        std::perror("wayland-pointer: cannot connect to the compositor");
        return 1;
    }
    // Declared after the display, so that they go before it.
    const Owned<wl_registry, wl_registry_destroy> registry(wl_display_get_registry(display.get()));
    Globals globals;
    wl_registry_add_listener(registry.get(), &RegistryListener, &globals);
    wl_display_roundtrip(display.get());
    if (!globals.pointers) {
        std::fputs("wayland-pointer: the compositor offers no virtual pointer\n", stderr);
        return 1;
    }
    const Owned<zwlr_virtual_pointer_v1, zwlr_virtual_pointer_v1_destroy> pointer(
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers.get(), globals.seat.get()));
    if (wl_display_roundtrip(display.get()) < 0) {
        std::perror("wayland-pointer: the compositor refused the pointer");
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    while (wl_display_dispatch(display.get()) >= 0) {
    }
    return 0;
}
