"""The player's environment is complete before its first thread starts: setenv() frees the
array that getenv() on another thread may be walking (the font configuration's worker,
SDL's and Qt's threads all read it), a crash that comes once in many starts on a loaded
machine. A preloaded library records every change and whether a thread ran by then."""

import os
import unittest

import harness as h
from test_command_line import fixture


def environment_writes(path):
    """(function, name, single or threaded) for each change the player made."""
    try:
        with open(path) as f:
            return [tuple(line.split()) for line in f if line.strip()]
    except FileNotFoundError:
        return []


class EnvironmentTest(unittest.TestCase):
    def test_no_change_of_the_environment_once_a_thread_runs(self):
        with h.Session(bus=True) as session:
            log = os.path.join(session.tmp, "environment-writes.log")
            sanitizer = os.environ.get("ASAN_OPTIONS", "")
            player = session.player(
                audio_file=os.path.join(session.tmp, "out.raw"),
                env={
                    "LD_PRELOAD": os.environ["MELODECK_ENV_WRITES"],
                    "MELODECK_ENV_WRITES_LOG": log,
                    # The library is preloaded beside a sanitizer's runtime linked in.
                    "ASAN_OPTIONS": (sanitizer + ":" if sanitizer else "") + "verify_asan_link_order=0",
                    # Each is set by the player when it is missing.
                    "QT_XCB_NO_MITSHM": None,
                    "PULSE_PROP_application.icon_name": None,
                    "PULSE_PROP_media.role": None,
                },
            )
            # Start-up, the window, a file from the command line played (the decode thread,
            # the audio device's), the media controls on the bus, and the end.
            player.start(args=[fixture("tone-3s.mp3")])
            player.window()
            player.audio.wait_audible()
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

            writes = environment_writes(log)
            changed = {name for _, name, _ in writes}
            # The library saw the player's own changes: the test is not empty.
            for name in ("QT_XCB_NO_MITSHM", "PULSE_PROP_application.icon_name",
                         "PULSE_PROP_media.role"):
                self.assertIn(name, changed, writes)
            self.assertEqual([w for w in writes if w[2] != "single"], [], writes)


if __name__ == "__main__":
    unittest.main()
