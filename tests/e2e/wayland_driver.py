"""The driver for Wayland: the Qt window on Qt's Wayland platform in sway,
read as on every Wayland compositor (wayland_client), and driven with the
compositor's own input: keys through wtype, the pointer through sway's seat
commands, screenshots through grim. Where its windows are comes from sway's
tree."""

import contextlib
import json
import os
import subprocess

import wayland_client
from driver import SHOTS, TIMEOUT, centre, wait_for
from wayland_client import TOOLS, ppm, read, tool

DRAG_SOURCE = os.environ["PAIRVANE_DRAG_SOURCE"]
KEY_HOLDER = os.environ["PAIRVANE_KEY_HOLDER"]
# Checks of the Qt window itself, and of what only Wayland has.
SUITES = ("qt_window_test", "wayland_window_test")
MODIFIERS = {"ctrl": "ctrl", "alt": "alt", "shift": "shift", "super": "logo"}
# Each wtype is a keyboard of its own, whose keymap the client takes with the
# first key: that key can be lost, so a lone Shift goes first.
FIRST = ("-k", "Shift_L")
# How far from its hot spot a pointer's picture is looked for, in sway's
# units: more than a cursor theme's pictures reach.
REACH = 40
# A pointer is told by its dark outline, which shows the same over any of
# the windows' light backgrounds, where its lighter and blended pixels do not.
DARK = 96
# How much of two outlines must be the same for one picture: a blended edge
# pixel may fall either side of DARK.
ALIKE = 0.85
# How far, in pixels, sway may draw a picture off the place it was given.
SHIFT = 2


def swaymsg(*arguments):
    return json.loads(tool("swaymsg", "-r", *arguments))


def outline_alike(one, other):
    """Whether two pointers' pictures (Driver.pointer_picture) have the same
    outline where both backgrounds let it be seen, within SHIFT of each
    other."""
    def alike(dx, dy):
        moved = {(x + dx, y + dy) for x, y in other[0]}, {(x + dx, y + dy) for x, y in other[1]}
        hidden = one[1] | moved[1]
        first, second = one[0] - hidden, moved[0] - hidden
        return bool(first and second) and len(first & second) / len(first | second) >= ALIKE

    return any(alike(dx, dy) for dx in range(-SHIFT, SHIFT + 1) for dy in range(-SHIFT, SHIFT + 1))


def wtype_keys(name):
    """wtype's arguments for an xdotool-style key: "ctrl+a", "Return"."""
    *modifiers, key = name.split("+")
    return ([argument for modifier in modifiers for argument in ("-M", MODIFIERS[modifier])] + ["-k", key]
            + [argument for modifier in reversed(modifiers) for argument in ("-m", MODIFIERS[modifier])])


