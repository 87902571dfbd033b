"""The user's music is opened for reading only, and a file from outside at most twice: a file
named on the command line, and one a later launch hands to the running player, each with its
cover published on the bus. The player runs under strace, which records every open."""

import os
import re
import shutil
import signal
import unittest

import harness as h
from test_command_line import fixture
from test_single_instance import NAME, file_uri, playerctl


def opens_of(log, path):
    """The open calls strace recorded for path (an interrupted call is one line as well)."""
    with open(log, encoding="utf-8", errors="replace") as f:
        return [line.strip() for line in f if re.search(r"\bopen(at)?\(", line) and f'"{path}"' in line]


class FileOpensTest(unittest.TestCase):
    def test_a_file_from_outside_is_opened_twice_at_most_and_read_only(self):
        with h.Session(bus=True) as session:
            first = session.player()
            music = os.path.join(session.tmp, "music")
            os.makedirs(music)
            named = os.path.join(music, "named.mp3")
            handed = os.path.join(music, "handed.mp3")
            shutil.copy(fixture("cover-30s.mp3"), named)
            shutil.copy(fixture("cover-30s.mp3"), handed)
            log = os.path.join(session.tmp, "opens.log")
            first.process = session.spawn(
                first.name,
                ["strace", "-f", "-qq", "-e", "trace=open,openat", "-o", log, first.executable, named],
                # LeakSanitizer cannot run under ptrace; the other tests look for leaks.
                env=session.env({**first.extra_env, "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}),
                cwd=first.folder)
            player_pid = h.wait_until(lambda: session.bus_owner_pid(NAME), message="the player's name")

            def art():
                return playerctl(session, "metadata", "mpris:artUrl")

            def shows(path):
                return (playerctl(session, "metadata", "xesam:url") == file_uri(path)
                        and art().startswith("file://"))

            h.wait_until(lambda: shows(named), message="the named file and its cover on the bus")
            later = session.player()
            later.start(args=[handed], cwd=music)
            self.assertEqual(later.wait_exit(), 0, later.output())
            h.wait_until(lambda: shows(handed), message="the handed file and its cover on the bus")

            for path in (named, handed):
                with self.subTest(os.path.basename(path)):
                    opens = opens_of(log, path)
                    self.assertTrue(1 <= len(opens) <= 2, "\n".join(opens))
                    for line in opens:
                        self.assertRegex(line, r"O_RDONLY")
                        self.assertNotRegex(line, r"O_RDWR|O_WRONLY|O_CREAT|O_TRUNC")
            # The player itself ends (strace would only let go of it), and strace with it.
            os.kill(player_pid, signal.SIGTERM)
            self.assertEqual(first.wait_exit(), 0, first.output())


if __name__ == "__main__":
    unittest.main()
