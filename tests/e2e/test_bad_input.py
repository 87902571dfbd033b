"""A file from outside that cannot be played, while a song plays or is paused: by a drop, by a
later launch that hands it to the running player, or by MPRIS OpenUri; and on the command line
of a player that starts with it. The song plays on (or stays paused); every refusal is told,
every time, in one box that names the file, with no dialog after it (with nothing loaded the
dialog comes next); a later launch also prints the reason and ends with 1; OpenUri is answered
with the error and shows nothing. (Drops of what is no regular file are refused outright:
test_drop.)"""

import os
import shutil
import subprocess
import unittest
import urllib.parse

import harness as h
import pulse
from test_command_line import NOT_MP3, assert_message_then_dialog, fixture, message_box

MPRIS = "org.mpris.MediaPlayer2.melodeck"
SONG = "long-200s.mp3"
# Each way in is tried this many times over in a row, in each state of the song.
ROUNDS = 3


def file_uri(path):
    return "file://" + urllib.parse.quote(path)


def playerctl(session, *args):
    return session.x("playerctl", f"--player={MPRIS.rsplit('.', 1)[-1]}", *args, check=False).strip()


class BadInputTest(unittest.TestCase):
    def inputs(self, session, cases=None):
        scratch = os.path.join(session.tmp, "inputs")
        if not os.path.isdir(scratch):
            os.makedirs(scratch)
            shutil.copy(fixture("wave.wav"), os.path.join(scratch, "wave.mp3"))
            os.mkfifo(os.path.join(scratch, "pipe.mp3"))
            os.makedirs(os.path.join(scratch, "album.mp3"))
        found = {"text": fixture("text.mp3"), "wav": os.path.join(scratch, "wave.mp3"),
                 "missing": os.path.join(scratch, "none.mp3"),
                 "folder": os.path.join(scratch, "album.mp3"), "fifo": os.path.join(scratch, "pipe.mp3")}
        return {case: found[case] for case in (cases or found)}

    def start_playing(self, session, sound_server=None):
        if sound_server:
            player = session.player(env=dict(sound_server.client_env(), SDL_AUDIODRIVER="pulseaudio"))
        else:
            player = session.player(audio_file=os.path.join(session.tmp, "out.raw"))
        player.start(args=[fixture(SONG)])
        player.window()
        h.wait_until(lambda: MPRIS in session.bus_names(), message="the player on the bus")
        self.assert_plays_on(player)
        return player

    def states(self, session, player):
        """Runs the body of the loop with the song playing, then paused."""
        yield "playing"
        player.click_control(h.BUTTONS["pause"])
        self.assertEqual(h.settle(lambda: playerctl(session, "status"), "Paused"), "Paused")
        yield "paused"

    def assert_plays_on(self, player):
        audio = player.audio
        if audio is None:  # on the sound server
            self.assertEqual(h.settle(lambda: playerctl(player.session, "status"), "Playing"), "Playing")
            return
        audio.mark()
        h.wait_until(lambda: audio.audible_frames(audio.since_mark()) > audio.RATE // 4,
                     message="the song to play on")

    def assert_song_kept(self, session, player, state):
        self.assertEqual(playerctl(session, "metadata", "xesam:url"), file_uri(fixture(SONG)))
        if state == "playing":
            self.assert_plays_on(player)
        else:
            self.assertEqual(playerctl(session, "status"), "Paused")

    def assert_told(self, session, player, path, state):
        box = message_box(player)
        session.activate(box)
        session.key("ctrl+c")
        name = os.path.basename(path)
        h.wait_until(lambda: f"„{name}“" in session.clipboard(), message=f"a message naming {name}")
        session.key("Return")
        h.wait_until(lambda: not session.is_viewable(box), message="the message box to close")
        # The song plays on, and what took that long would have shown a dialog by now.
        self.assert_song_kept(session, player, state)
        self.assertEqual(player.other_windows(), [], "a dialog came after the message")

    def test_by_drop(self):
        with h.Session(bus=True) as session:
            player = self.start_playing(session)
            inputs = self.inputs(session, ("text", "wav"))
            for state in self.states(session, player):
                for round_ in range(ROUNDS):
                    for case, path in inputs.items():
                        with self.subTest(state=state, round=round_, case=case):
                            answer = session.drop("text/uri-list", file_uri(path) + "\r\n",
                                                  *player.at(*h.SKIN))
                            self.assertEqual(answer, "copy")
                            self.assert_told(session, player, path, state)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_by_a_later_launch(self):
        self.by_later_launches(self.inputs)

    def test_by_a_later_launch_on_a_sound_server(self):
        self.by_later_launches(lambda session: self.inputs(session, ("text", "wav", "missing")),
                               sound_server=True)

    def by_later_launches(self, inputs_of, sound_server=False):
        with h.Session(bus=True) as session:
            server = pulse.PulseServer(session).start() if sound_server else None
            player = self.start_playing(session, server)
            inputs = inputs_of(session)
            for state in self.states(session, player):
                for round_ in range(ROUNDS):
                    for case, path in inputs.items():
                        with self.subTest(state=state, round=round_, case=case):
                            later = session.player()
                            later.start(args=[path])
                            # The launch says why, naming the whole path, and fails.
                            self.assertEqual(later.wait_exit(), 1, later.output())
                            self.assertIn(f"melodeck: Soubor „{path}“: ", later.output())
                            self.assert_told(session, player, path, state)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_by_open_uri(self):
        with h.Session(bus=True) as session:
            player = self.start_playing(session)
            for state in self.states(session, player):
                for case, path in self.inputs(session).items():
                    with self.subTest(state=state, case=case):
                        call = subprocess.run(
                            ["dbus-send", "--session", "--print-reply", f"--dest={MPRIS}",
                             "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.OpenUri",
                             "string:" + file_uri(path)],
                            env=session.env(), capture_output=True, text=True, timeout=h.DEFAULT_TIMEOUT)
                        self.assertNotEqual(call.returncode, 0)
                        self.assertIn(f"Soubor „{path}“: ", call.stderr)
                        self.assert_song_kept(session, player, state)
                        self.assertEqual(player.other_windows(), [])
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_on_the_command_line_of_a_starting_player(self):
        with h.Session() as session:
            path = self.inputs(session, ("text",))["text"]
            for round_ in range(ROUNDS):
                with self.subTest(round=round_):
                    player = session.player()
                    player.start(args=[path])
                    player.window()
                    assert_message_then_dialog(self, session, player, NOT_MP3, os.path.basename(path))
                    player.terminate()
                    self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
