"""A file from outside that cannot be played, while a song plays: by a drop, by a later
launch that hands it to the running player, or by MPRIS OpenUri. The song plays on; the user
is told in one box that names the file, with no dialog after it; OpenUri is answered with an
error and shows nothing. (Drops of what is no regular file are refused outright: test_drop.)"""

import os
import shutil
import subprocess
import unittest
import urllib.parse

import harness as h
from test_command_line import fixture, message_box

MPRIS = "org.mpris.MediaPlayer2.melodeck"


def file_uri(path):
    return "file://" + urllib.parse.quote(path)


class BadInputTest(unittest.TestCase):
    def inputs(self, session):
        scratch = os.path.join(session.tmp, "inputs")
        os.makedirs(scratch)
        wav = os.path.join(scratch, "wave.mp3")
        shutil.copy(fixture("wave.wav"), wav)
        fifo = os.path.join(scratch, "pipe.mp3")
        os.mkfifo(fifo)
        folder = os.path.join(scratch, "album.mp3")
        os.makedirs(folder)
        return {"text": fixture("text.mp3"), "wav": wav, "missing": os.path.join(scratch, "none.mp3"),
                "folder": folder, "fifo": fifo}

    def start_playing(self, session):
        player = session.player(audio_file=os.path.join(session.tmp, "out.raw"))
        player.start(args=[fixture("long-200s.mp3")])
        player.window()
        self.assert_plays_on(player)
        return player

    def assert_plays_on(self, player):
        audio = player.audio
        audio.mark()
        h.wait_until(lambda: audio.audible_frames(audio.since_mark()) > audio.RATE // 4,
                     message="the song to play on")

    def assert_told(self, session, player, path):
        box = message_box(player)
        session.activate(box)
        session.key("ctrl+c")
        name = os.path.basename(path)
        h.wait_until(lambda: name in session.clipboard(), message=f"a message naming {name}")
        session.key("Return")
        h.wait_until(lambda: not session.is_viewable(box), message="the message box to close")
        # The song plays on, and what took that long would have shown a dialog by now.
        self.assert_plays_on(player)
        self.assertEqual(player.other_windows(), [], "a dialog came after the message")

    def test_by_drop(self):
        with h.Session() as session:
            player = self.start_playing(session)
            inputs = self.inputs(session)
            for case in ("text", "wav"):
                with self.subTest(case):
                    answer = session.drop("text/uri-list", file_uri(inputs[case]) + "\r\n",
                                          *player.at(*h.SKIN))
                    self.assertEqual(answer, "copy")
                    self.assert_told(session, player, inputs[case])
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_by_a_later_launch(self):
        with h.Session(bus=True) as session:
            player = self.start_playing(session)
            h.wait_until(lambda: MPRIS in session.bus_names(), message="the player on the bus")
            for case, path in self.inputs(session).items():
                with self.subTest(case):
                    later = session.player()
                    later.start(args=[path])
                    # Told in the launching terminal too, with a non-zero exit code.
                    self.assertEqual(later.wait_exit(), 1, later.output())
                    self.assertIn(os.path.basename(path), later.output())
                    self.assert_told(session, player, path)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_by_open_uri(self):
        with h.Session(bus=True) as session:
            player = self.start_playing(session)
            h.wait_until(lambda: MPRIS in session.bus_names(), message="the player on the bus")
            for case, path in self.inputs(session).items():
                with self.subTest(case):
                    call = subprocess.run(
                        ["dbus-send", "--session", "--print-reply", f"--dest={MPRIS}",
                         "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.OpenUri",
                         "string:" + file_uri(path)],
                        env=session.env(), capture_output=True, text=True, timeout=h.DEFAULT_TIMEOUT)
                    self.assertNotEqual(call.returncode, 0)
                    self.assertIn("Error", call.stderr)
                    self.assertIn(path, call.stderr)
                    self.assert_plays_on(player)
                    self.assertEqual(player.other_windows(), [])
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
