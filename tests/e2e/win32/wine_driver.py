"""The driver for Windows: pairvane.exe under Wine, in X with openbox,
driven with xdotool and read by the window driver (window_driver.exe, the
system's own calls from a program beside it); the pointer and the message
boxes' icons read from the X server against the system's own cursors and
icons drawn by that driver."""

import hashlib
import json
import os
import subprocess
import time

from driver import TIMEOUT, wait_for
from x_input import XInput

WINE = os.environ["PAIRVANE_WINE"]
PROGRAM = os.environ["PAIRVANE_PROGRAM"]
DRIVER = os.environ["PAIRVANE_DRIVER"]
SYSTEM_TEXT = os.environ["PAIRVANE_SYSTEM_TEXT"]

MAIN_CLASS, ABOUT_CLASS, BOX_CLASS = "TfrmMain", "TfrmAbout", "#32770"
# Each form's controls are numbered from 101 in its description's order, the
# menu's items from 201 in the menu's order.
MAIN_CONTROLS = {"source label": 101, "dest label": 102, "source": 103, "dest": 104, "choose source": 105,
                 "choose dest": 106, "go": 107}
ABOUT_CONTROLS = {"ok": 105}
CONTROLS = {**MAIN_CONTROLS, **ABOUT_CONTROLS}
COMMANDS = {"exit": 202, "about": 204}
LBL_TITLE, LBL_DESC, LBL_VERSION, LBL_BY = range(101, 105)
SS_ICON, SS_TYPEMASK = 0x3, 0x1F
# The system's error codes for the failures the scenarios name.
REASONS = {"missing": 2, "missing folder": 3, "folder": 5}
# Checks of the Win32 window itself, beside the scenarios.
SUITES = ("win32_window_test",)


