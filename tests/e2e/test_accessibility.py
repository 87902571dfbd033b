"""What a screen reader sees and hears of the player, through AT-SPI: a private session bus
with the AT-SPI bus launcher and registry (harness Session(accessibility=True)), read with
pyatspi (atspi_client.py) as a screen reader does."""

import os
import unittest

import harness as h

FIXTURES = os.environ.get("MELODECK_FIXTURES", "")


def walk(node):
    yield node
    for child in node["children"]:
        yield from walk(child)


def frame(tree, role):
    return next(child for child in tree["children"] if child["role"] == role)


class AccessibilityTest(unittest.TestCase):
    def test_the_main_window_and_the_menu_as_read(self):
        with h.Session(accessibility=True) as session:
            player = session.start_player()
            player.window()
            window = frame(session.accessible_tree(), "frame")
            nodes = list(walk(window))
            names = [(n["role"], n["name"]) for n in nodes]
            # The display line once, its shadow not at all.
            welcome = [n for n in names if n[1].startswith("Vítejte")]
            self.assertEqual(welcome, [("label", welcome[0][1])])
            # The time labels say what they are.
            self.assertIn(("label", "Aktuální pozice přehrávání"), names)
            self.assertIn(("label", "Délka skladby"), names)
            buttons = [n for n in nodes if n["role"] == "push button"]
            self.assertTrue(all("focusable" in b["states"] for b in buttons), buttons)

            player.click(*h.SKIN, button=3)

            def tree_with_menu():
                tree = session.accessible_tree()
                return tree if any(c["role"] == "popup menu" for c in tree["children"]) else None

            menu = frame(h.wait_until(tree_with_menu, message="the menu in the tree"), "popup menu")
            items = [n for n in walk(menu) if n["role"] in ("menu item", "check box", "separator")]
            shown = [(n["role"], n["name"]) for n in items]
            self.assertEqual(shown[:5], [("menu item", "Otevřít..."), ("menu item", "Vlastnosti"),
                                         ("separator", ""), ("check box", "Vždy navrchu"),
                                         ("check box", "Přehrávat opakovaně")])
            self.assertEqual(shown[-3:], [("menu item", "O programu"), ("menu item", "Minimalizovat"),
                                          ("menu item", "Konec")])
            for separator in (n for n in items if n["role"] == "separator"):
                self.assertEqual(separator["actions"], [])
            on_top, repeat = items[3], items[4]
            self.assertNotIn("checked", on_top["states"])
            self.assertIn("checked", repeat["states"])  # repeat is on by default
            session.key("Escape")
            player.terminate()
            self.assertEqual(player.wait_exit(), 0)

    def start_playing(self, session, name):
        """A player playing the fixture, and a listener to its events from then on."""
        player = session.player()
        player.start(args=[os.path.abspath(os.path.join(FIXTURES, name))])
        window = player.window()
        session.accessible_tree()
        return player, window, session.accessible_events()

    def test_tab_and_a_pause_are_announced(self):
        with h.Session(accessibility=True) as session:
            player, window, events = self.start_playing(session, "czech-30s.mp3")
            self.assertTrue(session.activate(window))
            order = ["Otevřít soubor MP3", "Přetočit dozadu", "Pozastavit", "Přehrát", "Zastavit",
                     "Přetočit dopředu", "Minimalizovat", "Zavřít", "Hlasitost", "Pozice přehrávání"]

            def focused():
                return [e["name"] for e in events.records()
                        if e["type"] == "object:state-changed:focused" and e["detail1"] == 1]

            # A file is playing, so every button can be used; the order is the skin's, round.
            for count in range(1, len(order) + 2):
                session.key("Tab")
                h.wait_until(lambda: len(focused()) >= count, message=f"focus after {count} Tab presses")
            self.assertEqual(focused(), order + order[:1])
            session.key("shift+Tab")
            h.wait_until(lambda: len(focused()) > len(order) + 1, message="focus after Shift+Tab")
            self.assertEqual(focused()[-1], order[-1])
            # Space on the window (the focus back on it after a click on the skin) pauses.
            player.click(*h.SKIN)
            session.key("space")
            events.wait_for(lambda e: e["type"] == "object:property-change:accessible-name"
                            and e["role"] == "image" and e["name"] == "Pozastavit",
                            message="the pause announced by the display's mark")
            # The buttons tell it as their pressed state, as a screen reader reads a toggle.
            events.wait_for(lambda e: e["type"] == "object:state-changed:checked"
                            and e["name"] == "Pozastavit" and e["detail1"] == 1,
                            message="the pause button pressed")
            events.wait_for(lambda e: e["type"] == "object:state-changed:checked"
                            and e["name"] == "Přehrát" and e["detail1"] == 0,
                            message="the play button no longer pressed")
            tree = session.accessible_tree()
            states = {n["name"]: n["states"] for n in walk(tree) if n["name"] in ("Přehrát", "Pozastavit")}
            self.assertIn("checked", states["Pozastavit"])
            self.assertNotIn("checked", states["Přehrát"])
            player.terminate()
            self.assertEqual(player.wait_exit(), 0)

    def test_the_position_is_told_once_a_second_while_playing(self):
        with h.Session(accessibility=True) as session:
            player, window, events = self.start_playing(session, "long-200s.mp3")

            def position_told():
                return [e["time"] for e in events.records()
                        if e["type"] == "object:property-change:accessible-value"
                        and e["name"] == "Pozice přehrávání"]

            # The bar follows the position ten times a second; a screen reader hears of it
            # once a second. Events wait in the buses, so a gap may shrink a little on the way.
            told = h.wait_until(lambda: len(position_told()) >= 5 and position_told(),
                                message="the position told while playing")
            gaps = [b - a for a, b in zip(told, told[1:])]
            self.assertGreaterEqual(min(gaps), 0.5, gaps)
            self.assertLessEqual(len(told), (told[-1] - told[0]) + 2, told)

            # A seek is told: paused, one step on.
            self.assertTrue(session.activate(window))
            player.click(*h.SKIN)
            session.key("space")
            events.wait_for(lambda e: e["type"] == "object:state-changed:checked"
                            and e["name"] == "Pozastavit" and e["detail1"] == 1,
                            message="paused")
            before = len(position_told())
            session.key("Right")
            h.wait_until(lambda: len(position_told()) > before, message="the seek told")
            player.terminate()
            self.assertEqual(player.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
