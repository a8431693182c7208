"""The Windows window as a user meets it, under Wine in a desktop session with
a window manager: driven with X input (xdotool), read through the window
driver (the system's own calls from a program beside it) and, for the
pointer, from the X server. Every wait is on state."""

import atexit
import hashlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from Xlib import display as xdisplay

WINE = os.environ["PAIRVANE_WINE"]
PROGRAM = os.environ["PAIRVANE_PROGRAM"]
DRIVER = os.environ["PAIRVANE_DRIVER"]
SYSTEM_TEXT = os.environ["PAIRVANE_SYSTEM_TEXT"]
SHOTS = os.environ["PAIRVANE_SHOTS"]
VERSION = os.environ["PAIRVANE_VERSION"]
TIMEOUT = float(os.environ.get("PAIRVANE_E2E_TIMEOUT", "20"))

MAIN_CLASS, ABOUT_CLASS, BOX_CLASS = "TfrmMain", "TfrmAbout", "#32770"
EDT_SOURCE, EDT_DEST, SB_SOURCE, SB_DEST, BTN_GO, LBL_SOURCE, LBL_DEST = range(101, 108)
CMD_EXIT, CMD_ABOUT = 201, 202
LBL_TITLE, LBL_DESC, LBL_VERSION, LBL_BY, BTN_OK = range(301, 306)
WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME, WS_SYSMENU, WS_CAPTION, WS_TABSTOP = (
    0x20000, 0x10000, 0x40000, 0x80000, 0xC00000, 0x10000)
WS_EX_TOOLWINDOW = 0x80
SS_ICON, SS_TYPEMASK = 0x3, 0x1F
IDOK = 1


def wait_for(what, predicate, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


class Driver:
    """The window driver, one program for the whole session."""

    def __init__(self):
        self.process = subprocess.Popen([WINE, DRIVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, encoding="utf-8")

    def ask(self, *fields):
        self.process.stdin.write("\t".join(str(field) for field in fields) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("the window driver ended")
        answer = json.loads(line)
        if "error" in answer:
            raise LookupError(f"{fields[0]}: {answer['error']}")
        return answer

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.write("quit\n")
            self.process.stdin.close()
            self.process.wait(timeout=TIMEOUT)

    def find(self, class_name, caption=""):
        return self.ask("find", class_name, caption)["window"]

    def info(self, window):
        return self.ask("info", window["hwnd"])["window"]

    def control(self, window, control_id):
        return self.ask("child", window["hwnd"], control_id)["window"]

    def text(self, window):
        return self.info(window)["text"]

    def focus_id(self, window):
        focus = self.ask("focus", window["hwnd"])
        return focus["focus_id"] if focus["focus"] else None

    def windows(self):
        return self.ask("windows")["windows"]


DRIVER_SESSION = None


def driver():
    global DRIVER_SESSION
    if DRIVER_SESSION is None:
        DRIVER_SESSION = Driver()
        atexit.register(DRIVER_SESSION.close)
    return DRIVER_SESSION


SYSTEM_TEXTS = {}


def system_text(code):
    """The system's words for an error code, as the program's messages end."""
    if code not in SYSTEM_TEXTS:
        SYSTEM_TEXTS[code] = subprocess.run([WINE, SYSTEM_TEXT, str(code)], capture_output=True, text=True, check=True).stdout
    return SYSTEM_TEXTS[code]


X = xdisplay.Display()
X.xfixes_query_version()


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


def key(*names):
    xdotool("key", "--clearmodifiers", *names)


def type_text(text):
    xdotool("type", "--delay", "2", "--", text)


def move_to(x, y):
    # Not xdotool's --sync, which waits long for a move to where the pointer already is.
    xdotool("mousemove", str(x), str(y))
    wait_for(f"the pointer at {x},{y}", lambda: pointer_at() == (x, y))


def pointer_at():
    pointer = X.screen().root.query_pointer()
    return pointer.root_x, pointer.root_y


def centre(window):
    left, top, right, bottom = window["rect"]
    return (left + right) // 2, (top + bottom) // 2


def click(window):
    move_to(*centre(window))
    xdotool("click", "1")


def screenshot(name):
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name + ".png")], check=True)


