"""The scrolling display line as the X server shows it. On X11 each scroll step is a copy on
the server that Qt never sees; this test reads every frame of the line from the server and
compares it with what Qt paints by itself (MELODECK_NO_SERVER_DRAWING), while it scrolls and
when a window that covered it goes away."""

import time
import unittest

import harness as h

QT_ONLY = {"MELODECK_NO_SERVER_DRAWING": "1"}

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


def covered_part(image):
    x, y = COVERED_FROM
    return image.crop(x, y, image.width - x, image.height - y).pixels


class DisplayTest(unittest.TestCase):
    def screen_region(self, player, rect=h.DISPLAY):
        ox, oy = player.origin()
        return (ox + rect[0], oy + rect[1], rect[2], rect[3])

    def wait_for_line(self, reader, player, columns):
        region = self.screen_region(player)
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
            region = self.screen_region(player)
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


if __name__ == "__main__":
    unittest.main()
