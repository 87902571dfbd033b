"""The scrolling display line, the position clock and the position bar as the X server shows
them. On X11 each scroll step, and each change of the clock and the bar once they change every
second, is drawn on the server without Qt's painting; these tests read every frame from the server and compare it with what Qt
paints by itself (MELODECK_NO_SERVER_DRAWING), while they change and when a window that covered
them goes away. While nobody can see the window (minimised, or covered whole by another window)
nothing is drawn at all, which the X server's record of the player's requests shows, and the
window comes back showing what is current."""

import os
import time
import unittest

import harness as h

QT_ONLY = {"MELODECK_NO_SERVER_DRAWING": "1"}
FIXTURES = os.environ.get("MELODECK_FIXTURES", "")
MPRIS_NAME = "org.mpris.MediaPlayer2.melodeck"
# 200 seconds: the bar moves a pixel about every 0.8 s, so each of its pictures stays on the
# screen long enough for every run to see it.
LONG_FILE = "long-200s.mp3"

# The clock and the bar below it, in one window region, and where each lies in it.
POSITION = (h.POSITION_LABEL[0], h.POSITION_LABEL[1], h.POSITION_BAR[0] + h.POSITION_BAR[2]
            - h.POSITION_LABEL[0], h.POSITION_BAR[1] + h.POSITION_BAR[3] - h.POSITION_LABEL[1])
CLOCK_PART = (0, 0, h.POSITION_LABEL[2], h.POSITION_LABEL[3])
BAR_PART = (h.POSITION_BAR[0] - POSITION[0], h.POSITION_BAR[1] - POSITION[1]) + h.POSITION_BAR[2:]

# The context menu opens at the pointer, so it covers the display from here to its
# bottom-right corner (display pixels).
COVERED_FROM = (70, 7)


def has_text(image, x):
    # The line is yellow with a light shadow on blue-green: the only colours there with much red.
    return any(image.pixel(x, y)[0] > 128 for y in range(image.height))


def text_columns(image):
    return sum(1 for x in range(image.width) if has_text(image, x))


def offset(shown, reference, least_overlap=40, least_text=15):
    """How far left of where the reference shows it shown shows the line: the shift at which
    the two agree pixel for pixel over at least least_overlap columns, least_text of which
    hold text; None if they agree at none."""
    width = shown.width
    for shift in range(-(width - least_overlap), width - least_overlap + 1):
        columns = [x for x in range(width) if 0 <= x + shift < width]
        if sum(1 for x in columns if has_text(shown, x)) < least_text:
            continue
        if all(shown.pixels[y][x] == reference.pixels[y][x + shift]
               for y in range(shown.height) for x in columns):
            return shift
    return None


def frames(reader, region, seconds):
    """The distinct pictures of a screen region over a while, read as fast as possible."""
    seen = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        image = reader.grab(region)
        if not seen or seen[-1].pixels != image.pixels:
            seen.append(image)
    return seen


def screen_region(player, rect=h.DISPLAY):
    ox, oy = player.origin()
    return (ox + rect[0], oy + rect[1], rect[2], rect[3])


def covered_part(image):
    x, y = COVERED_FROM
    return image.crop(x, y, image.width - x, image.height - y).pixels


class DisplayTest(unittest.TestCase):
    def wait_for_line(self, reader, player, columns):
        region = screen_region(player)
        return h.wait_until(
            lambda: (lambda image: image if text_columns(image) >= columns else None)(
                reader.grab(region)),
            message="the welcome line on the display")

    def assert_scrolls(self, seen, reference, when):
        """Every frame is the line as Qt paints it, each one a step of 2 pixels further left
        (or a few steps, when this process was too busy to see every frame)."""
        self.assertGreaterEqual(len(seen), 5, f"the line does not scroll {when}")
        offsets = [offset(image, reference) for image in seen]
        for i, shift in enumerate(offsets):
            self.assertIsNotNone(shift, f"frame {i} {when} is not the line as Qt paints it")
        moves = [b - a for a, b in zip(offsets, offsets[1:])]
        self.assertTrue(all(move > 0 and move % 2 == 0 for move in moves),
                        f"the line jumps {when}: {moves}")

    def test_every_frame_shows_what_qt_paints(self):
        with h.Session() as session, h.ScreenReader(session.display) as reader:
            painted_by_qt = session.start_player(env=QT_ONLY)
            painted_by_qt.window()
            reference = self.wait_for_line(reader, painted_by_qt, 100)
            painted_by_qt.stop()
            session.players.clear()

            player = session.start_player()
            player.window()
            region = screen_region(player)
            self.wait_for_line(reader, player, 60)
            self.assert_scrolls(frames(reader, region, 1.0), reference, "while scrolling")

            # The menu covers part of the line while it scrolls on; from the moment it is
            # gone, the uncovered part must show the line where the rest of it is.
            player.click(h.DISPLAY[0] + COVERED_FROM[0], h.DISPLAY[1] + COVERED_FROM[1],
                         button=3)
            h.wait_until(lambda: [w for w in player.other_windows()
                                  if session.geometry(w)[2:] == h.MENU_SIZE], message="the menu")
            time.sleep(0.5)
            under_menu = covered_part(reader.grab(region))
            session.key("Escape")
            after = [image for image in frames(reader, region, 1.0)
                     if covered_part(image) != under_menu]
            self.assert_scrolls(after, reference, "after the menu closed")


