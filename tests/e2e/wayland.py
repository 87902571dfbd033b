"""A private weston for the players of a test, and what its protocol log says about them.

Weston's headless backend has no input devices, and the Debian package ships none of
weston's test plugins that could make some. Input is therefore driven the one real way left:
weston runs with its X11 backend as a window on the session's Xvfb, and xdotool's pointer and
keys on that Xvfb reach weston as a mouse and a keyboard, which weston delivers to the
Wayland clients as any compositor would (focus by the input region, popup grabs, moves).
A run that needs no input uses the headless backend. Either way weston logs every protocol
message (its "proto" log scope), and the tests read what the player asked for and what it
was told from there.
"""

import os
import re

import harness as h

SOCKET = "wayland-melodeck"
# The desktop's colour behind the windows, so that a window can be found on the screen.
BACKGROUND = (0x20, 0x40, 0x60)
WESTON_INI = f"""[core]
idle-time=0

[shell]
background-color=0xff{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x}
panel-position=none
locking=false
animation=none
startup-animation=none
"""

_LINE = re.compile(r"\[proto\] client (0x[0-9a-f]+) (rq|ev) (\w+)@(\d+)\.(\w+)\((.*)\)$")


class Message:
    """One protocol message: the client's address, "rq" (client to weston) or "ev" (weston
    to client), the object as interface@id, the message's name and its arguments."""

    def __init__(self, client, direction, interface, object_id, name, args):
        self.client = client
        self.direction = direction
        self.interface = interface
        self.object = f"{interface}@{object_id}"
        self.name = name
        self.args = [a.strip() for a in re.split(r",(?![^\[]*\])", args)] if args else []

    def __repr__(self):
        return f"{self.client} {self.direction} {self.object}.{self.name}({', '.join(self.args)})"


