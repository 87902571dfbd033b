"""The settings file across runs of the real binary: defaults, the values a run leaves, the
next run starting from them."""

import os
import unittest

import harness as h


def status_text(player):
    # The status label is light yellow on the dark display panel.
    image = player.grab(h.STATUS)
    return frozenset((x, y) for y, row in enumerate(image.pixels) for x, p in enumerate(row) if p[1] > 128)


class SettingsTest(unittest.TestCase):
    def open_menu(self, session, player, point=h.SKIN):
        player.click(*point, button=3)
        return h.wait_until(
            lambda: [w for w in player.other_windows() if session.geometry(w)[2:] == h.MENU_SIZE],
            message="the context menu")[0]

    def choose(self, session, player, item):
        menu = self.open_menu(session, player)
        x, y = session.geometry(menu)[:2]
        session.click(x + 40, y + h.MENU_ITEMS[item])
        h.wait_until(lambda: not session.is_viewable(menu), message="the menu to close")

    def test_a_first_run_then_a_run_from_what_it_left(self):
        with h.Session() as session:
            first = session.start_player()
            window = first.window()
            screen_w, screen_h = session.screen
            x, y, _, _ = session.geometry(window)
            self.assertAlmostEqual(x, (screen_w - h.WINDOW_SIZE[0]) / 2, delta=1)
            self.assertAlmostEqual(y, (screen_h - h.WINDOW_SIZE[1]) / 2, delta=1)
            self.assertNotIn("ABOVE", session.net_wm_state(window))
            at_50 = status_text(first)

            session.drag(*first.at(*h.SKIN), 120, -90)
            moved = h.settle(lambda: session.geometry(window)[:2], (x + 120, y - 90))
            self.assertEqual(moved, (x + 120, y - 90))

            self.choose(session, first, "on_top")
            self.assertIn("ABOVE", h.settle(lambda: session.net_wm_state(window), {"ABOVE"}))
            # Lower the volume twice: from the menu, and with a right click on the loudspeaker.
            self.choose(session, first, "volume_down")
            at_40 = h.wait_until(lambda: status_text(first) != at_50 and status_text(first),
                                 message="the volume text to change")
            first.click_control(h.VOLUME, button=3)
            at_30 = h.wait_until(lambda: status_text(first) not in (at_50, at_40) and status_text(first),
                                 message="the volume text to change again")
            self.choose(session, first, "exit")
            self.assertEqual(first.wait_exit(), 0, first.output())

            self.assertEqual(first.settings_keys_in_order(), ["Left", "Top", "OnTop", "Repeat", "Volume"])
            self.assertEqual(first.settings(), {
                "left": str(moved[0] * 15), "top": str(moved[1] * 15),
                "ontop": "1", "repeat": "1", "volume": "30"})

            second = session.start_player(folder=first.folder)
            window = second.window()
            self.assertEqual(session.geometry(window)[:2], moved)
            self.assertIn("ABOVE", session.net_wm_state(window))
            self.assertEqual(h.settle(lambda: status_text(second), at_30), at_30)

            # SIGTERM ends the run the same way, writing the file.
            second.click_control(h.VOLUME)
            second.terminate()
            self.assertEqual(second.wait_exit(), 0, second.output())
            self.assertEqual(second.settings()["volume"], "40")
            self.assertEqual(second.settings()["left"], str(moved[0] * 15))

    def test_a_program_folder_nobody_may_write_is_left_alone(self):
        # Also when the tests run as root, who could write there all the same.
        with h.Session() as session:
            config = os.path.join(session.tmp, "config-readonly")
            player = session.player(env={"XDG_CONFIG_HOME": config})
            os.chmod(player.folder, 0o555)
            try:
                player.start()
                player.window()
                player.terminate()
                self.assertEqual(player.wait_exit(), 0, player.output())
                self.assertFalse(os.path.exists(player.settings_path))
                with open(os.path.join(config, "melodeck", "MP3.ini"), encoding="utf-8") as f:
                    self.assertIn("Volume=50", f.read())
            finally:
                os.chmod(player.folder, 0o755)

    def test_a_copy_in_a_folder_named_in_latin1_keeps_its_settings_beside_itself(self):
        with h.Session() as session:
            # "Café player" as an old disk names it: a byte that is not UTF-8.
            folder = os.path.join(session.tmp, os.fsdecode("Caf\xe9 player".encode("latin-1")))
            os.makedirs(folder)
            first = session.player(folder=folder)
            first.start()
            first.window()
            first.click_control(h.VOLUME)
            h.wait_until(lambda: first.settings().get("volume") == "60",
                         message="the change saved beside the program")
            first.terminate()
            self.assertEqual(first.wait_exit(), 0, first.output())
            self.assertEqual(first.settings_keys_in_order(), ["Left", "Top", "OnTop", "Repeat", "Volume"])
            self.assertEqual(first.settings()["volume"], "60")
            # Nowhere else: not in the configuration folder, nor in a folder of a mangled name.
            self.assertFalse(os.path.exists(os.path.join(folder, "config", "melodeck")))
            self.assertEqual([n for n in os.listdir(session.tmp) if "\ufffd" in n], [])

            saved = first.settings()
            with open(first.settings_path, encoding="utf-8") as f:
                text = f.read()
            with open(first.settings_path, "w", encoding="utf-8") as f:
                f.write(text.replace("Left=" + saved["left"], "Left=1500")
                            .replace("Top=" + saved["top"], "Top=1200"))
            second = session.player(folder=folder)
            second.start()
            window = second.window()
            self.assertEqual(session.geometry(window)[:2], (100, 80))
            # One step up from the 60 read back.
            second.click_control(h.VOLUME)
            h.wait_until(lambda: second.settings().get("volume") == "70",
                         message="the next run's change saved over what it read")
            second.terminate()
            self.assertEqual(second.wait_exit(), 0, second.output())
            self.assertEqual(second.settings()["left"], "1500")


if __name__ == "__main__":
    unittest.main()