def pointer_image():
    """What the X server draws for the pointer now: the one trace of a
    Windows cursor outside the program. None between two cursors."""
    image = X.xfixes_get_cursor_image(X.screen().root)
    if image.width <= 1:
        return None
    return image.width, image.height, image.xhot, image.yhot, hashlib.sha1(bytes(str(list(image.cursor_image)), "ascii")).hexdigest()


CURSOR_FRAMES = {}


def cursor_frames(name):
    """Every picture the pointer takes over a window of the driver's showing
    the system's cursor of that name: Wine's hourglass turns, a frame at a time."""
    if name not in CURSOR_FRAMES:
        sample = driver().ask("cursor-sample", name)["window"]
        try:
            # A move within the window, for its cursor to be asked for.
            left, top = sample["rect"][:2]
            move_to(left + 30, top + 30)
            move_to(left + 31, top + 30)
            driver().ask("cursor-sample-shown", int(TIMEOUT * 1000))
            first = wait_for(name + " cursor shown", pointer_image)
            frames, turned, still_until = {first}, False, time.monotonic() + 1
            # Until the first picture comes round again, or none other comes.
            while True:
                now = pointer_image()
                if now == first and turned or not turned and time.monotonic() > still_until:
                    break
                if now not in (None, first):
                    turned = True
                    frames.add(now)
                if time.monotonic() > still_until + TIMEOUT:
                    raise AssertionError(name + " cursor never came round")
                time.sleep(0.005)
            CURSOR_FRAMES[name] = frozenset(frames)
        finally:
            driver().ask("sample-off")
    return CURSOR_FRAMES[name]


def screen_pixels(rect):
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


ICON_SAMPLES = {}


def icon_samples(size):
    """The system's message box icons as drawn here, each by the pixels it
    covers whole: those that are the same drawn on black and on white."""
    if size not in ICON_SAMPLES:
        samples = {}
        for name in ("information", "error", "warning", "question"):
            try:
                sample = driver().ask("icon-sample", name, size, int(TIMEOUT * 1000))["window"]
                left, top = sample["client"][:2]
                pixels = screen_pixels([left, top, left + 2 * size, top + size])
            finally:
                driver().ask("sample-off")
            row = 2 * size * 3
            on_black = [pixels[y * row + x * 3:y * row + x * 3 + 3] for y in range(size) for x in range(size)]
            on_white = [pixels[y * row + (size + x) * 3:y * row + (size + x) * 3 + 3] for y in range(size) for x in range(size)]
            samples[name] = {index: black for index, (black, white) in enumerate(zip(on_black, on_white)) if black == white}
            assert len(samples[name]) > size * size // 4, f"the {name} icon sample covers almost nothing"
        ICON_SAMPLES[size] = samples
    return ICON_SAMPLES[size]


def icon_shown(static):
    """Which of the system's icons an icon control shows, or None."""
    left, top, right, bottom = static["rect"]
    size = right - left
    pixels = screen_pixels(static["rect"])
    shown = [pixels[index * 3:index * 3 + 3] for index in range(size * (bottom - top))]
    matches = [name for name, covered in icon_samples(size).items() if all(shown[index] == colour for index, colour in covered.items())]
    return matches[0] if len(matches) == 1 else None


def scaled(sizes, dpi):
    """Sizes laid out for 96 dots an inch, where the forms' text (MS Sans Serif,
    11 pixels) is 13 high, grown by the height the text measures at dpi."""
    height = driver().ask("text-height", "MS Sans Serif", -11, dpi)["height"]
    ratio = height / 13
    # Near the scale itself, or the measure is not the forms' text.
    assert abs(ratio - dpi / 96) < 0.1, f"text {height} high at {dpi} dots an inch"
    return [int(size * ratio + 0.5) for size in sizes]


