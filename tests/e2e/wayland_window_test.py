"""What only Wayland has, beside the scenarios: a file dragged from another
Wayland program, through the compositor's drag and drop; the compositor
going away under the window; the pointer the program asks the compositor
for, read from its protocol log."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from driver import SHOTS, TIMEOUT, wait_for
from qt_window_test import drain
from scenarios import Session
from wayland_client import PROGRAM
from x_driver import MENU_KEYS


class DropFromAnotherProgram(Session):
    def test_dropped_files_are_chosen(self):
        self.write("game.v64", b"\x01\x02")
        self.write("out.bin", b"")
        # On the source field, the window's own drop: the source, and its suggestion.
        self.assertEqual(self.driver.drag_file(self.path("game.v64"), self.source), "copy")
        self.wait_text(self.source, self.shown("game.v64"))
        self.wait_text(self.dest, self.shown("game-OUT.bin"))
        # On the destination field, the destination alone.
        self.assertEqual(self.driver.drag_file(self.path("out.bin"), self.dest), "copy")
        self.wait_text(self.dest, self.shown("out.bin"))
        self.assertEqual(self.driver.text(self.source), self.shown("game.v64"))
        self.assert_only_main()


class HourGlassAfterAbout(Session):
    """About opened and closed by its keys during a run, the pointer over the
    main window beside it all along: the compositor sees the pointer neither
    leave the main window nor come back, and the program must ask for the
    hourglass again itself."""

    SET_CURSOR = re.compile(r"-> wl_pointer@\d+\.set_cursor\(\d+, (wl_surface@\d+, -?\d+, -?\d+)\)")

    def cursors(self, since):
        """The pointers the program asked for after that much of its log:
        the cursor surface and hot spot of each."""
        with open(self.driver.log.path, errors="replace") as log:
            log.seek(since)
            return self.SET_CURSOR.findall(log.read())

    def log_size(self):
        return os.path.getsize(self.driver.log.path)

    def test_the_hourglass_comes_back(self):
        # A pipe the test reads only at the end: the run lasts until then.
        os.mkfifo(self.path("held.bin"))
        reader = os.open(self.path("held.bin"), os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        size = 1 << 20
        with open(self.path("in.rom"), "wb") as source:
            source.truncate(size)
        self.driver.set_text(self.source, self.shown("in.rom"))
        self.driver.set_text(self.dest, self.shown("held.bin"))
        before = self.log_size()
        self.driver.click(self.go)
        wait_for("Go locked", lambda: not self.driver.state(self.go)["enabled"])
        # Asked for as the run locked Go, before the pointer goes anywhere.
        hourglass = wait_for("the hourglass asked for", lambda: self.cursors(before))[-1]
        # Over the window where About, centred over it, never comes.
        x, y = self.driver.client(self.main)[:2]
        self.driver.move_to(x + 3, y + 3)

        # The menu seen open before its item is chosen: its popup, which takes
        # the pointer from the main window in Qt's own eyes, is what loses it.
        menu, item = MENU_KEYS["about"]
        self.driver.key(menu)
        wait_for("the Help menu open", lambda: self.driver.log.popups() > 0)
        self.driver.key(item)
        about = self.driver.about()
        wait_for("the default pointer asked for over About", lambda: self.cursors(before)[-1] != hourglass)
        closing = self.log_size()
        self.driver.key("Return")
        self.driver.wait_gone(about)
        try:
            wait_for("the hourglass asked for again", lambda: self.cursors(closing)[-1:] == [hourglass])
        finally:
            drain(reader, size)
        box = self.driver.message("Information")[0]
        self.driver.key("Return")
        self.driver.wait_gone(box)


class CompositorGoesAway(unittest.TestCase):
    """A compositor of the test's own, ended while the window is open: the
    program ends as under X when the server goes, with Qt's word for it and
    status 1, not an abort and a core dump."""

    def test_the_window_ends_with_status_1(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        compositor = subprocess.Popen(
            ["bash", "-c", 'source "$PAIRVANE_WAYLAND_SESSION" && start_sway "$0" "$1" && echo "$sway $WAYLAND_DISPLAY $SWAYSOCK" && wait',
             folder, os.path.join(SHOTS, "sway-gone.log")], stdout=subprocess.PIPE, text=True)
        self.addCleanup(compositor.wait)
        pid, display, ipc = compositor.stdout.readline().split()
        self.addCleanup(lambda: subprocess.run(["kill", pid], stderr=subprocess.DEVNULL))
        environment = dict(os.environ, QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY=display)
        program = subprocess.Popen([PROGRAM], cwd=folder, env=environment, stderr=subprocess.PIPE, text=True)
        self.addCleanup(program.kill)

        def shown():
            tree = subprocess.run(["swaymsg", "-s", ipc, "-t", "get_tree"], capture_output=True, text=True).stdout
            return f'"pid": {program.pid},' in tree

        wait_for("the window on the compositor", shown)
        os.kill(int(pid), signal.SIGTERM)
        errors = program.communicate(timeout=TIMEOUT)[1]
        self.assertEqual(program.returncode, 1, errors)
        self.assertIn("The Wayland connection broke", errors)
