"""Files chosen in the dialog that could stall the player: each is answered at once."""

import os
import shutil
import unittest

import harness as h

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")
DIALOG = "^Otevřít soubor MP3$"
NOT_MP3 = "Tento soubor není ve formátu MP3!"


def fixture(name):
    return os.path.abspath(os.path.join(FIXTURES, name))


class HostileFilesTest(unittest.TestCase):
    def choose(self, session, player, path):
        dialog = player.wait_for_window(DIALOG)
        session.activate(dialog)
        session.type_text(path)
        session.key("Return")
        return dialog

    def wait_audible(self, audio):
        audio.mark()
        h.wait_until(lambda: audio.audible_frames(audio.since_mark()) >= audio.RATE // 4,
                     message="audible output")

    # A FIFO named like an MP3 file (no writer will ever come), then 200 s of audio followed
    # by sparse zeros up to 8 GB, then another file, then an end request.
    def test_a_fifo_and_a_sparse_8_gb_file(self):
        with h.Session() as session:
            fifo = os.path.join(session.tmp, "pipe.mp3")
            os.mkfifo(fifo)
            sparse = os.path.join(session.tmp, "sparse.mp3")
            shutil.copy(fixture("long-200s.mp3"), sparse)
            os.truncate(sparse, 8 << 30)

            player = session.start_player(audio_file=os.path.join(session.tmp, "out.raw"))
            main = player.window()
            player.click_control(h.LOGO)
            dialog = self.choose(session, player, fifo)
            box = h.wait_until(
                lambda: [w for w in player.windows() if w not in (main, dialog)
                         and session.geometry(w)[2:] != h.WINDOW_SIZE],
                message="the message that the FIFO is no MP3 file")[0]
            session.activate(box)
            session.key("ctrl+c")
            h.wait_until(lambda: NOT_MP3 in session.clipboard(), message="the message's text")
            session.key("Return")
            h.wait_until(lambda: not session.is_viewable(box), message="the message box to close")

            again = self.choose(session, player, sparse)
            h.wait_until(lambda: not session.is_viewable(again), message="the dialog to close")
            self.wait_audible(player.audio)

            player.click_control(h.LOGO)
            last = self.choose(session, player, fixture("tone-3s.mp3"))
            h.wait_until(lambda: not session.is_viewable(last), message="the dialog to close")
            self.wait_audible(player.audio)

            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