class PositionTest(unittest.TestCase):
    """The clock and the bar from the start of a long file: every picture the server shows
    of either must be one that Qt paints itself for some position."""

    @staticmethod
    def parts(image):
        return tuple(tuple(map(tuple, image.crop(*part).pixels)) for part in (CLOCK_PART, BAR_PART))

    def standing_still(self, reader, region):
        """The pictures of the two when they have not changed over a second and a half."""
        before = self.parts(reader.grab(region))
        time.sleep(1.5)
        return before if self.parts(reader.grab(region)) == before else None

    def play(self, session, reader, env, steps, skipped=0):
        """Plays the long file from its start until the clock has stepped on steps times;
        returns the player, the screen region of the two, and the pictures of each seen
        from the painted window on, or from the clock's skipped-th step on."""
        player = session.player(env=env).start(
            args=[os.path.abspath(os.path.join(FIXTURES, LONG_FILE))])
        player.window()
        display = screen_region(player)
        # The window is painted once the display shows its line.
        h.wait_until(lambda: text_columns(reader.grab(display)) >= 15, message="the display line")
        region = screen_region(player, POSITION)
        clocks, bars = [], []
        last_clock, clock_steps = None, 0
        deadline = time.monotonic() + h.DEFAULT_TIMEOUT * 3
        while clock_steps < steps:
            self.assertLess(time.monotonic(), deadline, f"the clock steps only {clock_steps} times")
            clock, bar = self.parts(reader.grab(region))
            if last_clock is not None and clock != last_clock:
                clock_steps += 1
            last_clock = clock
            if clock_steps < skipped:
                continue
            if not clocks or clocks[-1] != clock:
                clocks.append(clock)
            if not bars or bars[-1] != bar:
                bars.append(bar)
        return player, region, clocks, bars

    def test_clock_and_bar_show_what_qt_paints(self):
        with h.Session() as session, h.ScreenReader(session.display) as reader:
            # Qt's own pictures cover the whole run compared with them and a few seconds more.
            # In that run, the pictures from before the clock's second step are left out:
            # there the file may still have been opening, which Qt's run may not have seen.
            painted_by_qt, _, qt_clocks, qt_bars = self.play(session, reader, QT_ONLY, 9)
            painted_by_qt.stop()
            session.players.clear()

            player, region, clocks, bars = self.play(session, reader, None, 6, skipped=2)
            self.assertGreaterEqual(len(bars), 3, "the bar does not move")
            for i, clock in enumerate(clocks):
                self.assertTrue(clock in qt_clocks, f"clock picture {i} is not one Qt paints")
            for i, bar in enumerate(bars):
                self.assertTrue(bar in qt_bars, f"bar picture {i} is not one Qt paints")

            # Paused, the two stay as they are; a window that covered them and goes away must
            # leave them so, not as Qt last painted them itself.
            player.click_control(h.BUTTONS["pause"])
            still = h.wait_until(lambda: self.standing_still(reader, region),
                                 message="the clock and the bar to stand still")
            cover = session.start_window_behind(*region)
            h.wait_until(lambda: self.parts(reader.grab(region)) != still,
                         message="the covering window over the clock and the bar")
            session.close_window(cover)
            h.wait_until(lambda: self.parts(reader.grab(region)) == still,
                         message="the clock and the bar as they were before they were covered")


class DrawingRequests:
    """The drawing requests the player's client sends, as the X server records them."""

    def __init__(self, session, window):
        self.session = session
        self.name = f"xrequests-{window}"
        self.process = session.spawn(self.name, [os.environ["MELODECK_XREQUESTS"], str(window)])
        h.wait_until(lambda: self.process.poll() is not None or "recording" in self.lines(),
                     message="the X server recording the player's requests")
        if self.process.poll() is not None:
            raise h.HarnessError("cannot record: " + session.log_text(self.name))

    def lines(self):
        return self.session.log_text(self.name).splitlines()

    def count(self):
        return len(self.lines()) - 1

    def wait_for_drawing(self):
        start = self.count()
        h.wait_until(lambda: self.count() >= start + 5, message="the player drawing")

    def wait_for_quiet(self, quiet=1.0):
        """The count once no request came for quiet seconds."""
        last, since = self.count(), time.monotonic()

        def settled():
            nonlocal last, since
            now = self.count()
            if now != last:
                last, since = now, time.monotonic()
            return now if time.monotonic() - since >= quiet else None
        return h.wait_until(settled, message="the player to stop drawing")

    def assert_none_over(self, test, seconds, when):
        before = self.count()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            test.assertEqual(self.count(), before,
                             f"drawn {when}: {self.lines()[before + 1:][:5]}")
            time.sleep(0.1)