class Weston:
    """weston on the session's Xvfb (input=True) or headless; its clients reach it through
    a runtime folder of its own."""

    def __init__(self, session, input=True, size=h.SCREEN, name="weston"):
        self.session = session
        self.runtime = os.path.join(session.tmp, f"{name}-runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.log_path = os.path.join(session.tmp, f"{name}-protocol.log")
        self._messages = []
        self._read = 0
        config = os.path.join(session.tmp, f"{name}.ini")
        with open(config, "w") as f:
            f.write(WESTON_INI)
        width, height = size
        backend = (["--backend=x11-backend.so", "--use-pixman"] if input
                   else ["--backend=headless-backend.so"])
        env = session.env({"XDG_RUNTIME_DIR": self.runtime})
        if not input:
            env.pop("DISPLAY", None)
        self.name = name
        self.process = session.spawn(
            name, ["weston", *backend, f"--width={width}", f"--height={height}",
                       f"--socket={SOCKET}", f"--config={config}", f"--log={self.log_path}",
                       "--logger-scopes=log,proto"], env=env)

        def listening():
            if self.process.poll() is not None:
                raise h.HarnessError("weston ended: " + session.log_text(name))
            return os.path.exists(os.path.join(self.runtime, SOCKET))

        h.wait_until(listening, message="weston's socket")
        if input:
            self._take_the_pointer(width, height)

    def _take_the_pointer(self, width, height):
        """Makes weston's pointer the X server's. Weston's X11 backend learns where the
        pointer is from an EnterNotify only and then moves its own pointer by the distance
        between successive motion events, stopping at the screen's edges. Its window covers
        the whole screen, so the pointer never enters it again: a pointer that moved while
        weston was starting leaves weston's idea of it off by some distance for good. Pushed
        into one corner and then the opposite one, the pointer meets both edges in each
        direction, and weston's pointer ends where the server's is, whatever it was off by."""
        session = self.session
        # Out of the way first: its cursor covers none of the desktop shell's background,
        # which shows that weston is up and reading its input.
        session.move_pointer(width - 1, height - 1)
        def centre():
            return session.grab((width // 2, height // 2, 1, 1)).pixel(0, 0)

        h.wait_until(lambda: centre() == BACKGROUND, message="weston's background on the screen",
                     seen=lambda: f"the screen's centre {centre()}")
        session.move_pointer(0, 0)
        session.move_pointer(width - 1, height - 1)
        for x, y in ((width // 2, height // 2), (width - 1, height - 1)):
            session.move_pointer(x, y)
            h.wait_until(lambda x=x, y=y: self.pointer_position() == (x, y),
                         message=f"weston to follow the pointer to {(x, y)}",
                         seen=lambda: f"weston's pointer at {self.pointer_position()}, "
                                      f"the X server's at {session.pointer()}")

    def stop(self):
        h._stop_process(self.process)

    def pointer(self, client=None):
        """(wl_surface, x, y): the surface of client (of any client, if None) that weston
        last told has the pointer, and where in it; None before an enter or after a leave."""
        focus = None
        for m in self.messages():
            if m.direction != "ev" or m.interface != "wl_pointer":
                continue
            if client is not None and m.client != client:
                continue
            if m.name == "enter":
                focus = (m.args[1], float(m.args[2]), float(m.args[3]))
            elif m.name == "leave":
                focus = None
            elif m.name == "motion" and focus:
                focus = (focus[0], float(m.args[1]), float(m.args[2]))
        return focus

    def pointer_position(self):
        """Where weston last told the desktop's background the pointer is, or None; the
        background fills the screen, so its coordinates are the screen's."""
        focus = self.pointer()
        return focus and (round(focus[1]), round(focus[2]))

    def player_env(self, extra=None):
        """A player's environment on this weston, natively (not through XWayland)."""
        env = {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": SOCKET,
               "QT_QPA_PLATFORM": "wayland", "DISPLAY": None}
        # Under the sanitizers: Qt's Wayland plugin leaves the client library's objects to
        # the end of the process, some from a plugin already unloaded, which no suppression
        # can name; the leak check is for the project's code, which every other test covers.
        asan = os.environ.get("ASAN_OPTIONS")
        if asan:
            env["ASAN_OPTIONS"] = asan.replace("detect_leaks=1", "detect_leaks=0")
        env.update(extra or {})
        return env

    # The protocol log ------------------------------------------------------------------

    def messages(self):
        """Every protocol message logged so far; the log is read on from where it was left."""
        try:
            with open(self.log_path, "rb") as f:
                f.seek(self._read)
                data = f.read()
        except OSError:
            return self._messages
        complete = data[: data.rfind(b"\n") + 1]
        self._read += len(complete)
        for line in complete.decode("utf-8", errors="replace").splitlines():
            match = _LINE.search(line)
            if match:
                self._messages.append(Message(*match.groups()))
        return self._messages

    def toplevel(self, title):
        """(client, wl_surface, xdg_toplevel) of the window that set this title last, or None."""
        messages = self.messages()
        surfaces = {}  # xdg_surface -> wl_surface, per client
        toplevels = {}  # xdg_toplevel -> xdg_surface
        found = None
        for m in messages:
            if m.direction != "rq":
                continue
            if m.name == "get_xdg_surface":
                surfaces[(m.client, _new_id(m.args[0]))] = m.args[1]
            elif m.name == "get_toplevel":
                toplevels[(m.client, _new_id(m.args[0]))] = m.object
            elif m.interface == "xdg_toplevel" and m.name == "set_title" and m.args[0] == f'"{title}"':
                xdg_surface = toplevels.get((m.client, m.object))
                found = (m.client, surfaces.get((m.client, xdg_surface)), m.object)
        return found

    def wait_toplevel(self, title):
        return h.wait_until(lambda: self.toplevel(title), message=f"a Wayland window titled {title!r}",
                            seen=lambda: "the titles " + ", ".join(
                                m.args[0] for m in self.messages() if m.name == "set_title"))

    def requests(self, client, name, interface=None):
        return [m for m in self.messages() if m.client == client and m.direction == "rq"
                and m.name == name and (interface is None or m.interface == interface)]

    def events(self, client, name, interface=None):
        return [m for m in self.messages() if m.client == client and m.direction == "ev"
                and m.name == name and (interface is None or m.interface == interface)]

    def input_region(self, client, surface):
        """The pixels of the input region last set on the surface, as a set of (x, y)."""
        regions = {}
        current = None
        for m in self.messages():
            if m.client != client or m.direction != "rq":
                continue
            if m.name == "create_region":
                regions[_new_id(m.args[0])] = []
            elif m.interface == "wl_region" and m.name == "add":
                regions.setdefault(m.object, []).append(tuple(int(a) for a in m.args))
            elif m.object == surface and m.name == "set_input_region":
                current = regions.get(m.args[0], []) if m.args[0] != "nil" else None
        if current is None:
            return None
        return {(x + dx, y + dy) for x, y, w, hgt in current for dy in range(hgt) for dx in range(w)}

    def pointer_enters(self, client):
        """Every wl_pointer.enter sent to the client: (surface, x, y) in surface pixels."""
        return [(m.args[1], float(m.args[2]), float(m.args[3]))
                for m in self.events(client, "enter", "wl_pointer")]


def _new_id(arg):
    """"new id xdg_surface@19" -> "xdg_surface@19"."""
    return arg.replace("new id", "").strip()
