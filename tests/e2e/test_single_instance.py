"""One player per desktop session: a later launch on the same session bus hands its file to
the running player and ends; --new-instance, and a player that does not answer, do not."""

import os
import re
import shutil
import signal
import subprocess
import time
import unittest
import urllib.parse

import harness as h
from test_command_line import fixture, message_box

NAME = "org.melodeck.Melodeck"
MPRIS = "org.mpris.MediaPlayer2.melodeck"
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

    def test_a_stalled_player_never_carries_out_the_request_its_launch_gave_up(self):
        with h.Session(bus=True) as session:
            stopped = session.player()
            hearing = os.path.join(stopped.folder, "hearing.mp3")
            shutil.copy(fixture("czech-30s.mp3"), hearing)
            stopped.start(args=[hearing])
            stopped.window()
            h.wait_until(lambda: session.bus_owner_pid(NAME) == stopped.pid, message="the player's name")
            h.wait_until(lambda: session.bus_owner_pid(MPRIS) == stopped.pid, message="the media controls' name")
            h.wait_until(lambda: playerctl(session, "status") == "Playing", message="the first file playing")
            os.kill(stopped.pid, signal.SIGSTOP)
            try:
                later = session.player()
                short = os.path.join(later.folder, "short2s.mp3")
                shutil.copy(fixture("notags-2s.mp3"), short)
                started = time.monotonic()
                later.start(args=[short])
                later.window()
                print(f"\n  the launch beside a stopped player showed its window after "
                      f"{time.monotonic() - started:.3f} s")
                # It plays its file alone and serves the later launches now.
                self.assertEqual(session.bus_owner_pid(NAME), later.pid)
                h.wait_until(lambda: session.bus_owner_pid(MPRIS) == later.pid, message="its media controls")
                self.assertEqual(h.settle(lambda: playerctl(session, "metadata", "xesam:url"), file_uri(short)),
                                 file_uri(short))
                self.assertIn("did not answer", later.output())
                later.terminate()
                self.assertEqual(later.wait_exit(), 0, later.output())
            finally:
                os.kill(stopped.pid, signal.SIGCONT)
            # Running again, the first player takes its names back; a request answered after
            # the dropped one has been read past it.
            h.wait_until(lambda: session.bus_owner_pid(NAME) == stopped.pid, message="the name taken back")
            h.wait_until(lambda: session.bus_owner_pid(MPRIS) == stopped.pid,
                         message="the media controls' name taken back")
            self.assertEqual(playerctl(session, "metadata", "xesam:url"), file_uri(hearing))
            self.assertEqual(playerctl(session, "status"), "Playing")
            self.assertEqual(stopped.other_windows(), [], "a dialog or a box is open")
            self.assertIn("after its launch gave up", stopped.output())
            # And it is the one player of the session again.
            other = os.path.join(session.tmp, "other.mp3")
            shutil.copy(fixture("tone-3s.mp3"), other)
            self.launch(session, [other])
            self.assertEqual(h.settle(lambda: playerctl(session, "metadata", "xesam:url"), file_uri(other)),
                             file_uri(other))
            stopped.terminate()
            self.assertEqual(stopped.wait_exit(), 0, stopped.output())

    def test_a_file_the_running_player_cannot_play_is_told_in_the_terminal(self):
        cases = {"not MP3": ("text.mp3", "Tento soubor není ve formátu MP3!"),
                 "missing": ("missing.mp3", "Tento soubor neexistuje.")}
        with h.Session(bus=True) as session:
            first = session.player()
            playing = os.path.join(first.folder, "playing.mp3")
            shutil.copy(fixture("czech-30s.mp3"), playing)
            first.start(args=[playing])
            window = first.window()
            h.wait_until(lambda: session.bus_owner_pid(NAME) == first.pid, message="the player's name")
            for case, (name, reason) in cases.items():
                with self.subTest(case):
                    later = session.player()
                    later.start(args=[name], cwd=os.path.dirname(fixture("text.mp3")))
                    self.assertEqual(later.wait_exit(), 1, later.output())
                    # The whole path, as the launch resolved it against its own folder.
                    path = os.path.join(os.path.dirname(fixture("text.mp3")), name)
                    self.assertEqual(later.output().strip(), f"melodeck: Soubor „{path}“: {reason}")
                    # The running player shows it too, and the song plays on.
                    box = message_box(first)
                    session.activate(box)
                    session.key("Return")
                    h.wait_until(lambda: not session.is_viewable(box), message="the message box to close")
                    self.assertEqual(playerctl(session, "metadata", "xesam:url"), file_uri(playing))
                    self.assertEqual(main_windows(session), [window])
            first.terminate()
            self.assertEqual(first.wait_exit(), 0, first.output())

    def test_the_handoff_takes_only_an_absolute_path(self):
        with h.Session(bus=True) as session:
            first = self.start_first(session)

            cases = {"relative": (b"ok.mp3", "cesta není absolutní"),
                     "a NUL byte": (fixture("tone-3s.mp3").encode() + b"\0/../fifo.mp3",
                                    "cesta obsahuje nulový bajt"),
                     "too long": (b"/" + b"a" * 4095, "cesta je delší než 4095 bajtů")}
            for case, (data, reason) in cases.items():
                with self.subTest(case):
                    # gdbus: dbus-send cannot send the platform data's a{sv}.
                    answer = subprocess.run(
                        ["gdbus", "call", "--session", "--dest", NAME, "--object-path",
                         "/org/melodeck/Melodeck", "--method", "org.melodeck.Instance.Open",
                         "[" + ", ".join(f"byte {b}" for b in data) + "]", "{}"],
                        env=session.env(), capture_output=True, text=True, timeout=60)
                    self.assertIn("org.melodeck.Instance.Error.InvalidPath", answer.stderr)
                    self.assertIn(reason, answer.stderr)
            self.assertEqual(playerctl(session, "status"), "Stopped")
            self.assertEqual(first.other_windows(), [], "a box came for a refused path")
            first.terminate()
            self.assertEqual(first.wait_exit(), 0, first.output())

    def test_parent_steps_go_through_the_real_folder(self):
        with h.Session(bus=True) as session:
            first = self.start_first(session)
            music = os.path.join(session.tmp, "music")
            os.makedirs(os.path.join(music, "real", "sub"))
            os.symlink(os.path.join(music, "real", "sub"), os.path.join(music, "link"))
            shutil.copy(fixture("tone-3s.mp3"), os.path.join(music, "real", "target.mp3"))
            shutil.copy(fixture("czech-30s.mp3"), os.path.join(music, "target.mp3"))
            self.launch(session, ["link/../target.mp3"], cwd=music)
            wanted = file_uri(os.path.realpath(os.path.join(music, "real", "target.mp3")))
            self.assertEqual(h.settle(lambda: playerctl(session, "metadata", "xesam:url"), wanted), wanted)
            first.terminate()
            self.assertEqual(first.wait_exit(), 0, first.output())


if __name__ == "__main__":
    unittest.main()
