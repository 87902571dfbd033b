"""The desktop's media controls: playerctl and dbus-send drive the real binary over a
private session bus; SDL's disk driver records what it plays."""

import os
import shutil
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
        audio.mark()
        h.wait_until(lambda: audio.audible_frames(audio.since_mark()) >= frames, message="audible output")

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
