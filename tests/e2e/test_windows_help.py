# SPDX-License-Identifier: GPL-3.0-or-later
"""Help in the Windows edition as the school staff meet it: F1 pressed on the program's window
and the "F1 AYUDA" button, first with a recording HTML Help control beside the program (what
reaches HtmlHelpW), then with Wine's own control and the real compiled EDUCA.chm."""
import os
import shutil
import time
import unittest

from test_windows_window import Installed, WinHost, press_key, wait_for, windows_path

RECORDING_HHCTRL = os.environ["EDUCA_WIN_RECORDING_HHCTRL"]
HELP_FILE = os.environ["EDUCA_CHM"]

HH_DISPLAY_TOC = 1
HH_HELP_CONTEXT = 15


class HelpRequests(Installed):
    """With the recording control: exactly the calls that reach HtmlHelpW."""

    def setUp(self):
        super().setUp()
        shutil.copy(HELP_FILE, self.folder)
        shutil.copy(RECORDING_HHCTRL, os.path.join(self.folder, "HHCtrl.ocx"))
        self.record = os.path.join(self.folder, "calls.txt")
        # Wine prefers its own HHCtrl.ocx to one beside the program, where Windows takes the
        # program's: the override asks for the one on disk.
        overrides = os.environ.get("WINEDLLOVERRIDES", "mscoree,mshtml=") + ";hhctrl.ocx=n"
        self.host = WinHost(self, env=dict(os.environ, HHCTRL_RECORD=windows_path(self.record),
                                           WINEDLLOVERRIDES=overrides, LC_ALL="C.UTF-8"))
        self.window = self.host.main_window()

    def calls(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record, encoding="utf-8") as f:
            lines = [line.split(" ") for line in f.read().splitlines()]
        # "command file data caller": the file's name may hold blanks.
        return [[words[0], " ".join(words[1:-2]), *words[-2:]] for words in lines]

    def assert_one_call(self, command, data):
        wait_for(self.calls, "a call of HtmlHelpW")
        time.sleep(0.5)  # room for a second call, which must not come
        # "command file data caller": no owner window, the help file beside the program.
        self.assertEqual(self.calls(), [[str(command), windows_path(os.path.join(self.folder, "EDUCA.chm")),
                                         str(data), "0"]])

    def test_f1_asks_for_context_1(self):
        press_key(self.window, "F1")
        self.assert_one_call(HH_HELP_CONTEXT, 1)

    def test_help_button_asks_for_the_contents(self):
        self.host.click(self.window, "F1 AYUDA")
        self.assert_one_call(HH_DISPLAY_TOC, 0)


class HelpRequestsInAFolderOfAnyName(HelpRequests):
    """The same calls from a folder whose name the ANSI code page cannot hold: the help file's
    path reaches the control whole, through its wide entry."""

    folder_prefix = "Centro Łódź ∕ 日本 "


class WineHelpControl(Installed):
    """With Wine's own HHCtrl.ocx and the real EDUCA.chm: F1 opens a help window. Its contents
    tree shows without Wine's HTML engine (mshtml, disabled in these runs); only the page pane
    stays empty."""

    def test_f1_opens_a_help_window_of_the_program(self):
        shutil.copy(HELP_FILE, self.folder)
        host = WinHost(self)
        window = host.main_window()
        before = {w["hwnd"] for w in host.windows()}
        press_key(window, "F1")
        shown = wait_for(lambda: [w for w in host.windows() if w["visible"] and w["hwnd"] not in before
                                  and w["class"] == "HH Parent"], "the help window")
        self.assertEqual(len(shown), 1)
        # The title that EDUCA.chm gives its help window, which has no owner.
        self.assertEqual((shown[0]["text"], shown[0]["owner"]), ("Ayuda de TransVeloraEDUCA", 0))
        # The program goes on: "Salir" still ends it.
        host.click(window, "&Salir")
        self.assertEqual(host.exit_code(), 0)


if __name__ == "__main__":
    unittest.main()
