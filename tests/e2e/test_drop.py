"""Files dropped on the player from a real XDND drag source."""

import os
import shutil
import time
import unittest
import urllib.parse

import harness as h
from test_command_line import assert_message_then_dialog, fixture


def file_url(path):
    return "file://" + urllib.parse.quote(path)


class DropTest(unittest.TestCase):
    def test_a_dropped_file_plays(self):
        with h.Session() as session:
            player = session.player(audio_file=os.path.join(session.tmp, "out.raw"))
            # Percent-escapes for the space, the Czech letters and the percent sign.
            song = os.path.join(player.folder, "můj 100% song.mp3")
            shutil.copy(fixture("tone-3s.mp3"), song)
            player.start()
            player.window()
            answer = session.drop("text/uri-list", file_url(song) + "\r\n", *player.at(*h.SKIN))
            self.assertEqual(answer, "copy")
            player.audio.wait_audible()
            self.assertEqual(player.other_windows(), [])
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_a_dropped_text_file_gives_the_message_then_the_dialog(self):
        with h.Session() as session:
            player = session.start_player()
            player.window()
            answer = session.drop("text/uri-list", file_url(fixture("text.mp3")), *player.at(*h.DISPLAY[:2]))
            self.assertEqual(answer, "copy")
            assert_message_then_dialog(self, session, player)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_other_drops_are_refused_and_the_file_plays_on(self):
        with h.Session() as session:
            player = session.player(audio_file=os.path.join(session.tmp, "out.raw"))
            player.start(args=[fixture("long-200s.mp3")])
            player.window()
            player.audio.wait_audible()
            folder = os.path.join(session.tmp, "album.mp3")
            os.makedirs(folder)
            fifo = os.path.join(session.tmp, "pipe.mp3")
            os.mkfifo(fifo)
            drops = {
                "plain text": ("text/plain", fixture("tone-3s.mp3")),
                "remote": ("text/uri-list", "http://127.0.0.1:9/song.mp3\r\n"),
                "folder": ("text/uri-list", file_url(folder) + "\r\n"),
                "fifo": ("text/uri-list", file_url(fifo) + "\r\n"),
                "missing": ("text/uri-list", file_url(os.path.join(session.tmp, "none.mp3")) + "\r\n"),
            }
            for case, (mime_type, data) in drops.items():
                with self.subTest(case):
                    self.assertEqual(session.drop(mime_type, data, *player.at(*h.SKIN)), "refused")
                    self.assertEqual(player.other_windows(), [])
            # Still the same file, still playing.
            player.audio.wait_audible(from_now=True, message="the file to play on")
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
