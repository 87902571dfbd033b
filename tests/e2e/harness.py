"""Drives the real melodeck binary on a private X server.

A Session starts Xvfb on a free display and, unless told otherwise, the openbox window
manager with a small configuration of its own; Player runs a copy of the binary in a
folder of its own (which then holds its MP3.ini). Everything started here is stopped by
its PID when the session ends, also when a test fails. Every wait is bounded.
"""

import configparser
import json
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

TITLE = "Melodeck MP3 Player 0.0.7"
WINDOW_SIZE = (337, 336)
SCREEN = (1280, 1024)

# Window pixels of the controls on the skin: (x, y, width, height).
LOGO = (153, 123, 32, 32)
BUTTONS = {
    "rewind": (59, 144, 31, 31),
    "pause": (106, 176, 31, 31),
    "play": (153, 208, 31, 31),
    "stop": (200, 176, 31, 31),
    "forward": (247, 144, 31, 31),
    "minimize": (276, 34, 14, 14),
    "close": (292, 34, 14, 14),
}
VOLUME = (96, 77, 10, 8)
STATUS = (111, 74, 61, 13)
DISPLAY = (86, 57, 163, 15)
POSITION_BAR = (40, 288, 257, 10)
POSITION_LABEL = (40, 264, 60, 13)
LENGTH_LABEL = (238, 264, 60, 13)
# A spot of bare skin, away from every control.
SKIN = (20, 100)

# The context menu window: its size, and the vertical middle of each item (16 px apart
# from y 8, text from x 8).
MENU_SIZE = (168, 289)
MENU_ITEMS = {
    "open": 14,
    "properties": 30,
    "on_top": 62,
    "repeat": 78,
    "volume_up": 94,
    "volume_down": 110,
    "rewind": 142,
    "pause": 158,
    "play": 174,
    "stop": 190,
    "forward": 206,
    "about": 238,
    "minimize": 254,
    "exit": 270,
}

PRIVATE_BUS_CONFIG = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                  "private-bus.conf")
DEFAULT_TIMEOUT = float(os.environ.get("MELODECK_E2E_TIMEOUT", "20"))
# The start of the line a helper program's retry leaves on stderr.
RETRY_MARK = "e2e-retry:"
# Programs that carry a request to the player: their failure is the player's answer, never
# retried (a retry could hide a request the player dropped).
PLAYER_TOOLS = {"playerctl", "dbus-send"}

OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
"""


class HarnessError(AssertionError):
    """Something the harness waited for did not happen in time."""


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=0.05, message="condition", seen=None):
    """Polls predicate until it returns a true value, which is returned. On a timeout the
    error says what was waited for and, where seen() is given, what it says was seen."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            saw = f"; saw {seen()}" if seen else ""
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {message}{saw}")
        time.sleep(interval)


def settle(read, expected, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Polls read() until it gives expected or the time is up; returns its last value,
    for an assertion to compare."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if value == expected or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def _say_retry(text):
    """On stderr, and in the file MELODECK_E2E_RETRIES names (scripts/test.sh lists it)."""
    print(f"{RETRY_MARK} {text}", file=sys.stderr, flush=True)
    listing = os.environ.get("MELODECK_E2E_RETRIES")
    if listing:
        with open(listing, "a", encoding="utf-8") as f:
            f.write(f"{sys.argv[-1]}: {text.splitlines()[0] if text else text}\n")


def run_tool(argv, env=None, timeout=DEFAULT_TIMEOUT, input=None, stdout=None, attempts=3):
    """Runs a helper program (an X client, a converter) and returns its CompletedProcess.
    On a busy machine such a program can fail once (the X server slow to answer, a time
    limit hit), so a failure is retried, and every retry is said on stderr (RETRY_MARK), also
    when a later attempt succeeds; when every attempt fails, the error names the program and
    gives each attempt's exit status and standard error output."""
    failures = []
    for attempt in range(attempts):
        if attempt:
            _say_retry(f"{argv[0]} failed ({failures[-1]}); attempt {attempt + 1} of {attempts}")
            time.sleep(0.2 * attempt)  # a moment for the machine, not a wait for an event
        try:
            result = subprocess.run(argv, env=env, timeout=timeout, input=input,
                                    stdout=stdout or subprocess.PIPE, stderr=subprocess.PIPE)
        except subprocess.TimeoutExpired as timed_out:
            stderr = (timed_out.stderr or b"").decode(errors="replace").strip()
            failures.append(f"no answer within {timeout:.0f} s: {stderr}")
            continue
        if result.returncode == 0:
            return result
        failures.append(f"status {result.returncode}: {result.stderr.decode(errors='replace').strip()}")
    details = "\n".join(f"  attempt {i + 1}: {text}" for i, text in enumerate(failures))
    raise HarnessError(f"{' '.join(map(str, argv))} failed {attempts} times:\n{details}")


def _end_with_parent():
    """Runs in each child before exec: it is killed if the test process dies first (a
    ctest timeout, a crash), so nothing outlives a test run."""
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL, 0, 0, 0)