def windows_path(path):
    """The path as the program sees it, through the prefix's drive for /."""
    return "Z:" + path.replace("/", "\\")


def centred(inner, outer, slack=2):
    """Whether rect inner sits in the middle of rect outer, to a few pixels
    of the window manager's frame."""
    ix, iy = (inner[0] + inner[2]) / 2, (inner[1] + inner[3]) / 2
    ox, oy = (outer[0] + outer[2]) / 2, (outer[1] + outer[3]) / 2
    return abs(ix - ox) <= slack and abs(iy - oy) <= slack


class Session(unittest.TestCase):
    """One fresh program for each test, in a scratch folder of its own."""

    arguments = []
    dpi = 96
    # Unless a message box takes the focus as the program starts.
    main_active_at_start = True

    @classmethod
    def setUpClass(cls):
        driver().ask("set-dpi", cls.dpi)

    def setUp(self):
        self.driver = driver()
        base = "/dev/shm" if os.path.isdir("/dev/shm") else None
        self.folder = tempfile.mkdtemp(prefix="pairvane-wine-e2e-", dir=base)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.prepare()
        self.start()

    def start(self):
        self.assertIsNone(self.driver.find(MAIN_CLASS), "a program of an earlier test is still there")
        self.process = subprocess.Popen([WINE, PROGRAM, *self.arguments], cwd=self.folder)
        self.addCleanup(self.stop, self.process)
        self.main = self.wait_window(MAIN_CLASS, "Pairvane")
        self.source = self.driver.control(self.main, EDT_SOURCE)
        self.dest = self.driver.control(self.main, EDT_DEST)
        self.choose_source = self.driver.control(self.main, SB_SOURCE)
        self.choose_dest = self.driver.control(self.main, SB_DEST)
        self.go = self.driver.control(self.main, BTN_GO)
        if self.main_active_at_start:
            self.wait_active(self.main)

    def prepare(self):
        """What the folder holds before the program starts in it."""

    def stop(self, process):
        if process.poll() is None:
            process.kill()
        process.wait()
        # The server takes a killed program's windows down in its own time.
        wait_for("the program's windows gone", lambda: not self.driver.find(MAIN_CLASS) and not self.program_boxes())

    def path(self, name):
        return os.path.join(self.folder, name)

    def win(self, name):
        return windows_path(self.path(name))

    def write(self, name, data):
        with open(self.path(name), "wb") as out:
            out.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as source:
            return source.read()

    def wait_window(self, class_name, caption):
        try:
            return self.driver.ask("wait-window", class_name, caption, int(TIMEOUT * 1000))["window"]
        except LookupError as error:
            raise AssertionError(f"timed out waiting for {class_name} '{caption}'") from error

    def wait_gone(self, window):
        try:
            self.driver.ask("wait-gone", window["hwnd"], int(TIMEOUT * 1000))
        except LookupError as error:
            raise AssertionError(f"timed out waiting for '{window['text']}' to close") from error

    def alive(self, window):
        try:
            return self.driver.info(window)["visible"]
        except LookupError:
            return False

    def wait_active(self, window):
        """Keys go to the window the system and the window manager both made active."""
        wait_for(f"'{window['text']}' active", lambda: self.driver.ask("focus", window["hwnd"])["foreground"] == window["hwnd"])
        wait_for(f"'{window['text']}' active on the X side", lambda: subprocess.run(
            ["xdotool", "getactivewindow", "getwindowname"], capture_output=True, text=True).stdout.strip() == window["text"])

    def wait_text(self, control, expected):
        wait_for(f"control {control['id']} to read {expected!r}", lambda: self.driver.text(control) == expected)

    def wait_focus(self, control_id, window=None):
        window = window or self.main
        wait_for(f"control {control_id} focused", lambda: self.driver.focus_id(window) == control_id)

    def program_boxes(self):
        return [window for window in self.driver.windows() if window["class"] == BOX_CLASS]

    def message(self, caption):
        """The message box open, active, with its text and buttons."""
        box = self.wait_window(BOX_CLASS, caption)
        self.wait_active(box)
        children = self.driver.ask("children", box["hwnd"])["children"]
        texts = [child["text"] for child in children if child["id"] == 0xFFFF]
        buttons = [(child["id"], child["text"]) for child in children if child["class"] == "Button" and child["visible"]]
        self.icons = [child for child in children if child["class"] == "Static" and child["style"] & SS_TYPEMASK == SS_ICON and child["visible"]]
        return box, texts, buttons

    def icon(self):
        """The icon of the message box last read."""
        self.assertEqual(len(self.icons), 1)
        return icon_shown(self.icons[0])

    def close_message(self, caption, shot=None):
        """The message box read, then closed with Enter before anything is
        said of it, so that one wrong box does not hold up the next case."""
        box, texts, buttons = self.message(caption)
        icon = self.icon()
        if shot:
            screenshot(shot)
        key("Return")
        self.wait_gone(box)
        return box, texts, buttons, icon

    def set_fields(self, source, dest):
        for control, text in ((self.source, source), (self.dest, dest)):
            self.driver.ask("settext", control["hwnd"], text)
            self.wait_text(control, text)

    def state(self, control):
        found = self.driver.info(control)
        return {"enabled": found["enabled"], "readonly": found.get("readonly")}

    def client_spot(self):
        """A point of the main window's client area that no control covers."""
        x, y = self.driver.info(self.main)["client"][:2]
        return x + 3, y + 3


