"""The driver for Weston: the Qt window on Qt's Wayland platform in Weston's
desktop shell on its headless backend, where the title bars are left to the
program and Qt draws them. Read as on every Wayland compositor
(wayland_client). A headless Weston has no seat, so no keyboard and no
pointer: the window is worked as an assistive technology works it, through
AT-SPI's actions and editable text. Where its windows are comes from
Weston's scene graph, what is drawn from Weston's screenshots, both through
Weston's debug protocol."""

import glob
import os
import re
import subprocess
import tempfile
from collections import Counter

from gi.repository import Gio, GLib

import wayland_client
from driver import SHOTS, wait_for
from wayland_client import ppm, tool
from x_driver import descendants, settled

NO_SEAT = ("a headless Weston has no seat: no key and no click reaches the window, which is worked through AT-SPI's "
           "actions instead, and those reach a control whichever window has the keyboard and whether or not a "
           "modal box is above it; what only input given as a user gives it shows (keys, focus, typing, modality, "
           "input queued while the program is stopped) is not checked here")
MENU_ITEMS = {"exit": "Exit", "about": "About..."}
# A mapped window of the desktop shell's layer: its whole surface, then the
# part Qt marks opaque, its content inside the title bar and borders it draws.
VIEW = re.compile(r"View \d+ \(role xdg_toplevel, PID (\d+), surface ID \d+, top-level window '(.*)'(?: of [^,]*)?, "
                  r"0x[0-9a-f]+\):\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\n"
                  r"\s*\[opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\]")
OUTPUT = re.compile(r"Output \d+ \(.*\):\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")
# A pixel is drawn on the title bar when a channel differs from the bar's
# own colour by more than this: the title's, boxes' and icon's, blended edges
# too, in the lighter grey of an inactive window as well.
INK = 16
# Columns with nothing drawn between two things in the bar: more than a
# space of the title's font leaves, fewer than Qt leaves before its boxes.
GAP = 6
# Qt cuts the title 5 columns before its first box, whose drawing starts 4
# columns inside it: a title cut there leaves 8 empty columns before the box,
# or 2 more where the cut falls between two letters or on a faint edge.
CUT_GAP = 10
# Qt's title bar's rounded corners show what is behind them.
CORNER = 3


