"""The Qt window's own make, beside the scenarios, and what it tells a screen
reader through the accessibility tree."""

import os
import select

import pyatspi

from driver import TIMEOUT, centre, wait_for
from scenarios import Session, requires
from x_driver import has


def held_run(test, size=1 << 20):
    """Go pressed on a source of that size into a pipe that the test reads
    only when it drains it: the run lasts until then, however fast the
    machine. The pipe's reader, once Go is seen locked."""
    os.mkfifo(test.path("held.bin"))
    reader = os.open(test.path("held.bin"), os.O_RDONLY | os.O_NONBLOCK)
    test.addCleanup(os.close, reader)
    with open(test.path("in.rom"), "wb") as source:
        source.truncate(size)
    test.driver.set_text(test.source, test.shown("in.rom"))
    test.driver.set_text(test.dest, test.shown("held.bin"))
    test.driver.click(test.go)
    wait_for("Go locked", lambda: not test.driver.state(test.go)["enabled"])
    return reader


def drain(reader, size=1 << 20):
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
        def heard(field):
            return {"editable": has(field, pyatspi.STATE_EDITABLE), "read only": has(field, pyatspi.STATE_READ_ONLY)}

        def fields():
            return [heard(self.source), heard(self.dest)]

        free, locked = {"editable": True, "read only": False}, {"editable": False, "read only": True}
        self.assertEqual(fields(), [free, free])
        reader = held_run(self)
        try:
            wait_for("the fields heard as read-only", lambda: fields() == [locked, locked])
        except AssertionError:
            self.assertEqual(fields(), [locked, locked])
        finally:
            drain(reader)
        box = self.driver.message("Information")[0]
        self.driver.key("Return")
        self.driver.wait_gone(box)
        wait_for("the fields heard as editable again", lambda: fields() == [free, free])


@requires("theme cursors")
class PointerDuringAHeldRun(Session):
    """The hourglass over the main window during a run, again once About,
    opened and closed by its keys, is gone, with the pointer beside About."""

    def test_the_hourglass_comes_back_after_about(self):
        self.driver.learn_pointers("wait", "arrow")
        reader = held_run(self)
        try:
            x, y = self.driver.client(self.main)[:2]
            spots = (x + 3, y + 3), centre(self.driver.rect(self.dest))
            for spot in spots:
                self.driver.wait_pointer(spot, "wait")
            about = self.driver.open_about(self.main)
            self.driver.wait_pointer(centre(self.driver.rect(about)), "arrow")
            self.driver.move_to(*spots[0])
            self.driver.key("Return")
            self.driver.wait_gone(about)
            for spot in spots:
                self.driver.wait_pointer(spot, "wait")
        finally:
            drain(reader)
        box = self.driver.message("Information")[0]
        self.driver.wait_pointer(centre(self.driver.rect(box)), "arrow")
        self.driver.key("Return")
        self.driver.wait_gone(box)
