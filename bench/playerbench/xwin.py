"""The benchmark's own connection to the X server (libX11 through ctypes): the first window
mapped after a start, a key pressed at a known moment, and a plain window that covers
another."""
import ctypes
import ctypes.util
import select
import time


class _SetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("cursor", ctypes.c_ulong)]


class Display:
    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
    CW_BACK_PIXEL = 1 << 1
    CW_OVERRIDE_REDIRECT = 1 << 9
    XK_RETURN = 0xFF0D

    def __init__(self, name):
        x = self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XCreateWindow.restype = ctypes.c_ulong
        x.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong,
                                    ctypes.POINTER(_SetWindowAttributes)]
        x.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = x.XOpenDisplay(name.encode())
        if not self.display:
            raise RuntimeError("cannot open " + name)
        self.root = x.XDefaultRootWindow(self.display)
        x.XSelectInput(self.display, self.root, self.SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.display)
        self.fd = x.XConnectionNumber(self.display)
        self.event = ctypes.create_string_buffer(192)

    def drain(self):
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, self.event)

    def wait_map(self, timeout):
        """The time of the next window mapped on the root (a top-level window without a
        window manager, the manager's frame with one), or None."""
        deadline = time.perf_counter() + timeout
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self.event)
                if ctypes.c_int.from_buffer(self.event).value == self.MAP_NOTIFY:
                    return time.perf_counter()
            remaining = deadline - time.perf_counter()
            if remaining <= 0:
                return None
            select.select([self.fd], [], [], remaining)

    def press_return(self):
        """Presses and releases Return in the focused window; returns the moment the press
        went to the server."""
        code = self.x.XKeysymToKeycode(self.display, self.XK_RETURN)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.x.XFlush(self.display)
        sent = time.perf_counter()
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XFlush(self.display)
        return sent

    def cover(self, x, y, width, height):
        """A plain window above every other one over the rectangle; returns its id."""
        attributes = _SetWindowAttributes(background_pixel=0x303030, override_redirect=1)
        window = self.x.XCreateWindow(self.display, self.root, x, y, width, height, 0, 0, 1, None,
                                      self.CW_BACK_PIXEL | self.CW_OVERRIDE_REDIRECT,
                                      ctypes.byref(attributes))
        self.x.XMapRaised(self.display, window)
        self.x.XSync(self.display, 0)
        return window

    def uncover(self, window):
        self.x.XDestroyWindow(self.display, window)
        self.x.XSync(self.display, 0)
        self.drain()
