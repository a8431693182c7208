"""What only Wayland has, beside the scenarios: a file dragged from another
Wayland program, through the compositor's drag and drop; the compositor
going away under the window."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from driver import SHOTS, TIMEOUT, wait_for
from scenarios import Session
from wayland_driver import PROGRAM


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