class StartState:
    """The window as it opens, at the scale of the class."""

    def test_window_controls_and_texts(self):
        main = self.driver.info(self.main)
        screen = self.driver.ask("screen")
        self.assertEqual(main["client"][2:], self.expected_client())
        self.assertTrue(centred(main["rect"], [0, 0, screen["width"], screen["height"]]),
                        f"{main['rect']} not centred on {screen['width']}x{screen['height']}")
        self.assertEqual(main["style"] & WS_CAPTION, WS_CAPTION)
        self.assertTrue(main["style"] & WS_SYSMENU)
        self.assertFalse(main["style"] & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), hex(main["style"]))

        expected = [
            (EDT_SOURCE, "Edit", "", {"enabled": True, "readonly": False}),
            (EDT_DEST, "Edit", "", {"enabled": True, "readonly": False}),
            (SB_SOURCE, "Button", "...", {"enabled": True, "readonly": None}),
            (SB_DEST, "Button", "...", {"enabled": True, "readonly": None}),
            (BTN_GO, "Button", "Go", {"enabled": True, "readonly": None}),
            (LBL_SOURCE, "Static", "Source :", {"enabled": True, "readonly": None}),
            (LBL_DEST, "Static", "Destination :", {"enabled": True, "readonly": None}),
        ]
        client = main["client"]
        for control_id, class_name, text, state in expected:
            with self.subTest(control=control_id):
                control = self.driver.control(self.main, control_id)
                self.assertEqual((control["class"], control["text"], self.state(control)), (class_name, text, state))
                self.assertTrue(control["visible"])
                left, top, right, bottom = control["rect"]
                self.assertTrue(client[0] <= left < right <= client[0] + client[2] and client[1] <= top < bottom <= client[1] + client[3],
                                f"{control['rect']} outside the client area {client}")
        self.assertEqual([window["class"] for window in self.driver.windows() if window["pid"] == main["pid"]], [MAIN_CLASS])
        screenshot("main-%d-dpi" % self.dpi)


class AtStart(StartState, Session):
    def expected_client(self):
        return [609, 98]

    def test_tab_order_skips_the_choosers(self):
        self.wait_focus(EDT_SOURCE)
        for chooser in (self.choose_source, self.choose_dest):
            self.assertFalse(chooser["style"] & WS_TABSTOP, "a chooser is a tab stop")
        for name, order in (("Tab", [EDT_DEST, BTN_GO, EDT_SOURCE]), ("shift+Tab", [BTN_GO, EDT_DEST, EDT_SOURCE])):
            for control_id in order:
                with self.subTest(key=name, to=control_id):
                    key(name)
                    self.wait_focus(control_id)