class WestonInput:
    """The input and screen half of the driver, in x_input.XInput's place:
    Weston's scene graph and screenshots, and AT-SPI's actions for input."""

    def __init__(self):
        super().__init__()
        self.scale = 1
        self.a11y = None

    def scene(self):
        return tool("weston-debug", "scene-graph")

    def surfaces(self, pid):
        """The windows of process pid that Weston shows, by title: the rect of
        each one's whole surface, and of its content."""
        views = [match.groups() for match in VIEW.finditer(self.scene())]
        return {view[1]: (tuple(map(int, view[2:6])), tuple(map(int, view[6:10]))) for view in views if int(view[0]) == pid}

    def views(self, pid):
        return {title: content[:2] for title, (surface, content) in self.surfaces(pid).items()}

    def screen_size(self):
        left, top, right, bottom = map(int, OUTPUT.search(self.scene()).groups())
        return right - left, bottom - top

    def wait_active(self, window):
        # No seat, so no window ever takes the keys: shown is all there is.
        wait_for(f"Weston showing '{window.name}'", lambda: window.name in self.views(self.program.pid))

    def no_seat(self, *arguments):
        raise AssertionError("no input but AT-SPI's here: " + NO_SEAT)

    key = type_text = hold_key = move_to = click_at = no_seat

    def act(self, accessible, name):
        """The accessible's action of that name, without waiting for its
        answer, which Qt gives only once what the action set off is done: a
        modal box runs in it until closed."""
        if self.a11y is None:
            session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                        GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
            self.a11y = Gio.DBusConnection.new_for_address_sync(
                address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None, None)
        actions = accessible.queryAction()
        index = next((i for i in range(actions.nActions) if actions.getName(i) == name), None)
        if index is None:
            raise LookupError(f"no action {name} on '{accessible.name}'")
        # No answer asked for: none is waited for.
        self.a11y.call(accessible.app.bus_name, accessible.path, "org.a11y.atspi.Action", "DoAction",
                       GLib.Variant("(i)", (index,)), None, Gio.DBusCallFlags.NONE, -1, None, None)
        self.a11y.flush_sync(None)

    def click(self, control, times=1):
        assert times == 1, "no double click through AT-SPI"
        self.act(control, "Press")

    def screenshot(self, name):
        with open(os.path.join(SHOTS, name + ".png"), "wb") as shot:
            shot.write(self.shoot("png"))

    def shoot(self, kind, crop=None):
        """The output as Weston's screenshooter saw it, as an image of that
        kind, cut to crop (left, top, width, height)."""
        with tempfile.TemporaryDirectory() as folder:
            # It writes into the folder it runs in, under a name of its own.
            subprocess.run(["weston-screenshooter"], check=True, capture_output=True, cwd=folder, env=wayland_client.TOOLS)
            taken, = glob.glob(os.path.join(folder, "*.png"))
            cut = ["-crop", "{2}x{3}+{0}+{1}".format(*crop), "+repage"] if crop else []
            return subprocess.run(["convert", taken, *cut, kind + ":-"], check=True, capture_output=True).stdout

    def title_bar(self, window):
        """What Qt drew in the window's title bar, above its content: the
        room, in columns, between the end of the title (the run of drawn
        columns nearest the bar's middle) and where Qt cuts it; and how many
        boxes are drawn right of the title."""
        (left, top, right, _), content = wait_for(f"Weston showing '{window.name}'",
                                                   lambda: self.surfaces(self.program.pid).get(window.name))
        crop = (left, top + CORNER, right - left, content[1] - top - CORNER)
        # Drawn once the last two screenshots agree.
        shots = [self.shoot("ppm", crop)]
        wait_for(f"'{window.name}' drawn", lambda: shots.append(self.shoot("ppm", crop)) or shots[-1] == shots[-2])
        rows = ppm(shots[-1])
        bar = Counter(pixel for row in rows for pixel in row).most_common(1)[0][0]
        drawn = [any(max(abs(a - b) for a, b in zip(row[column], bar)) > INK for row in rows)
                 for column in range(right - left)]
        runs = []
        for column, ink in enumerate(drawn):
            if ink and runs and column - runs[-1][1] <= GAP:
                runs[-1][1] = column
            elif ink:
                runs.append([column, column])
        middle = (right - left) / 2
        title = min(runs, key=lambda run: 0 if run[0] <= middle <= run[1] else min(abs(end - middle) for end in run))
        boxes = [run for run in runs if run[0] > title[1]]
        if not boxes:
            raise AssertionError(f"no box drawn beside the title of '{window.name}'")
        return boxes[0][0] - title[1] - 1 - CUT_GAP, len(boxes)


class Driver(WestonInput, wayland_client.Driver):
    unavailable = {
        "input": NO_SEAT,
        "frame close box": "the close box of Qt's title bar takes a pointer's click alone, and " + NO_SEAT,
        "placement": "a Wayland client cannot place its windows; where they go is the compositor's (Weston's desktop "
                     "shell puts each one at a random place), and what the program can say, which window a dialog "
                     "belongs to, is checked instead",
        "scale": "a headless Weston's output takes its scale as Weston starts, and Weston 10 changes no output's "
                 "scale while it runs: this run's Weston is at scale 1",
        "boxes as the forms ask": "Qt 6.4's only title bar (its bradient decoration) draws close, maximise and "
                                  "minimise boxes on every window whatever its flags, and Debian 12 ships no "
                                  "QtWaylandClient private headers to build a title bar of the program's own with",
    }

    def set_text(self, control, text):
        control.queryEditableText().setTextContents(text)
        settled(f"the field to read {text!r}", lambda: self.text(control) == text)

    def menu_command(self, window, item):
        menu_item = settled(MENU_ITEMS[item], lambda: next(
            (a for a in descendants(window) if a.getRoleName() == "menu item" and a.name == MENU_ITEMS[item]),
            None))
        self.act(menu_item, "Press")

    def open_about(self, window):
        self.menu_command(window, "about")
        return self.about()

    def push(self, control):
        self.click(control)
