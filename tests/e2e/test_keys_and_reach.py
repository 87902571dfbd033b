"""The real player on a 1280 x 1024 X server with openbox: a stored position off the screen,
the context menu at the screen's corner, and the keys of the main window and of the menu."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402

# The right end of the display, where a right click opens the menu.
DISPLAY_END = (245, 64)


def status_text(player):
    # The status label is light yellow on the dark display panel.
    image = player.grab(h.STATUS)
    return frozenset((x, y) for y, row in enumerate(image.pixels) for x, p in enumerate(row) if p[1] > 128)


def on_screen(session, geometry):
    x, y, w, h_ = geometry
    width, height = session.screen
    return x >= 0 and y >= 0 and x + w <= width and y + h_ <= height


class ReachTest(unittest.TestCase):
    def setUp(self):
        self.session = h.Session()
        self.session.start()
        self.addCleanup(self.session.stop)

    def menus(self, player):
        return [w for w in player.other_windows() if self.session.geometry(w)[2:] == h.MENU_SIZE]

    def wait_menu(self, player):
        return h.wait_until(lambda: self.menus(player), message="the context menu")[0]

    def test_a_position_off_every_screen_opens_on_the_screen(self):
        player = self.session.player()
        player.write_settings("[General]\nLeft=100000\nTop=90000\n")
        player.start()
        window = player.window()
        geometry = self.session.geometry(window)
        self.assertTrue(on_screen(self.session, geometry), geometry)
        # Moved fully onto the screen at its nearest corner.
        width, height = self.session.screen
        self.assertEqual(geometry[:2], (width - h.WINDOW_SIZE[0], height - h.WINDOW_SIZE[1]))
        # The stored value stays until the run ends, which saves where the window is.
        self.assertEqual(player.settings()["left"], "100000")
        player.terminate()
        self.assertEqual(player.wait_exit(), 0, player.output())
        self.assertEqual(player.settings()["left"], str(geometry[0] * 15))
        self.assertEqual(player.settings()["top"], str(geometry[1] * 15))

    def test_the_menu_opened_at_the_corner_lies_on_the_screen(self):
        # The window hangs over the bottom-right corner, its display's end at (1270, 1015).
        pointer = (1270, 1015)
        origin = (pointer[0] - DISPLAY_END[0], pointer[1] - DISPLAY_END[1])
        # A window starts wholly on the screen; moved there afterwards it may hang over.
        player = self.session.start_player()
        window = player.window()
        self.session.xdotool("windowmove", window, *origin)
        self.assertEqual(h.settle(lambda: self.session.geometry(window)[:2], origin), origin)
        self.session.click(*pointer, button=3)
        menu = self.wait_menu(player)
        geometry = self.session.geometry(menu)
        self.assertTrue(on_screen(self.session, geometry), geometry)
        # To the left of and above the pointer, as a native menu opens there.
        self.assertEqual(geometry[:2], (pointer[0] - h.MENU_SIZE[0], pointer[1] - h.MENU_SIZE[1]))

    def test_keys_of_the_main_window_and_the_menu(self):
        player = self.session.start_player()
        window = player.window()
        self.assertTrue(self.session.activate(window), "the main window did not become active")
        at_50 = status_text(player)

        # Up twice, Down once: the volume steps as clicks on the speaker do.
        self.session.key("Up")
        self.session.key("Up")
        self.session.key("Down")
        h.wait_until(lambda: status_text(player) != at_50, message="the volume text to change")

        # The menu key opens the menu below the display; Down, Down reaches the always-on-top
        # switch (the greyed items are passed over) and Return ticks it.
        self.session.key("Menu")
        menu = self.wait_menu(player)
        wx, wy = self.session.geometry(window)[:2]
        self.assertEqual(self.session.geometry(menu)[:2], (wx + 86, wy + 72))
        h.wait_until(lambda: self.session.active_window() == menu, message="the menu to be active")
        self.session.key("Down")
        self.session.key("Down")
        self.session.key("Return")
        h.wait_until(lambda: not self.menus(player), message="the menu to close")
        h.wait_until(lambda: "ABOVE" in self.session.net_wm_state(window), message="always on top")

        # Shift+F10 opens it too, and Escape closes it.
        self.assertTrue(self.session.activate(window), "the main window did not become active")
        self.session.key("shift+F10")
        self.wait_menu(player)
        self.session.key("Escape")
        h.wait_until(lambda: not self.menus(player), message="the menu to close")

        player.terminate()
        self.assertEqual(player.wait_exit(), 0, player.output())
        self.assertEqual(player.settings()["volume"], "60")
        self.assertEqual(player.settings()["ontop"], "1")


if __name__ == "__main__":
    unittest.main()