class AtStartScaled(StartState, Session):
    """At 144 dots an inch, every size grows with the text."""

    dpi = 144

    def expected_client(self):
        return scaled([609, 98], self.dpi)


class StartedWithAFile(Session):
    """pairvane.exe FILE, with FILE relative to the folder it starts in."""

    arguments = ["game.v64"]

    def prepare(self):
        self.write("game.v64", b"\x01\x02")

    def test_the_file_is_chosen(self):
        self.wait_text(self.source, self.win("game.v64"))
        self.wait_text(self.dest, self.win("game-OUT.bin"))
        self.assertEqual(self.program_boxes(), [])


class StartedWithAMissingFile(Session):
    arguments = ["game.v64"]
    main_active_at_start = False

    def test_its_failure_shows_at_once(self):
        box, texts, buttons, icon = self.close_message("pairvane")
        self.wait_active(self.main)
        self.assertEqual((texts, icon), ([f'Cannot open file "{self.win("game.v64")}". {system_text(2)}.'], "error"))
        self.assertEqual(self.driver.text(self.source), self.win("game.v64"))
        self.assertEqual(self.driver.text(self.dest), self.win("game-OUT.bin"))


class ChoosingFiles(Session):
    def choose_in_dialog(self, button, caption, name):
        click(button)
        dialog = self.wait_window(BOX_CLASS, caption)
        self.wait_active(dialog)
        # The dialog opens with the file name field focused.
        field = wait_for("the file name field focused", lambda: self.driver.ask("focus", dialog["hwnd"])["focus"])
        field = self.driver.ask("info", field)["window"]
        self.assertEqual(field["class"], "Edit")
        key("ctrl+a", "BackSpace")
        type_text(name)
        # An Enter typed before the name has arrived is lost now and then.
        self.wait_text(field, name)
        key("Return")
        self.wait_gone(dialog)
        return dialog

    def test_typed_choices_fill_the_fields(self):
        self.write("game.v64", b"\x01\x02")
        self.write("typed.bin", b"old")
        click(self.choose_source)
        dialog = self.wait_window(BOX_CLASS, "Select ROM Image")
        filters = [child["text"] for child in self.driver.ask("children", dialog["hwnd"])["children"] if child["class"] == "ComboBox"]
        self.assertIn("All Files", filters)
        screenshot("open-dialog")
        key("Escape")
        self.wait_gone(dialog)
        self.assertEqual((self.driver.text(self.source), self.driver.text(self.dest)), ("", ""))

        self.choose_in_dialog(self.choose_source, "Select ROM Image", self.win("game.v64"))
        self.wait_text(self.source, self.win("game.v64"))
        self.wait_text(self.dest, self.win("game-OUT.bin"))
        self.assertNotIn(self.driver.focus_id(self.main), (SB_SOURCE, SB_DEST))

        # An existing file is taken without a question.
        self.choose_in_dialog(self.choose_dest, "Save ROM Image", self.win("typed.bin"))
        self.wait_text(self.dest, self.win("typed.bin"))
        self.assertEqual(self.driver.text(self.source), self.win("game.v64"))
        self.assertEqual(self.program_boxes(), [])
        self.assertNotIn(self.driver.focus_id(self.main), (SB_SOURCE, SB_DEST))
        self.assertEqual(self.read("typed.bin"), b"old")


