"""The driver for Linux: the Qt window under X with openbox, driven with
xdotool and read through the accessibility tree (AT-SPI), as screen readers
read it. The reading is AT-SPI's alone: a driver for another display server
takes it with an input half of its own in XInput's place."""

import errno
import os
import subprocess

import pyatspi
from gi.repository import GLib

from driver import HeldPipe, centre, wait_for
from x_cursors import Cursors
from x_input import XInput

PROGRAM = os.environ["PAIRVANE_PROGRAM"]
CONTROLS = {
    "source": ("text", "Source :"), "dest": ("text", "Destination :"),
    "choose source": ("push button", "Choose the source file"), "choose dest": ("push button", "Choose the destination file"),
    "go": ("push button", "Go"), "source label": ("label", "Source :"), "dest label": ("label", "Destination :"),
    "ok": ("push button", "OK"),
}
REASONS = {"missing": errno.ENOENT, "missing folder": errno.ENOENT, "folder": errno.EISDIR}
ICONS = {"Information": "information", "Error": "error"}
MENU_KEYS = {"exit": ("alt+f", "e"), "about": ("alt+h", "a")}
# Checks of the Qt window itself, beside the scenarios.
SUITES = ("qt_window_test",)


def settled(what, predicate):
    # Objects of a window that is opening or closing come and go under the query.
    return wait_for(what, predicate, passing=Exception)


def has(accessible, state):
    return accessible.getState().contains(state)


def showing(accessible):
    return has(accessible, pyatspi.STATE_SHOWING)


