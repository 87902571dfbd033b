"""The context menu of the real player on an X server with openbox: opening at the pointer,
closing on a click elsewhere, the always-on-top switch, the properties box and exit."""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")
CLIPBOARD_RULE = "---------------------------\n"
# Bare skin between the logo and the play button. The menu opens to the right of and below
# the pointer, so the harness's spot further left stays uncovered. (Not the window's
# centre: a fresh X server has the pointer there, and xdotool's synchronous move to where
# the pointer already is waits for a motion that never comes.)
OPEN_AT = (164, 170)


class MenuTest(unittest.TestCase):
    def setUp(self):
        self.session = harness.Session()
        self.session.start()
        self.addCleanup(self.session.stop)
        self.player = self.session.start_player()
        self.main = self.player.window()

    # Helpers -------------------------------------------------------------------------

    def menu_windows(self):
        return [
            w
            for w in self.player.other_windows()
            if self.session.geometry(w)[2:] == harness.MENU_SIZE
        ]

    def open_menu(self, x=OPEN_AT[0], y=OPEN_AT[1]):
        """Right-clicks the skin at (x, y) window pixels; returns the menu and the pointer."""
        pointer = self.player.at(x, y)
        self.session.click(*pointer, button=3)
        menu = harness.wait_until(self.menu_windows, message="the context menu")[0]
        return menu, pointer

    def wait_menu_closed(self):
        harness.wait_until(lambda: not self.menu_windows(), message="the menu to close")

    def click_item(self, menu, item):
        mx, my = self.session.geometry(menu)[:2]
        self.session.click(mx + 40, my + harness.MENU_ITEMS[item])

    def open_file(self, path):
        self.player.click_control(harness.LOGO)
        dialog = self.player.wait_for_window("^Otevřít soubor MP3$")
        self.session.type_text(path)
        self.session.key("Return")
        harness.wait_until(
            lambda: not self.session.is_viewable(dialog), message="the file dialog to close"
        )

    # Tests ---------------------------------------------------------------------------

    def test_right_click_opens_at_pointer_and_click_on_skin_closes(self):
        menu, pointer = self.open_menu()
        self.assertEqual(self.session.geometry(menu)[:2], pointer)
        self.player.click(*harness.SKIN)
        self.wait_menu_closed()
        self.assertTrue(self.session.is_viewable(self.main))

    def test_right_click_while_open_reopens_at_new_pointer(self):
        self.open_menu()
        pointer = self.player.at(*harness.SKIN)
        self.session.click(*pointer, button=3)
        harness.wait_until(
            lambda: any(self.session.geometry(w)[:2] == pointer for w in self.menu_windows()),
            message="the menu at the new pointer position",
        )
        # The menu at the old position goes.
        harness.wait_until(lambda: len(self.menu_windows()) == 1, message="one menu window")
        menus = self.menu_windows()
        self.assertEqual(len(menus), 1)
        self.assertEqual(self.session.geometry(menus[0])[:2], pointer)
        # The reopened menu is the active window, so a click on the skin closes it again.
        active = self.session.x("xprop", "-root", "_NET_ACTIVE_WINDOW")
        self.assertIn(hex(menus[0]), active)
        self.player.click(40, 80)
        self.wait_menu_closed()

    def test_escape_closes(self):
        self.open_menu()
        self.session.key("Escape")
        self.wait_menu_closed()

    def test_always_on_top_switch(self):
        menu, _ = self.open_menu()
        self.click_item(menu, "on_top")
        # The window is never hidden or re-created on the way.
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            self.assertTrue(self.session.is_viewable(self.main), "the main window disappeared")
            time.sleep(0.02)
        self.wait_menu_closed()
        harness.wait_until(
            lambda: "ABOVE" in self.session.net_wm_state(self.main), message="_NET_WM_STATE_ABOVE"
        )
        self.assertEqual(self.player.window(), self.main)

        # While the menu is open the main window leaves the top band, and comes back after.
        menu, _ = self.open_menu()
        harness.wait_until(
            lambda: "ABOVE" not in self.session.net_wm_state(self.main),
            message="the main window out of the top band",
        )
        self.session.key("Escape")
        self.wait_menu_closed()
        harness.wait_until(
            lambda: "ABOVE" in self.session.net_wm_state(self.main), message="ABOVE again"
        )

        menu, _ = self.open_menu()
        self.click_item(menu, "on_top")
        self.wait_menu_closed()
        harness.wait_until(lambda: "ABOVE" not in self.session.net_wm_state(self.main),
                           message="the main window out of the top band")
        self.assertTrue(self.session.is_viewable(self.main))

    def test_properties_box_copies_its_text(self):
        path = os.path.join(self.player.folder, "czech-v23.mp3")
        shutil.copyfile(os.path.join(FIXTURES, "czech-v23.mp3"), path)
        self.open_file(path)
        menu, _ = self.open_menu()
        self.click_item(menu, "properties")
        caption = harness.TITLE + " - vlastnosti souboru MP3"
        box = self.player.wait_for_window("^" + caption.replace(".", r"\.") + "$")
        self.session.activate(box)
        self.session.key("ctrl+c")
        copied = harness.wait_until(
            lambda: self.session.clipboard().startswith(CLIPBOARD_RULE) and self.session.clipboard(),
            message="the box on the clipboard",
        )
        parts = copied.split(CLIPBOARD_RULE)
        self.assertEqual(parts[1], caption + "\n")
        self.assertEqual(
            parts[2],
            "Přehrávání: 64 kb/s\r\n"
            "Délka skladby: 00:01\r\n"
            "Interpret: Úpěl ďábelské ódy\r\n"
            "Skladba: Žluťoučký kůň\r\n"
            "Album: Příliš žluťoučký\r\n"
            "Komentář: Čeština\r\n"
            "Žánr: Lidová\r\n"
            "Rok: 1999\r\n"
            "\r\n"
            "URL: " + path + "\n",
        )
        self.session.key("Return")
        harness.wait_until(lambda: not self.session.is_viewable(box), message="the box to close")

    def test_exit_ends_the_program(self):
        menu, _ = self.open_menu()
        self.click_item(menu, "exit")
        self.assertEqual(self.player.wait_exit(), 0)
        self.assertIn("volume", self.player.settings())


if __name__ == "__main__":
    unittest.main()