class Converting(Session):
    def test_go_converts_and_says_done(self):
        data = bytes(range(256)) * 64 + b"\x7f"
        self.write("in.rom", data)
        self.write("out.bin", b"x" * 100_000)
        subprocess.run(["dd", "if=" + self.path("in.rom"), "of=" + self.path("expected.bin"), "conv=swab", "status=none"], check=True)
        self.set_fields(self.win("in.rom"), self.win("out.bin"))
        click(self.go)
        box, texts, buttons, icon = self.close_message("Information", shot="done")
        self.assertEqual((texts, buttons, icon), (["Done!"], [(IDOK, "OK")], "information"))
        screen = self.driver.ask("screen")
        self.assertTrue(centred(box["rect"], [0, 0, screen["width"], screen["height"]]), box["rect"])
        self.assertEqual(box["owner"], self.main["hwnd"])
        self.assertEqual(self.read("out.bin"), self.read("expected.bin"))
        self.assertNotEqual(self.read("out.bin"), data)

    def test_error_messages(self):
        os.mkdir(self.path("sub"))
        self.write("in.rom", b"ab")
        please = ("Information", "Please select a valid Source and Destination!")
        cases = [
            ("", self.win("out.bin"), *please),
            (self.win("in.rom"), "", *please),
            ("", "", *please),
            (self.win("missing.bin"), self.win("out.bin"), "pairvane",
             f'Cannot open file "{self.win("missing.bin")}". {system_text(2)}.'),
            (self.win("in.rom"), self.win("no/such/out.bin"), "pairvane",
             f'Cannot create file "{self.win("no/such/out.bin")}". {system_text(3)}.'),
            (self.win("in.rom"), self.win("sub"), "pairvane", f'Cannot create file "{self.win("sub")}". {system_text(5)}.'),
        ]
        screen = self.driver.ask("screen")
        for source, dest, caption, text in cases:
            with self.subTest(source=source, dest=dest):
                self.set_fields(source, dest)
                click(self.go)
                box, texts, buttons, icon = self.close_message(caption, shot="error" if dest.endswith("sub") else None)
                self.wait_active(self.main)
                self.assertEqual((texts, buttons, icon), ([text], [(IDOK, "OK")], "information" if caption == "Information" else "error"))
                self.assertTrue(centred(box["rect"], [0, 0, screen["width"], screen["height"]]), box["rect"])
        self.assertEqual(sorted(os.listdir(self.folder)), ["in.rom", "sub"])

    def test_enter_presses_a_focused_go_only(self):
        self.wait_focus(EDT_SOURCE)
        for control_id in (EDT_SOURCE, EDT_DEST):
            with self.subTest(field=control_id):
                self.wait_focus(control_id)
                key("Return")
                # Typed after the Enter, the letter lands in the field only if no box took the keys.
                type_text("x")
                field = self.driver.control(self.main, control_id)
                self.wait_text(field, "x")
                self.assertEqual(self.program_boxes(), [])
                self.driver.ask("settext", field["hwnd"], "")
                key("Tab")
        self.wait_focus(BTN_GO)
        for name in ("Return", "KP_Enter", "space"):
            with self.subTest(key=name):
                key(name)
                box, texts, buttons, icon = self.close_message("Information")
                self.assertEqual(texts, ["Please select a valid Source and Destination!"])
                # The next key goes where the window manager has put the focus back.
                self.wait_active(self.main)
                self.wait_focus(BTN_GO)


