# SPDX-License-Identifier: GPL-3.0-or-later
"""Help as the school staff meet it: F1 and "F1 AYUDA" in the real program, with the real help
display and the real compiled EDUCA.chm beside it, and without the display."""
import os
import shutil
import time
import unittest

from test_hosted import Installed, click, find_windows_matching, geometry, run, wait_for

DISPLAY_LIBRARY = os.environ["EDUCA_HELP_DISPLAY"]
# The help window program, which the display library starts from its own folder.
WINDOW_PROGRAM = os.path.join(os.path.dirname(DISPLAY_LIBRARY), "hhctrl-window")
HELP_FILE = os.environ["EDUCA_CHM"]
# A help file of pages no author writes, whose main page nests tables 300 deep.
HOSTILE_HELP_FILE = os.environ.get("EDUCA_HOSTILE_CHM")
TITLE = "Exportar datos horarios a EDUCA (Navarra)"
MAIN_PAGE = "TransVeloraEDUCA: el horario de Plenhora para EDUCA"


def help_windows(test):
    """The help windows of the test's processes: the help window program the program starts
    stays in its session."""
    return find_windows_matching(" - Ayuda de TransVeloraEDUCA$", {process.pid for process in test.processes})


def window_name(window):
    return run("xdotool", "getwindowname", str(window)).stdout.strip()


def window_class(window):
    """The window's X11 class, as the desktop groups windows by it: 'WM_CLASS(STRING) = "a", "b"'."""
    return run("xprop", "-id", str(window), "WM_CLASS").stdout.strip()


class HelpFromTheWindow(Installed):

    def setUp(self):
        super().setUp()
        shutil.copy(HELP_FILE, self.folder)
        shutil.copy(DISPLAY_LIBRARY, self.folder)
        shutil.copy2(WINDOW_PROGRAM, self.folder)

    def start_window(self):
        process = self.start()
        window = wait_for(lambda: self.windows(TITLE), "the window")[0]
        return process, window

    def press_help_button(self, window):
        """Clicks "F1 AYUDA", at 265, 67 on the bottom panel at 168 (75 x 18)."""
        x, y, _, _, _ = geometry(window)
        click(x + 265 + 37, y + 168 + 67 + 9)

    def assert_goes_on_and_ends(self, process, window):
        """The program still answers: Alt+S ("Salir") ends it with status 0."""
        run("xdotool", "windowfocus", "--sync", str(window))
        run("xdotool", "key", "--window", str(window), "alt+s")
        self.assertEqual(process.wait(timeout=15), 0)

    def test_f1_opens_the_main_page_of_the_help(self):
        process, window = self.start_window()
        self.assertEqual(help_windows(self), [])
        run("xdotool", "windowfocus", "--sync", str(window))
        run("xdotool", "key", "--window", str(window), "F1")
        shown = wait_for(lambda: help_windows(self), "the help window")
        self.assertEqual(len(shown), 1)
        self.assertTrue(window_name(shown[0]).startswith(MAIN_PAGE), window_name(shown[0]))
        # The desktop counts it among the program's windows, as it does the program's own.
        self.assertEqual(window_class(shown[0]), window_class(window))
        self.assert_goes_on_and_ends(process, window)
        # The help window does not keep the program alive, and goes with it.
        wait_for(lambda: not help_windows(self), "the help window to go with the program")

    def test_help_button_opens_the_contents(self):
        process, window = self.start_window()
        self.press_help_button(window)
        shown = wait_for(lambda: help_windows(self), "the help window")
        self.assertEqual(len(shown), 1)
        # A new help window shows the file's default topic, the main page.
        self.assertTrue(window_name(shown[0]).startswith(MAIN_PAGE), window_name(shown[0]))
        # A second request reuses the same window.
        self.press_help_button(window)
        time.sleep(0.5)
        self.assertEqual(help_windows(self), shown)
        self.assert_goes_on_and_ends(process, window)

    def test_a_page_no_author_writes_holds_up_neither_the_help_nor_the_program(self):
        """Tables nested 300 deep froze the program for good. Now the help window shows the page
        in a simpler form, and the program answers Alt+S meanwhile."""
        if not HOSTILE_HELP_FILE:
            self.skipTest("EDUCA_HOSTILE_CHM is not set")
        shutil.copy(HOSTILE_HELP_FILE, os.path.join(self.folder, "EDUCA.chm"))
        process, window = self.start_window()
        run("xdotool", "windowfocus", "--sync", str(window))
        run("xdotool", "key", "--window", str(window), "F1")
        shown = wait_for(lambda: help_windows(self), "the help window")
        self.assertTrue(window_name(shown[0]).startswith("Tablas anidadas 300"), window_name(shown[0]))
        self.assert_goes_on_and_ends(process, window)
        wait_for(lambda: not help_windows(self), "the help window to go with the program")

    def test_without_the_display_both_requests_do_nothing(self):
        os.remove(os.path.join(self.folder, os.path.basename(DISPLAY_LIBRARY)))
        process, window = self.start_window()
        run("xdotool", "windowfocus", "--sync", str(window))
        run("xdotool", "key", "--window", str(window), "F1")
        self.press_help_button(window)
        time.sleep(1.0)
        self.assertEqual(help_windows(self), [])
        self.assertEqual(self.windows("TransVeloraEDUCA"), [])  # no message box either
        self.assertIsNone(process.poll())
        self.assert_goes_on_and_ends(process, window)


if __name__ == "__main__":
    unittest.main()
