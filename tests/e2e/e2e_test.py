"""The built program as a user meets it: started as a process in a desktop
session with a window manager, driven only with X input (xdotool) and read
through the accessibility tree, as screen readers read it. Every wait is on
the tree's state."""

import os
import signal
import shutil
import subprocess
import tempfile
import time
import unittest

import pyatspi

PROGRAM = os.environ["PAIRVANE_PROGRAM"]
SHOTS = os.environ["PAIRVANE_SHOTS"]
TIMEOUT = float(os.environ.get("PAIRVANE_E2E_TIMEOUT", "20"))


def wait_for(what, predicate, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except Exception:
            # Objects of a window that is opening or closing come and go under the query.
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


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
    for accessible in descendants(root):
        if accessible.getRoleName() == role and (name is None or accessible.name == name):
            return accessible
    return None


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def centre(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


def click(accessible, times=1):
    x, y = centre(accessible)
    xdotool("mousemove", "--sync", str(x), str(y), "click", "--repeat", str(times), "--delay", "60", "1")


def key(*names):
    xdotool("key", "--clearmodifiers", *names)


def type_text(text):
    xdotool("type", "--delay", "2", "--", text)


def screenshot(name):
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name + ".png")], check=True)


class Session(unittest.TestCase):
    """One fresh program for each test, in a scratch folder of its own."""

    arguments = []

    def setUp(self):
        base = "/dev/shm" if os.path.isdir("/dev/shm") else None
        self.folder = tempfile.mkdtemp(prefix="pairvane-e2e-", dir=base)
        # Cleanups, unlike tearDown, also run when the start itself fails.
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.prepare()
        environment = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        self.process = subprocess.Popen([PROGRAM, *self.arguments], cwd=self.folder, env=environment)
        self.addCleanup(self.stop)
        self.app = wait_for("the program on the accessibility bus", self.find_app)
        self.main = wait_for("the main window", lambda: self.window("frame", "Pairvane"))
        if not self.arguments:
            wait_for("the main window active", lambda: has(self.main, pyatspi.STATE_ACTIVE))
        self.source = find(self.main, "text", "Source :")
        self.dest = find(self.main, "text", "Destination :")
        self.go = find(self.main, "push button", "Go")
        self.choose_source = find(self.main, "push button", "Choose the source file")
        self.choose_dest = find(self.main, "push button", "Choose the destination file")

    def prepare(self):
        """What the folder holds before the program starts in it."""

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def find_app(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as out:
            out.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as source:
            return source.read()

    def window(self, role, name):
        for child in self.app:
            if child is not None and child.getRoleName() == role and child.name == name and showing(child):
                return child
        return None

    def windows_showing(self):
        return [(child.getRoleName(), child.name) for child in self.app if child is not None and showing(child)]

    def other_x_windows(self):
        """The program's named X windows on the screen besides the main one: a
        popup such as a completion list is one, though no accessible shows it."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", "."],
                               capture_output=True, text=True).stdout.split()
        names = [subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()
                 for window in found]
        return [name for name in names if name != "Pairvane"]

    def wait_window(self, role, name):
        return wait_for(f"{role} '{name}'", lambda: self.window(role, name))

    def wait_gone(self, role, name):
        wait_for(f"'{name}' to close", lambda: not self.window(role, name))

    def wait_text(self, field, expected):
        wait_for(f"'{field.name}' to read {expected!r}", lambda: text_of(field) == expected)

    def message(self, title):
        """The one message box open, and its text."""
        box = self.wait_window("alert", title)
        # Keys go to the active window: the window manager must have given it the focus.
        wait_for(f"'{title}' active", lambda: has(box, pyatspi.STATE_ACTIVE))
        labels = [label.name for label in descendants(box) if label.getRoleName() == "label" and label.name]
        return box, labels

    def close_message(self, title):
        box, labels = self.message(title)
        key("Return")
        self.wait_gone("alert", title)
        return labels

    def set_field(self, field, text):
        click(field)
        wait_for(f"'{field.name}' focused", lambda: has(field, pyatspi.STATE_FOCUSED))
        key("ctrl+a", "BackSpace")
        type_text(text)
        self.wait_text(field, text)

    def choose_in_dialog(self, button, title, name):
        click(button)
        dialog = self.wait_window("dialog", title)
        field = wait_for("the file name field", lambda: find(dialog, "text", "File name:"))
        click(field)
        key("ctrl+a", "BackSpace")
        type_text(name)
        self.wait_text(field, name)
        key("Return")
        self.wait_gone("dialog", title)


class ChoosingFiles(Session):
    def test_typed_choice_fills_both_fields_and_leaves_no_popup(self):
        self.write("game.v64", b"\x01\x02")
        self.choose_in_dialog(self.choose_source, "Select ROM Image", self.path("game.v64"))
        self.wait_text(self.source, self.path("game.v64"))
        self.wait_text(self.dest, self.path("game-OUT.bin"))
        self.assertEqual(self.windows_showing(), [("frame", "Pairvane")])
        self.assertEqual(self.other_x_windows(), [], "a popup outlived the dialog")

        # The very next click opens the dialog again, on the last choice; Esc cancels it.
        click(self.choose_source)
        dialog = self.wait_window("dialog", "Select ROM Image")
        field = find(dialog, "text", "File name:")
        wait_for("the last choice offered", lambda: text_of(field) == "game.v64")
        key("Escape")
        self.wait_gone("dialog", "Select ROM Image")
        self.assertEqual(text_of(self.source), self.path("game.v64"))
        self.assertEqual(text_of(self.dest), self.path("game-OUT.bin"))

        # A destination typed into its own dialog, which never offered the suggestion.
        self.choose_in_dialog(self.choose_dest, "Save ROM Image", self.path("typed.bin"))
        self.wait_text(self.dest, self.path("typed.bin"))
        self.assertEqual(text_of(self.source), self.path("game.v64"))
        self.assertEqual(self.other_x_windows(), [], "a popup outlived the dialog")

    def test_double_clicked_file_is_the_destination(self):
        self.write("listed.bin", b"old")
        os.mkdir(self.path("sub"))
        # The dialog opens on the current folder, where the program started.
        click(self.choose_dest)
        dialog = self.wait_window("dialog", "Save ROM Image")
        cell = wait_for("listed.bin in the list", lambda: find(dialog, "table cell", "listed.bin") or find(dialog, "list item", "listed.bin"))
        click(cell, times=2)
        self.wait_gone("dialog", "Save ROM Image")
        self.wait_text(self.dest, self.path("listed.bin"))
        self.assertEqual(text_of(self.source), "")
        self.assertEqual(self.other_x_windows(), [])

        # Chosen again at once, the dialog opens and a cancel changes nothing.
        click(self.choose_dest)
        dialog = self.wait_window("dialog", "Save ROM Image")
        key("Escape")
        self.wait_gone("dialog", "Save ROM Image")
        self.assertEqual(text_of(self.dest), self.path("listed.bin"))


class Converting(Session):
    def test_go_converts_and_says_done(self):
        self.write("in.rom", bytes(range(256)) * 64 + b"\x7f")
        self.write("out.bin", b"x" * 100_000)
        self.set_field(self.source, self.path("in.rom"))
        self.set_field(self.dest, self.path("out.bin"))
        click(self.go)
        box, labels = self.message("Information")
        self.assertIn("Done!", labels)
        extents = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        screenshot("done")
        key("Return")
        self.wait_gone("alert", "Information")
        expected = bytearray(bytes(range(256)) * 64 + b"\x7f")
        expected[0:-1:2], expected[1:-1:2] = expected[1:-1:2], expected[0:-1:2]
        self.assertEqual(self.read("out.bin"), bytes(expected))
        self.assertGreater(extents.width, 150, "the box is narrower than its title")

    def test_error_messages(self):
        cases = [
            ("", "out.bin", "Information", "Please select a valid Source and Destination!"),
            ("missing.rom", "out.bin", "pairvane", 'Cannot open file "{}". No such file or directory.'.format(self.path("missing.rom"))),
            ("in.rom", "no/such/out.bin", "pairvane",
             'Cannot create file "{}". No such file or directory.'.format(self.path("no/such/out.bin"))),
            ("in.rom", "sub", "pairvane", 'Cannot create file "{}". Is a directory.'.format(self.path("sub"))),
        ]
        self.write("in.rom", b"ab")
        os.mkdir(self.path("sub"))
        for source, dest, title, text in cases:
            with self.subTest(source=source, dest=dest):
                self.set_field(self.source, self.path(source) if source else "")
                self.set_field(self.dest, self.path(dest))
                click(self.go)
                box, labels = self.message(title)
                if dest == "sub":
                    screenshot("error")
                self.assertIn(text, labels)
                key("Return")
                self.wait_gone("alert", title)
        self.assertEqual(sorted(os.listdir(self.folder)), ["in.rom", "sub"])

    def test_enter_and_space_press_a_focused_go_only(self):
        key("Return")
        self.assertIsNone(self.window("alert", "Information"))
        key("Tab", "Tab")
        wait_for("Go focused", lambda: has(self.go, pyatspi.STATE_FOCUSED))
        for name in ("Return", "KP_Enter", "space"):
            with self.subTest(key=name):
                key(name)
                self.assertIn("Please select a valid Source and Destination!", self.close_message("Information"))
                wait_for("Go focused again", lambda: has(self.go, pyatspi.STATE_FOCUSED))


class DuringALongRun(Session):
    SIZE = 1 << 30

    def start_long_run(self):
        with open(self.path("large.rom"), "wb") as out:
            out.truncate(self.SIZE)
        self.set_field(self.source, self.path("large.rom"))
        self.set_field(self.dest, self.path("large.bin"))
        click(self.go)
        # Answered only once the run lets the window answer, between pairs.
        wait_for("Go locked", lambda: not has(self.go, pyatspi.STATE_ENABLED))

    def test_controls_are_locked_and_go_runs_once(self):
        self.start_long_run()
        locked = {
            "Go": has(self.go, pyatspi.STATE_ENABLED),
            "source chooser": has(self.choose_source, pyatspi.STATE_ENABLED),
            "destination chooser": has(self.choose_dest, pyatspi.STATE_ENABLED),
            "source editable": not has(self.source, pyatspi.STATE_READ_ONLY),
            "destination editable": not has(self.dest, pyatspi.STATE_READ_ONLY),
        }
        click(self.go)
        click(self.dest)
        type_text("typed")
        click(self.choose_source)
        screenshot("during-run")
        labels = self.close_message("Information")
        self.assertEqual(locked, dict.fromkeys(locked, False))
        self.assertIn("Done!", labels)
        self.assertEqual(text_of(self.dest), self.path("large.bin"))
        self.assertEqual(os.path.getsize(self.path("large.bin")), self.SIZE)
        # One Go, one "Done!": nothing else opens after it. A name typed after
        # the box is taken only once every click before it has been handled, and
        # a second run would lock the field against it.
        wait_for("Go unlocked", lambda: has(self.go, pyatspi.STATE_ENABLED))
        self.set_field(self.dest, self.path("after.bin"))
        self.assertEqual(self.windows_showing(), [("frame", "Pairvane")])
        self.assertTrue(has(self.go, pyatspi.STATE_ENABLED))
        self.assertFalse(has(self.dest, pyatspi.STATE_READ_ONLY))

    def test_exit_during_run_saves_then_ends(self):
        with open(self.path("large.rom"), "wb") as out:
            out.truncate(self.SIZE)
        self.set_field(self.source, self.path("large.rom"))
        self.set_field(self.dest, self.path("large.bin"))
        go = centre(self.go)
        # Stopped, the program finds the click on Go and the keys of File >
        # Exit queued together when it goes on, so that Exit comes during the
        # run however soon the run would end.
        os.kill(self.process.pid, signal.SIGSTOP)
        try:
            xdotool("mousemove", "--sync", str(go[0]), str(go[1]), "click", "1")
            key("alt+f")
            key("e")
        finally:
            os.kill(self.process.pid, signal.SIGCONT)
        self.assertEqual(self.process.wait(timeout=TIMEOUT), 0)
        self.assertEqual(os.path.getsize(self.path("large.bin")), self.SIZE)


class About(Session):
    def open_about(self):
        key("alt+h")
        item = wait_for("Help > About...", lambda: next(
            (i for i in descendants(self.main) if i.getRoleName() == "menu item" and i.name == "About..." and showing(i)), None))
        key("a")
        del item
        about = self.wait_window("dialog", "About")
        wait_for("About active", lambda: has(about, pyatspi.STATE_ACTIVE))
        return about

    def test_keys(self):
        about = self.open_about()
        labels = [label.name for label in descendants(about) if label.getRoleName() == "label"]
        self.assertEqual(labels[:3], ["Pairvane", "A quick and dirty utility to swap byte ordering", "Version " + os.environ["PAIRVANE_VERSION"]])
        screenshot("about")
        key("Escape")
        # Esc does nothing: OK shows a space held down after it only once Esc
        # has been handled, and About is still there then.
        ok = find(about, "push button", "OK")
        xdotool("keydown", "space")
        wait_for("OK held down", lambda: has(ok, pyatspi.STATE_PRESSED))
        self.assertTrue(showing(about))
        xdotool("keyup", "space")
        self.wait_gone("dialog", "About")
        for name in ("Return", "o", "O", "alt+o"):
            with self.subTest(key=name):
                self.open_about()
                key(name)
                self.wait_gone("dialog", "About")


class StartedWithAFile(Session):
    """pairvane FILE, with FILE relative to the folder it starts in."""

    arguments = ["game.v64"]

    def prepare(self):
        self.write("game.v64", b"\x01\x02")

    def test_the_file_is_chosen(self):
        self.wait_text(self.source, self.path("game.v64"))
        self.wait_text(self.dest, self.path("game-OUT.bin"))
        self.assertEqual(self.windows_showing(), [("frame", "Pairvane")])


class StartedWithAMissingFile(Session):
    arguments = ["game.v64"]

    def test_its_failure_shows_at_once(self):
        labels = self.close_message("pairvane")
        self.assertIn('Cannot open file "{}". No such file or directory.'.format(self.path("game.v64")), labels)
        self.assertEqual(text_of(self.source), self.path("game.v64"))
        self.assertEqual(text_of(self.dest), self.path("game-OUT.bin"))


class Screenshot(Session):
    def test_main_window(self):
        screenshot("main")


if __name__ == "__main__":
    unittest.main()
