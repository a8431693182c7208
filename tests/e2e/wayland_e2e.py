"""The X suite's scenarios on Wayland, through wayland_driver."""

import os
import subprocess
import sys
import unittest

import e2e_test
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

if __name__ == "__main__":
    unittest.main(module=e2e_test, argv=sys.argv)