def _stop_process(process, timeout=10):
    """Ends a process this harness started: SIGTERM, then SIGKILL after timeout."""
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(5)


class Image:
    """An RGB picture read from an X window dump, with the few operations tests need."""

    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels  # rows of (r, g, b) tuples

    def pixel(self, x, y):
        return self.pixels[y][x]

    def crop(self, x, y, width, height):
        return Image(width, height, [row[x : x + width] for row in self.pixels[y : y + height]])

    def count(self, predicate):
        return sum(1 for row in self.pixels for p in row if predicate(p))

    def difference(self, other, tolerance=0):
        """How many pixels differ by more than tolerance in any channel."""
        assert (self.width, self.height) == (other.width, other.height)
        return sum(
            1
            for row_a, row_b in zip(self.pixels, other.pixels)
            for a, b in zip(row_a, row_b)
            if max(abs(a[0] - b[0]), abs(a[1] - b[1]), abs(a[2] - b[2])) > tolerance
        )

    def write_png(self, path, alpha=None):
        """Writes the picture; alpha(x, y) -> bool makes the pixels where it is False clear."""
        raw = bytearray()
        for y, row in enumerate(self.pixels):
            raw.append(0)
            for x, (r, g, b) in enumerate(row):
                if alpha is None:
                    raw += bytes((r, g, b))
                else:
                    raw += bytes((r, g, b, 255 if alpha(x, y) else 0))
        colour_type = 2 if alpha is None else 6

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, colour_type, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", header))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            f.write(chunk(b"IEND", b""))


def parse_xwd(data, region=None):
    """Reads a ZPixmap dump of 24 or 32 bits per pixel; region = (x, y, w, h) to keep."""
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise HarnessError(f"unexpected window dump: format {pixmap_format}, {bits_per_pixel} bpp")
    offset = header_size + 12 * ncolors
    step = bits_per_pixel // 8
    x0, y0, w, h = region or (0, 0, width, height)
    x0, y0 = max(0, x0), max(0, y0)
    w, h = min(w, width - x0), min(h, height - y0)

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = (shift(red_mask), shift(green_mask), shift(blue_mask))
    endian = "little" if byte_order == 0 else "big"
    rows = []
    for y in range(y0, y0 + h):
        start = offset + y * bytes_per_line + x0 * step
        line = data[start : start + w * step]
        row = []
        for i in range(0, len(line), step):
            v = int.from_bytes(line[i : i + step], endian)
            row.append(((v >> shifts[0]) & 255, (v >> shifts[1]) & 255, (v >> shifts[2]) & 255))
        rows.append(row)
    return Image(w, h, rows)


class _XShape:
    """The bounding shape of a window, read with libX11 and libXext through ctypes."""

    class _Rect(ctypes.Structure):
        _fields_ = [
            ("x", ctypes.c_short),
            ("y", ctypes.c_short),
            ("width", ctypes.c_ushort),
            ("height", ctypes.c_ushort),
        ]

    @classmethod
    def rectangles(cls, display, window):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xext = ctypes.CDLL(ctypes.util.find_library("Xext") or "libXext.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XFree.argtypes = [ctypes.c_void_p]
        xext.XShapeGetRectangles.restype = ctypes.POINTER(cls._Rect)
        xext.XShapeGetRectangles.argtypes = [
            ctypes.c_void_p,
            ctypes.c_ulong,
            ctypes.c_int,
            ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_int),
        ]
        # A window that is gone must not end the test process (Xlib's default handler exits).
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        cls._ignore_errors = handler_type(lambda _display, _event: 0)
        x11.XSetErrorHandler.argtypes = [handler_type]
        x11.XSetErrorHandler(cls._ignore_errors)
        dpy = x11.XOpenDisplay(display.encode())
        if not dpy:
            raise HarnessError(f"cannot open display {display}")
        try:
            count, ordering = ctypes.c_int(0), ctypes.c_int(0)
            rects = xext.XShapeGetRectangles(dpy, window, 0, ctypes.byref(count), ctypes.byref(ordering))
            result = [(rects[i].x, rects[i].y, rects[i].width, rects[i].height) for i in range(count.value)]
            if rects:
                x11.XFree(rects)
            return result
        finally:
            x11.XCloseDisplay(dpy)


