"""The window as a user meets it, the same scenarios on every desktop: each
started as a process in a desktop session with a window manager and worked
through a driver of that desktop (driver.py). Every wait is on state."""

import importlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import types
import unittest

from driver import TIMEOUT, centre, wait_for

DRIVER = None
VERSION = os.environ["PAIRVANE_VERSION"]
PLEASE = "Please select a valid Source and Destination!"


def requires(*capabilities):
    """A test or class that needs what not every desktop's driver can do."""
    def mark(target):
        target.requires = getattr(target, "requires", ()) + capabilities
        return target
    return mark


def centred(inner, outer, slack=2):
    """Whether rect inner sits in the middle of rect outer, to a few pixels
    of the window manager's frame."""
    return all(abs((inner[i] + inner[i + 2]) - (outer[i] + outer[i + 2])) <= 2 * slack for i in (0, 1))


class Session(unittest.TestCase):
    """One fresh program for each test, in a scratch folder of its own."""

    arguments = []
    dpi = 96
    maxDiff = None
    # Unless a message box takes the keys as the program starts.
    main_active_at_start = True

    def setUp(self):
        self.driver = DRIVER
        needed = getattr(type(self), "requires", ()) + getattr(getattr(self, self._testMethodName), "requires", ())
        for capability in needed:
            if not self.can(capability):
                self.skipTest(f"no {capability} here: {self.driver.unavailable[capability]}")
        self.folder = tempfile.mkdtemp(prefix="pairvane-e2e-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
        # Cleanups, unlike tearDown, also run when the start itself fails.
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.prepare()
        self.start()

    def start(self):
        self.process = self.driver.start(self.folder, self.arguments, self.dpi)
        self.addCleanup(self.stop, self.process)
        self.main = self.driver.main_window(self.process)
        for name in ("source", "dest", "choose source", "choose dest", "go"):
            setattr(self, name.replace(" ", "_"), self.driver.control(self.main, name))
        if self.main_active_at_start:
            self.driver.wait_active(self.main)

    def prepare(self):
        """What the folder holds before the program starts in it."""

    def stop(self, process):
        if process.poll() is None:
            process.kill()
        process.wait()
        # The server takes a killed program's windows down in its own time.
        wait_for("the program's windows gone", lambda: self.driver.gone(process))

    def can(self, capability):
        return capability not in self.driver.unavailable

    def path(self, name):
        return os.path.join(self.folder, name)

    def shown(self, name):
        """A file of the folder as the program names it."""
        return self.driver.program_path(self.path(name))

    def write(self, name, data):
        with open(self.path(name), "wb") as out:
            out.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as source:
            return source.read()

    def wait_equal(self, what, read, expected):
        try:
            wait_for(what, lambda: read() == expected)
        except AssertionError:
            self.assertEqual(read(), expected, "timed out waiting for " + what)

    def wait_text(self, control, expected):
        self.wait_equal(f"a field to read {expected!r}", lambda: self.driver.text(control), expected)

    def wait_focus(self, name):
        wait_for(f"{name} focused", lambda: self.driver.focused(self.main) == name)

    def assert_only_main(self):
        self.assertEqual(self.driver.windows(self.process), ["Pairvane"], "a box, dialog or popup outlived its use")

    def check_message(self, title, text, icon, shot=None):
        """The message box read, then closed before anything is said of it,
        so that one wrong box does not hold up the next case."""
        box, texts, buttons = self.driver.message(title)
        shown = (texts, buttons, self.driver.message_icon(box) if self.can("message icon") else icon)
        if shot:
            self.driver.screenshot(shot)
        placed = self.check_placed(box, (0, 0, *self.driver.screen_size()))
        titled = self.check_title_bar(box)
        self.close(box)
        self.assertEqual(shown, ([text], ["OK"], icon))
        placed()
        titled()

    def close(self, dialog):
        """A box or About closed with Enter, which it takes only if it kept
        the keys; with AT-SPI alone, by its OK."""
        if self.can("input"):
            self.driver.key("Return")
        else:
            self.driver.push(self.driver.control(dialog, "ok"))
        self.driver.wait_gone(dialog)

    def check_title_bar(self, window):
        """Where the program draws the title bars (Qt, on a compositor that
        leaves them to it): the title whole, not run up to where the boxes
        beside it cut it; and the boxes the forms ask for, a close box alone.
        Measured now, said by the function returned."""
        if not self.can("title bars"):
            return lambda: None
        name = self.driver.title(window)
        room, boxes = self.driver.title_bar(window)

        def said():
            self.assertGreater(room, 0, f"the title '{name}' cut where the boxes beside it begin")
            with self.subTest(title_bar_boxes=name):
                if not self.can("boxes as the forms ask"):
                    self.skipTest(f"no boxes as the forms ask here: {self.driver.unavailable['boxes as the forms ask']}")
                self.assertEqual(boxes, 1, f"'{name}' shows {boxes} boxes beside its title, not a close box alone")
        return said

    def check_placed(self, dialog, *over):
        """Where the program places its windows, the dialog centred over one
        of the rects; where the compositor does (Wayland), a modal dialog of
        the main window instead: the main window's, given to the compositor,
        and, where input is given as a user gives it, a click and typing on
        the main window change nothing. For after the dialog is closed."""
        if self.can("placement"):
            # The window manager may show the window where it likes for a
            # moment before it takes the place the program gave it.
            try:
                wait_for("the window centred", lambda: any(centred(self.driver.rect(dialog), outer) for outer in over))
                failure = None
            except AssertionError:
                failure = f"{self.driver.rect(dialog)} not centred over {over}"
            return lambda: self.assertIsNone(failure, failure)
        self.assertEqual(self.driver.owner(dialog), "Pairvane")
        if not self.can("input"):
            return lambda: None
        before = self.driver.text(self.source)
        self.driver.click(self.source)
        self.driver.type_text("typed")
        return lambda: self.assertEqual(self.driver.text(self.source), before, "the main window took input under the dialog")

    def scaled(self, sizes):
        """Sizes laid out for 96 dots an inch, grown by the forms' text."""
        if self.dpi == 96:
            return list(sizes)
        ratio = self.driver.text_scale(self.dpi)
        # Near the scale itself, or the measure is not the forms' text.
        self.assertLess(abs(ratio - self.dpi / 96), 0.1, f"text grown {ratio} at {self.dpi} dots an inch")
        return [int(size * ratio + 0.5) for size in sizes]


class StartState:
    """The window as it opens, at the scale of the class."""

    def test_window_controls_and_texts(self):
        x, y, width, height = client = self.driver.client(self.main)
        self.assertEqual([width, height], self.scaled([609, 98]))
        rect = self.driver.rect(self.main)
        if self.can("placement"):
            self.assertTrue(centred(rect, (0, 0, *self.driver.screen_size())), f"{rect} not centred")
        field, button = {"enabled": True, "editable": True}, {"enabled": True, "editable": None}
        # The choosers' "..." is no text the Linux desktop's tree gives.
        expected = [("source", "", field), ("dest", "", field), ("choose source", None, button),
                    ("choose dest", None, button), ("go", "Go", button),
                    ("source label", "Source :", button), ("dest label", "Destination :", button)]
        for name, text, state in expected:
            with self.subTest(control=name):
                control = self.driver.control(self.main, name)
                self.assertEqual(self.driver.state(control), state)
                if text is not None:
                    self.assertEqual(self.driver.text(control), text)
                left, top, right, bottom = self.driver.rect(control)
                self.assertTrue(x <= left < right <= x + width and y <= top < bottom <= y + height, f"{left, top} outside {client}")
        self.assert_only_main()
        self.driver.screenshot("main-%d-dpi" % self.dpi)
        self.check_title_bar(self.main)()


class AtStart(StartState, Session):
    @requires("input")
    def test_tab_order_skips_the_choosers(self):
        self.wait_focus("source")
        for name, order in (("Tab", ["dest", "go", "source"]), ("shift+Tab", ["go", "dest", "source"])):
            for control in order:
                with self.subTest(key=name, to=control):
                    self.driver.key(name)
                    self.wait_focus(control)


@requires("scale")
class AtStartScaled(StartState, Session):
    """At twice the usual scale, every size grows with the text."""

    dpi = 192


class StartedWithAFile(Session):
    """pairvane FILE, with FILE relative to the folder it starts in."""

    arguments = ["game.v64"]

    def prepare(self):
        self.write("game.v64", b"\x01\x02")

    def test_the_file_is_chosen(self):
        self.wait_text(self.source, self.shown("game.v64"))
        self.wait_text(self.dest, self.shown("game-OUT.bin"))
        self.assert_only_main()


class StartedWithAMissingFile(Session):
    arguments = ["game.v64"]
    main_active_at_start = False

    def test_its_failure_shows_at_once(self):
        text = f'Cannot open file "{self.shown("game.v64")}". {self.driver.reason("missing")}.'
        self.check_message("pairvane", text, "error")
        self.driver.wait_active(self.main)
        self.assertEqual(self.driver.text(self.source), self.shown("game.v64"))
        self.assertEqual(self.driver.text(self.dest), self.shown("game-OUT.bin"))


@requires("input")
class ChoosingFiles(Session):
    def choose_in_dialog(self, chooser, title, name):
        dialog = self.driver.open_dialog(chooser, title)
        self.driver.type_into(self.driver.dialog_name_field(dialog), name)
        self.driver.key("Return")
        self.driver.wait_gone(dialog)

    def test_typed_choices_fill_the_fields(self):
        self.write("game.v64", b"\x01\x02")
        self.write("typed.bin", b"old")
        dialog = self.driver.open_dialog(self.choose_source, "Select ROM Image")
        self.assertIn("All Files", self.driver.dialog_filters(dialog))
        self.driver.screenshot("open-dialog")
        self.driver.key("Escape")
        self.driver.wait_gone(dialog)
        self.assertEqual((self.driver.text(self.source), self.driver.text(self.dest)), ("", ""))

        self.choose_in_dialog(self.choose_source, "Select ROM Image", self.shown("game.v64"))
        self.wait_text(self.source, self.shown("game.v64"))
        self.wait_text(self.dest, self.shown("game-OUT.bin"))
        self.assert_only_main()
        self.assertNotIn(self.driver.focused(self.main), ("choose source", "choose dest"))

        # The very next click opens the dialog again, on the last choice; Esc cancels it.
        dialog = self.driver.open_dialog(self.choose_source, "Select ROM Image")
        field = self.driver.dialog_name_field(dialog)
        wait_for("the last choice offered", lambda: self.driver.text(field) == "game.v64")
        self.driver.key("Escape")
        self.driver.wait_gone(dialog)
        self.assertEqual((self.driver.text(self.source), self.driver.text(self.dest)),
                         (self.shown("game.v64"), self.shown("game-OUT.bin")))

        # Typed into its own dialog, which never offered the suggestion; an
        # existing file is taken without a question.
        self.choose_in_dialog(self.choose_dest, "Save ROM Image", self.shown("typed.bin"))
        self.wait_text(self.dest, self.shown("typed.bin"))
        self.assertEqual(self.driver.text(self.source), self.shown("game.v64"))
        self.assert_only_main()
        self.assertNotIn(self.driver.focused(self.main), ("choose source", "choose dest"))
        self.assertEqual(self.read("typed.bin"), b"old")

    @requires("file list")
    def test_double_clicked_file_is_the_destination(self):
        self.write("listed.bin", b"old")
        os.mkdir(self.path("sub"))
        # The dialog opens on the current folder, where the program started.
        dialog = self.driver.open_dialog(self.choose_dest, "Save ROM Image")
        self.driver.double_click_listed(dialog, "listed.bin")
        self.driver.wait_gone(dialog)
        self.wait_text(self.dest, self.shown("listed.bin"))
        self.assertEqual(self.driver.text(self.source), "")
        self.assert_only_main()

        # Chosen again at once, the dialog opens and a cancel changes nothing.
        dialog = self.driver.open_dialog(self.choose_dest, "Save ROM Image")
        self.driver.key("Escape")
        self.driver.wait_gone(dialog)
        self.assertEqual(self.driver.text(self.dest), self.shown("listed.bin"))


class Converting(Session):
    def test_go_converts_and_says_done(self):
        data = bytes(range(256)) * 64 + b"\x7f"
        self.write("in.rom", data)
        self.write("out.bin", b"x" * 100_000)
        subprocess.run(["dd", "if=" + self.path("in.rom"), "of=" + self.path("expected.bin"), "conv=swab", "status=none"], check=True)
        fill = self.driver.type_into if self.can("input") else self.driver.set_text
        fill(self.source, self.shown("in.rom"))
        fill(self.dest, self.shown("out.bin"))
        self.driver.click(self.go)
        self.check_message("Information", "Done!", "information", shot="done")
        self.assertEqual(self.read("out.bin"), self.read("expected.bin"))
        self.assertNotEqual(self.read("out.bin"), data)

    def test_error_messages(self):
        os.mkdir(self.path("sub"))
        self.write("in.rom", b"ab")
        reason = self.driver.reason
        cases = [
            ("", "out.bin", "Information", PLEASE),
            ("in.rom", "", "Information", PLEASE),
            ("", "", "Information", PLEASE),
            ("missing.bin", "out.bin", "pairvane", f'Cannot open file "{self.shown("missing.bin")}". {reason("missing")}.'),
            ("in.rom", "no/such/out.bin", "pairvane",
             f'Cannot create file "{self.shown("no/such/out.bin")}". {reason("missing folder")}.'),
            ("in.rom", "sub", "pairvane", f'Cannot create file "{self.shown("sub")}". {reason("folder")}.'),
        ]
        for source, dest, title, text in cases:
            with self.subTest(source=source, dest=dest):
                self.driver.set_text(self.source, self.shown(source) if source else "")
                self.driver.set_text(self.dest, self.shown(dest) if dest else "")
                self.driver.click(self.go)
                self.check_message(title, text, "information" if title == "Information" else "error",
                                   shot="error" if dest == "sub" else None)
                self.driver.wait_active(self.main)
        self.assertEqual(sorted(os.listdir(self.folder)), ["in.rom", "sub"])

    @requires("input")
    def test_enter_and_space_press_a_focused_go_only(self):
        for name in ("source", "dest"):
            with self.subTest(field=name):
                self.wait_focus(name)
                self.driver.key("Return")
                # Typed after the Enter, the letter lands in the field only if no box took the keys.
                self.driver.type_text("x")
                field = self.driver.control(self.main, name)
                self.wait_text(field, "x")
                self.assert_only_main()
                self.driver.set_text(field, "")
                self.driver.key("Tab")
        self.wait_focus("go")
        for name in ("Return", "KP_Enter", "space"):
            with self.subTest(key=name):
                self.driver.key(name)
                self.check_message("Information", PLEASE, "information")
                # The next key goes where the window manager has put the focus back.
                self.driver.wait_active(self.main)
                self.wait_focus("go")


class DuringALongRun(Session):
    # More than a pipe and the conversion's buffer hold.
    size = 4 << 20

    def prepare(self):
        self.write("large.rom", bytes(range(256)) * (self.size // 256))

    def fill(self):
        # The run is long by construction: it writes into a destination that
        # takes nothing until the scenario has seen what it waits for.
        self.held = self.driver.held_destination(self.folder)
        self.listed = sorted(os.listdir(self.folder))
        self.driver.set_text(self.source, self.shown("large.rom"))
        self.driver.set_text(self.dest, self.held.name)

    def start_run(self):
        self.fill()
        self.driver.click(self.go)
        # Answered only once the run lets the window answer, between pairs.
        wait_for("Go locked", lambda: not self.driver.state(self.go)["enabled"])

    def assert_saved(self):
        self.assertEqual(self.held.received(), self.size)
        self.assertEqual(sorted(os.listdir(self.folder)), self.listed, "a file was left beside the destination")

    def states(self):
        return {name: self.driver.state(getattr(self, name.replace(" ", "_")))
                for name in ("source", "dest", "choose source", "choose dest", "go")}

    @requires("input")
    def test_controls_locked_typing_ignored_and_go_runs_once(self):
        locked = {"source": {"enabled": True, "editable": False}, "dest": {"enabled": True, "editable": False},
                  "choose source": {"enabled": False, "editable": None},
                  "choose dest": {"enabled": False, "editable": None}, "go": {"enabled": False, "editable": None}}
        if self.can("pointer shape"):
            self.driver.learn_pointers("wait", "arrow")
        self.start_run()
        # Read once the last of them is locked, all together.
        self.wait_equal("the controls locked", self.states, locked)
        if self.can("pointer shape"):
            x, y = self.driver.client(self.main)[:2]
            # Over a field, and over the window where no control is.
            for spot in (centre(self.driver.rect(self.dest)), (x + 3, y + 3)):
                self.driver.wait_pointer(spot, "wait")
        # Stopped, the program finds the clicks and the keys queued when it
        # goes on; the last click, on the source field, takes the focus there
        # once all before it have been handled, still during the run.
        os.kill(self.process.pid, signal.SIGSTOP)
        try:
            self.driver.screenshot("during-run")
            self.driver.click(self.go)
            self.driver.click(self.dest)
            self.driver.key("End")
            self.driver.type_text("typed")
            self.driver.click(self.choose_source)
            self.driver.click(self.source)
        finally:
            os.kill(self.process.pid, signal.SIGCONT)
        self.wait_focus("source")
        self.assertEqual(self.states(), locked)
        self.held.let_go()
        box, texts, buttons = self.driver.message("Information")
        self.assertEqual(texts, ["Done!"])
        self.assertEqual(self.driver.text(self.dest), self.held.name)
        if self.can("pointer shape"):
            self.driver.wait_pointer(centre(self.driver.rect(box)), "arrow")
        self.driver.key("Return")
        self.driver.wait_gone(box)
        self.assert_saved()
        unlocked = {name: {"enabled": True, "editable": None if state["editable"] is None else True}
                    for name, state in locked.items()}
        self.wait_equal("the controls unlocked", self.states, unlocked)
        # One Go, one "Done!": nothing else opens after it. A name typed after
        # the box is taken only once every click before it has been handled,
        # and a second run would lock the field against it.
        self.driver.type_into(self.dest, self.shown("after.bin"))
        self.assert_only_main()

    def test_about_during_run_then_the_run_completes(self):
        self.start_run()
        # The menu stays live during a run; the run goes on once About is closed.
        self.driver.menu_command(self.main, "about")
        about = self.driver.about()
        self.assertFalse(self.driver.state(self.go)["enabled"])
        self.driver.click(self.driver.control(about, "ok"))
        self.driver.wait_gone(about)
        self.assertFalse(self.driver.state(self.go)["enabled"])
        self.held.let_go()
        self.check_message("Information", "Done!", "information")
        self.assert_saved()
        self.assert_only_main()

    def assert_saved_to_file_and_ended(self):
        # A "Done!" box would hold the program until someone closed it.
        self.assertEqual(self.process.wait(timeout=TIMEOUT), 0)
        self.assertEqual(os.path.getsize(self.path("large.bin")), self.size)
        self.assertEqual(sorted(os.listdir(self.folder)), ["large.bin", "large.rom"])

    def close_during_run(self, request):
        """Go and the request, queued together while the program is stopped:
        it takes the request at the run's first pause for messages, however
        short the run. A close request gives a wait on a held destination up,
        so this run goes into a file."""
        self.driver.set_text(self.source, self.shown("large.rom"))
        self.driver.set_text(self.dest, self.shown("large.bin"))
        os.kill(self.process.pid, signal.SIGSTOP)
        try:
            self.driver.push(self.go)
            request()
        finally:
            os.kill(self.process.pid, signal.SIGCONT)
        self.assert_saved_to_file_and_ended()

    @requires("frame close box")
    def test_close_box_during_run_saves_then_ends(self):
        # Found first: a stopped program answers nothing about its windows.
        spot = self.driver.frame_close_box(self.main)

        def request():
            self.driver.click_at(*spot)
            # The window manager's close request must be there with Go.
            self.driver.window_manager_caught_up()
        self.close_during_run(request)

    @requires("input")
    def test_exit_during_run_saves_then_ends(self):
        self.close_during_run(lambda: self.driver.menu_command(self.main, "exit"))


class Closing(Session):
    def test_every_way_out_ends_the_program_at_once(self):
        ways = [
            ("the close box", "frame close box", lambda: self.driver.click_frame_close_box(self.main)),
            ("Alt+F4", "input", lambda: self.driver.key("alt+F4")),
            ("File > Exit by its keys", "input", lambda: self.driver.key("alt+f", "e")),
            ("File > Exit by its command", None, lambda: self.driver.menu_command(self.main, "exit")),
        ]
        for name, needs, request in ways:
            with self.subTest(way=name):
                if needs and not self.can(needs):
                    self.skipTest(f"no {needs} here: {self.driver.unavailable[needs]}")
                if self.process.poll() is not None:
                    self.start()
                request()
                self.assertEqual(self.process.wait(timeout=TIMEOUT), 0)
                wait_for("the program's windows gone", lambda: self.driver.gone(self.process))


class AboutWindow:
    """About as it opens, at the scale of the class."""

    def test_window_and_texts(self):
        about = self.driver.open_about(self.main)
        x, y, width, height = self.driver.client(about)
        self.assertEqual([width, height], self.scaled([233, 153]))
        # Over the window (Win32) or over the window manager's frame round it (Qt).
        placed = self.check_placed(about, self.driver.rect(self.main),
                                   *([self.driver.frame_rect(self.main)] if self.can("placement") else []))
        texts = self.driver.about_texts(about)
        self.assertEqual(texts[:3], ["Pairvane", "A quick and dirty utility to swap byte ordering", "Version " + VERSION])
        self.assertTrue(texts[3])
        self.driver.screenshot("about-%d-dpi" % self.dpi)
        titled = self.check_title_bar(about)
        self.close(about)
        placed()
        titled()


class About(AboutWindow, Session):
    @requires("input")
    def test_keys(self):
        about = self.driver.open_about(self.main)
        self.driver.key("Escape")
        # Esc does nothing: a space held down after it shows on OK only once
        # Esc has been handled, and About is still there then.
        with self.driver.hold_key("space"):
            wait_for("OK held down", lambda: self.driver.pressed(about))
            self.assertIn("About", self.driver.windows(self.process))
        self.driver.wait_gone(about)
        for name in ("Return", "o", "O", "alt+o", "alt+F4"):
            with self.subTest(key=name):
                about = self.driver.open_about(self.main)
                self.driver.key(name)
                self.driver.wait_gone(about)
                self.driver.wait_active(self.main)


@requires("scale")
class AboutScaled(AboutWindow, Session):
    dpi = 192


def main(driver_module):
    """The scenarios, and the suites of the desktop's own that its driver
    module names, run with its driver; tests named as unittest takes them."""
    global DRIVER
    module = importlib.import_module(driver_module)
    DRIVER = module.Driver()
    suite = types.ModuleType("suite")
    for source in (sys.modules[__name__], *map(importlib.import_module, getattr(module, "SUITES", ()))):
        suite.__dict__.update({name: value for name, value in vars(source).items()
                               if isinstance(value, type) and issubclass(value, unittest.TestCase)})
    unittest.main(module=suite)
