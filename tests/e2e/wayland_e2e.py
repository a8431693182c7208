"""The X suite's scenarios on Wayland, through wayland_driver."""

import os
import subprocess
import unittest

import e2e_test
import pyatspi
from e2e_test import has, text_of, wait_for
import wayland_driver as driver

LOG = os.path.join(os.environ["PAIRVANE_SHOTS"], "program.log")


class Processes:
    """subprocess as the X suite uses it, with the program started on Wayland
    and its protocol log kept."""

    PIPE = subprocess.PIPE
    run = staticmethod(subprocess.run)

    @staticmethod
    def Popen(command, env, **options):
        log = open(LOG, "w")
        try:
            return subprocess.Popen(command, env=dict(env, **driver.PROGRAM_ENVIRONMENT), stderr=log, **options)
        finally:
            log.close()


def xdotool(*arguments):
    """The X suite's direct xdotool calls."""
    if arguments[0] == "keydown":
        xdotool.held = driver.hold(arguments[1])
    elif arguments[0] == "keyup":
        xdotool.held.wait()
    elif arguments[0] == "mousemove":
        driver.press_at(int(arguments[2]), int(arguments[3]))
    else:
        raise AssertionError(f"xdotool {arguments} has no Wayland form")


e2e_test.subprocess = Processes
e2e_test.click = driver.click
e2e_test.key = driver.key
e2e_test.type_text = driver.type_text
e2e_test.xdotool = xdotool
e2e_test.screenshot = lambda name: driver.screenshot(os.path.join(e2e_test.SHOTS, name + ".png"))
e2e_test.centre = driver.on_screen
e2e_test.Session.other_x_windows = lambda self: [
    name for name in driver.views(self.process.pid) if name != "Pairvane"] + ["popup"] * driver.ProtocolLog(LOG).popups()


class Transients(e2e_test.Session):
    """Where a window goes is the compositor's on Wayland: the program can
    only say which window a dialog belongs to, and keep its own input from
    the window under a modal one."""

    def assert_modal_transient(self, role, title):
        window = self.wait_window(role, title)
        wait_for(f"'{title}' active", lambda: has(window, pyatspi.STATE_ACTIVE))
        self.assertEqual(driver.ProtocolLog(LOG).parent_of(title), "Pairvane")
        # Taken by the main window, the click would focus the field for the
        # typing, and the Enter after it would not close the dialog.
        before = text_of(self.source)
        driver.click(self.source)
        driver.type_text("typed")
        driver.key("Return")
        self.wait_gone(role, title)
        self.assertEqual(text_of(self.source), before)
        self.assertEqual(self.windows_showing(), [("frame", "Pairvane")])

    def test_about(self):
        # The menu and its item in one keyboard: see wayland_driver.
        driver.key("alt+h", "a")
        self.assert_modal_transient("dialog", "About")

    def test_done(self):
        self.write("in.rom", b"ab")
        self.set_field(self.source, self.path("in.rom"))
        self.set_field(self.dest, self.path("out.bin"))
        driver.click(self.go)
        self.assert_modal_transient("alert", "Information")

    def test_error_box(self):
        self.set_field(self.source, self.path("missing.rom"))
        self.set_field(self.dest, self.path("out.bin"))
        driver.click(self.go)
        self.assert_modal_transient("alert", "pairvane")


globals().update({name: value for name, value in vars(e2e_test).items()
                  if isinstance(value, type) and issubclass(value, e2e_test.Session) and value is not e2e_test.Session})

if __name__ == "__main__":
    unittest.main()