class WaylandInput:
    """The input and screen half of the driver, in x_input.XInput's place:
    sway's seat, tree and outputs, wtype and grim."""

    def __init__(self):
        super().__init__()
        self.scale = 1
        # The pointers' pictures, by the output's scale.
        self.learnt = {}

    def set_scale(self, scale):
        """The output's scale, the desktop's setting that programs follow as
        it changes. Places the driver gives and takes are the screen's pixels;
        sway's tree and its seat's cursor are in units of that scale."""
        tool("swaymsg", "output", "*", "scale", str(scale))
        wait_for(f"the output at scale {scale}", lambda: all(
            output["scale"] == scale for output in swaymsg("-t", "get_outputs") if output["active"]))
        self.scale = scale

    def views(self, pid):
        """The windows of process pid that sway shows, by title: where each
        one's content is on the screen."""
        found = {}

        def walk(node):
            # sway maps a window without a title bar until the decorations
            # are agreed on, then moves its content down below one.
            if node.get("pid") == pid and node.get("visible") and node.get("border") != "none":
                rect, inner = node["rect"], node["window_rect"]
                found[node["name"]] = (rect["x"] + inner["x"], rect["y"] + inner["y"])
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(swaymsg("-t", "get_tree"))
        return found

    def wait_shown(self, kind, title):
        window = self.wait_window(kind, title)
        self.wait_active(window)
        return window

    def screen_size(self):
        output = next(output for output in swaymsg("-t", "get_outputs") if output["active"])
        return round(output["rect"]["width"] * self.scale), round(output["rect"]["height"] * self.scale)

    def key(self, *names):
        tool("wtype", *FIRST, *[argument for name in names for argument in wtype_keys(name)])

    def type_text(self, text):
        tool("wtype", *FIRST, "--", text)

    @contextlib.contextmanager
    def hold_key(self, name):
        # Let go by the keyboard that pressed it, which holds it until its
        # input ends: down for as long as the checks inside take.
        held = subprocess.Popen([KEY_HOLDER, name], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=TOOLS)
        try:
            assert held.stdout.readline() == "down\n", f"{name} was not pressed"
            yield
        finally:
            held.communicate(timeout=TIMEOUT)
            assert held.returncode == 0, f"{name} was not let go"

    def move_to(self, x, y):
        tool("swaymsg", "seat", "-", "cursor", "set", str(round(x / self.scale)), str(round(y / self.scale)))

    def click_at(self, x, y, times=1):
        self.move_to(x, y)
        # One message, which sway carries out at once: clicks given one
        # swaymsg each could come further apart than a double click allows.
        tool("swaymsg", "; ".join(["seat - cursor press button1; seat - cursor release button1"] * times))

    def click(self, control, times=1):
        self.click_at(*centre(self.rect(control)), times)

    def screenshot(self, name):
        tool("grim", os.path.join(SHOTS, name + ".png"))

    def pointer_picture(self, x, y):
        """The picture the program gives the pointer at (x, y): the places,
        from its hot spot, where a screenshot with the pointer there is dark
        and one with the pointer away is not; and those where the background
        itself is dark, on which no pointer can be seen. A headless output
        draws its pointer into every screenshot, and sway keeps the picture it
        had until the program gives its own, as it must on each entry."""
        left, top = round(x / self.scale) - REACH, round(y / self.scale) - REACH
        region = f"{left},{top} {2 * REACH}x{2 * REACH}"
        # Away, on the desktop beside the windows, which sway centres.
        self.move_to(0, 0)
        under = self.grab(region)
        given = self.log.pointers_given()
        self.move_to(x, y)
        wait_for("the program giving the pointer its picture", lambda: self.log.pointers_given() > given)
        # Until sway has drawn what the program gave.
        shown = [self.grab(region)]
        wait_for("the pointer drawn", lambda: shown.append(self.grab(region)) or shown[-1] == shown[-2])
        shown = shown[-1]
        hot = round(REACH * self.scale)
        dark, hidden = set(), set()
        for row, (with_pointer, without) in enumerate(zip(shown, under)):
            for column, (pixel, background) in enumerate(zip(with_pointer, without)):
                if max(background) < DARK:
                    hidden.add((column - hot, row - hot))
                elif max(pixel) < DARK:
                    dark.add((column - hot, row - hot))
        return frozenset(dark), frozenset(hidden)

    @staticmethod
    def grab(region):
        return ppm(subprocess.run(["grim", "-t", "ppm", "-g", region, "-"], check=True, capture_output=True, env=TOOLS).stdout)


