// A key held down on the compositor's seat for as long as the caller wants,
// which wtype cannot do (it lets go after a set time): a virtual keyboard that
// presses KEY (a keysym's name, as "space"), says "down" once the compositor
// has it, and lets it go at a line or the end of its input.
//   wayland-key KEY
#include "Client.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct Globals {
    Owned<wl_seat, wl_seat_destroy> seat;
    Owned<zwp_virtual_keyboard_manager_v1, zwp_virtual_keyboard_manager_v1_destroy> keyboards;
};

void Announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat)
        globals.seat.reset(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 && !globals.keyboards)
        globals.keyboards.reset(static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1)));
}

void Removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener{Announced, Removed};

void FreeText(char* text) { std::free(text); }

class TFile {
public:
    explicit TFile(int fd)
        : fd_(fd)
    {
    }
    ~TFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    int Fd() const { return fd_; }

private:
    int fd_;
};

// The key whose first level gives the keysym; 0, which no key has, if none.
xkb_keycode_t KeyOf(xkb_keymap* keymap, xkb_keysym_t keysym)
{
    struct Search {
        xkb_keysym_t keysym;
        xkb_keycode_t found;
    } search{keysym, 0};
    xkb_keymap_key_for_each(
        keymap,
        [](xkb_keymap* map, xkb_keycode_t key, void* data) {
            auto& search = *static_cast<Search*>(data);
            const xkb_keysym_t* keysyms = nullptr;
            if (search.found == 0 && xkb_keymap_key_get_syms_by_level(map, key, 0, 0, &keysyms) == 1
                && keysyms[0] == search.keysym)
                search.found = key;
        },
        &search);
    return search.found;
}

uint32_t Milliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// A virtual keyboard tells the compositor its modifiers itself: wlroots keeps
// no state of a virtual keyboard's keys.
class TKeyboard {
public:
    TKeyboard(zwp_virtual_keyboard_v1* keyboard, xkb_keymap* keymap)
        : keyboard_(keyboard)
        , state_(xkb_state_new(keymap))
    {
    }

    void Key(xkb_keycode_t key, bool down)
    {
        // The protocol's keys are the kernel's, 8 below xkb's.
        zwp_virtual_keyboard_v1_key(keyboard_, Milliseconds(), key - 8,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(state_.get(), key, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(keyboard_, xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE));
    }

private:
    zwp_virtual_keyboard_v1* keyboard_;
    Owned<xkb_state, xkb_state_unref> state_;
};

bool Fail(const char* what)
{
    std::fprintf(stderr, "wayland-key: %s\n", what);
    return false;
}

bool Hold(const char* name)
{
    const xkb_keysym_t keysym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
    const Owned<xkb_context, xkb_context_unref> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    // Named in full: the XKB_DEFAULT_* of the caller's environment would change it.
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    const Owned<xkb_keymap, xkb_keymap_unref> keymap(
        context ? xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr);
    if (!keymap)
        return Fail("no keymap");
    const xkb_keycode_t key = KeyOf(keymap.get(), keysym);
    const xkb_keycode_t shift = KeyOf(keymap.get(), XKB_KEY_Shift_L);
    if (keysym == XKB_KEY_NoSymbol || key == 0 || shift == 0)
        return Fail("no such key");

    // The compositor reads the keymap from a file of its own.
    const std::unique_ptr<char, Destroyer<char, FreeText>> text(
        xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1));
    const std::size_t size = std::strlen(text.get()) + 1;
    const TFile file(memfd_create("keymap", MFD_CLOEXEC));
    if (file.Fd() < 0 || write(file.Fd(), text.get(), size) != static_cast<ssize_t>(size))
        return Fail("cannot write the keymap");

    const Display display(wl_display_connect(nullptr));
    if (!display)
        return Fail("cannot connect to the compositor");
    // Declared after the display, so that they go before it.
    const Owned<wl_registry, wl_registry_destroy> registry(wl_display_get_registry(display.get()));
    Globals globals;
    wl_registry_add_listener(registry.get(), &RegistryListener, &globals);
    wl_display_roundtrip(display.get());
    if (!globals.seat || !globals.keyboards)
        return Fail("the compositor offers no virtual keyboard");
    const Owned<zwp_virtual_keyboard_v1, zwp_virtual_keyboard_v1_destroy> virtualKeyboard(
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards.get(), globals.seat.get()));
    zwp_virtual_keyboard_v1_keymap(virtualKeyboard.get(), WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file.Fd(),
                                   static_cast<uint32_t>(size));
    TKeyboard keyboard(virtualKeyboard.get(), keymap.get());
    // A client takes a new keyboard's keymap with its first key, which it
    // can lose; as with wtype, a lone Shift goes first.
    keyboard.Key(shift, true);
    keyboard.Key(shift, false);
    keyboard.Key(key, true);
    if (wl_display_roundtrip(display.get()) < 0)
        return Fail("the compositor refused the key");
    std::puts("down");
    std::fflush(stdout);

    int answer = 0;
    while ((answer = std::getchar()) != EOF && answer != '\n') {
    }
    keyboard.Key(key, false);
    if (wl_display_roundtrip(display.get()) < 0)
        return Fail("the compositor refused to let the key go");
    return true;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: wayland-key KEY\n", stderr);
        return 2;
    }
    return Hold(argv[1]) ? 0 : 1;
}
