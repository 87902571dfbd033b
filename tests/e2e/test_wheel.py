"""The mouse wheel on the real window: over the speaker and the display it steps the volume,
up louder; over the seek bar it winds."""

import unittest

import harness as h

WHEEL_UP, WHEEL_DOWN = 4, 5


class WheelTest(unittest.TestCase):
    def test_the_wheel_steps_the_volume(self):
        with h.Session() as session:
            player = session.start_player()
            player.window()
            player.click_control(h.VOLUME, button=WHEEL_UP)
            player.click_control(h.DISPLAY, button=WHEEL_UP)
            player.click_control(h.DISPLAY, button=WHEEL_UP)
            player.click_control(h.VOLUME, button=WHEEL_DOWN)
            # Saved soon after the change: the file tells what the volume is.
            h.wait_until(lambda: player.settings().get("volume") == "70", message="the volume at 70")
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())
            self.assertEqual(player.settings()["volume"], "70")


if __name__ == "__main__":
    unittest.main()
