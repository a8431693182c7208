"""What the scenarios ask of a desktop. A driver is one module for one
desktop, a class with these methods; windows and controls are its own handles,
controls named as the scenarios know them ("source", "dest", "choose source",
"choose dest", "go", "source label", "dest label").

  unavailable            {capability: why not here}; a scenario needing one is
                         skipped with the reason ("pointer shape", "message
                         icon", "scale", "frame close box", "file list",
                         "placement": where windows go is not the program's;
                         checked instead: owner(dialog) -> the title of the
                         window the compositor was told it belongs to)
  start(folder, arguments, dpi)   the program, with pid, poll, wait, kill
  main_window(program), gone(program)   shown; every window off the screen
  program_path(path), reason(errno)     a path and a failure as the program words them
  control(window, name), text(c), state(c) -> {"enabled", "editable" (None: no field)}
  focused(window) -> name, rect(w), client(w) -> (x, y, width, height below
                         the menu), screen_size(), windows(program) -> titles
  wait_active(w), wait_gone(w)
  set_text(c, text)      quickest; type_into(c, text): emptied and typed as a user does
  key(*names), type_text(text), hold_key(name) (a context), click(c, times)
  message(title) -> (box, texts, button texts), message_icon(box)
  open_dialog(chooser, title), dialog_name_field(d), dialog_filters(d),
  double_click_listed(d, name)
  open_about(window) by its menu's keys, about(): About once active
  menu_command(window, "exit"/"about"), push(button): pressed the way
                         menu_command goes, to arrive in order while the program is stopped
  about_texts(about), pressed(about): OK shown held down
  frame_rect(window) with the window manager's frame, click_frame_close_box(window), text_scale(dpi): the forms' text's growth
  learn_pointers(*cursors) before wait_pointer(spot, cursor): moved there, until
                         it shows the system's cursor of that name
  screenshot(name)
"""

import os
import time

TIMEOUT = float(os.environ.get("PAIRVANE_E2E_TIMEOUT", "20"))
SHOTS = os.environ["PAIRVANE_SHOTS"]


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
