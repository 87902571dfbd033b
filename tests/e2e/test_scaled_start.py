"""A position stored at scale 1 and a start at QT_SCALE_FACTOR=2 on a 1280 x 1024 screen: the
window (674 x 672 screen pixels then) opens wholly on the screen, moved the least distance,
and the file keeps the stored position until the player saves its own: the placement is no
change of the user's, so it starts no early save."""

import os
import time
import unittest

import harness as h

SCALE = 2
SIZE = (h.WINDOW_SIZE[0] * SCALE, h.WINDOW_SIZE[1] * SCALE)


class ScaledStartTest(unittest.TestCase):
    def start_scaled(self, session, left, top):
        player = session.player(env={"QT_SCALE_FACTOR": str(SCALE)})
        player.write_settings(f"[General]\nLeft={left}\nTop={top}\nVolume=50\n")
        player.start()

        def window():
            for w in player.windows():
                if session.geometry(w)[2:] == SIZE:
                    return w
            return None

        return player, h.wait_until(window, message="the scaled window")

    def test_a_centred_position_from_scale_1_is_moved_onto_the_screen(self):
        with h.Session() as session:
            # The middle of the screen at scale 1: 471.5 x 344 pixels, in twips.
            player, window = self.start_scaled(session, 7072.5, 5160)
            x, y, _, _ = session.geometry(window)
            # Half the screen in logical pixels (640 x 512) less the window (337 x 336): the
            # window moves left and up to the screen's edges and no further.
            self.assertEqual((x, y), ((640 - 337) * SCALE, (512 - 336) * SCALE))
            # A change of the user's is saved 1.5 s after it; the placement must not be, so the
            # file is watched well past that.
            stored = os.stat(player.settings_path).st_mtime_ns
            deadline = time.monotonic() + 4
            while time.monotonic() < deadline:
                self.assertEqual(os.stat(player.settings_path).st_mtime_ns, stored,
                                 "the placement was saved before the end")
                time.sleep(0.1)
            self.assertEqual(player.settings()["left"], "7072.5")
            self.assertEqual(player.settings()["top"], "5160")
            player.terminate()
            self.assertEqual(player.wait_exit(), 0)
            self.assertEqual(player.settings()["left"], str((640 - 337) * 15))
            self.assertEqual(player.settings()["top"], str((512 - 336) * 15))

    def test_a_position_wholly_on_the_screen_is_kept(self):
        with h.Session() as session:
            _, window = self.start_scaled(session, 1500, 750)
            self.assertEqual(session.geometry(window)[:2], (100 * SCALE, 50 * SCALE))


if __name__ == "__main__":
    unittest.main()