class DuringALongRun(Session):
    # Sparse and 2 GiB long: a run long enough to be seen while it lasts.
    SIZE = (1 << 31) - 1

    def prepare(self):
        with open(self.path("large.rom"), "wb") as out:
            out.truncate(self.SIZE)

    def locked(self):
        return {name: self.state(control) for name, control in (
            ("source", self.source), ("dest", self.dest), ("source chooser", self.choose_source),
            ("destination chooser", self.choose_dest), ("Go", self.go))}

    def test_controls_locked_hourglass_and_typing_ignored(self):
        wait = cursor_frames("wait")
        arrow = cursor_frames("arrow")
        self.assertFalse(wait & arrow)
        self.set_fields(self.win("large.rom"), self.win("large.bin"))
        click(self.go)
        locked = {"source": {"enabled": True, "readonly": True}, "dest": {"enabled": True, "readonly": True},
                  "source chooser": {"enabled": False, "readonly": None},
                  "destination chooser": {"enabled": False, "readonly": None}, "Go": {"enabled": False, "readonly": None}}
        # Read once the last of them is locked, all together.
        wait_for("the controls locked", lambda: self.locked() == locked)
        for name, spot in (("destination field", centre(self.dest)), ("client area", self.client_spot())):
            move_to(*spot)
            wait_for(f"the hourglass over the {name}", lambda: pointer_image() in wait)
        self.assertEqual(self.locked(), locked, "the run was over before the pointer was seen")
        # Stopped, the program finds the click and the keys queued when it goes
        # on, during the run however soon the run would end.
        os.kill(self.process.pid, signal.SIGSTOP)
        try:
            screenshot("during-run")
            click(self.dest)
            key("End")
            type_text("typed")
        finally:
            os.kill(self.process.pid, signal.SIGCONT)
        box, texts, buttons = self.message("Information")
        self.assertEqual(texts, ["Done!"])
        self.assertEqual(self.driver.text(self.dest), self.win("large.bin"))
        move_to(*centre(box))
        wait_for("the pointer over the box", lambda: pointer_image() in arrow)
        key("Return")
        self.wait_gone(box)
        self.assertEqual(os.path.getsize(self.path("large.bin")), self.SIZE)
        wait_for("the controls unlocked", lambda: self.locked() == {
            name: {"enabled": True, "readonly": False if state["readonly"] is not None else None} for name, state in locked.items()})
        self.assertEqual(self.program_boxes(), [])

    def test_about_during_run_then_the_run_completes(self):
        self.set_fields(self.win("large.rom"), self.win("large.bin"))
        click(self.go)
        wait_for("Go locked", lambda: not self.driver.info(self.go)["enabled"])
        # The menu stays live during a run; the run goes on once About is closed.
        self.driver.ask("command", self.main["hwnd"], CMD_ABOUT)
        about = self.wait_window(ABOUT_CLASS, "About")
        self.assertFalse(self.driver.info(self.go)["enabled"])
        self.driver.ask("click", self.driver.control(about, BTN_OK)["hwnd"])
        self.wait_gone(about)
        box, texts, buttons, icon = self.close_message("Information")
        self.assertEqual(texts, ["Done!"])
        self.assertEqual(os.path.getsize(self.path("large.bin")), self.SIZE)
        self.assertEqual(self.program_boxes(), [])

    def assert_saved_and_ended(self):
        # A "Done!" box would hold the program until someone closed it.
        self.assertEqual(self.process.wait(timeout=TIMEOUT), 0)
        self.assertEqual(os.path.getsize(self.path("large.bin")), self.SIZE)
        self.assertEqual(sorted(os.listdir(self.folder)), ["large.bin", "large.rom"])

    def test_close_box_during_run_saves_then_ends(self):
        self.set_fields(self.win("large.rom"), self.win("large.bin"))
        close_box = frame_close_box("Pairvane")
        click(self.go)
        wait_for("Go locked", lambda: not self.driver.info(self.go)["enabled"])
        move_to(*close_box)
        xdotool("click", "1")
        self.assert_saved_and_ended()

    def test_exit_during_run_saves_then_ends(self):
        self.set_fields(self.win("large.rom"), self.win("large.bin"))
        # Stopped, the program finds Go and Exit queued together when it goes
        # on, so that Exit comes during the run however short the run.
        os.kill(self.process.pid, signal.SIGSTOP)
        try:
            self.driver.ask("click", self.go["hwnd"])
            self.driver.ask("command", self.main["hwnd"], CMD_EXIT)
        finally:
            os.kill(self.process.pid, signal.SIGCONT)
        self.assert_saved_and_ended()


