"""What the scenarios ask of a desktop: a module for each, with a class
Driver of these methods and, if the desktop has suites of its own, SUITES,
their module names. Windows and controls are the driver's own handles;
controls are named as the scenarios know them ("source", "dest", "choose
source", "choose dest", "go", "source label", "dest label", About's "ok").

  unavailable: {capability: why not here}; a scenario that needs one ("pointer
    shape", "message icon", "scale", "frame close box", "file list", "input":
    keys and clicks given as a user gives them) is skipped with the reason;
    without "placement" (where windows go is not the program's), a dialog is
    checked through owner(dialog) -> the title of the window the compositor
    was told it belongs to, instead of its place; with "title bars" (drawn
    by the program), title_bar(w) -> (room: the columns left between the
    title's end and where the bar cuts it, none or fewer if cut; how many
    boxes are drawn right of it), and "boxes as the forms ask" says whether
    those are the forms' own
  held_destination(folder) -> a destination the program is given that takes
    nothing until let go, so that a run into it lasts as long as a scenario
    needs: .name as the program words it, .let_go(), then .received() -> the
    bytes that came, once the program has closed it
  start(folder, arguments, dpi) -> a process; main_window(process); gone(process)
  program_path(path), reason(errno name): as the program words them
  control(window, name), text(c), state(c) -> {"enabled", "editable" (None: no
    field)}, focused(window) -> name, windows(process) -> titles, popups too
  rect(w), frame_rect(w) with the window manager's frame, client(w) -> (x, y,
    width, height) below the menu, screen_size(), text_scale(dpi)
  wait_active(w), wait_gone(w), screenshot(name)
  set_text(c, text) the quickest way; type_into(c, text) as a user does
  key(*names), type_text(text), hold_key(name) (a context), click(c, times)
  push(button), menu_command(window, "exit"/"about"): in order even into a
    stopped program
  message(title) -> (box, texts, button texts), message_icon(box)
  open_dialog(chooser, title), dialog_name_field(d), dialog_filters(d),
    double_click_listed(d, name)
  open_about(window) by its menu's keys; about() once open; about_texts(about);
    pressed(about): OK shown held down
  click_frame_close_box(window); frame_close_box(window) -> its spot, for
    click_at(x, y); window_manager_caught_up(): once what the window manager
    does on the input given so far has reached the program
  learn_pointers(*cursors), then wait_pointer(spot, cursor): moved there, until
    it shows the system's cursor of that name
"""

import os
import select
import threading
import time

# Every wait is for a state, never for a time: the bound only ends a wait for
# what will not come, and is far above what a loaded machine takes (a Wine
# program took over 20 s to end after a close request at eight tests at once).
TIMEOUT = float(os.environ.get("PAIRVANE_E2E_TIMEOUT", "120"))
SHOTS = os.environ["PAIRVANE_SHOTS"]


def centre(rect):
    left, top, right, bottom = rect
    return (left + right) // 2, (top + bottom) // 2


def wait_for(what, predicate, timeout=TIMEOUT, passing=()):
    """The predicate's first true value; an exception of passing's kinds
    counts as not yet."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except passing:
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


class HeldPipe:
    """A pipe in the folder whose reader reads nothing until let go, then
    everything to the writer's end on a thread of its own."""

    def __init__(self, path, name):
        os.mkfifo(path, 0o600)
        # Open before the program's writer, so that its open finds a reader.
        self.reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.name, self.count, self.thread = name, 0, None

    def let_go(self):
        def read():
            while True:
                select.select([self.reader], [], [])
                try:
                    data = os.read(self.reader, 1 << 16)
                except BlockingIOError:
                    continue
                if not data:
                    return
                self.count += len(data)
        self.thread = threading.Thread(target=read, daemon=True)
        self.thread.start()

    def received(self):
        self.thread.join()
        os.close(self.reader)
        return self.count