class TickRequestsTest(unittest.TestCase):
    """What a display tick sends to the X server."""

    def test_a_tick_that_only_scrolls_is_one_copy(self):
        """Paused, the clock and the bar stand and only the line moves: each tick is one copy of
        the line's picture, which the server keeps, and nothing is painted or sent again."""
        with h.Session() as session:
            player = session.player().start(
                args=[os.path.abspath(os.path.join(FIXTURES, LONG_FILE))])
            window = player.window()
            requests = DrawingRequests(session, window)
            requests.wait_for_drawing()
            player.click_control(h.BUTTONS["pause"])

            def names(start):
                return [line.split()[0] for line in requests.lines()[start + 1:]]
            # Playing, the clock steps every second: a clock that stands for 1.5 s shows the
            # pause.
            clock = screen_region(player, h.POSITION_LABEL)

            def standing():
                before = session.grab(clock).pixels
                time.sleep(1.5)
                return session.grab(clock).pixels == before
            h.wait_until(standing, timeout=60, message="the clock to stand")
            start, since = requests.count(), time.monotonic()
            h.wait_until(lambda: requests.count() >= start + 20, message="20 more ticks")
            seen, ticks = names(start), (time.monotonic() - since) / 0.1
            self.assertEqual(set(seen), {"CopyArea"}, "a tick sent more than the line's copy")
            # No more than one copy a tick (a few more for the requests' way to the recorder).
            self.assertLessEqual(len(seen), ticks + 3)


class UnseenTest(unittest.TestCase):
    """Minimised, or covered whole by another window, the player draws nothing, neither on the
    server nor through Qt; the clock, the bar and the line go on, and the window shows them as
    they are now when it is seen again."""

    @staticmethod
    def hide(session, player, window, how):
        if how == "minimised":
            session.xdotool("windowminimize", window)
            h.wait_until(lambda: not session.is_viewable(window), message="the window unmapped")
            return None
        x, y, width, height = session.geometry(window)
        return session.start_window_behind(x - 10, y - 10, width + 20, height + 20)

    @staticmethod
    def show(session, window, cover):
        if cover is None:
            session.xdotool("windowmap", window)
            h.wait_until(lambda: session.is_viewable(window), message="the window mapped")
        else:
            session.close_window(cover)

    def test_nothing_is_drawn_while_nobody_sees_the_window(self):
        for name, env in (("drawn on the server", None), ("painted by Qt", QT_ONLY)):
            for how in ("minimised", "covered"):
                with self.subTest(name, hidden=how), h.Session() as session:
                    player = session.player(env=env).start(
                        args=[os.path.abspath(os.path.join(FIXTURES, LONG_FILE))])
                    window = player.window()
                    requests = DrawingRequests(session, window)
                    requests.wait_for_drawing()
                    cover = self.hide(session, player, window, how)
                    requests.wait_for_quiet()
                    requests.assert_none_over(self, 2.0, f"while {how}")
                    self.show(session, window, cover)
                    requests.wait_for_drawing()

    def test_the_window_comes_back_showing_the_current_clock(self):
        for how in ("minimised", "covered"):
            with self.subTest(hidden=how), h.Session(bus=True) as session:
                player = session.player().start(
                    args=[os.path.abspath(os.path.join(FIXTURES, LONG_FILE))])
                window = player.window()
                region = screen_region(player, h.POSITION_LABEL)

                def seek(seconds):
                    session.x("playerctl", "--player=melodeck", "position", str(seconds))
                    h.wait_until(lambda: session.x("playerctl", "--player=melodeck", "position",
                                                   check=False).startswith(str(seconds)),
                                 message=f"the player at {seconds} s")

                def still_clock():
                    before = session.grab(region).pixels
                    time.sleep(0.5)
                    return before if session.grab(region).pixels == before else None

                session.wait_for_bus_name(MPRIS_NAME, player)
                session.x("playerctl", "--player=melodeck", "pause")
                seek(100)
                at_100 = h.wait_until(still_clock, message="the clock standing at 1:40")
                seek(50)
                at_50 = h.wait_until(lambda: (lambda c: c if c and c != at_100 else None)(
                    still_clock()), message="the clock standing at 0:50")
                cover = self.hide(session, player, window, how)
                seek(100)
                self.show(session, window, cover)
                h.wait_until(lambda: session.grab(region).pixels == at_100,
                             message="the clock at 1:40 once the window is seen again")


if __name__ == "__main__":
    unittest.main()
