#!/usr/bin/env python3
"""Takes the README's picture: the player on a private X server playing a tagged fixture,
just the window, clear outside its outline.

    screenshot.py [--binary BUILD/melodeck] [--fixtures BUILD/fixtures] [--output docs/screenshot.png]
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.environ.get("MELODECK_BINARY", os.path.join(ROOT, "build", "melodeck")))
    parser.add_argument("--fixtures", default=os.environ.get("MELODECK_FIXTURES", os.path.join(ROOT, "build", "fixtures")))
    parser.add_argument("--output", default=os.path.join(ROOT, "docs", "screenshot.png"))
    parser.add_argument("--seconds", type=float, default=8.5, help="how long the display scrolls first")
    args = parser.parse_args()

    with h.Session() as session:
        player = session.start_player(binary=args.binary)
        window = player.window()
        player.click_control(h.LOGO)
        dialog = player.wait_for_window("^Otevřít soubor MP3$")
        session.activate(dialog)
        session.type_text(os.path.abspath(os.path.join(args.fixtures, "tone-3s.mp3")))
        session.key("Return")
        h.wait_until(lambda: not session.is_viewable(dialog), message="the dialog to close")
        # Away from the buttons, so none shows its hover picture.
        session.move_pointer(5, 5)
        # Let the track line scroll in until it fills the display.
        time.sleep(args.seconds)

        shape = session.shape_rectangles(window)
        image = player.grab()
        inside = {(x, y) for rx, ry, w, hgt in shape for y in range(ry, ry + hgt) for x in range(rx, rx + w)}
        os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
        image.write_png(args.output, alpha=lambda x, y: (x, y) in inside)
        player.terminate()
        player.wait_exit()
    print(args.output)


if __name__ == "__main__":
    main()
