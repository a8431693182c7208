"""What the drivers of Wayland compositors share: the Qt window on Qt's
Wayland platform, read through the accessibility tree as under X (x_driver),
with places within its windows that the compositor puts on the screen; what
the program asked of the compositor (which window a dialog belongs to, its
popups) from the protocol log libwayland writes for it (WAYLAND_DEBUG)."""

import json
import os
import re
import subprocess

import pyatspi

import x_driver
from driver import SHOTS, wait_for

PROGRAM = os.environ["PAIRVANE_PROGRAM"]
# Tools are clients too; their own protocol log is not wanted.
TOOLS = {name: value for name, value in os.environ.items() if name != "WAYLAND_DEBUG"}


def tool(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True, env=TOOLS).stdout


def ppm(data):
    """The pixels of a binary PPM, by row, as (red, green, blue)."""
    magic, width, height, _, pixels = data.split(maxsplit=4)
    assert magic == b"P6", magic
    width, height = int(width), int(height)
    return [[tuple(pixels[3 * (row * width + column):3 * (row * width + column) + 3]) for column in range(width)]
            for row in range(height)]


def read(path):
    with open(path, errors="replace") as log:
        return log.read()


class ProtocolLog:
    """The program's toplevels and popups as it asked the compositor for
    them. Object ids are reused: the log is read in order and only the
    living objects kept."""

    REQUEST = re.compile(r"^\[\s*[\d.]+\]\s+-> (\w+)@(\d+)\.(\w+)\((.*)\)$")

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
        """(True, the title of the parent or None) for a living toplevel of
        that title; None while there is none."""
        toplevels, _ = self.objects()
        for toplevel in toplevels.values():
            if toplevel["title"] == title:
                parent = toplevels.get(toplevel["parent"])
                return True, parent and parent["title"]
        return None

    def popups(self):
        return len(self.objects()[1])

    def pointers_given(self):
        """How many times the program has given its pointer a picture."""
        return len(re.findall(r"-> wl_pointer@\d+\.set_cursor\(", read(self.path)))


class Driver(x_driver.Driver):
    """The reading half of a Wayland compositor's driver. Its input half
    gives views(pid): where the content of each window of process pid that
    the compositor shows is on the screen, by title, in units of the output's
    scale; and scale, that scale."""

    def __init__(self):
        self.log = ProtocolLog(os.path.join(SHOTS, "program.log"))

    def start(self, folder, arguments, dpi, **environment):
        self.places = {}
        environment = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client", **environment)
        with open(self.log.path, "w") as log:
            self.program = subprocess.Popen([PROGRAM, *arguments], cwd=folder, env=environment, stderr=log)
        return self.program

    def extents(self, accessible):
        """Qt on Wayland knows no place of its windows: it gives places within
        the window, which the compositor puts on the screen, both in units of
        the output's scale."""
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        window = accessible
        while window.parent is not None and window.parent.getRoleName() != "application":
            window = window.parent
        x, y = wait_for(f"the compositor showing '{window.name}'",
                        lambda: self.views(accessible.get_process_id()).get(window.name))
        return tuple(round(place * self.scale) for place in (x + box.x, y + box.y, x + box.x + box.width, y + box.y + box.height))

    def pixel_ratio(self, window):
        return self.scale

    def owner(self, window):
        # Qt may call a window active before it has asked the compositor for it.
        return wait_for(f"'{window.name}' in the protocol log", lambda: self.log.parent_of(window.name))[1]

    def shown_windows(self, program):
        """Its windows' titles, and a popup (a menu, a completion list) as
        "popup": the compositor's windows hold no popups, the protocol log does."""
        popups = self.log.popups() if program.poll() is None else 0
        return list(self.views(program.pid)) + ["popup"] * popups
