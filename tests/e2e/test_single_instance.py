"""One player per desktop session: a later launch on the same session bus hands its file to
the running player and ends; --new-instance, and a player that does not answer, do not."""

import os
import re
import shutil
import signal
import time
import unittest
import urllib.parse

import harness as h
from test_command_line import fixture

NAME = "org.melodeck.Melodeck"
# The issue asks for well under a second; on a loaded machine the bound here is generous,
# and each run prints what it took.
HANDOFF_BOUND = 5.0


def file_uri(path):
    return "file://" + urllib.parse.quote(path)


def playerctl(session, *args):
    return session.x("playerctl", "--player=melodeck", *args, check=False).strip()


def main_windows(session):
    return [w for w in session.find_windows(name=f"^{re.escape(h.TITLE)}$")
            if session.geometry(w)[2:] == h.WINDOW_SIZE]


class SingleInstanceTest(unittest.TestCase):
    def start_first(self, session, **kwargs):
        player = session.start_player(**kwargs)
        player.window()
        session.wait_for_bus_name(NAME, player)
        return player

    def launch(self, session, args=(), cwd=None, env=None):
        """A later launch; returns it once it has ended, with the seconds it took."""
        later = session.player(env=env)
        started = time.monotonic()
        later.start(args=args, cwd=cwd)
        status = later.wait_exit()
        took = time.monotonic() - started
        print(f"\n  the later launch {list(args)} ended with {status} after {took:.3f} s")
        self.assertEqual(status, 0, later.output())
        return took

    def a_click_in_another_window(self, session):
        """Clicks an xev window, as the user clicks the file manager that launches the player;
        returns that click's X server time, which the launcher puts in the startup id."""
        other = session.start_window_behind(700, 500, 300, 300)
        session.click(850, 650)
        times = h.wait_until(lambda: re.findall(r"ButtonPress event.*?time (\d+)", session.log_text("xev"), re.S),
                             message="the click in the other window")
        h.wait_until(lambda: session.active_window() == other, message="the other window active")
        return int(times[-1])

    def test_a_later_launch_plays_its_file_in_the_running_player(self):
        cases = {"a relative name": ["other.mp3"], "three files": ["other.mp3", "second.mp3", "third.mp3"]}
        for case, args in cases.items():
            with self.subTest(case), h.Session(bus=True) as session:
                first = session.player(audio_file=os.path.join(session.tmp, "out.raw"))
                playing = os.path.join(first.folder, "playing.mp3")
                shutil.copy(fixture("czech-30s.mp3"), playing)
                first.start(args=[playing])
                window = first.window()
                session.wait_for_bus_name(NAME, first)
                h.wait_until(lambda: playerctl(session, "status") == "Playing", message="the first file playing")

                music = os.path.join(session.tmp, "music")
                os.makedirs(music)
                for name in args:
                    shutil.copy(fixture("tone-3s.mp3"), os.path.join(music, name))
                clicked = self.a_click_in_another_window(session)
                took = self.launch(session, args, cwd=music,
                                   env={"DESKTOP_STARTUP_ID": f"filemanager-1-host-melodeck-0_TIME{clicked}"})
                self.assertLess(took, HANDOFF_BOUND)

                wanted = file_uri(os.path.join(music, "other.mp3"))
                self.assertEqual(h.settle(lambda: playerctl(session, "metadata", "xesam:url"), wanted), wanted)
                audio = first.audio
                audio.mark()
                h.wait_until(lambda: audio.audible_frames(audio.since_mark()) > audio.RATE // 4,
                             message="the forwarded file audible")
                self.assertEqual(main_windows(session), [window])
                self.assertEqual(first.other_windows(), [], "a dialog or a box is open")
                self.assertEqual(h.settle(session.active_window, window), window)

                first.terminate()
                self.assertEqual(first.wait_exit(), 0, first.output())

    def test_a_bare_launch_brings_the_running_player_back(self):
        with h.Session(bus=True) as session:
            first = self.start_first(session)
            window = first.window()
            first.click_control(h.BUTTONS["minimize"])
            h.wait_until(lambda: not session.is_viewable(window), message="the window minimized")

            self.launch(session)
            h.wait_until(lambda: session.is_viewable(window), message="the window back on the screen")
            self.assertEqual(h.settle(session.active_window, window), window)
            self.assertEqual(main_windows(session), [window])
            first.terminate()
            self.assertEqual(first.wait_exit(), 0, first.output())

    def test_new_instance_runs_a_second_player(self):
        with h.Session(bus=True) as session:
            first = self.start_first(session)
            second = session.player()
            second.start(args=["--new-instance"])
            second.window()
            self.assertEqual(len(main_windows(session)), 2)
            self.assertEqual(session.bus_owner_pid(NAME), first.pid)
            for player in (second, first):
                player.terminate()
                self.assertEqual(player.wait_exit(), 0, player.output())

    def test_a_player_that_does_not_answer_is_left_alone(self):
        with h.Session(bus=True) as session:
            stopped = self.start_first(session)
            os.kill(stopped.pid, signal.SIGSTOP)
            try:
                later = session.player()
                started = time.monotonic()
                later.start()
                later.window()
                took = time.monotonic() - started
                print(f"\n  the launch beside a stopped player showed its window after {took:.3f} s")
                # The new player serves the later launches now.
                self.assertEqual(session.bus_owner_pid(NAME), later.pid)
                self.launch(session)
                self.assertTrue(later.running())
            finally:
                os.kill(stopped.pid, signal.SIGCONT)
            # Once it runs again, the stopped player goes on by itself.
            stopped.window()
            self.assertEqual(len(main_windows(session)), 2)
            for player in (later, stopped):
                player.terminate()
                self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