class Driver(WaylandInput, wayland_client.Driver):
    unavailable = {
        "theme cursors": "the hourglass on Wayland is a picture of the program's own, not the cursor theme's; "
                         "what the program asks for is read from its protocol log instead (wayland_window_test)",
        "frame close box": "sway's title bars have no buttons; its close request is bound to Alt+F4 here and checked so",
        "placement": "a Wayland client cannot place its windows; where they go is the compositor's (sway centres them), "
                     "and what the program can say, which window a dialog belongs to, is checked instead",
        "title bars": "sway draws the windows' title bars; the program draws none there",
    }

    def start(self, folder, arguments, dpi):
        if dpi / 96 != self.scale:
            self.set_scale(dpi / 96)
        # The headless compositor has no GPU: Qt's EGL buffers would only be
        # tried and dropped, and leave a leak of Mesa's for the sanitizers. An
        # integration that is no plugin leaves Qt the shared memory it paints in.
        return super().start(folder, arguments, dpi, QT_WAYLAND_CLIENT_BUFFER_INTEGRATION="shm")

    def learn_pointers(self, *names):
        """sway tells no client which picture a pointer shows, but grim's
        screenshots show it. The arrow is learnt over the program's window, at
        its corner, where no control is; the hourglass, a picture of the
        program's own, where it is first waited for, as long as it is like
        none learnt."""
        # A pointer's picture is as large as the output's scale makes it.
        pictures = self.learnt.setdefault(self.scale, {})
        if "arrow" in names and "arrow" not in pictures:
            x, y = next(iter(self.views(self.program.pid).values()))
            spot = (x + 3) * self.scale, (y + 3) * self.scale
            pictures["arrow"] = wait_for("the arrow over the window", lambda: self.seen_picture(*spot))

    def seen_picture(self, x, y):
        picture = self.pointer_picture(x, y)
        return picture if picture[0] else None

    def wait_pointer(self, spot, name):
        pictures, shown = self.learnt.setdefault(self.scale, {}), None

        def showing():
            nonlocal shown
            shown = self.pointer_picture(*spot)
            learnt = pictures.get(name)
            if learnt is not None:
                return outline_alike(learnt, shown)
            if shown[0] and not any(outline_alike(other, shown) for other in pictures.values()):
                pictures[name] = shown
                return True
            return False

        try:
            wait_for(f"the {name} pointer at {spot}", showing)
        except AssertionError as failure:
            seen = next((other for other, picture in pictures.items() if outline_alike(picture, shown)),
                        "a pointer of another shape")
            raise AssertionError(f"{failure}; it shows {seen}, {len(shown[0])} dark pixels") from None

    def open_about(self, window):
        # A menu closes when the keyboard changes hands, as it does between
        # two wtype calls: the menu and its item go in one.
        self.menu_command(window, "about")
        return self.about()

    def drag_file(self, path, control):
        """A file dragged from another program's window and dropped on
        control; the action the drop was given, as that program saw it."""
        log = os.path.join(SHOTS, "drag-source.log")
        with open(log, "w") as errors:
            source = subprocess.Popen([DRAG_SOURCE, path], stdout=subprocess.PIPE, text=True,
                                      env=dict(TOOLS, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client"), stderr=errors)
        try:
            wait_for("the drag source shown", lambda: self.views(source.pid).get("Drag source"))
            # Out of the way of the program's window, which sway centres as well.
            tool("swaymsg", f"[pid={source.pid}]", "move", "absolute", "position", "0", "0")

            def in_the_corner():
                place = self.views(source.pid).get("Drag source")
                return place if place and max(place) < 100 else None

            x, y = wait_for("the drag source moved", in_the_corner)
            self.move_to((x + 20) * self.scale, (y + 20) * self.scale)
            tool("swaymsg", "seat", "-", "cursor", "press", "button1")
            # The pointer moves the drag once the compositor has it.
            wait_for("the drag started", lambda: "start_drag(" in read(log))
            self.move_to(*centre(self.rect(control)))
            # Let go before the target has taken a look at the file, and the drop goes nowhere.
            wait_for("the target's answer", lambda: '.target("text/uri-list")' in read(log))
            tool("swaymsg", "seat", "-", "cursor", "release", "button1")
            return source.communicate(timeout=TIMEOUT)[0].strip()
        finally:
            if source.poll() is None:
                source.kill()
                source.wait()
