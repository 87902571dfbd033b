"""The player on native Wayland (Qt's wayland platform, no XWayland) under a private weston.

What is driven how: weston's headless backend (no input devices) for the start, the input
region and the choice of platform; weston's X11 backend on the session's Xvfb for everything
that needs a pointer or keys — xdotool's input on that Xvfb is weston's mouse and keyboard
(see wayland.py). What the player asked of weston and what weston told it is read from
weston's protocol log; where a window is on weston's screen is read from the pixels (the
desktop is one colour) and from the pointer's entry into the window.
"""

import os
import unittest

import harness as h
import wayland as wl

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")
DIALOG_TITLE = "Otevřít soubor MP3"


def x11_shape(session):
    """The main window's bounding shape on X11, as a set of window pixels."""
    player = session.start_player()
    window = player.window()
    pixels = {(x + dx, y + dy) for x, y, w, hgt in session.shape_rectangles(window)
              for dy in range(hgt) for dx in range(w)}
    player.terminate()
    player.wait_exit()
    return pixels


class HeadlessWestonTest(unittest.TestCase):
    def test_starts_natively_with_the_shape_as_input_region_and_ends_with_0(self):
        with h.Session() as session:
            shape = x11_shape(session)
            weston = wl.Weston(session, input=False)
            # A session with Wayland only: no DISPLAY and no platform named, as a desktop
            # without XWayland starts the program.
            player = session.start_player(env=weston.player_env(
                {"QT_QPA_PLATFORM": None, "XDG_SESSION_TYPE": "wayland"}))
            client, surface, _ = weston.wait_toplevel(h.TITLE)
            region = h.wait_until(lambda: weston.input_region(client, surface),
                                  message="the main window's input region")
            self.assertEqual(len(region), len(shape))
            self.assertEqual(region, shape)
            self.assertTrue(player.running())
            player.terminate()
            self.assertEqual(player.wait_exit(), 0)

    def test_xwayland_is_preferred_where_both_exist(self):
        with h.Session() as session:
            weston = wl.Weston(session, input=False)
            env = weston.player_env({"QT_QPA_PLATFORM": None, "XDG_SESSION_TYPE": "wayland"})
            env.pop("DISPLAY")  # the session's X server stands for XWayland
            player = session.start_player(env=env)
            player.window()
            self.assertIsNone(weston.toplevel(h.TITLE))
            player.terminate()
            self.assertEqual(player.wait_exit(), 0)


