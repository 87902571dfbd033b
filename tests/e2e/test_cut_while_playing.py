"""A file that becomes unplayable while it plays (emptied or cut short in place) stops with the
message, with repeat on as well as off; the media controls then show no track."""

import os
import shutil
import unittest

import harness as h
from test_command_line import fixture, message_box

MPRIS = "org.mpris.MediaPlayer2.melodeck"
PLAYBACK_ERROR = "Nastala chyba při přehrávání souboru - nelze přehrát!"


def playerctl(session, *args):
    return session.x("playerctl", "--player=melodeck", *args, check=False).strip()


class CutWhilePlayingTest(unittest.TestCase):
    def test_cut_or_emptied_stops_with_the_message(self):
        for repeat in (1, 0):
            for size in (0, 20000):
                with self.subTest(repeat=repeat, size=size), h.Session(bus=True) as session:
                    player = session.player(audio_file=os.path.join(session.tmp, "out.raw"))
                    player.write_settings(f"[General]\nRepeat={repeat}\n")
                    song = os.path.join(player.folder, "song.mp3")
                    # Repeat on, a short song comes to its end soon; off, a long one is cut
                    # before all of it is decoded.
                    shutil.copy(fixture("tone-3s.mp3" if repeat else "long-200s.mp3"), song)
                    player.start(args=[song])
                    player.window()
                    h.wait_until(lambda: playerctl(session, "status") == "Playing",
                                 message="the song playing")
                    os.truncate(song, size)
                    box = message_box(player)
                    session.activate(box)
                    session.key("ctrl+c")
                    h.wait_until(lambda: PLAYBACK_ERROR in session.clipboard(),
                                 message="the playback error's message")
                    session.key("Return")
                    h.wait_until(lambda: not session.is_viewable(box), message="the box to close")
                    self.assertEqual(h.settle(lambda: playerctl(session, "status"), "Stopped"), "Stopped")
                    self.assertEqual(playerctl(session, "metadata", "xesam:url"), "")
                    self.assertEqual(player.other_windows(), [])
                    player.terminate()
                    self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
