"""Settings kept whatever the end: saved soon after a change, so an X server that dies under
the player loses nothing, and a change still waiting for that save is saved by every end that
leaves the player a moment (the X server gone, SIGTERM, SIGHUP); and two players sharing one
file keep each other's changes."""

import os
import signal
import unittest

import harness as h


class SettingsKeptTest(unittest.TestCase):
    def test_a_change_survives_the_x_server_dying(self):
        with h.Session() as session:
            player = session.start_player()
            player.window()
            player.click_control(h.VOLUME)
            # Saved a little after the change, with no end of the player in sight.
            h.wait_until(lambda: player.settings().get("volume") == "60", message="the change saved")
            session.xvfb.send_signal(signal.SIGKILL)
            session.xvfb.wait(h.DEFAULT_TIMEOUT)
            player.wait_exit()
            self.assertEqual(player.settings()["volume"], "60")
            self.assertEqual(player.settings_keys_in_order(), ["Left", "Top", "OnTop", "Repeat", "Volume"])

    def test_a_change_just_made_survives_every_end(self):
        ends = {
            "the X server dying": lambda session, player: (
                session.xvfb.send_signal(signal.SIGKILL), session.xvfb.wait(h.DEFAULT_TIMEOUT)),
            "SIGTERM": lambda session, player: player.process.send_signal(signal.SIGTERM),
            "SIGHUP": lambda session, player: player.process.send_signal(signal.SIGHUP),
        }
        for name, end in ends.items():
            with self.subTest(end=name), h.Session() as session:
                player = session.start_player()
                player.window()
                status = player.grab(h.STATUS).pixels
                player.click_control(h.VOLUME)
                # The status line shows the new volume: the player has taken the change, and
                # ends well within the wait before its own save.
                h.wait_until(lambda: player.grab(h.STATUS).pixels != status,
                             message="the volume's change shown")
                end(session, player)
                player.wait_exit()
                self.assertEqual(player.settings().get("volume"), "60", player.output())

    def test_two_players_keep_each_others_changes(self):
        with h.Session(bus=True) as session:
            first = session.player()
            first.start(args=["--new-instance"])
            first_window = first.window()
            second = session.player(folder=first.folder)
            second.start(args=["--new-instance"])
            second_window = h.wait_until(
                lambda: [w for w in second.windows() if w != first_window], message="the second window")[0]
            # The first one lowers the volume; the second one is moved.
            first.click_control(h.VOLUME, button=3)
            h.wait_until(lambda: first.settings().get("volume") == "40", message="the first's change saved")
            x, y = session.geometry(second_window)[:2]
            session.drag(x + h.SKIN[0], y + h.SKIN[1], 100, 60)
            moved = h.settle(lambda: session.geometry(second_window)[:2], (x + 100, y + 60))
            self.assertEqual(moved, (x + 100, y + 60))
            second.terminate()
            self.assertEqual(second.wait_exit(), 0, second.output())
            first.terminate()
            self.assertEqual(first.wait_exit(), 0, first.output())
            settings = first.settings()
            self.assertEqual(settings["volume"], "40")
            self.assertEqual((settings["left"], settings["top"]), (str(moved[0] * 15), str(moved[1] * 15)))


if __name__ == "__main__":
    unittest.main()
