"""Files and options on the command line, with the real binary."""

import os
import shutil
import subprocess
import unittest

import harness as h

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")
DIALOG = "^Otevřít soubor MP3$"
NOT_MP3 = "Tento soubor není ve formátu MP3!"
# What a file from outside is refused with, beside NOT_MP3.
MISSING = "Tento soubor neexistuje."
NOT_REGULAR = "Toto není obyčejný soubor."
UNREADABLE = "Tento soubor nelze přečíst."


def fixture(name):
    return os.path.abspath(os.path.join(FIXTURES, name))


def run_binary(*args):
    """The binary run without a display, as from a terminal."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([os.environ["MELODECK_BINARY"], *args], env=env, capture_output=True,
                          timeout=h.DEFAULT_TIMEOUT)


def message_box(player):
    """The message box: a window of the player with the title, other than the main window."""
    main = player.window()
    return h.wait_until(
        lambda: [w for w in player.windows() if w != main
                 and player.session.geometry(w)[2:] != h.WINDOW_SIZE],
        message="the message box")[0]


def assert_message_then_dialog(test, session, player, text=NOT_MP3, name=None):
    """The message box with text (naming the file `name`), then the dialog, cancelled."""
    box = message_box(player)
    session.activate(box)
    session.key("ctrl+c")
    h.wait_until(lambda: text in session.clipboard() and (name is None or f"„{name}“" in session.clipboard()),
                 message="the message's text on the clipboard")
    session.key("Return")
    h.wait_until(lambda: not session.is_viewable(box), message="the message box to close")
    dialog = player.wait_for_window(DIALOG)
    session.activate(dialog)
    session.key("Escape")
    h.wait_until(lambda: not session.is_viewable(dialog), message="the dialog to close")


class OptionsTest(unittest.TestCase):
    def test_help_and_version_print_and_succeed(self):
        for option in ("--help", "-h"):
            result = run_binary(option)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("Použití: melodeck", result.stdout.decode())
            self.assertEqual(result.stderr, b"")
        result = run_binary("--version")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(), h.TITLE + "\n")

    def test_an_unknown_option_is_one_line_and_exit_code_2(self):
        result = run_binary("--shuffle", "song.mp3")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        error = result.stderr.decode()
        self.assertEqual(error.count("\n"), 1, error)
        self.assertIn("--shuffle", error)


class FileArgumentTest(unittest.TestCase):
    def test_a_relative_path_plays_at_once(self):
        with h.Session() as session:
            player = session.player(audio_file=os.path.join(session.tmp, "out.raw"))
            music = os.path.join(player.folder, "music")
            os.makedirs(music)
            shutil.copy(fixture("tone-3s.mp3"), os.path.join(music, "tón.mp3"))
            player.start(args=["tón.mp3", "ignored.mp3"], cwd=music)
            player.window()
            player.audio.wait_audible()
            self.assertEqual(player.other_windows(), [], "a dialog or a box is open")
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_a_name_after_double_dash_is_a_file_even_when_qt_would_take_it(self):
        with h.Session() as session:
            player = session.player(audio_file=os.path.join(session.tmp, "out.raw"))
            shutil.copy(fixture("tone-3s.mp3"), os.path.join(player.folder, "-platform"))
            player.start(args=["--", "-platform", "none.mp3"], cwd=player.folder)
            player.window()
            player.audio.wait_audible()
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())

    def test_what_cannot_be_played_gives_the_message_then_the_dialog(self):
        with h.Session() as session:
            names = {}
            scratch = os.path.join(session.tmp, "inputs")
            os.makedirs(scratch)
            names["text"] = fixture("text.mp3")
            names["missing"] = os.path.join(scratch, "missing.mp3")
            names["directory"] = scratch
            names["fifo"] = os.path.join(scratch, "pipe.mp3")
            os.mkfifo(names["fifo"])
            newline = os.path.join(scratch, "two\nlines.mp3")
            shutil.copy(fixture("text.mp3"), newline)
            names["newline"] = newline
            # (A name that is not UTF-8 plays: test_file_names.py.)
            if os.geteuid() != 0:  # root reads a file of mode 0 all the same
                unreadable = os.path.join(scratch, "locked.mp3")
                shutil.copy(fixture("tone-3s.mp3"), unreadable)
                os.chmod(unreadable, 0)
                names["unreadable"] = unreadable
            for case, path in names.items():
                with self.subTest(case):
                    player = session.player()
                    player.start(args=[path])
                    player.window()
                    # The message names the file and says why.
                    why = {"missing": MISSING, "directory": NOT_REGULAR, "fifo": NOT_REGULAR,
                           "unreadable": UNREADABLE}.get(case, NOT_MP3)
                    assert_message_then_dialog(self, session, player, why, os.path.basename(path))
                    player.terminate()
                    self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
