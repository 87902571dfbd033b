"""The player and the session bus when no address is given: on X11 libdbus would start a bus
of its own (dbus-launch --autolaunch, through the X server) that outlives the player; the
player must use the user's bus in its runtime folder or none at all."""

import os
import re
import unittest

import harness as h

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")


def processes_with(marker):
    """(pid, name) of every process whose environment mentions marker (a folder only one
    player of this test knows): the player itself and whatever it started."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read()
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/stat") as f:
                zombie = f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            continue
        if marker.encode() in environment and not zombie:
            found.append((int(pid), name))
    return found


class SessionBusTest(unittest.TestCase):
    def play_a_while_and_close(self, session, player):
        """Plays a file until the clock has moved, which reaches the accessibility bridge and
        the media controls, then closes the window as the window manager does."""
        player.start(args=[os.path.abspath(os.path.join(FIXTURES, "czech-30s.mp3"))])
        window = player.window()
        # The position label's digits change once a second.
        first = player.grab(h.POSITION_LABEL)
        h.wait_until(lambda: player.grab(h.POSITION_LABEL).difference(first) > 0,
                     message="the position label to change")
        session.close_window(window)
        self.assertEqual(player.wait_exit(), 0)

    def test_no_bus_is_started_without_an_address(self):
        with h.Session() as session:
            player = session.player(env={"DBUS_SESSION_BUS_ADDRESS": None})
            marker = player.folder
            self.play_a_while_and_close(session, player)
            left = [p for p in processes_with(marker) if p[0] != player.pid]
            self.assertEqual(left, [], "processes the player left behind")
            # The media controls were not offered and nothing was said about it.
            self.assertNotRegex(player.output(), re.compile("dbus|bus", re.I))

    def test_the_users_bus_in_the_runtime_folder_is_used(self):
        with h.Session() as session:
            player = session.player(env={"DBUS_SESSION_BUS_ADDRESS": None})
            socket = os.path.join(player.extra_env["XDG_RUNTIME_DIR"], "bus")
            address = "unix:path=" + socket
            session.spawn("user-bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                       "--address=" + address], env=dict(os.environ))
            h.wait_until(lambda: os.path.exists(socket), message="the user's bus socket")
            player.start()
            player.window()

            def names():
                return session.x("dbus-send", f"--bus={address}", "--print-reply",
                                 "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus.ListNames", check=False)

            h.wait_until(lambda: "org.mpris.MediaPlayer2.melodeck" in names(),
                         message="the player's name on the user's bus")
            session.close_window(player.window())
            self.assertEqual(player.wait_exit(), 0)


class RestartedBusTest(unittest.TestCase):
    WANTED = {"org.melodeck.Melodeck", "org.mpris.MediaPlayer2.melodeck"}

    def private_bus(self, session):
        """A bus address of the session's own that no daemon serves yet; returns it with a
        function starting a daemon on it and one listing its names."""
        socket = os.path.join(session.tmp, "bus")
        address = "unix:path=" + socket

        def start(name):
            bus = session.spawn(name, ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                       "--address=" + address], env=dict(os.environ))
            h.wait_until(lambda: os.path.exists(socket), message="the bus socket")
            return bus

        def names():
            out = session.x("dbus-send", f"--bus={address}", "--print-reply",
                            "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.ListNames", check=False)
            return set(re.findall(r'string "([^"]*)"', out))

        return address, start, names

    def assert_one_player(self, session, address, window):
        """A later launch reaches the running player: no second window."""
        later = session.player(env={"DBUS_SESSION_BUS_ADDRESS": address})
        later.start()
        self.assertEqual(later.wait_exit(), 0, later.output())
        self.assertEqual([w for w in session.find_windows(name=f"^{re.escape(h.TITLE)}$")
                          if session.geometry(w)[2:] == h.WINDOW_SIZE], [window])

    def test_the_player_comes_back_on_a_restarted_bus(self):
        with h.Session() as session:
            address, start_bus, names = self.private_bus(session)
            bus = start_bus("bus-1")
            player = session.player(env={"DBUS_SESSION_BUS_ADDRESS": address})
            player.start()
            window = player.window()
            h.wait_until(lambda: self.WANTED <= names(), message="the player's names")

            bus.terminate()
            bus.wait(timeout=30)
            h.wait_until(lambda: "the session bus went away" in player.output(), message="the bus's end noticed")
            start_bus("bus-2")
            h.wait_until(lambda: self.WANTED <= names(), message="the player's names on the new bus")
            self.assertTrue(player.running())
            self.assert_one_player(session, address, window)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_a_player_started_before_its_bus_joins_it(self):
        with h.Session() as session:
            address, start_bus, names = self.private_bus(session)
            player = session.player(env={"DBUS_SESSION_BUS_ADDRESS": address})
            player.start()
            window = player.window()
            h.wait_until(lambda: "the session bus cannot be reached" in player.output(),
                         message="the missing bus told")
            start_bus("bus")
            h.wait_until(lambda: self.WANTED <= names(), message="the player's names")
            self.assert_one_player(session, address, window)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
