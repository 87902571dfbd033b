"""A file arriving from outside together with the end: whatever comes first, the player ends
with status 0, writes its settings and shows nothing after the end began. And a flood of
open requests: the player survives it, the last request wins, and it answers at once after."""

import os
import signal
import subprocess
import time
import unittest
import urllib.parse

import harness as h

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")
NAME = "org.mpris.MediaPlayer2.melodeck"
OBJECT = "/org/mpris/MediaPlayer2"
KEYS = ["left", "top", "ontop", "repeat", "volume"]


def fixture(name):
    return os.path.abspath(os.path.join(FIXTURES, name))


def file_uri(path):
    return "file://" + urllib.parse.quote(path)


def send(session, method, *args, reply=True):
    argv = ["dbus-send", "--session", "--type=method_call", f"--dest={NAME}", OBJECT, method, *args]
    if reply:
        argv.insert(2, "--print-reply")
    return session.x(*argv)


def end_by(session, player, how):
    if how == "MPRIS Quit":
        send(session, "org.mpris.MediaPlayer2.Quit", reply=False)
    elif how == "SIGTERM":
        player.terminate()
    else:  # the session ends: its terminal hangs up
        player.process.send_signal(signal.SIGHUP)


def windows_until_exit(session, player, main):
    """Every window of the player other than the main window seen until it exits, and its
    exit status."""
    seen = set()
    deadline = time.monotonic() + h.DEFAULT_TIMEOUT
    while time.monotonic() < deadline:
        status = player.process.poll()
        if status is not None:
            return seen, status
        try:
            seen.update(w for w in session.find_windows(pid=player.pid) if w != main)
        except h.HarnessError:
            pass  # the player went away while the windows were listed
        time.sleep(0.02)
    raise h.HarnessError("the player did not end")


class EndRaceTest(unittest.TestCase):
    def test_a_file_and_the_end_back_to_back(self):
        song = fixture("tone-3s.mp3")
        for way in ("OpenUri", "drop", "command line"):
            for end in ("MPRIS Quit", "SIGTERM", "session end"):
                with self.subTest(way=way, end=end), h.Session(bus=True) as session:
                    player = session.player()
                    player.start(args=[song] if way == "command line" else [])
                    main = player.window()
                    h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")
                    if way == "OpenUri":
                        send(session, "org.mpris.MediaPlayer2.Player.OpenUri", "string:" + file_uri(song),
                             reply=False)
                    elif way == "drop":
                        self.assertIn(session.drop("text/uri-list", file_uri(song) + "\r\n",
                                                   *player.at(*h.SKIN)), ("copy", "move"))
                    end_by(session, player, end)
                    others, status = windows_until_exit(session, player, main)
                    self.assertEqual(status, 0, player.output())
                    self.assertEqual(others, set(), "a window came after the end")
                    self.assertEqual(sorted(player.settings()), sorted(KEYS))


class OpenFloodTest(unittest.TestCase):
    def test_ten_thousand_open_requests(self):
        first, last = fixture("tone-3s.mp3"), fixture("long-200s.mp3")
        with h.Session(bus=True) as session:
            player = session.start_player()
            player.window()
            h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")
            flood = subprocess.run(
                [os.environ["MELODECK_BUS_FLOOD"], NAME, OBJECT, "org.mpris.MediaPlayer2.Player",
                 "OpenUri", "10000", file_uri(first), file_uri(last)],
                env=session.env(), capture_output=True, text=True, timeout=600)
            self.assertEqual(flood.returncode, 0, flood.stderr)
            self.assertIn("answered 10000 errors 0", flood.stdout)
            self.assertTrue(player.running(), player.output())
            # Answered at once after the flood; the bound is only for a loaded machine.
            began = time.monotonic()
            status = send(session, "org.freedesktop.DBus.Properties.Get",
                          "string:org.mpris.MediaPlayer2.Player", "string:PlaybackStatus")
            print(f"first answer after the flood: {time.monotonic() - began:.3f} s")
            self.assertIn("Playing", status)
            # The last request wins: the opens that were still waiting were never carried out.
            h.wait_until(lambda: file_uri(last) in send(
                session, "org.freedesktop.DBus.Properties.Get",
                "string:org.mpris.MediaPlayer2.Player", "string:Metadata"), message="the last file")
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())


class MixedFloodTest(unittest.TestCase):
    def test_mixed_calls_from_four_clients_are_all_answered(self):
        song = fixture("long-200s.mp3")
        with h.Session(bus=True) as session:
            player = session.player()
            player.start(args=[song])
            player.window()
            h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")
            clients = [subprocess.Popen([os.environ["MELODECK_BUS_FLOOD"], "--mixed", NAME, "5000",
                                         file_uri(song)], env=session.env(), stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True) for _ in range(4)]
            for client in clients:
                out, err = client.communicate(timeout=600)
                self.assertEqual(client.returncode, 0, err)
                self.assertIn("answered 5000 errors 0", out)
            # The player still takes what comes after the flood.
            send(session, "org.mpris.MediaPlayer2.Player.Pause")
            self.assertIn("Paused", send(session, "org.freedesktop.DBus.Properties.Get",
                                         "string:org.mpris.MediaPlayer2.Player", "string:PlaybackStatus"))
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