def frame_close_box(caption):
    """The close box the window manager draws on a window's frame."""
    extents_atom = X.intern_atom("_NET_FRAME_EXTENTS")

    def search(window):
        for child in window.query_tree().children:
            if child.get_wm_name() == caption and child.get_full_property(extents_atom, 0):
                return child
            found = search(child)
            if found:
                return found
        return None

    client = wait_for(f"the X window '{caption}'", lambda: search(X.screen().root))
    left, right, top, _ = client.get_full_property(extents_atom, 0).value
    frame = client.query_tree().parent.get_geometry()
    # The title bar's last button, as square as the bar is high.
    return frame.x + frame.width - right - top // 2 - 1, frame.y + top // 2


class Closing(Session):
    def test_every_way_out_ends_the_program_at_once(self):
        ways = [
            ("the close box", lambda: (move_to(*frame_close_box("Pairvane")), xdotool("click", "1"))),
            ("Alt+F4", lambda: key("alt+F4")),
            ("File > Exit by its keys", lambda: key("alt+f", "e")),
            ("File > Exit by its command", lambda: self.driver.ask("command", self.main["hwnd"], CMD_EXIT)),
        ]
        for index, (name, request) in enumerate(ways):
            with self.subTest(way=name):
                if index:
                    self.start()
                request()
                self.assertEqual(self.process.wait(timeout=TIMEOUT), 0)
                wait_for("the program's windows gone", lambda: not self.driver.find(MAIN_CLASS))


class AboutWindow:
    """About as it opens, at the scale of the class."""

    def open_about(self):
        key("alt+h")
        key("a")
        about = self.wait_window(ABOUT_CLASS, "About")
        self.wait_active(about)
        return about

    def test_window_and_texts(self):
        about = self.driver.info(self.open_about())
        main = self.driver.info(self.main)
        self.assertEqual(about["owner"], self.main["hwnd"])
        self.assertTrue(about["exstyle"] & WS_EX_TOOLWINDOW)
        self.assertEqual(about["client"][2:], self.expected_client())
        self.assertTrue(centred(about["rect"], main["rect"]), f"{about['rect']} not centred over {main['rect']}")
        texts = {control_id: self.driver.text(self.driver.control(about, control_id))
                 for control_id in (LBL_TITLE, LBL_DESC, LBL_VERSION, BTN_OK)}
        self.assertEqual(texts, {LBL_TITLE: "Pairvane", LBL_DESC: "A quick and dirty utility to swap byte ordering",
                                 LBL_VERSION: "Version " + VERSION, BTN_OK: "&OK"})
        self.assertTrue(self.driver.text(self.driver.control(about, LBL_BY)))
        screenshot("about-%d-dpi" % self.dpi)
        key("Return")
        self.wait_gone(about)


class About(AboutWindow, Session):
    def expected_client(self):
        return [233, 153]

    def test_keys(self):
        about = self.open_about()
        ok = self.driver.control(about, BTN_OK)
        key("Escape")
        # Esc does nothing: a space held down after it shows on OK only once
        # Esc has been handled, and About is still there then.
        xdotool("keydown", "space")
        try:
            wait_for("OK held down", lambda: self.driver.ask("button-state", ok["hwnd"])["pushed"])
            self.assertTrue(self.alive(about))
        finally:
            xdotool("keyup", "space")
        self.wait_gone(about)
        for name in ("Return", "o", "O", "alt+o", "alt+F4"):
            with self.subTest(key=name):
                about = self.open_about()
                key(name)
                self.wait_gone(about)
                self.wait_active(self.main)

    def test_command_and_close_box(self):
        self.driver.ask("command", self.main["hwnd"], CMD_ABOUT)
        about = self.wait_window(ABOUT_CLASS, "About")
        self.wait_active(about)
        # A tool window's caption is drawn by the system, not the window manager.
        box = self.driver.ask("close-box", about["hwnd"])
        self.assertTrue(box["shown"])
        move_to(box["x"], box["y"])
        xdotool("click", "1")
        self.wait_gone(about)
        self.wait_active(self.main)


class AboutScaled(AboutWindow, Session):
    dpi = 144

    def expected_client(self):
        return scaled([233, 153], self.dpi)


if __name__ == "__main__":
    unittest.main()