class ScreenReader:
    """Reads small parts of the screen straight from the X server (XGetImage through ctypes),
    in well under a millisecond each: fast enough to see every frame of a 10 Hz animation,
    which xwd is not. Use it as a context manager."""

    class _XImage(ctypes.Structure):
        _fields_ = [
            ("width", ctypes.c_int),
            ("height", ctypes.c_int),
            ("xoffset", ctypes.c_int),
            ("format", ctypes.c_int),
            ("data", ctypes.POINTER(ctypes.c_ubyte)),
            ("byte_order", ctypes.c_int),
            ("bitmap_unit", ctypes.c_int),
            ("bitmap_bit_order", ctypes.c_int),
            ("bitmap_pad", ctypes.c_int),
            ("depth", ctypes.c_int),
            ("bytes_per_line", ctypes.c_int),
            ("bits_per_pixel", ctypes.c_int),
            ("red_mask", ctypes.c_ulong),
            ("green_mask", ctypes.c_ulong),
            ("blue_mask", ctypes.c_ulong),
        ]

    Z_PIXMAP = 2
    ALL_PLANES = 0xFFFFFFFF

    def __init__(self, display):
        self._x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11 = self._x11
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(self._XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        self._display = x11.XOpenDisplay(display.encode())
        if not self._display:
            raise HarnessError(f"cannot open display {display}")
        self._root = x11.XDefaultRootWindow(self._display)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._x11.XCloseDisplay(self._display)

    def grab(self, region):
        """(x, y, w, h) of the screen as an Image."""
        x, y, w, h = region
        image = self._x11.XGetImage(self._display, self._root, x, y, w, h, self.ALL_PLANES,
                                    self.Z_PIXMAP)
        if not image:
            raise HarnessError(f"XGetImage of {region} failed")
        try:
            info = image.contents
            if info.bits_per_pixel != 32:
                raise HarnessError(f"unexpected screen format: {info.bits_per_pixel} bpp")
            data = ctypes.string_at(info.data, info.bytes_per_line * h)
            endian = "little" if info.byte_order == 0 else "big"

            def shift(mask):
                return (mask & -mask).bit_length() - 1

            shifts = (shift(info.red_mask), shift(info.green_mask), shift(info.blue_mask))
            rows = []
            for row in range(h):
                line = data[row * info.bytes_per_line : row * info.bytes_per_line + 4 * w]
                values = [int.from_bytes(line[i : i + 4], endian) for i in range(0, 4 * w, 4)]
                rows.append([((v >> shifts[0]) & 255, (v >> shifts[1]) & 255,
                              (v >> shifts[2]) & 255) for v in values])
            return Image(w, h, rows)
        finally:
            self._x11.XFree(info.data)
            self._x11.XFree(image)


class Session:
    """A private X server, optionally with openbox and a session bus of its own, and the
    players started on it."""

    def __init__(self, window_manager=True, screen=SCREEN, bus=False, accessibility=False,
                 portal=False):
        self.window_manager = window_manager
        self.screen = screen
        self.bus = bus or accessibility or portal
        self.accessibility = accessibility
        self.portal = portal
        self.bus_address = None
        self.tmp = tempfile.mkdtemp(prefix="melodeck-e2e-")
        self.display = None
        self._processes = []  # (name, Popen), in start order
        self.players = []

    # Lifecycle -------------------------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self._start_xvfb()
        if self.window_manager:
            self._start_openbox()
        if self.bus:
            self._start_bus()
        if self.accessibility:
            self._start_accessibility_bus()
        if self.portal:
            self._start_portal()

    def stop(self):
        for player in reversed(self.players):
            player.stop()
        for _, process in reversed(self._processes):
            _stop_process(process)
        self._processes.clear()
        if os.environ.get("MELODECK_E2E_KEEP"):
            return
        shutil.rmtree(self.tmp, ignore_errors=True)

    def _log(self, name):
        return open(os.path.join(self.tmp, name + ".log"), "wb")

    def spawn(self, name, argv, env=None, stdin=subprocess.DEVNULL, **kwargs):
        """Starts a helper process that the session stops at its end."""
        with self._log(name) as log:
            process = subprocess.Popen(
                argv,
                env=env if env is not None else self.env(),
                stdin=stdin,
                stdout=log,
                stderr=subprocess.STDOUT,
                preexec_fn=_end_with_parent,
                **kwargs,
            )
        self._processes.append((name, process))
        return process

    def log_text(self, name):
        try:
            with open(os.path.join(self.tmp, name + ".log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        width, height = self.screen
        try:
            process = self.spawn(
                "xvfb",
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                 "-nolisten", "tcp", "-noreset", "-br"],
                env=dict(os.environ),
                pass_fds=(write_end,),
            )
            os.close(write_end)
            write_end = -1
            text = b""
            deadline = time.monotonic() + DEFAULT_TIMEOUT
            while not text.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                ready, _, _ = select.select([read_end], [], [], max(0, remaining))
                if not ready:
                    raise HarnessError("Xvfb did not report its display in time")
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise HarnessError("Xvfb ended: " + self.log_text("xvfb"))
                text += chunk
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        self.display = ":" + text.decode().strip()
        self.xvfb = process

    def _start_openbox(self):
        config = os.path.join(self.tmp, "openbox-rc.xml")
        with open(config, "w") as f:
            f.write(OPENBOX_CONFIG)
        env = self.env()
        env["XDG_CONFIG_HOME"] = os.path.join(self.tmp, "openbox-config")
        self.openbox = self.spawn("openbox", ["openbox", "--config-file", config, "--sm-disable"], env=env)

        def running():
            if self.openbox.poll() is not None:
                raise HarnessError("openbox ended: " + self.log_text("openbox"))
            out = self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
            match = re.search(r"window id # (0x[0-9a-f]+)", out)
            if not match:
                return False
            name = self.x("xprop", "-id", match.group(1), "_NET_WM_NAME", check=False)
            return "Openbox" in name

        wait_until(running, message="openbox to manage the screen")

    def _start_bus(self):
        """A private dbus-daemon that starts nothing on demand (tests/private-bus.conf);
        everything this session runs gets its address."""
        process = self.spawn("dbus-daemon", ["dbus-daemon", "--config-file=" + PRIVATE_BUS_CONFIG,
                                             "--nofork", "--nopidfile", "--print-address=1"],
                             env=dict(os.environ))

        def address():
            if process.poll() is not None:
                raise HarnessError("dbus-daemon ended: " + self.log_text("dbus-daemon"))
            line = self.log_text("dbus-daemon").split("\n", 1)
            return line[0].strip() if len(line) > 1 else None

        self.bus_address = wait_until(address, message="the session bus's address")

    def _start_accessibility_bus(self):
        """The AT-SPI bus launcher on the session bus, with assistive technology switched on
        as a screen reader's start does; the registry comes up on the AT-SPI bus on demand."""
        self.spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher"], env=self.env())
        wait_until(lambda: "org.a11y.Bus" in self.bus_names(), message="the AT-SPI bus launcher")
        self.x("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
               "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
               "variant:boolean:true")

    def _start_portal(self):
        """The XDG desktop portal with its GTK backend, as a GNOME session has them, with a
        home of their own (GTK keeps the files it opened there)."""
        home = os.path.join(self.tmp, "portal-home")
        os.makedirs(home, exist_ok=True)
        env = self.env({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                        "XDG_CURRENT_DESKTOP": "GNOME", "GSETTINGS_BACKEND": "memory",
                        "NO_AT_BRIDGE": "1", "GTK_A11Y": "none"})
        for name, program, bus_name in (
                ("portal-gtk", "/usr/libexec/xdg-desktop-portal-gtk",
                 "org.freedesktop.impl.portal.desktop.gtk"),
                ("portal", "/usr/libexec/xdg-desktop-portal", "org.freedesktop.portal.Desktop")):
            process = self.spawn(name, [program], env=env)

            def on_bus(process=process, name=name, bus_name=bus_name):
                if process.poll() is not None:
                    raise HarnessError(f"{name} ended: " + self.log_text(name))
                return bus_name in self.bus_names()

            wait_until(on_bus, message=f"{bus_name} on the session bus")

    def accessible_tree(self, application="Melodeck"):
        """The application's tree as an AT-SPI client sees it: nested dicts of role, name,
        description, states, actions, value and children (atspi_client.py)."""
        def tree():
            out = self.x(ATSPI_PYTHON, ATSPI_CLIENT, "tree", application, check=False, timeout=30)
            value = json.loads(out) if out.strip() else None
            return value if value and value["children"] else None

        return wait_until(tree, message=f"{application} in the AT-SPI tree")

    def accessible_events(self, application="Melodeck"):
        """A listener for the application's AT-SPI events; read them with its events()."""
        return AccessibleEvents(self, application)

    def bus_names(self):
        """The names on the session bus."""
        out = self.x("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames")
        return re.findall(r'string "([^"]*)"', out)

    # Running X tools -------------------------------------------------------------------

    def env(self, extra=None):
        env = dict(os.environ)
        env["DISPLAY"] = self.display or ""
        # The session's own bus, or none: a test never reaches the desktop's bus.
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address or "disabled:"
        for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        if extra:
            for key, value in extra.items():
                if value is None:
                    env.pop(key, None)
                else:
                    env[key] = value
        return env

    def x(self, *argv, check=True, timeout=DEFAULT_TIMEOUT, input=None):
        """Runs an X client on this display and returns its standard output. With check, a
        failure is retried and then raised with the client's error output; without it, the
        caller takes whatever one run gives (an empty answer for a failure)."""
        if check:
            attempts = 1 if os.path.basename(argv[0]) in PLAYER_TOOLS else 3
            result = run_tool(argv, env=self.env(), timeout=timeout, input=input, attempts=attempts)
        else:
            try:
                result = subprocess.run(argv, env=self.env(), capture_output=True, timeout=timeout,
                                        input=input)
            except subprocess.TimeoutExpired:
                return ""
        return result.stdout.decode(errors="replace")

    def xdotool(self, *args, check=True):
        return self.x("xdotool", *map(str, args), check=check)

    def bus_owner_pid(self, name):
        """The process that owns a name on the session bus, or None."""
        out = self.x("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                     "string:" + name, check=False)
        match = re.search(r"uint32 (\d+)", out)
        return int(match.group(1)) if match else None

    def wait_for_bus_name(self, name, player):
        """Waits until the player owns the name on the session bus."""
        wait_until(lambda: self.bus_owner_pid(name) == player.pid, message=f"the player owning {name}",
                   seen=lambda: f"its owner {self.bus_owner_pid(name)}, the player {player.pid}")

    # Windows ---------------------------------------------------------------------------

    def find_windows(self, name=None, pid=None, visible=True):
        args = ["search"]
        if visible:
            args.append("--onlyvisible")
        if pid is not None:
            args += ["--all", "--pid", pid]
        if name is not None:
            args += ["--name", name]
        out = self.xdotool(*args, check=False)
        return [int(w) for w in out.split()]

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.x("xwininfo", "-id", str(window))
        values = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("w", "Width"), ("h", "Height")):
            match = re.search(rf"{label}:\s+(-?\d+)", out)
            if not match:
                raise HarnessError(f"no {label} in xwininfo's answer: {out}")
            values[key] = int(match.group(1))
        return values["x"], values["y"], values["w"], values["h"]

    def is_viewable(self, window):
        out = self.x("xwininfo", "-id", str(window), check=False)
        return "IsViewable" in out

    def net_wm_state(self, window):
        """The atoms of _NET_WM_STATE without their prefix, e.g. {"ABOVE"}."""
        out = self.x("xprop", "-id", str(window), "_NET_WM_STATE", check=False)
        if "=" not in out:
            return set()
        atoms = out.split("=", 1)[1]
        return {a.strip().removeprefix("_NET_WM_STATE_") for a in atoms.split(",") if a.strip()}

    def window_property(self, window, name):
        return self.x("xprop", "-id", str(window), name, check=False).strip()

    def shape_rectangles(self, window):
        return _XShape.rectangles(self.display, window)

    def window_under_pointer(self):
        out = self.xdotool("getmouselocation", "--shell")
        match = re.search(r"WINDOW=(\d+)", out)
        return int(match.group(1)) if match else None

    def close_window(self, window):
        """Asks the window manager to close the window, as its close command does."""
        self.x("wmctrl", "-i", "-c", hex(window))

    # Input -----------------------------------------------------------------------------

    def pointer(self):
        out = self.xdotool("getmouselocation", "--shell")
        return int(re.search(r"X=(-?\d+)", out).group(1)), int(re.search(r"Y=(-?\d+)", out).group(1))

    def move_pointer(self, x, y):
        # xdotool's own --sync waits for a motion that never comes when the pointer is
        # already there, so the arrival is polled here.
        width, height = self.screen
        target = (min(max(int(x), 0), width - 1), min(max(int(y), 0), height - 1))
        if self.pointer() == target:
            return
        self.xdotool("mousemove", *target)
        wait_until(lambda: self.pointer() == target, interval=0.01, message=f"the pointer at {target}")

    def click(self, x, y, button=1):
        self.move_pointer(x, y)
        self.xdotool("click", button)

    def press(self, x, y, button=1):
        self.move_pointer(x, y)
        self.xdotool("mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)

    def drag(self, x, y, dx, dy, button=1, steps=12):
        """Presses at (x, y), moves by (dx, dy) in small steps and releases."""
        self.press(x, y, button)
        for i in range(1, steps + 1):
            time.sleep(0.03)
            self.move_pointer(x + dx * i / steps, y + dy * i / steps)
        time.sleep(0.1)
        self.release(button)

    def key(self, *keys, window=None):
        args = ["key", "--clearmodifiers"]
        if window is not None:
            args += ["--window", window]
        self.xdotool(*args, *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "20", "--clearmodifiers", text)

    def active_window(self):
        out = self.xdotool("getactivewindow", check=False).strip()
        return int(out) if out.isdigit() else None

    def activate(self, window, timeout=5):
        """Asks the window manager to activate the window; True once it is active."""
        self.xdotool("windowactivate", window, check=False)
        deadline = time.monotonic() + timeout
        while self.active_window() != window:
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.02)
        return True

    def drop(self, mime_type, data, x, y):
        """Drags data of a MIME type from a small XDND source (dragsource.cpp, built with
        the tests) to the screen point (x, y) and drops it there. Returns how the target
        answered: "copy" or "move" when it took the drop, "refused" when it did not."""
        name = f"dragsource-{len(self._processes)}"
        source = self.spawn(name, [os.environ["MELODECK_DRAG_SOURCE"], mime_type, data])
        window = wait_until(lambda: self.find_windows(name="^Melodeck drag source$", pid=source.pid),
                            message="the drag source's window")[0]
        wait_until(lambda: self.is_viewable(window), message="the drag source on the screen")
        sx, sy, sw, sh = self.geometry(window)
        start = (sx + sw // 2, sy + sh // 2)
        self.press(*start)
        # The source must see motion before it looks for a target, and the target needs
        # positions to answer before the drop.
        steps = 16
        for i in range(1, steps + 1):
            time.sleep(0.03)
            self.move_pointer(start[0] + (x - start[0]) * i / steps, start[1] + (y - start[1]) * i / steps)
        for dx in (1, -1, 1, -1):
            time.sleep(0.05)
            self.move_pointer(x + dx, y)
        time.sleep(0.2)
        self.release()
        answer = wait_until(lambda: re.search(r"drop: (\w+)", self.log_text(name)),
                            message="the drag source's answer")
        return answer.group(1)

    # Pictures and the clipboard --------------------------------------------------------

    def grab(self, region=None):
        """The screen (or region = (x, y, w, h) of it) as an Image."""
        data = run_tool(["xwd", "-root", "-silent"], env=self.env()).stdout
        return parse_xwd(data, region)

    def screenshot(self, path, region=None):
        """Writes the screen, or a region of it, as a PNG with ImageMagick."""
        dump = os.path.join(self.tmp, "screen.xwd")
        with open(dump, "wb") as f:
            f.write(run_tool(["xwd", "-root", "-silent"], env=self.env()).stdout)
        argv = ["convert", "xwd:" + dump]
        if region:
            x, y, w, h = region
            argv += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        run_tool(argv + ["png:" + path])
        return path

    def clipboard(self, selection="clipboard"):
        return self.x("xclip", "-selection", selection, "-o", check=False, timeout=5)

    def set_clipboard(self, text, selection="clipboard"):
        # xclip stays as the selection's owner; it is one of the session's processes.
        process = self.spawn("xclip", ["xclip", "-selection", selection, "-i"], stdin=subprocess.PIPE)
        process.stdin.write(text.encode())
        process.stdin.close()

    # Players ---------------------------------------------------------------------------

    def player(self, **kwargs):
        """A player copy for this session; start() runs it."""
        player = Player(self, **kwargs)
        self.players.append(player)
        return player

    def start_player(self, **kwargs):
        player = self.player(**kwargs)
        player.start()
        return player

    def start_window_behind(self, x, y, width, height):
        """An xev window that logs every click it receives; see clicks_behind()."""
        process = self.spawn(
            "xev", ["xev", "-geometry", f"{width}x{height}+{x}+{y}", "-event", "button"], env=self.env()
        )
        window = wait_until(
            lambda: self.find_windows(name="^Event Tester$"),
            message="the xev window",
        )[0]
        wait_until(lambda: self.is_viewable(window), message="the xev window on the screen")
        return window

    def clicks_behind(self):
        """The clicks the xev window saw, as (x, y, button) in its own pixels."""
        pattern = r"ButtonPress event.*?\((-?\d+),(-?\d+)\), root:.*?button (\d+)"
        return [(int(x), int(y), int(b)) for x, y, b in re.findall(pattern, self.log_text("xev"), re.S)]


ATSPI_CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_client.py")
# Debian's Python, which python3-pyatspi is installed for.
ATSPI_PYTHON = "/usr/bin/python3"


class AccessibleEvents:
    """atspi_client.py listening to one application's events, started by a session."""

    def __init__(self, session, application):
        self.session = session
        self.name = f"atspi-events-{len(session._processes)}"
        session.spawn(self.name, [ATSPI_PYTHON, "-u", ATSPI_CLIENT, "events", application])
        wait_until(lambda: self.records(all_types=True), message="the AT-SPI listener")

    def records(self, all_types=False):
        found = []
        for line in self.session.log_text(self.name).splitlines():
            try:
                record = json.loads(line)
            except ValueError:
                continue
            if all_types or record["type"] != "listening":
                found.append(record)
        return found

    def wait_for(self, predicate, message):
        """The first event that predicate accepts, waited for."""
        return wait_until(lambda: next((r for r in self.records() if predicate(r)), None),
                          message=message)


class DiskAudio:
    """The samples SDL's disk driver writes: 32-bit floats, native order, 2 channels."""

    FRAME_BYTES = 8
    RATE = 44100

    def __init__(self, path):
        self.path = path
        self._mark = 0

    def size(self):
        try:
            return os.path.getsize(self.path)
        except OSError:
            return 0

    def mark(self):
        """Remembers how much has been written; since_mark() reads what comes after."""
        self._mark = self.size()

    def samples(self, start=0):
        try:
            with open(self.path, "rb") as f:
                f.seek(start)
                data = f.read()
        except OSError:
            return []
        data = data[: len(data) - len(data) % self.FRAME_BYTES]
        return list(struct.unpack(f"={len(data) // 4}f", data))

    def since_mark(self):
        # A device opened anew starts the file again.
        return self.samples(self._mark if self.size() >= self._mark else 0)

    def wait_silent(self, threshold, frames=RATE // 2, timeout=DEFAULT_TIMEOUT):
        """Waits until the output written from now on ends in `frames` frames in a row below
        threshold: what was already on its way to the device when the sound stopped may still
        come out first, for as long as a busy machine takes."""
        self.mark()

        def silent_tail():
            tail = self.since_mark()[-2 * frames:]
            return len(tail) == 2 * frames and self.peak(tail) < threshold

        wait_until(silent_tail, timeout, interval=0.1, message=f"{frames} frames of silent output")

    def wait_audible(self, frames=RATE // 4, from_now=False, message="audible output"):
        """Waits until `frames` audible frames have been written (from now on, with from_now)."""
        if from_now:
            self.mark()
        written = self.since_mark if from_now else self.samples
        wait_until(lambda: self.audible_frames(written()) >= frames, message=message)

    @staticmethod
    def peak(samples):
        return max((abs(s) for s in samples), default=0.0)

    @classmethod
    def audible_frames(cls, samples, threshold=0.01):
        return sum(
            1 for i in range(0, len(samples) - 1, 2) if max(abs(samples[i]), abs(samples[i + 1])) > threshold
        )


class Player:
    """A copy of the binary in a folder of its own, run with a chosen environment."""

    def __init__(self, session, folder=None, env=None, binary=None, audio_file=None):
        self.session = session
        self.binary = binary or os.environ.get("MELODECK_BINARY")
        if not self.binary:
            raise HarnessError("MELODECK_BINARY names no binary")
        self.folder = folder or tempfile.mkdtemp(prefix="player-", dir=session.tmp)
        self.executable = os.path.join(self.folder, "melodeck")
        if not os.path.exists(self.executable):
            shutil.copy2(self.binary, self.executable)
        runtime = os.path.join(self.folder, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.extra_env = {
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "SDL_AUDIODRIVER": "dummy",
        }
        self.audio = None
        if audio_file:
            self.extra_env.update({"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio_file})
            self.audio = DiskAudio(audio_file)
        self.extra_env.update(env or {})
        self.process = None
        self._window = None
        self.name = "player-" + os.path.basename(self.folder)

    @property
    def settings_path(self):
        return os.path.join(self.folder, "MP3.ini")

    def write_settings(self, text):
        with open(self.settings_path, "w", encoding="utf-8") as f:
            f.write(text)

    def settings(self):
        """The General section of MP3.ini as a dict with lower-case keys, {} without it."""
        parser = configparser.ConfigParser(strict=False, interpolation=None)
        try:
            with open(self.settings_path, encoding="utf-8", errors="replace") as f:
                parser.read_file(f)
        except OSError:
            return {}
        for section in parser.sections():
            if section.lower() == "general":
                return dict(parser[section])
        return {}

    def settings_keys_in_order(self):
        with open(self.settings_path, encoding="utf-8", errors="replace") as f:
            return [line.split("=", 1)[0].strip() for line in f if "=" in line]

    def start(self, args=(), cwd=None):
        """Runs the copy with args (str or bytes) in cwd, its own folder by default."""
        self.process = self.session.spawn(
            self.name, [self.executable, *args], env=self.session.env(self.extra_env),
            cwd=cwd or self.folder
        )
        return self

    @property
    def pid(self):
        return self.process.pid

    def output(self):
        return self.session.log_text(self.name)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def _check_running(self):
        if not self.running():
            raise HarnessError(f"the player ended with {self.process.returncode}:\n{self.output()}")

    def windows(self, name=f"^{re.escape(TITLE)}$"):
        self._check_running()
        return self.session.find_windows(name=name, pid=self.pid)

    def window(self, timeout=DEFAULT_TIMEOUT):
        """The main window: the visible window with the title and the player's size."""
        if self._window is not None and self.session.is_viewable(self._window):
            return self._window

        def main_window():
            for w in self.windows():
                if self.session.geometry(w)[2:] == WINDOW_SIZE:
                    return w
            return None

        self._window = wait_until(main_window, timeout, message="the player's window")
        return self._window

    def other_windows(self, exclude=()):
        """Visible windows of the player other than the main window (dialogs, boxes, menu)."""
        main = self.window()
        return [w for w in self.session.find_windows(pid=self.pid, name=".*") if w != main and w not in exclude]

    def wait_for_window(self, name, timeout=DEFAULT_TIMEOUT):
        """A visible window of the player whose title matches the regular expression."""
        return wait_until(lambda: self.session.find_windows(name=name, pid=self.pid),
                          timeout, message=f"a window named {name!r}")[0]

    def origin(self):
        return self.session.geometry(self.window())[:2]

    def at(self, x, y):
        """Screen coordinates of a point in window pixels."""
        ox, oy = self.origin()
        return ox + x, oy + y

    def centre_of(self, rect):
        x, y, w, h = rect
        return self.at(x + w // 2, y + h // 2)

    def click(self, x, y, button=1):
        self.session.click(*self.at(x, y), button=button)

    def click_control(self, rect, button=1):
        self.session.click(*self.centre_of(rect), button=button)

    def grab(self, rect=None):
        """The window (or rect = (x, y, w, h) in window pixels) as it is on the screen."""
        ox, oy = self.origin()
        x, y, w, h = rect or (0, 0) + WINDOW_SIZE
        return self.session.grab((ox + x, oy + y, w, h))

    def terminate(self):
        self.process.send_signal(signal.SIGTERM)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"the player did not end within {timeout:.0f} s") from None

    def stop(self):
        if self.process is not None:
            _stop_process(self.process)
