"""The desktop's media controls: playerctl and dbus-send drive the real binary over a
private session bus; SDL's disk driver records what it plays."""

import os
import re
import shutil
import stat
import time
import unittest
import urllib.parse

import harness as h

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")
NAME = "org.mpris.MediaPlayer2.melodeck"
OBJECT = "/org/mpris/MediaPlayer2"
CZECH = ("Žluťoučký kůň", "Úpěl ďábelské ódy", "Příliš žluťoučký")
SILENT = 1e-4


def fixture(name):
    return os.path.abspath(os.path.join(FIXTURES, name))


def file_uri(path):
    return "file://" + urllib.parse.quote(path)


def playerctl(session, *args, check=True):
    return session.x("playerctl", "--player=melodeck", *args, check=check).strip()


def send(session, method, *args, dest=NAME):
    """A method call with dbus-send; returns its output."""
    return session.x("dbus-send", "--session", "--print-reply", f"--dest={dest}", OBJECT, method, *args)


def settled(session, *args, expected):
    """playerctl's answer once it is the one expected (or the last one when time is up)."""
    return h.settle(lambda: playerctl(session, *args, check=False), expected)


class MediaControlsTest(unittest.TestCase):
    def start(self, session, **kwargs):
        player = session.start_player(**kwargs)
        player.window()
        return player

    def wait_audible(self, audio, frames=h.DiskAudio.RATE // 4):
        audio.wait_audible(frames, from_now=True)

    def assert_silent(self, audio):
        audio.wait_silent(SILENT)

    def assert_position(self, session, seconds):
        value = h.settle(lambda: round(float(playerctl(session, "position", check=False) or "nan")),
                         seconds)
        self.assertEqual(value, seconds)

    def test_playerctl_plays_a_czech_file_and_quit_writes_the_settings(self):
        with h.Session(bus=True) as session:
            player = self.start(session, audio_file=os.path.join(session.tmp, "out.raw"))
            h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")
            self.assertEqual(settled(session, "status", expected="Stopped"), "Stopped")

            path = os.path.join(session.tmp, "Žluťoučký kůň.mp3")
            shutil.copy(fixture("czech-30s.mp3"), path)
            playerctl(session, "open", file_uri(path))
            self.assertEqual(settled(session, "status", expected="Playing"), "Playing")
            self.wait_audible(player.audio)
            fields = playerctl(session, "metadata", "--format",
                               "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{xesam:url}}|{{mpris:length}}")
            title, artist, album, url, length = fields.split("|")
            self.assertEqual((title, artist, album), CZECH)
            self.assertEqual(url, file_uri(path))
            self.assertAlmostEqual(int(length) / 1e6, 30, delta=0.1)

            playerctl(session, "pause")
            self.assertEqual(settled(session, "status", expected="Paused"), "Paused")
            self.assert_silent(player.audio)

            playerctl(session, "position", "20")
            self.assert_position(session, 20)
            playerctl(session, "position", "5-")
            self.assert_position(session, 15)

            playerctl(session, "volume", "0.8")
            self.assertEqual(settled(session, "volume", expected="0.800000"), "0.800000")

            playerctl(session, "play")
            self.assertEqual(settled(session, "status", expected="Playing"), "Playing")
            self.wait_audible(player.audio)
            playerctl(session, "stop")
            self.assertEqual(settled(session, "status", expected="Stopped"), "Stopped")
            self.assert_silent(player.audio)
            self.assert_position(session, 0)

            send(session, "org.mpris.MediaPlayer2.Quit")
            self.assertEqual(player.wait_exit(), 0, player.output())
            self.assertEqual(player.settings()["volume"], "80")

    def test_clicking_the_pause_button_is_announced(self):
        with h.Session(bus=True) as session:
            player = self.start(session)
            h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")
            session.spawn("dbus-monitor", [
                "dbus-monitor", "--session",
                f"type='signal',path='{OBJECT}',interface='org.freedesktop.DBus.Properties',"
                "member='PropertiesChanged'"])
            monitor = lambda: session.log_text("dbus-monitor")
            # Opened until the monitor hears it start: then it is listening.
            send(session, "org.mpris.MediaPlayer2.Player.OpenUri", "string:" + file_uri(fixture("czech-30s.mp3")))
            h.wait_until(lambda: '"Playing"' in monitor(), message="PropertiesChanged with Playing")
            heard = len(monitor())

            player.click_control(h.BUTTONS["pause"])
            h.wait_until(lambda: '"Paused"' in monitor()[heard:], message="PropertiesChanged with Paused")
            self.assertIn('"PlaybackStatus"', monitor()[heard:])
            self.assertIn("org.mpris.MediaPlayer2.Player", monitor()[heard:])

            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_quit_while_a_dialog_is_open_ends_the_player(self):
        for case in ("file dialog", "message box"):
            with self.subTest(case), h.Session(bus=True) as session:
                # A file named on the command line that is not an MP3 file brings the box.
                player = session.player()
                player.start(args=[fixture("text.mp3")] if case == "message box" else [])
                player.window()
                h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")
                if case == "file dialog":
                    player.click_control(h.LOGO)
                    player.wait_for_window("^Otevřít soubor MP3$")
                else:
                    h.wait_until(player.other_windows, message="the message box")
                send(session, "org.mpris.MediaPlayer2.Quit")
                self.assertEqual(player.wait_exit(), 0, player.output())

    def test_a_second_copy_takes_the_instance_name(self):
        with h.Session(bus=True) as session:
            first = self.start(session)
            h.wait_until(lambda: NAME in session.bus_names(), message="the first player on the bus")
            second = session.player()
            second.start(args=["--new-instance"])
            second.window()
            instance = f"{NAME}.instance{second.pid}"
            h.wait_until(lambda: instance in session.bus_names(), message="the second player's name")
            owner = session.x("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                              "string:" + NAME)
            self.assertIn(f"uint32 {first.pid}", owner)

            send(session, "org.mpris.MediaPlayer2.Quit", dest=instance)
            self.assertEqual(second.wait_exit(), 0, second.output())
            self.assertTrue(first.running())
            names = h.wait_until(lambda: instance not in session.bus_names() and session.bus_names(),
                                 message="the second player's name to go")
            self.assertIn(NAME, names)

            first.terminate()
            self.assertEqual(first.wait_exit(), 0, first.output())

    def test_the_main_name_is_the_single_players_whichever_started_first(self):
        with h.Session(bus=True) as session:
            copy = session.player()
            copy.start(args=["--new-instance"])
            copy.window()
            instance = f"{NAME}.instance{copy.pid}"
            h.wait_until(lambda: instance in session.bus_names(), message="the copy's instance name")
            self.assertNotIn(NAME, session.bus_names())
            player = self.start(session)
            h.wait_until(lambda: NAME in session.bus_names(), message="the player's main name")
            self.assertEqual(session.bus_owner_pid(NAME), player.pid)
            self.assertEqual(session.bus_owner_pid("org.melodeck.Melodeck"), player.pid)
            self.assertIn(instance, session.bus_names())
            for each in (copy, player):
                each.terminate()
                self.assertEqual(each.wait_exit(), 0, each.output())

    def test_raise_brings_back_a_minimized_window(self):
        with h.Session(bus=True) as session:
            player = self.start(session)
            window = player.window()
            h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")
            player.click_control(h.BUTTONS["minimize"])
            h.wait_until(lambda: not session.is_viewable(window), message="the window to be minimized")

            send(session, "org.mpris.MediaPlayer2.Raise")
            h.wait_until(lambda: session.is_viewable(window), message="the window back on the screen")
            self.assertEqual(h.settle(session.active_window, window), window)

            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def monitor(self, session, rule):
        """dbus-monitor on the rule, started before the first request the test makes; returns
        a function giving what it has heard since."""
        name = f"dbus-monitor-{len(session.players)}-{time.monotonic_ns()}"
        session.spawn(name, ["dbus-monitor", "--session", rule])
        # It is listening once it has reported its own name being taken.
        h.wait_until(lambda: "NameAcquired" in session.log_text(name) or "member=" in session.log_text(name),
                     message="dbus-monitor listening")
        return lambda: session.log_text(name)

    def test_loop_status_follows_and_sets_the_repeat_switch(self):
        with h.Session(bus=True) as session:
            player = self.start(session)
            h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")
            heard = self.monitor(session, f"type='signal',path='{OBJECT}',member='PropertiesChanged'")
            # The switch is on by default.
            self.assertEqual(settled(session, "loop", expected="Track"), "Track")
            playerctl(session, "loop", "None")
            self.assertEqual(settled(session, "loop", expected="None"), "None")
            playerctl(session, "loop", "Playlist")  # one track: looping the list loops it
            self.assertEqual(settled(session, "loop", expected="Track"), "Track")

            # Switched off in the menu: announced.
            before = len(heard())
            player.click(164, 170, button=3)
            menu = h.wait_until(lambda: [w for w in player.other_windows()
                                         if session.geometry(w)[2:] == h.MENU_SIZE], message="the menu")[0]
            mx, my = session.geometry(menu)[:2]
            session.click(mx + 40, my + h.MENU_ITEMS["repeat"])
            h.wait_until(lambda: re.search(r'"LoopStatus"\s+variant\s+string "None"', heard()[before:]),
                         message="PropertiesChanged with LoopStatus None")
            self.assertEqual(playerctl(session, "loop"), "None")

            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())
            self.assertEqual(player.settings()["repeat"], "0")

    def test_metadata_has_the_cover_the_genre_and_the_year(self):
        with h.Session(bus=True) as session:
            player = self.start(session)
            runtime = player.extra_env["XDG_RUNTIME_DIR"]
            h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")

            def covers():
                return [os.path.join(runtime, n) for n in os.listdir(runtime) if n.startswith("melodeck-cover-")]

            def art():
                return playerctl(session, "metadata", "mpris:artUrl", check=False)

            playerctl(session, "open", file_uri(fixture("cover-30s.mp3")))
            url = h.wait_until(lambda: art().startswith("file://") and art(), message="mpris:artUrl")
            path = urllib.parse.unquote(url[len("file://"):])
            self.assertEqual(covers(), [path])
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"\x5a" * 3000)
            fields = playerctl(session, "metadata", "--format", "{{xesam:genre}}|{{xesam:contentCreated}}")
            self.assertEqual(fields, "Jazz|1987-01-01T00:00:00Z")

            # Another file: the picture goes with its track; one too large is not written.
            for other in ("czech-30s.mp3", "big-picture.mp3"):
                with self.subTest(other):
                    playerctl(session, "open", file_uri(fixture(other)))
                    h.wait_until(lambda: os.path.basename(fixture(other)).split(".")[0] in
                                 playerctl(session, "metadata", "xesam:url", check=False),
                                 message=f"{other} loaded")
                    self.assertEqual(art(), "")
                    self.assertEqual(covers(), [])
                    self.assertNotIn("xesam:genre", playerctl(session, "metadata", check=False))

            playerctl(session, "open", file_uri(fixture("cover-30s.mp3")))
            h.wait_until(lambda: art().startswith("file://"), message="the cover again")
            self.assertEqual(len(covers()), 1)
            send(session, "org.mpris.MediaPlayer2.Quit")
            self.assertEqual(player.wait_exit(), 0, player.output())
            self.assertEqual(covers(), [], "the cover is left behind at exit")

    def test_seeked_only_when_the_position_jumps(self):
        with h.Session(bus=True) as session:
            player = self.start(session, audio_file=os.path.join(session.tmp, "out.raw"))
            h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")
            heard = self.monitor(session, f"type='signal',path='{OBJECT}',member='Seeked'")
            playerctl(session, "open", file_uri(fixture("czech-30s.mp3")))
            self.assertEqual(settled(session, "status", expected="Playing"), "Playing")
            self.wait_audible(player.audio)
            for command, status in (("pause", "Paused"), ("play", "Playing"), ("pause", "Paused")):
                playerctl(session, command)
                self.assertEqual(settled(session, "status", expected=status), status)
                # Long enough for a few looks of the clock at the paused position.
                self.wait_audible(player.audio) if status == "Playing" else player.audio.wait_silent(SILENT)
            playerctl(session, "play")
            self.assertEqual(settled(session, "status", expected="Playing"), "Playing")
            self.wait_audible(player.audio)
            self.assertNotIn("member=Seeked", heard())

            playerctl(session, "position", "20")
            h.wait_until(lambda: "member=Seeked" in heard(), message="Seeked after a jump")
            self.assertEqual(heard().count("member=Seeked"), 1)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_without_a_session_bus_the_player_runs_silently(self):
        with h.Session() as session:
            player = self.start(session, env={"DBUS_SESSION_BUS_ADDRESS": None})
            player.click_control(h.VOLUME)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())
            self.assertNotIn("dbus", player.output().lower().replace("-", ""))
            self.assertEqual(player.settings()["volume"], "60")


if __name__ == "__main__":
    unittest.main()