def descendants(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from descendants(child)


def find(root, role, name=None):
    return next((a for a in descendants(root) if a.getRoleName() == role and (name is None or a.name == name)), None)


def names(root, role):
    return [a.name for a in descendants(root) if a.getRoleName() == role and a.name]


class Driver(XInput):
    unavailable = {"title bars": "openbox draws the windows' title bars; the program draws none"}

    def start(self, folder, arguments, dpi):
        self.places = {}
        self.set_dpi(dpi)
        environment = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        return subprocess.Popen([PROGRAM, *arguments], cwd=folder, env=environment)

    def main_window(self, program):
        self.app = settled("the program on the accessibility bus", lambda: next(
            (app for app in pyatspi.Registry.getDesktop(0) if app is not None and app.get_process_id() == program.pid), None))
        self.main_shown = self.wait_window("frame", "Pairvane")
        self.ratio = self.pixel_ratio(self.main_shown)
        return self.main_shown

    def pixel_ratio(self, window):
        """Pixels to each of the units Qt gives places in, which the desktop's
        scale makes larger than a pixel: the window's width as the X server
        has it against Qt's."""
        frame, (left, right, top, bottom) = self.framed(window)
        return (frame.width - left - right) / window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width

    def gone(self, program):
        return not self.shown_windows(program)

    def windows(self, program):
        titles = [child.name for child in self.app if child is not None and showing(child)]
        return titles + [name for name in self.shown_windows(program) if name not in titles]

    def window(self, role, name):
        return next((child for child in self.app
                     if child is not None and child.getRoleName() == role and child.name == name and showing(child)), None)

    def wait_window(self, role, name):
        return settled(f"{role} '{name}'", lambda: self.window(role, name))

    def wait_gone(self, window):
        try:
            role, name = window.getRoleName(), window.name
        except GLib.GError:
            return  # its object already taken off the bus
        settled(f"'{name}' to close", lambda: not self.window(role, name))

    def wait_active(self, window):
        settled(f"'{window.name}' active", lambda: has(window, pyatspi.STATE_ACTIVE))

    def held_destination(self, folder):
        path = os.path.join(folder, "held.bin")
        return HeldPipe(path, self.program_path(path))

    def program_path(self, path):
        return path

    def reason(self, code):
        return os.strerror(REASONS[code])

    def control(self, window, name):
        found = find(window, *CONTROLS[name])
        if found is None:
            raise LookupError("no control " + name)
        # Its place, read now: a stopped program answers no query, and a click then needs it.
        self.places[found.path] = self.extents(found)
        return found

    def text(self, control):
        return control.queryText().getText(0, -1) if control.getRoleName() == "text" else control.name

    def state(self, control):
        editable = None
        if control.getRoleName() == "text":
            # A screen reader may go by either state: the two must agree.
            editable = has(control, pyatspi.STATE_EDITABLE)
            if editable == has(control, pyatspi.STATE_READ_ONLY):
                editable = "editable and read-only alike"
        return {"enabled": has(control, pyatspi.STATE_ENABLED), "editable": editable}

    def focused(self, window):
        return next((name for name in ("source", "dest", "choose source", "choose dest", "go")
                     if has(self.control(window, name), pyatspi.STATE_FOCUSED)), None)

    def rect(self, accessible):
        return self.places.get(accessible.path) or self.extents(accessible)

    def extents(self, accessible):
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return tuple(round(place * self.ratio) for place in (box.x, box.y, box.x + box.width, box.y + box.height))

    def client(self, window):
        left, top, right, bottom = self.rect(window)
        menu = find(window, "menu bar")
        below = self.rect(menu)[3] if menu else top
        return left, below, right - left, bottom - below

    def set_text(self, control, text):
        self.type_into(control, text)

    def type_into(self, control, text):
        self.click(control)
        settled("the field focused", lambda: has(control, pyatspi.STATE_FOCUSED))
        self.key("ctrl+a", "BackSpace")
        if text:
            self.type_text(text)
        settled(f"the field to read {text!r}", lambda: self.text(control) == text)

    def message(self, title):
        # Keys go to the active window: the window manager must have given it the focus.
        box = self.wait_shown("alert", title)
        return box, names(box, "label"), names(box, "push button")

    def learn_pointers(self, *names):
        if not hasattr(self, "cursors"):
            self.cursors, self.frames = Cursors(), {}
        for name in names:
            self.frames.setdefault(name, self.cursors.theme_frames(name))

    def wait_pointer(self, spot, name):
        self.move_to(*spot)
        try:
            wait_for(f"the {name} pointer at {spot}", lambda: self.cursors.shown() in self.frames[name])
        except AssertionError as failure:
            shown = self.cursors.shown()
            seen = next((other for other, frames in self.frames.items() if shown in frames), "a cursor of another shape")
            raise AssertionError(f"{failure}; it shows {seen}, {shown[0]}x{shown[1]} held at {shown[2]},{shown[3]}") from None

    def message_icon(self, box):
        """The icon as a screen reader hears it: by its name."""
        names = [a.name for a in descendants(box) if a.getRoleName() == "image"]
        return ICONS.get(names[0], names[0]) if len(names) == 1 else names

    def open_dialog(self, chooser, title):
        self.click(chooser)
        return self.wait_shown("dialog", title)

    def dialog_name_field(self, dialog):
        return settled("the file name field", lambda: find(dialog, "text", "File name:"))

    def dialog_filters(self, dialog):
        return names(dialog, "combo box")

    def double_click_listed(self, dialog, name):
        # The dialog fills its list from a thread of its own, and the list's
        # cells are made and dropped as it fills: a cell found a moment before
        # may be gone, or have a parent that is none, when its place is read.
        # Both are asked again, together, until they hold.
        def spot():
            cell = find(dialog, "table cell", name) or find(dialog, "list item", name)
            return cell and centre(self.rect(cell))
        self.click_at(*settled(name + " in the list", spot), times=2)

    def open_about(self, window):
        self.key("alt+h")
        settled("Help > About...", lambda: next(
            (item for item in descendants(window) if item.getRoleName() == "menu item" and item.name == "About..." and showing(item)), None))
        self.key("a")
        return self.about()

    def about(self):
        return self.wait_shown("dialog", "About")

    def menu_command(self, window, item):
        # No route past the menu here: its keys, which go in order with the mouse's clicks.
        self.key(*MENU_KEYS[item])

    def push(self, control):
        self.click(control)

    def about_texts(self, about):
        return names(about, "label")

    def pressed(self, about):
        return has(self.control(about, "ok"), pyatspi.STATE_PRESSED)

    def title(self, window):
        return window.name

    def text_scale(self, dpi):
        """The forms' text is 13 pixels high at 96 dots an inch; a label takes
        the height of its text."""
        left, top, right, bottom = self.rect(self.control(self.main_shown, "source label"))
        return (bottom - top) / 13
