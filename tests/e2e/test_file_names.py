"""Files whose names are not UTF-8 (Latin-1, Windows-1250, as copied from old disks) opened
by every way in that takes a name: the command line, the open dialog, a drop and the media
controls, and shown in the properties box with replacement characters."""

import os
import shutil
import subprocess
import unittest
import urllib.parse

import harness as h
from test_command_line import DIALOG, fixture

NAME = "org.mpris.MediaPlayer2.melodeck"
OBJECT = "/org/mpris/MediaPlayer2"
CLIPBOARD_RULE = "---------------------------\n"
# (folder, file) as bytes, and how the player shows them.
NAMES = {
    "latin-1": ("Caf\xe9".encode("latin-1"), "d\xe9j\xe0 vu.mp3".encode("latin-1")),
    "windows-1250": ("P\xedsn\u011b".encode("cp1250"), "\u017dlu\u0165ou\u010dk\xfd.mp3".encode("cp1250")),
}


def start_beside_song(session, folder, name):
    """A player started and shown with a song placed as place_song does; the player and the
    song's path."""
    player = session.player(audio_file=os.path.join(session.tmp, "out.raw"))
    path = place_song(player, folder, name)
    player.start()
    player.window()
    return player, path


def place_song(player, folder, name):
    """A copy of a three-second song at player's folder/folder/name; its path as bytes."""
    where = os.path.join(os.fsencode(player.folder), folder)
    os.makedirs(where)
    path = os.path.join(where, name)
    shutil.copy(fixture("tone-3s.mp3"), path)
    return path


def file_uri(path):
    return "file://" + urllib.parse.quote(path)  # bytes are escaped one by one


def wait_audible(player):
    player.audio.wait_audible()


class FileNamesTest(unittest.TestCase):
    def test_command_line_plays_and_properties_show_the_name(self):
        for row, (folder, name) in NAMES.items():
            with self.subTest(row), h.Session() as session:
                player = session.player(audio_file=os.path.join(session.tmp, "out.raw"))
                path = place_song(player, folder, name)
                # A name relative to a working folder of such a name, too.
                player.start(args=[name], cwd=os.path.dirname(path))
                main = player.window()
                wait_audible(player)
                self.assertEqual(player.other_windows(), [], "a dialog or a box is open")

                session.click(*player.at(164, 170), button=3)
                menu = h.wait_until(
                    lambda: [w for w in player.other_windows(exclude=(main,))
                             if session.geometry(w)[2:] == h.MENU_SIZE], message="the menu")[0]
                mx, my = session.geometry(menu)[:2]
                session.click(mx + 40, my + h.MENU_ITEMS["properties"])
                box = player.wait_for_window("vlastnosti souboru MP3")
                session.activate(box)
                session.key("ctrl+c")
                copied = h.wait_until(
                    lambda: session.clipboard().startswith(CLIPBOARD_RULE) and session.clipboard(),
                    message="the box on the clipboard")
                shown = path.decode("utf-8", errors="replace")
                self.assertIn("URL: " + shown + "\n", copied)
                session.key("Return")
                h.wait_until(lambda: not session.is_viewable(box), message="the box to close")
                player.terminate()
                self.assertEqual(player.wait_exit(), 0, player.output())

    def test_the_dialog_opens_the_name_as_it_shows_it(self):
        for row, (folder, name) in NAMES.items():
            with self.subTest(row), h.Session() as session:
                player, path = start_beside_song(session, folder, name)
                player.click_control(h.LOGO)
                dialog = player.wait_for_window(DIALOG)
                session.activate(dialog)
                # The dialog shows each byte that is not UTF-8 as a replacement character; the
                # path written so names the folder and the file by their bytes. It is pasted, as
                # if copied from the list: xdotool loses characters that it has to map to a
                # spare key when they follow each other quickly.
                shown = path.decode("utf-8", errors="replace")
                session.set_clipboard(shown)
                h.wait_until(lambda: session.clipboard() == shown, message="the path on the clipboard")
                session.key("ctrl+v")
                session.key("Return")
                h.wait_until(lambda: not session.is_viewable(dialog), message="the dialog to close")
                wait_audible(player)
                self.assertEqual(player.other_windows(), [], "a dialog or a box is open")
                player.terminate()
                self.assertEqual(player.wait_exit(), 0, player.output())

    def test_a_drop_plays(self):
        for row, (folder, name) in NAMES.items():
            with self.subTest(row), h.Session() as session:
                player, path = start_beside_song(session, folder, name)
                answer = session.drop("text/uri-list", file_uri(path) + "\r\n", *player.at(*h.SKIN))
                self.assertEqual(answer, "copy")
                wait_audible(player)
                self.assertEqual(player.other_windows(), [])
                player.terminate()
                self.assertEqual(player.wait_exit(), 0, player.output())

    def test_media_controls_open_and_publish_the_name(self):
        with h.Session(bus=True) as session:
            player = session.start_player(audio_file=os.path.join(session.tmp, "out.raw"))
            player.window()
            h.wait_until(lambda: NAME in session.bus_names(), message="the player on the bus")
            for row, (folder, name) in NAMES.items():
                with self.subTest(row):
                    path = place_song(player, folder, name)
                    player.audio.mark()
                    session.x("dbus-send", "--session", "--print-reply", f"--dest={NAME}", OBJECT,
                              "org.mpris.MediaPlayer2.Player.OpenUri", "string:" + file_uri(path))
                    url = h.settle(lambda: session.x("playerctl", "--player=melodeck", "metadata",
                                                     "xesam:url", check=False).strip(), file_uri(path))
                    self.assertEqual(url, file_uri(path))
                    h.wait_until(lambda: player.audio.audible_frames(player.audio.since_mark())
                                 > player.audio.RATE // 4, message="audible output")

            # A URI longer than any path is refused at once, with a short answer.
            long_uri = "file:///" + "a" * 100000
            result = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={NAME}", OBJECT,
                                     "org.mpris.MediaPlayer2.Player.OpenUri", "string:" + long_uri],
                                    env=session.env(), capture_output=True, timeout=h.DEFAULT_TIMEOUT)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("delší než cesta kteréhokoli souboru".encode(), result.stderr)
            self.assertLess(len(result.stderr), 300)
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())


if __name__ == "__main__":
    unittest.main()
