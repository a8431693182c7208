"""The window on Wayland, through the compositor's own input: keys through
wtype, the pointer through sway's seat commands, screenshots through grim,
the windows' places from sway's tree. What the program asked of the
compositor (its windows' parents, its popups) is read from the protocol log
that libwayland writes for it (WAYLAND_DEBUG)."""

import json
import os
import re
import subprocess

import pyatspi

# The program's environment: Qt's native Wayland platform, and its protocol log.
PROGRAM_ENVIRONMENT = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DEBUG": "client"}

# Tools the driver runs are clients too; their own protocol log is not wanted.
TOOL_ENVIRONMENT = {name: value for name, value in os.environ.items() if name != "WAYLAND_DEBUG"}

MODIFIERS = {"ctrl": "ctrl", "alt": "alt", "shift": "shift", "super": "logo"}

HOLD_MS = 1500


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True, env=TOOL_ENVIRONMENT).stdout


def swaymsg(*arguments):
    return json.loads(run("swaymsg", "-r", *arguments))


def views(pid):
    """The program's windows that sway shows, by title: where each one's
    content is on the screen."""
    found = {}

    def walk(node):
        if node.get("pid") == pid and node.get("visible"):
            rect, inner = node["rect"], node["window_rect"]
            found[node["name"]] = (rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"])
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)

    walk(swaymsg("-t", "get_tree"))
    return found


def window_of(accessible):
    while accessible.parent is not None and accessible.parent.getRoleName() != "application":
        accessible = accessible.parent
    return accessible


def on_screen(accessible):
    """Where the middle of an accessible is on the screen. Qt on Wayland knows
    no place of its windows: it reports places within the window, which sway's
    tree puts on the screen."""
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    window = window_of(accessible)
    x, y, _, _ = views(accessible.get_process_id())[window.name]
    return x + box.x + box.width // 2, y + box.y + box.height // 2


def move_to(x, y):
    run("swaymsg", "seat", "-", "cursor", "set", str(x), str(y))


def press_at(x, y, times=1):
    move_to(x, y)
    for _ in range(times):
        run("swaymsg", "seat", "-", "cursor", "press", "button1")
        run("swaymsg", "seat", "-", "cursor", "release", "button1")


def click(accessible, times=1):
    press_at(*on_screen(accessible), times=times)


def keys_of(name):
    """wtype's arguments for one xdotool-style key: "ctrl+a", "Return"."""
    *modifiers, key = name.split("+")
    arguments = []
    for modifier in modifiers:
        arguments += ["-M", MODIFIERS[modifier]]
    arguments += ["-k", key]
    for modifier in reversed(modifiers):
        arguments += ["-m", MODIFIERS[modifier]]
    return arguments


# Each wtype is a keyboard of its own, whose keymap the client takes with the
# first key: that key can be lost, so a lone Shift goes first.
FIRST = ["-k", "Shift_L"]


def key(*names):
    run("wtype", *FIRST, *[argument for name in names for argument in keys_of(name)])


def type_text(text):
    run("wtype", *FIRST, "--", text)


def hold(name):
    """A key held down for HOLD_MS, then let go; wait() on the result for the
    release. The keyboard must live on while the key is down."""
    return subprocess.Popen(["wtype", *FIRST, "-P", name, "-s", str(HOLD_MS), "-p", name], env=TOOL_ENVIRONMENT)


def screenshot(path):
    run("grim", path)


class ProtocolLog:
    """The program's toplevels and popups as it asked the compositor for
    them, from its WAYLAND_DEBUG log: object ids are reused, so the log is
    read in order and only the living objects are kept."""

    REQUEST = re.compile(r"^\[[\d.]+\]\s+-> (\w+)@(\d+)\.(\w+)\((.*)\)$")

    def __init__(self, path):
        self.path = path

    def objects(self):
        toplevels, popups = {}, set()
        with open(self.path, errors="replace") as log:
            for line in log:
                request = self.REQUEST.match(line.rstrip("\n"))
                if request is None:
                    continue
                interface, number, name, arguments = request.groups()
                if interface == "xdg_surface" and name == "get_toplevel":
                    toplevels[self.new_id(arguments)] = {"title": None, "parent": None}
                elif interface == "xdg_surface" and name == "get_popup":
                    popups.add(self.new_id(arguments))
                elif interface == "xdg_toplevel" and number in toplevels:
                    if name == "set_title":
                        toplevels[number]["title"] = json.loads(arguments)
                    elif name == "set_parent":
                        parent = re.search(r"xdg_toplevel@(\d+)", arguments)
                        toplevels[number]["parent"] = parent and parent.group(1)
                    elif name == "destroy":
                        del toplevels[number]
                elif interface == "xdg_popup" and name == "destroy":
                    popups.discard(number)
        return toplevels, popups

    @staticmethod
    def new_id(arguments):
        return re.search(r"new id \w+@(\d+)", arguments).group(1)

    def parent_of(self, title):
        """The title of the window the toplevel titled so was made a transient
        of, None for none."""
        toplevels, _ = self.objects()
        for toplevel in toplevels.values():
            if toplevel["title"] == title:
                parent = toplevels.get(toplevel["parent"])
                return parent and parent["title"]
        raise AssertionError(f"no window titled {title!r}")

    def popups(self):
        return len(self.objects()[1])