class Driver(XInput):
    unavailable = {
        "file list": "the items of Wine's file list cannot be placed from another process without writing into its memory",
        "title bars": "openbox draws the title bars of Wine's windows; the program draws none",
    }

    def __init__(self):
        super().__init__()
        self.x.xfixes_query_version()
        # One driver program for the session, ending with its input: each
        # start of a program under Wine costs a third of a second.
        self.process = subprocess.Popen([WINE, DRIVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, encoding="utf-8")
        self.dpi, self.cursors, self.icon_samples = None, {}, {}

    def ask(self, *fields):
        self.process.stdin.write("\t".join(str(field) for field in fields) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("the window driver ended")
        answer = json.loads(line)
        # The driver's waits end in an error: a failed check, as any other.
        if "error" in answer:
            raise AssertionError(f"{' '.join(map(str, fields))}: {answer['error']}")
        return answer

    def main_shown(self):
        return self.ask("find", MAIN_CLASS, "")["window"]

    def info(self, window):
        return self.ask("info", window["hwnd"])["window"]

    def top_level(self):
        return self.ask("windows")["windows"]

    def start(self, folder, arguments, dpi):
        if dpi != self.dpi:
            # Read by each program as it starts.
            self.ask("set-dpi", dpi)
            self.dpi = dpi
        assert self.main_shown() is None, "a program of an earlier test is still there"
        return subprocess.Popen([WINE, PROGRAM, *arguments], cwd=folder)

    def main_window(self, program):
        self.main = self.wait_window(MAIN_CLASS, "Pairvane")
        return self.main

    def gone(self, program):
        return not self.main_shown() and not any(window["class"] == BOX_CLASS for window in self.top_level())

    def windows(self, program):
        return [window["text"] for window in self.top_level()
                if window["pid"] == self.main["pid"] or window["class"] == BOX_CLASS]

    def wait_window(self, class_name, caption):
        return self.ask("wait-window", class_name, caption, int(TIMEOUT * 1000))["window"]

    def wait_gone(self, window):
        self.ask("wait-gone", window["hwnd"], int(TIMEOUT * 1000))

    def wait_active(self, window):
        """Keys go to the window the system and the window manager both made active."""
        wait_for(f"'{window['text']}' active", lambda: self.ask("focus", window["hwnd"])["foreground"] == window["hwnd"])
        wait_for(f"'{window['text']}' active on the X side", lambda: self.active_window_name() == window["text"])

    def held_destination(self, folder):
        """A named pipe of the window driver's: pipes have a namespace of their own on Windows."""
        driver = self
        pipe = self.ask("hold-pipe")

        class Held:
            name = pipe["name"]

            def let_go(self):
                driver.ask("let-go", pipe["pipe"])

            def received(self):
                return driver.ask("pipe-received", pipe["pipe"], int(TIMEOUT * 1000))["count"]
        return Held()

    def program_path(self, path):
        """Through the prefix's drive for /."""
        return "Z:" + path.replace("/", "\\")

    def reason(self, code):
        return subprocess.run([WINE, SYSTEM_TEXT, str(REASONS[code])], capture_output=True, text=True, check=True).stdout

    def control(self, window, name):
        return self.ask("child", window["hwnd"], CONTROLS[name])["window"]

    def text(self, control):
        return self.info(control)["text"]

    def state(self, control):
        found = self.info(control)
        return {"enabled": found["enabled"], "editable": not found["readonly"] if "readonly" in found else None}

    def focused(self, window):
        focus = self.ask("focus", window["hwnd"])
        controls = ABOUT_CONTROLS if window["class"] == ABOUT_CLASS else MAIN_CONTROLS
        return next((name for name, number in controls.items() if focus["focus"] and number == focus["focus_id"]), None)

    def rect(self, window):
        # As it was found: a stopped program's windows stay where they were.
        return window["rect"]

    def client(self, window):
        return self.info(window)["client"]

    def screen_size(self):
        screen = self.ask("screen")
        return screen["width"], screen["height"]

    def title(self, window):
        return window["text"]

    def set_text(self, control, text):
        self.ask("settext", control["hwnd"], text)
        wait_for(f"the field to read {text!r}", lambda: self.text(control) == text)

    def type_into(self, control, text):
        self.click(control)
        wait_for("the field focused", lambda: self.ask("focus", control["hwnd"])["focus"] == control["hwnd"])
        self.set_text(control, "")
        self.type_text(text)
        # An Enter typed before the text has arrived is lost now and then.
        wait_for(f"the field to read {text!r}", lambda: self.text(control) == text)

    def message(self, title):
        box = self.wait_shown(BOX_CLASS, title)
        children = self.ask("children", box["hwnd"])["children"]
        box["icons"] = [child for child in children
                        if child["class"] == "Static" and child["style"] & SS_TYPEMASK == SS_ICON and child["visible"]]
        texts = [child["text"] for child in children if child["id"] == 0xFFFF]
        return box, texts, [child["text"] for child in children if child["class"] == "Button" and child["visible"]]

    def message_icon(self, box):
        """Which of the system's icons the box's one icon shows, or None."""
        assert len(box["icons"]) == 1, box["icons"]
        left, top, right, bottom = rect = box["icons"][0]["rect"]
        size = right - left
        pixels = self.screen_pixels(rect)
        shown = [pixels[index * 3:index * 3 + 3] for index in range(size * (bottom - top))]
        matches = [name for name, covered in self.icons(size).items()
                   if all(shown[index] == colour for index, colour in covered.items())]
        return matches[0] if len(matches) == 1 else None

    def open_dialog(self, chooser, title):
        self.click(chooser)
        return self.wait_shown(BOX_CLASS, title)

    def dialog_name_field(self, dialog):
        # The dialog opens with the file name field focused.
        focus = wait_for("the file name field focused", lambda: self.ask("focus", dialog["hwnd"])["focus"])
        field = self.ask("info", focus)["window"]
        assert field["class"] == "Edit", field
        return field

    def dialog_filters(self, dialog):
        return [child["text"] for child in self.ask("children", dialog["hwnd"])["children"] if child["class"] == "ComboBox"]

    def open_about(self, window):
        self.key("alt+h")
        self.key("a")
        return self.about()

    def about(self):
        return self.wait_shown(ABOUT_CLASS, "About")

    def menu_command(self, window, item):
        self.ask("command", window["hwnd"], COMMANDS[item])

    def push(self, control):
        # Posted, as the command is, into the program's queue.
        self.ask("click", control["hwnd"])

    def about_texts(self, about):
        return [self.text(self.ask("child", about["hwnd"], number)["window"]) for number in (LBL_TITLE, LBL_DESC, LBL_VERSION, LBL_BY)]

    def pressed(self, about):
        return self.ask("button-state", self.control(about, "ok")["hwnd"])["pushed"]

    def text_scale(self, dpi):
        """The forms' text (MS Sans Serif, 11 pixels) is 13 high at 96 dots an inch."""
        return self.ask("text-height", "MS Sans Serif", -11, dpi)["height"] / 13

    def pointer_image(self):
        """What the X server draws for the pointer now: the one trace of a
        Windows cursor outside the program. None between two cursors."""
        image = self.x.xfixes_get_cursor_image(self.x.screen().root)
        if image.width <= 1:
            return None
        return image.width, image.height, image.xhot, image.yhot, hashlib.sha1(bytes(str(list(image.cursor_image)), "ascii")).hexdigest()

    def learn_pointers(self, *names):
        for name in names:
            if name not in self.cursors:
                self.cursors[name] = self.cursor_frames(name)
        frames = [self.cursors[name] for name in names]
        assert sum(map(len, frames)) == len(frozenset().union(*frames)), "two cursors look alike"

    def cursor_frames(self, name):
        """Every picture the pointer takes over a window of the driver's showing
        the system's cursor of that name: Wine's hourglass turns, a frame at a time."""
        sample = self.ask("cursor-sample", name)["window"]
        try:
            # A move within the window, for its cursor to be asked for.
            left, top = sample["rect"][:2]
            self.move_to(left + 30, top + 30)
            self.move_to(left + 31, top + 30)
            self.ask("cursor-sample-shown", int(TIMEOUT * 1000))
            first = wait_for(name + " cursor shown", self.pointer_image)
            frames, turned, still_until = {first}, False, time.monotonic() + 1
            # Until the first picture comes round again, or none other comes.
            while True:
                now = self.pointer_image()
                if now == first and turned or not turned and time.monotonic() > still_until:
                    return frozenset(frames)
                if now not in (None, first):
                    turned = True
                    frames.add(now)
                if time.monotonic() > still_until + TIMEOUT:
                    raise AssertionError(name + " cursor never came round")
                time.sleep(0.005)
        finally:
            self.ask("sample-off")

    def wait_pointer(self, spot, name):
        self.move_to(*spot)
        wait_for(f"the {name} pointer at {spot}", lambda: self.pointer_image() in self.cursors[name])

    def screen_pixels(self, rect):
        """The screen's pixels in a rectangle, as the X server shows them, once two looks agree."""
        left, top, right, bottom = rect
        previous = None

        def steady():
            nonlocal previous
            now = subprocess.run(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "-depth", "8", "rgb:-"],
                                 capture_output=True, check=True).stdout
            agreed, previous = now == previous, now
            return agreed and now

        return wait_for("the screen to settle", steady)

    def icons(self, size):
        """The system's message box icons as drawn here, each by the pixels it
        covers whole: those that are the same drawn on black and on white."""
        if size not in self.icon_samples:
            samples = {}
            for name in ("information", "error", "warning", "question"):
                try:
                    sample = self.ask("icon-sample", name, size, int(TIMEOUT * 1000))["window"]
                    left, top = sample["client"][:2]
                    pixels = self.screen_pixels([left, top, left + 2 * size, top + size])
                finally:
                    self.ask("sample-off")
                row = 2 * size * 3
                on_black = [pixels[y * row + x * 3:y * row + x * 3 + 3] for y in range(size) for x in range(size)]
                on_white = [pixels[y * row + (size + x) * 3:y * row + (size + x) * 3 + 3] for y in range(size) for x in range(size)]
                samples[name] = {index: black for index, (black, white) in enumerate(zip(on_black, on_white)) if black == white}
                assert len(samples[name]) > size * size // 4, f"the {name} icon sample covers almost nothing"
            self.icon_samples[size] = samples
        return self.icon_samples[size]
