"""The sound server going away under a playing file and coming back: the real binary on a
private PulseAudio with a null sink, watched through its media controls on a private bus."""

import os
import unittest

import harness as h
from pulse import PulseServer

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")
NAME = "org.mpris.MediaPlayer2.melodeck"


def playerctl(session, *args, check=True):
    return session.x("playerctl", "--player=melodeck", *args, check=check).strip()


def settled(session, *args, expected):
    return h.settle(lambda: playerctl(session, *args, check=False), expected)


def position(session):
    return float(playerctl(session, "position"))


class SoundServerTest(unittest.TestCase):
    def test_killed_and_restarted_server_under_a_playing_file(self):
        with h.Session(bus=True) as session:
            server = PulseServer(session).start()
            path = os.path.abspath(os.path.join(FIXTURES, "long-200s.mp3"))
            # No SDL driver named: the player plays through libpulse, as on a desktop.
            env = dict(server.client_env(), SDL_AUDIODRIVER="")
            player = session.player(env=env)
            player.start(args=[path])
            player.window()
            h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")
            self.assertEqual(settled(session, "status", expected="Playing"), "Playing")
            self.assertTrue(server.monitor_has_sound(), "no sound reached the sink")
            h.wait_until(lambda: position(session) > 1.0, message="a second played")

            server.kill()
            self.assertEqual(settled(session, "status", expected="Paused"), "Paused")
            held = position(session)
            self.assertEqual(playerctl(session, "metadata", "xesam:url"), "file://" + path)
            self.assertEqual(player.other_windows(), [], "a box came up")

            server.start()
            self.assertEqual(settled(session, "status", expected="Playing"), "Playing")
            h.wait_until(lambda: position(session) > held, message="the position to move on")
            self.assertLess(position(session), held + 5)
            self.assertTrue(server.monitor_has_sound(), "no sound after the server came back")
            self.assertEqual(player.other_windows(), [], "a box came up")
            self.assertTrue(player.running())


if __name__ == "__main__":
    unittest.main()
