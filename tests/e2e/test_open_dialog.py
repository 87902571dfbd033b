"""The program's own open dialog on Xvfb with openbox: where it opens (over the player, wholly
on the screen at scale 1 and 2), the folder it starts in, and what a screen reader reads of it
through AT-SPI."""

import os
import shutil
import unittest

import harness as h

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")
TITLE = "^Otevřít soubor MP3$"


def walk(node):
    yield node
    for child in node["children"]:
        yield from walk(child)


class OpenDialogTest(unittest.TestCase):
    def music_folder(self, session):
        folder = os.path.join(session.tmp, "Hudba")
        os.makedirs(folder)
        shutil.copy(os.path.join(FIXTURES, "tone-3s.mp3"), os.path.join(folder, "plain.mp3"))
        return folder

    def open_dialog(self, session, player, scale=1):
        x, y, w, hh = h.LOGO
        session.click(*player.at((x + w // 2) * scale, (y + hh // 2) * scale))
        return player.wait_for_window(TITLE)

    def frame_of(self, session, window):
        """The dialog with the window manager's frame, from _NET_FRAME_EXTENTS."""
        x, y, w, hh = session.geometry(window)
        extents = session.window_property(window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (int(v) for v in extents.replace(",", " ").split()[-4:])
        return x - left, y - top, w + left + right, hh + top + bottom

    def assert_placed(self, session, player, dialog, main_size):
        sx, sy = 0, 0
        sw, sh = h.SCREEN
        fx, fy, fw, fh = h.wait_until(lambda: self.frame_of(session, dialog), message="the frame")
        self.assertGreaterEqual(fx, sx)
        self.assertGreaterEqual(fy, sy)
        self.assertLessEqual(fx + fw, sw, "the dialog reaches past the screen's right edge")
        self.assertLessEqual(fy + fh, sh, "the dialog reaches past the screen's bottom")
        px, py = player.origin()
        centre = (px + main_size[0] // 2, py + main_size[1] // 2)
        # Centred over the player, as far as the screen lets it be.
        for axis, (start, length, low, high) in enumerate(((fx, fw, sx, sw), (fy, fh, sy, sh))):
            ideal = centre[axis] - length // 2
            allowed = min(max(ideal, low), high - length)
            self.assertLessEqual(abs(start - allowed), 24,
                                 f"axis {axis}: at {start}, over the player it would be {allowed}")

    def test_centred_over_the_player_and_it_starts_in_the_working_folder(self):
        with h.Session() as session:
            music = self.music_folder(session)
            player = session.player()
            player.write_settings("[General]\nLeft=12000\nTop=1500\nVolume=50\n")
            player.start(cwd=music)
            player.window()
            dialog = self.open_dialog(session, player)
            self.assert_placed(session, player, dialog, h.WINDOW_SIZE)
            # A name alone is taken from the folder the player was started in.
            session.activate(dialog)
            session.type_text("plain.mp3")
            session.key("Return")
            h.wait_until(lambda: not player.other_windows(), message="the dialog to take the name")

    def test_at_double_scale_it_fits_the_screen(self):
        with h.Session() as session:
            player = session.player(env={"QT_SCALE_FACTOR": "2"})
            player.start()
            size = (h.WINDOW_SIZE[0] * 2, h.WINDOW_SIZE[1] * 2)

            def scaled_window():
                return next((w for w in player.windows() if session.geometry(w)[2:] == size), None)

            window = h.wait_until(scaled_window, message="the scaled window")
            player._window = window
            dialog = self.open_dialog(session, player, scale=2)
            self.assert_placed(session, player, dialog, size)
            session.activate(dialog)
            session.key("Escape")
            h.wait_until(lambda: not session.find_windows(name=TITLE), message="the dialog cancelled")

    def test_a_screen_reader_reads_the_combo_boxes_by_their_labels(self):
        with h.Session(accessibility=True) as session:
            player = session.start_player()
            player.window()
            self.open_dialog(session, player)

            def dialog_tree():
                tree = session.accessible_tree()
                return next((c for c in tree["children"] if c["role"] == "dialog"), None)

            dialog = h.wait_until(dialog_tree, message="the dialog in the AT-SPI tree")
            combos = sorted(n["name"] for n in walk(dialog) if n["role"] == "combo box")
            self.assertEqual(combos, ["Soubory typu", "Umístění"])
            session.key("Escape")


if __name__ == "__main__":
    unittest.main()
