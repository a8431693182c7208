"""The pointer as an X server shows it, against the pictures of the cursor
theme that programs take their cursors from: through libXfixes and
libXcursor, which every Qt program on X loads anyway."""

import ctypes

X11 = ctypes.CDLL("libX11.so.6")
XFIXES = ctypes.CDLL("libXfixes.so.3")
XCURSOR = ctypes.CDLL("libXcursor.so.1")
# The names a toolkit asks the theme for, in its order (Qt's, as freedesktop's cursor names go).
THEME_NAMES = {"wait": ("wait", "watch", "0426c94ea35c87780ff01dc239897213"),
               "arrow": ("left_ptr", "arrow", "dnd-none", "op_left_arrow")}


class ShownImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort), ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong))]


class ThemeImage(ctypes.Structure):
    _fields_ = [("version", ctypes.c_uint), ("size", ctypes.c_uint), ("width", ctypes.c_uint), ("height", ctypes.c_uint),
                ("xhot", ctypes.c_uint), ("yhot", ctypes.c_uint), ("delay", ctypes.c_uint),
                ("pixels", ctypes.POINTER(ctypes.c_uint32))]


class ThemeImages(ctypes.Structure):
    _fields_ = [("nimage", ctypes.c_int), ("images", ctypes.POINTER(ctypes.POINTER(ThemeImage))), ("name", ctypes.c_char_p)]


X11.XOpenDisplay.restype = ctypes.c_void_p
X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
X11.XFree.argtypes = [ctypes.c_void_p]
XFIXES.XFixesGetCursorImage.restype = ctypes.POINTER(ShownImage)
XFIXES.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
XCURSOR.XcursorGetTheme.restype = ctypes.c_char_p
XCURSOR.XcursorGetTheme.argtypes = [ctypes.c_void_p]
XCURSOR.XcursorGetDefaultSize.argtypes = [ctypes.c_void_p]
XCURSOR.XcursorLibraryLoadImages.restype = ctypes.POINTER(ThemeImages)
XCURSOR.XcursorLibraryLoadImages.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
XCURSOR.XcursorImagesDestroy.argtypes = [ctypes.POINTER(ThemeImages)]


class Cursors:
    def __init__(self):
        self.display = X11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display for the pointer")

    def shown(self):
        """The picture the server draws for the pointer now: its size, hot
        spot and pixels."""
        image = XFIXES.XFixesGetCursorImage(self.display)
        try:
            shown = image.contents
            return (shown.width, shown.height, shown.xhot, shown.yhot,
                    tuple(shown.pixels[i] & 0xFFFFFFFF for i in range(shown.width * shown.height)))
        finally:
            X11.XFree(image)

    def theme_frames(self, name):
        """Every frame of the theme's cursor of that name at the desktop's
        size, as the server would show it."""
        theme, size = XCURSOR.XcursorGetTheme(self.display), XCURSOR.XcursorGetDefaultSize(self.display)
        for file in THEME_NAMES[name]:
            images = XCURSOR.XcursorLibraryLoadImages(file.encode(), theme, size)
            if not images:
                continue
            try:
                frames = images.contents
                return frozenset(
                    (image.width, image.height, image.xhot, image.yhot, tuple(image.pixels[i] for i in range(image.width * image.height)))
                    for image in (frames.images[n].contents for n in range(frames.nimage)))
            finally:
                XCURSOR.XcursorImagesDestroy(images)
        raise AssertionError(f"no {name} cursor in the cursor theme {theme!r}")
