"""The open dialog is the desktop's own where an XDG desktop portal answers on the session bus:
the real xdg-desktop-portal with its GTK backend on the private bus, the GTK dialog driven with
the keyboard as a user does. Without a portal the program's own dialog opens, as before."""

import os
import re
import shutil
import unittest
import urllib.parse

import harness as h

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")
TITLE = "Otevřít soubor MP3"
MPRIS = "org.mpris.MediaPlayer2.melodeck"


def mpris_property(session, name):
    return session.x("dbus-send", "--session", "--print-reply", f"--dest={MPRIS}",
                     "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                     "string:org.mpris.MediaPlayer2.Player", f"string:{name}", check=False)


def playing_url(session):
    """The URL the media controls say plays, or None while nothing plays."""
    if 'string "Playing"' not in mpris_property(session, "PlaybackStatus"):
        return None
    match = re.search(r'"xesam:url"\s+variant\s+string "([^"]*)"',
                      mpris_property(session, "Metadata"))
    return match.group(1) if match else None


class PortalDialogTest(unittest.TestCase):
    def music_folder(self, session):
        folder = os.path.join(session.tmp, "Hudba")
        os.makedirs(folder)
        for name in ("píseň.mp3", "druhá.mp3"):
            shutil.copy(os.path.join(FIXTURES, "long-200s.mp3"), os.path.join(folder, name))
        return folder

    def desktop_dialog(self, session, player):
        """The GTK dialog's window: shown by the portal's backend, not by the player."""
        def shown():
            return [w for w in session.find_windows(name=f"^{TITLE}$")
                    if w not in player.other_windows()]

        return h.wait_until(shown, message="the desktop's open dialog")[0]

    def answer(self, session, dialog, *keys, text=None):
        """Gives the GTK dialog keys (and text after the first), again while it stays open: a
        key sent while GTK is still building its location field is lost."""
        def gone():
            return dialog not in session.find_windows(name=f"^{TITLE}$")

        for _ in range(5):
            # Keys meant for the dialog must never reach the player (S stops it).
            if gone() or not session.activate(dialog):
                break
            session.key(keys[0])
            if text is not None:
                session.type_text(text)
            for key in keys[1:]:
                session.key(key)
            try:
                h.wait_until(gone, timeout=10, message="the desktop's dialog to close")
                return
            except h.HarnessError:
                continue
        if not gone():
            self.fail("the desktop's dialog did not take the keys")

    def choose(self, session, dialog, path):
        """Types the path into the GTK dialog's location field and opens it."""
        self.answer(session, dialog, "ctrl+l", "Return", text=path)

    def test_the_desktops_dialog_chooses_and_a_cancel_is_a_cancel(self):
        with h.Session(portal=True) as session:
            music = self.music_folder(session)
            monitor = session.spawn("monitor", ["dbus-monitor", "--session",
                                                "interface='org.freedesktop.portal.FileChooser'"])
            h.wait_until(lambda: "NameAcquired" in session.log_text("monitor") or
                         monitor.poll() is not None, message="dbus-monitor listening")
            player = session.player()
            player.start(cwd=music)
            window = player.window()

            player.click_control(h.LOGO)
            dialog = self.desktop_dialog(session, player)
            # Parented to the player's window, and no dialog of the player's own.
            self.assertIn(f"window id # {hex(window)}",
                          session.x("xprop", "-id", str(dialog), "WM_TRANSIENT_FOR"))
            self.assertEqual(player.other_windows(exclude=(dialog,)), [])
            request = session.log_text("monitor")
            self.assertIn(f'string "x11:{window:x}"', request)
            self.assertIn(f'string "{TITLE}"', request)
            # The first dialog of the run starts where the player was started.
            self.assertIn(f'array of bytes "{music}" + \\0', request)
            self.assertRegex(request, r'string "MP3 soubory \(\*\.mp3\)"\s+array \[\s+struct {\s+'
                                      r'uint32 0\s+string "\*\.\[mM\]\[pP\]3"')
            self.assertIn('string "Všechny soubory (*.*)"', request)
            # While the desktop's dialog is open the player is busy, as with its own dialog.
            refusal = session.x("dbus-send", "--session", "--print-reply", f"--dest={MPRIS}",
                                "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.OpenUri",
                                "string:file://" + urllib.parse.quote(os.path.join(music, "druhá.mp3")),
                                check=False)
            self.assertNotIn("method return", refusal)

            chosen = os.path.join(music, "píseň.mp3")
            self.choose(session, dialog, chosen)
            expected = "file://" + urllib.parse.quote(chosen)
            h.wait_until(lambda: playing_url(session) == expected, message="the chosen file playing")

            # A cancel leaves the song playing; the dialog comes again at the next click.
            player.click_control(h.LOGO)
            dialog = self.desktop_dialog(session, player)
            self.answer(session, dialog, "Escape")
            self.assertEqual(playing_url(session), expected)
            self.assertEqual(player.other_windows(), [])
            player.click_control(h.LOGO)
            dialog = self.desktop_dialog(session, player)
            self.choose(session, dialog, os.path.join(music, "druhá.mp3"))
            expected = "file://" + urllib.parse.quote(os.path.join(music, "druhá.mp3"))
            h.wait_until(lambda: playing_url(session) == expected, message="the second choice playing")

    def test_without_a_portal_the_programs_own_dialog_opens(self):
        with h.Session(bus=True) as session:
            music = self.music_folder(session)
            player = session.player()
            player.start(cwd=music)
            player.window()
            player.click_control(h.LOGO)
            own = player.wait_for_window(f"^{TITLE}$")
            self.assertIn(own, player.other_windows())
            session.activate(own)
            session.key("Escape")
            h.wait_until(lambda: not player.other_windows(), message="the own dialog cancelled")


if __name__ == "__main__":
    unittest.main()
