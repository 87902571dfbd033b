"""The main window on a real X server: title, size, shape, dragging, ending, two copies."""

import os
import signal
import unittest

import harness as h

# Points of the window's rectangle outside its outline: the four cut corners and the gap
# between the two tabs at the top.
OUTSIDE = [(1, 1), (335, 1), (1, 334), (335, 334), (100, 3)]
# Points inside it: the left tab, the frame, the face.
INSIDE = [(20, 3), (1, 100), (336, 200), (168, 335), (168, 168)]


def inside(rectangles, x, y):
    return any(rx <= x < rx + w and ry <= y < ry + h for rx, ry, w, h in rectangles)


class WindowShapeTest(unittest.TestCase):
    def test_title_size_and_outline(self):
        with h.Session() as session:
            player = session.start_player()
            window = player.window()
            self.assertEqual(session.window_property(window, "_NET_WM_NAME"),
                             f'_NET_WM_NAME(UTF8_STRING) = "{h.TITLE}"')
            self.assertEqual(session.geometry(window)[2:], h.WINDOW_SIZE)
            shape = session.shape_rectangles(window)
            for point in OUTSIDE:
                self.assertFalse(inside(shape, *point), f"{point} is inside the outline")
            for point in INSIDE:
                self.assertTrue(inside(shape, *point), f"{point} is outside the outline")

    def test_clicks_outside_the_outline_reach_the_window_behind(self):
        with h.Session() as session:
            behind = session.start_window_behind(300, 250, 600, 500)
            player = session.start_player()
            window = player.window()
            bx, by = session.geometry(behind)[:2]

            # The left tab belongs to the player: pressing there and dragging moves it.
            x0, y0 = session.geometry(window)[:2]
            session.drag(*player.at(20, 3), 10, 10)
            self.assertEqual(h.settle(lambda: session.geometry(window)[:2], (x0 + 10, y0 + 10)),
                             (x0 + 10, y0 + 10))

            for count, point in enumerate(OUTSIDE, start=1):
                with self.subTest(point=point):
                    session.activate(window)
                    sx, sy = player.at(*point)
                    session.click(sx, sy)
                    clicks = h.wait_until(
                        lambda: len(session.clicks_behind()) >= count and session.clicks_behind(),
                        message=f"the click at {point} behind the player",
                    )
                    self.assertEqual(clicks[count - 1], (sx - bx, sy - by, 1))
            # No click on the tab reached the window behind.
            self.assertEqual(len(session.clicks_behind()), len(OUTSIDE))


class DraggingTest(unittest.TestCase):
    def check_drag(self, session, player, start, dx, dy):
        window = player.window()
        x0, y0 = session.geometry(window)[:2]
        session.drag(*player.at(*start), dx, dy)
        expected = (x0 + dx, y0 + dy)
        self.assertEqual(h.settle(lambda: session.geometry(window)[:2], expected), expected)

    def test_dragging_the_skin_or_the_display_moves_the_window(self):
        with h.Session() as session:
            player = session.start_player()
            window = player.window()
            shape = session.shape_rectangles(window)
            self.check_drag(session, player, h.SKIN, 60, 40)
            # By the scrolling text, and back.
            display = (h.DISPLAY[0] + 80, h.DISPLAY[1] + 7)
            self.check_drag(session, player, display, -45, -30)
            self.assertEqual(session.shape_rectangles(window), shape)

    def test_without_a_window_manager_the_window_follows_the_pointer(self):
        with h.Session(window_manager=False) as session:
            player = session.start_player()
            self.check_drag(session, player, h.SKIN, 60, 40)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0)

    def test_a_drag_read_late_moves_the_window_the_whole_way(self):
        # A busy player reads the press after the pointer has moved on, or after the whole
        # drag: the window still moves by the way from the press to the release.
        with h.Session() as session:
            player = session.start_player()
            window = player.window()
            x0, y0 = session.geometry(window)[:2]
            os.kill(player.pid, signal.SIGSTOP)
            try:
                session.drag(*player.at(*h.SKIN), 70, 50)
            finally:
                os.kill(player.pid, signal.SIGCONT)
            expected = (x0 + 70, y0 + 50)
            self.assertEqual(h.settle(lambda: session.geometry(window)[:2], expected), expected)

    def test_a_click_without_moving_leaves_the_window_in_place(self):
        with h.Session() as session:
            player = session.start_player()
            window = player.window()
            before = session.geometry(window)
            player.click(*h.SKIN)
            # The click stays a click: the logo still opens the file dialog after it.
            player.click_control(h.LOGO)
            player.wait_for_window("^Otevřít soubor MP3$")
            self.assertEqual(session.geometry(window), before)


class EndingTest(unittest.TestCase):
    def test_the_window_managers_close_and_sigterm_end_with_status_0(self):
        ways = {
            "window manager's close": lambda session, player: session.close_window(player.window()),
            "SIGTERM": lambda session, player: player.terminate(),
        }
        with h.Session() as session:
            for name, end in ways.items():
                with self.subTest(way=name):
                    player = session.start_player()
                    player.window()
                    end(session, player)
                    self.assertEqual(player.wait_exit(), 0, player.output())
                    self.assertIn("volume", player.settings())

    def test_two_copies_run_side_by_side(self):
        with h.Session() as session:
            first = session.start_player()
            first_window = first.window()
            session.drag(*first.at(*h.SKIN), -300, 0)
            second = session.start_player()
            second_window = second.window()
            self.assertNotEqual(first_window, second_window)
            self.assertTrue(first.running())
            # Both answer: each one's volume goes up by its own click.
            first.click_control(h.VOLUME)
            second.click_control(h.VOLUME)
            second.click_control(h.VOLUME)
            first.terminate()
            second.terminate()
            self.assertEqual(first.wait_exit(), 0, first.output())
            self.assertEqual(second.wait_exit(), 0, second.output())
            self.assertEqual(first.settings()["volume"], "60")
            self.assertEqual(second.settings()["volume"], "70")


class HostileEnvironmentTest(unittest.TestCase):
    """Each case still gives a player that shows its window, answers clicks and ends cleanly."""

    def check_working(self, player):
        player.window()
        player.click_control(h.VOLUME)
        player.terminate()
        self.assertEqual(player.wait_exit(), 0, player.output())
        self.assertEqual(player.settings().get("volume"), "60")

    def test_session_variables(self):
        with h.Session() as session:
            not_a_folder = os.path.join(session.tmp, "not-a-folder")
            with open(not_a_folder, "w") as f:
                f.write("a file where the runtime folder should be\n")
            cases = {
                "no XDG_RUNTIME_DIR": {"XDG_RUNTIME_DIR": None},
                "a runtime folder that does not exist": {
                    "XDG_RUNTIME_DIR": os.path.join(session.tmp, "missing")},
                # Neither the runtime folder nor the temporary folder can take a file.
                "no writable lock folder": {"XDG_RUNTIME_DIR": not_a_folder, "TMPDIR": not_a_folder},
                "a Wayland session with an X display": {
                    "WAYLAND_DISPLAY": "wayland-gone", "XDG_SESSION_TYPE": "wayland"},
            }
            for name, env in cases.items():
                with self.subTest(case=name):
                    self.check_working(session.start_player(env=env))

    def test_no_window_manager(self):
        with h.Session(window_manager=False) as session:
            self.check_working(session.start_player())


if __name__ == "__main__":
    unittest.main()
