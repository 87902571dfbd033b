"""How the context menu window presents itself to the window manager."""

import unittest

import harness as h


class MenuWindowTest(unittest.TestCase):
    def test_the_menu_is_a_popup_menu_off_the_taskbar_and_the_pager(self):
        with h.Session() as session:
            player = session.start_player()
            main = player.window()
            for opening in ("first", "again"):
                with self.subTest(opening):
                    player.click_control(h.DISPLAY, button=3)
                    menu = h.wait_until(lambda: player.other_windows(), message="the menu")[0]
                    self.assertEqual(session.geometry(menu)[2:], h.MENU_SIZE)
                    self.assertLessEqual({"SKIP_TASKBAR", "SKIP_PAGER"}, session.net_wm_state(menu))
                    self.assertIn("_NET_WM_WINDOW_TYPE_POPUP_MENU",
                                  session.window_property(menu, "_NET_WM_WINDOW_TYPE"))
                    # The main window stays on the taskbar.
                    self.assertFalse({"SKIP_TASKBAR", "SKIP_PAGER"} & session.net_wm_state(main))
                    # A click on the main window closes the menu.
                    player.click(*h.SKIN)
                    h.wait_until(lambda: not session.is_viewable(menu), message="the menu to close")
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
