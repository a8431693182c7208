"""The Qt window's own make, beside the scenarios, and what it tells a screen
reader through the accessibility tree."""

import os
import select

import pyatspi

from driver import TIMEOUT, wait_for
from scenarios import Session
from x_driver import has


def drain(reader, size):
    """Reads what the program writes into the pipe, until size bytes came."""
    drained = 0
    while drained < size:
        if not select.select([reader], [], [], TIMEOUT)[0]:
            raise AssertionError("the run wrote nothing more into the pipe")
        chunk = os.read(reader, 1 << 16)
        if not chunk:
            raise AssertionError(f"the pipe closed after {drained} bytes")
        drained += len(chunk)


class QtWindow(Session):
    def test_done_box_is_as_wide_as_its_title(self):
        # Qt sizes a box to its text alone; the program widens it for its title bar.
        self.write("in.rom", b"ab")
        self.driver.set_text(self.source, self.path("in.rom"))
        self.driver.set_text(self.dest, self.path("out.bin"))
        self.driver.click(self.go)
        box, texts, buttons = self.driver.message("Information")
        left, top, right, bottom = self.driver.rect(box)
        self.driver.key("Return")
        self.driver.wait_gone(box)
        self.assertEqual(texts, ["Done!"])
        self.assertGreater(right - left, 150, "the box is narrower than its title")


class ScreenReader(Session):
    """What a screen reader hears of the window's states; the message boxes'
    icons, heard by their names, are the scenarios'."""

    def test_about_is_modal_while_shown(self):
        about = self.driver.open_about(self.main)
        modal = has(about, pyatspi.STATE_MODAL)
        self.driver.key("Return")
        self.driver.wait_gone(about)
        self.assertTrue(modal, "About is heard as an ordinary window")
        self.assertFalse(has(self.main, pyatspi.STATE_MODAL))

    def test_fields_are_read_only_during_a_run(self):
        # A pipe that the test reads only once it has heard the fields: the
        # run waits on it, however fast the machine.
        os.mkfifo(self.path("held.bin"))
        reader = os.open(self.path("held.bin"), os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        size = 1 << 20
        with open(self.path("in.rom"), "wb") as source:
            source.truncate(size)
        self.driver.set_text(self.source, self.shown("in.rom"))
        self.driver.set_text(self.dest, self.shown("held.bin"))

        def heard(field):
            return {"editable": has(field, pyatspi.STATE_EDITABLE), "read only": has(field, pyatspi.STATE_READ_ONLY)}

        def fields():
            return [heard(self.source), heard(self.dest)]

        free, locked = {"editable": True, "read only": False}, {"editable": False, "read only": True}
        self.assertEqual(fields(), [free, free])
        self.driver.click(self.go)
        wait_for("Go locked", lambda: not self.driver.state(self.go)["enabled"])
        try:
            wait_for("the fields heard as read-only", lambda: fields() == [locked, locked])
        except AssertionError:
            self.assertEqual(fields(), [locked, locked])
        finally:
            drain(reader, size)
        box = self.driver.message("Information")[0]
        self.driver.key("Return")
        self.driver.wait_gone(box)
        wait_for("the fields heard as editable again", lambda: fields() == [free, free])
