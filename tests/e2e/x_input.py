"""What the drivers of X desktops share: input through xdotool, the pointer,
the screen and the window manager's frames read from the X server."""

import contextlib
import os
import subprocess

from Xlib import X, Xatom, display as xdisplay, protocol

from driver import SHOTS, centre, wait_for


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


class XInput:
    """The input and screen half of a driver, for a desktop on X with a
    window manager that frames its windows (openbox)."""

    def __init__(self):
        self.x = xdisplay.Display()

    def set_dpi(self, dpi):
        """The desktop's text scale, as X desktops set it for every program
        that starts from now on: Xft.dpi in the server's resources."""
        self.x.screen().root.change_property(self.x.intern_atom("RESOURCE_MANAGER"), Xatom.STRING, 8,
                                             f"Xft.dpi:\t{dpi}\n".encode())
        self.x.sync()

    def key(self, *names):
        xdotool("key", "--clearmodifiers", *names)

    def type_text(self, text):
        xdotool("type", "--delay", "2", "--", text)

    @contextlib.contextmanager
    def hold_key(self, name):
        xdotool("keydown", name)
        try:
            yield
        finally:
            xdotool("keyup", name)

    def wait_shown(self, kind, title):
        """The window of the driver's kind and title, once it takes the keys."""
        window = self.wait_window(kind, title)
        self.wait_active(window)
        return window

    def pointer_at(self):
        pointer = self.x.screen().root.query_pointer()
        return pointer.root_x, pointer.root_y

    def move_to(self, x, y):
        # Not xdotool's --sync, which waits long for a move to where the pointer already is.
        xdotool("mousemove", str(x), str(y))
        wait_for(f"the pointer at {x},{y}", lambda: self.pointer_at() == (x, y))

    def click_at(self, x, y, times=1):
        self.move_to(x, y)
        xdotool("click", "--repeat", str(times), "--delay", "60", "1")

    def click(self, control, times=1):
        self.click_at(*centre(self.rect(control)), times)

    def window_manager_caught_up(self):
        """Returns once the window manager has handled all input given before:
        it answers a request for a new window's frame extents in order, and
        what it sent meanwhile (a close request) has reached its client."""
        root = self.x.screen().root
        window = root.create_window(0, 0, 1, 1, 0, self.x.screen().root_depth)
        extents = self.x.intern_atom("_NET_FRAME_EXTENTS")
        request = protocol.event.ClientMessage(window=window, client_type=self.x.intern_atom("_NET_REQUEST_FRAME_EXTENTS"),
                                               data=(32, [0] * 5))
        root.send_event(request, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.x.flush()
        try:
            wait_for("the window manager's answer", lambda: window.get_full_property(extents, 0))
        finally:
            window.destroy()
            self.x.flush()

    def shown_windows(self, program):
        """The names of the program's windows on the screen: a popup such as
        a completion list is one, though no accessible shows it."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid), "--name", "."],
                               capture_output=True, text=True).stdout.split()
        return [subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()
                for window in found]

    def active_window_name(self):
        return subprocess.run(["xdotool", "getactivewindow", "getwindowname"], capture_output=True, text=True).stdout.strip()

    def screenshot(self, name):
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name + ".png")], check=True)

    def screen_size(self):
        screen = self.x.screen()
        return screen.width_in_pixels, screen.height_in_pixels

    def framed(self, window):
        """The frame the window manager draws round window, as its geometry
        and the frame's left, right, top and bottom widths."""
        caption, extents = self.title(window), self.x.intern_atom("_NET_FRAME_EXTENTS")

        def search(parent):
            for child in parent.query_tree().children:
                if child.get_wm_name() == caption and child.get_full_property(extents, 0):
                    return child
                found = search(child)
                if found:
                    return found
            return None

        client = wait_for(f"the X window '{caption}'", lambda: search(self.x.screen().root))
        return client.query_tree().parent.get_geometry(), client.get_full_property(extents, 0).value

    def frame_rect(self, window):
        frame, _ = self.framed(window)
        return frame.x, frame.y, frame.x + frame.width, frame.y + frame.height

    def frame_close_box(self, window):
        """The title bar's last button, as square as the bar is high."""
        frame, (left, right, top, bottom) = self.framed(window)
        return frame.x + frame.width - right - top // 2 - 1, frame.y + top // 2

    def click_frame_close_box(self, window):
        self.click_at(*self.frame_close_box(window))