class NestedWestonTest(unittest.TestCase):
    """weston's X11 backend fills the session's 1280 x 1024 Xvfb; no window manager."""

    def start(self, session, **kwargs):
        self.session = session
        self.weston = wl.Weston(session, input=True)
        player = session.start_player(env=self.weston.player_env(), **kwargs)
        self.client, self.surface, self.toplevel = self.weston.wait_toplevel(h.TITLE)
        self.origin = self.locate()
        return player

    def focus(self):
        """The player's surface that has the pointer, or None."""
        return self.weston.pointer(self.client)

    def point_at(self, x, y):
        """Moves the pointer to (x, y) of weston's screen; weston then tells the player
        whether it entered or left one of its surfaces there (see focus())."""
        self.session.move_pointer(x, y)
        # A second position a pixel away and back: weston reports motion, not positions.
        self.session.move_pointer(x + 1, y)
        self.session.move_pointer(x, y)

    def window_box(self):
        """(left, top, right, bottom) of what is not the desktop's colour, every 4th pixel,
        or None."""
        width, height = h.SCREEN
        image = self.session.grab((0, 0, width - 40, height - 40))
        xs, ys = [], []
        for y in range(0, image.height, 4):
            row = image.pixels[y]
            for x in range(0, image.width, 4):
                if row[x] != wl.BACKGROUND:
                    xs.append(x)
                    ys.append(y)
        return (min(xs), min(ys), max(xs), max(ys)) if xs else None

    def locate(self):
        """The main window's top-left corner on weston's screen: the box of what is not
        the desktop's colour, made exact by where the pointer enters the window."""
        width, height = h.SCREEN
        self.session.move_pointer(width - 1, height - 1)

        # The window as it stands: its input region set, and the same box in two pictures
        # (on a busy machine the first picture may hold a window still being drawn or
        # placed). The toolkit may make its surface again as it settles, so the surface is
        # the one that has the title now.
        def standing():
            self.client, self.surface, self.toplevel = self.weston.toplevel(h.TITLE)
            if self.weston.input_region(self.client, self.surface) is None:
                return None
            first = self.window_box()
            return first if first and self.window_box() == first else None

        left, top, right, bottom = h.wait_until(
            standing, message="the player's window standing on weston's screen",
            seen=lambda: f"the box {self.window_box()}, input region set: "
                         f"{self.weston.input_region(self.client, self.surface) is not None}")
        cx, cy = (left + right) // 2, (top + bottom) // 2
        seen_before = len(self.weston.events(self.client, "enter", "wl_pointer"))
        # From the far corner: one motion, which weston tells the window as an entry there.
        self.session.move_pointer(cx, cy)

        def entered():
            enters = self.weston.events(self.client, "enter", "wl_pointer")
            focus = self.focus()
            return focus if len(enters) > seen_before and focus and focus[0] == self.surface else None

        focus = h.wait_until(entered, message=f"the pointer at {(cx, cy)} entering the player's window",
                             seen=lambda: f"weston's focus {self.focus()} (the window is {self.surface})")
        return round(cx - focus[1]), round(cy - focus[2])

    def at(self, x, y):
        return self.origin[0] + x, self.origin[1] + y

    def test_input_reaches_the_window_only_inside_its_shape(self):
        with h.Session(window_manager=False) as session:
            player = self.start(session)
            region = self.weston.input_region(self.client, self.surface)
            corner = (1, 1)
            self.assertNotIn(corner, region)
            self.assertIn(h.SKIN, region)
            # Over the skin the window has the pointer; over the cut-off corner, a pixel
            # inside its rectangle, weston takes it away again.
            self.point_at(*self.at(*h.SKIN))
            h.wait_until(lambda: (self.focus() or ("",))[0] == self.surface,
                         message="the pointer over the skin", seen=self.focus)
            self.point_at(*self.at(*corner))
            h.wait_until(lambda: self.focus() is None, message="the pointer leaving at the corner",
                         seen=self.focus)
            buttons = len(self.weston.events(self.client, "button", "wl_pointer"))
            session.click(*self.at(*corner))
            # A click the player did see follows, so the corner's click has been delivered.
            session.click(*self.at(*h.SKIN), button=2)
            h.wait_until(lambda: len(self.weston.events(self.client, "button", "wl_pointer")) >= buttons + 2,
                         message="the click on the skin")
            self.assertEqual(len(self.weston.events(self.client, "button", "wl_pointer")), buttons + 2)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0)

    def test_a_drag_on_the_skin_moves_the_window_through_the_compositor(self):
        with h.Session(window_manager=False) as session:
            player = self.start(session)
            before = self.origin
            session.drag(*self.at(*h.SKIN), 120, 60)
            h.wait_until(lambda: self.weston.requests(self.client, "move", "xdg_toplevel"),
                         message="a move request")
            after = self.locate()
            moved = (after[0] - before[0], after[1] - before[1])
            # The compositor moves from where the request came, after the drag distance.
            self.assertTrue(90 <= moved[0] <= 120 and 40 <= moved[1] <= 60, moved)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0)

    def open_menu(self, session, point):
        session.click(*self.at(*point), button=3)
        popup = h.wait_until(lambda: self.weston.requests(self.client, "get_popup"),
                             message="the menu as a popup")[-1]
        return wl._new_id(popup.args[0]), popup

    def test_the_menu_is_a_popup_at_the_pointer_closed_by_escape_and_a_click_outside(self):
        with h.Session(window_manager=False) as session:
            player = self.start(session)
            point = (h.SKIN[0] + 40, h.SKIN[1])
            name, popup = self.open_menu(session, point)
            positioner = popup.args[2]
            anchors = [m for m in self.weston.requests(self.client, "set_anchor_rect")
                       if m.object == positioner]
            self.assertEqual([int(a) for a in anchors[-1].args[:2]], list(point))
            self.assertTrue(self.weston.requests(self.client, "grab", "xdg_popup"))
            # The menu's corner is at the pointer: the pointer a little inside it enters the
            # menu's surface that far from its corner.
            px, py = self.at(*point)
            self.session.move_pointer(px + 21, py + 30)
            self.session.move_pointer(px + 20, py + 30)

            def place_on_menu():
                focus = self.focus()
                if focus and focus[0] != self.surface:
                    return round(focus[1]), round(focus[2])
                return None

            self.assertEqual(h.settle(place_on_menu, (20, 30)), (20, 30))

            session.key("Escape")
            h.wait_until(lambda: [m for m in self.weston.requests(self.client, "destroy")
                                  if m.object == name], message="the menu closed by Escape")

            name, _ = self.open_menu(session, point)
            session.click(*self.at(h.WINDOW_SIZE[0] + 50, 20))
            h.wait_until(lambda: [m for m in self.weston.events(self.client, "popup_done")
                                  if m.object == name], message="weston ending the menu")
            h.wait_until(lambda: [m for m in self.weston.requests(self.client, "destroy")
                                  if m.object == name], message="the menu closed by a click outside")
            self.assertTrue(player.running())
            player.terminate()
            self.assertEqual(player.wait_exit(), 0)

    def test_a_file_opened_through_the_dialog_plays_and_the_close_button_ends_with_0(self):
        with h.Session(window_manager=False) as session:
            audio = os.path.join(session.tmp, "out.raw")
            player = self.start(session, audio_file=audio)
            session.click(*self.at(h.LOGO[0] + 16, h.LOGO[1] + 16))
            _, dialog_surface, _ = self.weston.wait_toplevel(DIALOG_TITLE)
            path = os.path.abspath(os.path.join(FIXTURES, "czech-30s.mp3"))

            # The file name field has the keyboard once the dialog's surface has it (the main
            # window had it before).
            def dialog_has_keyboard():
                enters = self.weston.events(self.client, "enter", "wl_keyboard")
                return enters and enters[-1].args[1] == dialog_surface

            h.wait_until(dialog_has_keyboard, message="the dialog taking the keyboard")
            session.type_text(path)
            session.key("Return")
            player.audio.mark()
            h.wait_until(lambda: player.audio.audible_frames(player.audio.since_mark()) >= 11025,
                         message="the chosen file playing")
            close = h.BUTTONS["close"]
            session.click(*self.at(close[0] + close[2] // 2, close[1] + close[3] // 2))
            self.assertEqual(player.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
