"""Opening and playing a file with the real binary, SDL's disk driver recording the output."""

import os
import shutil
import time
import unittest

import harness as h

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")
DIALOG = "^Otevřít soubor MP3$"
NOT_MP3 = "Tento soubor není ve formátu MP3!"
SILENT = 1e-4


def fixture(name):
    return os.path.abspath(os.path.join(FIXTURES, name))


def text_mask(image, is_text):
    """The text pixels of a picture, moved to the top-left corner of their bounding box."""
    points = {(x, y) for y, row in enumerate(image.pixels) for x, p in enumerate(row) if is_text(p)}
    if not points:
        return frozenset()
    left = min(x for x, _ in points)
    top = min(y for _, y in points)
    return frozenset((x - left, y - top) for x, y in points)


def label_text(player, rect):
    # The time labels are light green and light yellow on the dark face.
    return text_mask(player.grab(rect), lambda p: p[1] > 128)


def display_line(image):
    """(first text column, text mask from there) of the display strip; text is yellow with
    a light shadow on blue-green, the only colours there with much red."""
    columns = [x for x in range(image.width) if any(image.pixel(x, y)[0] > 128 for y in range(image.height))]
    if not columns:
        return None
    start = columns[0]
    mask = {(x - start, y) for y in range(image.height) for x in range(start, image.width)
            if image.pixel(x, y)[0] > 128}
    return start, frozenset(mask)


def line_difference(a, b):
    """Pixels that differ between two display lines over the text both show."""
    width = h.DISPLAY[2] - max(a[0], b[0])
    clip = lambda mask: {(x, y) for x, y in mask if x < width}
    return len(clip(a[1]) ^ clip(b[1])), width


def watch_display(player, seconds):
    """The display lines seen for a while, the one showing the most text first."""
    lines = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        line = display_line(player.grab(h.DISPLAY))
        if line:
            lines.append(line)
    return sorted(lines, key=lambda line: line[0])


class PlayingTest(unittest.TestCase):
    def open_in_dialog(self, session, player, path):
        dialog = player.wait_for_window(DIALOG)
        session.activate(dialog)
        session.type_text(path)
        session.key("Return")
        return dialog

    def open_file(self, session, player, path):
        player.click_control(h.LOGO)
        dialog = self.open_in_dialog(session, player, path)
        h.wait_until(lambda: not session.is_viewable(dialog), message="the dialog to close")

    def wait_audible(self, audio, frames=h.DiskAudio.RATE // 4):
        audio.wait_audible(frames, from_now=True)

    def assert_silent(self, audio):
        audio.wait_silent(SILENT)

    def answer_not_mp3(self, session, player, shown):
        """Closes the message that the chosen file is no MP3 file; returns its text."""
        box = h.wait_until(
            lambda: [w for w in player.windows() if w not in shown
                     and session.geometry(w)[2:] != h.WINDOW_SIZE],
            message="the message box")[0]
        session.activate(box)
        session.key("ctrl+c")
        copied = h.wait_until(lambda: NOT_MP3 in session.clipboard() and session.clipboard(),
                              message="the message's text on the clipboard")
        session.key("Return")
        h.wait_until(lambda: not session.is_viewable(box), message="the message box to close")
        return copied

    def test_open_a_file_and_use_the_buttons(self):
        with h.Session() as session:
            player = session.start_player(audio_file=os.path.join(session.tmp, "out.raw"))
            player.window()
            welcome = watch_display(player, 2.5)
            self.assertTrue(welcome, "no text on the display")

            self.open_file(session, player, fixture("long-200s.mp3"))
            self.wait_audible(player.audio)
            zero = h.wait_until(lambda: label_text(player, h.POSITION_LABEL), message="the position")
            length = label_text(player, h.LENGTH_LABEL)
            self.assertTrue(length, "no length shown")

            # The display line is the track's, not the welcome text: lined up at their first
            # column, two welcome lines agree and the track line does not.
            track = watch_display(player, 2.5)
            self.assertTrue(track, "no text on the display after opening")
            same, width = line_difference(welcome[0], welcome[-1])
            self.assertGreater(width, 0)
            self.assertLessEqual(same, 2)
            changed, width = line_difference(track[0], welcome[0])
            self.assertGreaterEqual(width, 20, "too little text to compare")
            self.assertGreater(changed, 20)

            player.click_control(h.BUTTONS["pause"])
            self.assert_silent(player.audio)
            held = label_text(player, h.POSITION_LABEL)
            time.sleep(1.2)
            self.assertEqual(label_text(player, h.POSITION_LABEL), held)

            player.click_control(h.BUTTONS["play"])
            self.wait_audible(player.audio)
            h.wait_until(lambda: label_text(player, h.POSITION_LABEL) != held,
                         message="the position to move on")

            player.click_control(h.BUTTONS["stop"])
            self.assert_silent(player.audio)
            self.assertEqual(label_text(player, h.POSITION_LABEL), zero)

            player.click_control(h.BUTTONS["play"])
            self.wait_audible(player.audio)

            player.click_control(h.BUTTONS["forward"])
            self.assert_silent(player.audio)
            self.assertEqual(label_text(player, h.POSITION_LABEL), length)

            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_a_text_file_gives_the_message_and_the_dialog_again(self):
        with h.Session() as session:
            player = session.start_player(audio_file=os.path.join(session.tmp, "out.raw"))
            main = player.window()
            player.click_control(h.LOGO)
            dialog = self.open_in_dialog(session, player, fixture("text.mp3"))
            self.assertIn(h.TITLE, self.answer_not_mp3(session, player, (main, dialog)))
            again = player.wait_for_window(DIALOG)
            session.activate(again)
            session.key("Escape")
            h.wait_until(lambda: not session.is_viewable(again), message="the dialog to close")
            self.assertEqual(player.audio.audible_frames(player.audio.samples()), 0)
            self.assertFalse(label_text(player, h.LENGTH_LABEL), "a length is shown")

            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    # Files that could stall the player, each answered at once: a FIFO named like an MP3
    # file (no writer ever comes), then 200 s of audio followed by sparse zeros up to 8 GB,
    # then another file, then an end request.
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
            dialog = self.open_in_dialog(session, player, fifo)
            self.answer_not_mp3(session, player, (main, dialog))
            again = self.open_in_dialog(session, player, sparse)
            h.wait_until(lambda: not session.is_viewable(again), message="the dialog to close")
            self.wait_audible(player.audio)

            self.open_file(session, player, fixture("tone-3s.mp3"))
            self.wait_audible(player.audio)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_a_short_file_plays_again_with_repeat_on(self):
        with h.Session() as session:
            player = session.start_player(audio_file=os.path.join(session.tmp, "out.raw"))
            player.window()
            self.open_file(session, player, fixture("short-1s.mp3"))
            # Clearly more than the file's one second of sound: it started again after its end.
            audio = player.audio
            h.wait_until(lambda: audio.audible_frames(audio.samples()) > 1.5 * audio.RATE,
                         timeout=max(h.DEFAULT_TIMEOUT, 15), message="the file to play again")

            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
