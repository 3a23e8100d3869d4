# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows edition as the Plenhora host and the school staff meet it: the real program under
Wine on a real X server, started by a stand-in host window (tests/host/plenhora_host_win32.cpp)
that docks it, drives its buttons and dialogs and reads its message boxes across the process
boundary, as Plenhora and a user do.

Each test copies the program into a folder of its own, since the host result file is written
beside the program. The program's windows are found by its process id, never by title alone.
"""
import json
import os
import queue
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import threading
import time
import unittest

import e2e_support
from e2e_support import windows_path, without_fecha

WINE = os.environ.get("EDUCA_WINE", "/usr/lib/wine/wine")
PROGRAM = os.environ["EDUCA_WIN_PROGRAM"]
# The stand-in host as a 32-bit program, as Plenhora is, and as a 64-bit one: the 32-bit program
# docks into either.
HOST = os.environ["EDUCA_WIN_HOST"]
HOST64 = os.environ.get("EDUCA_WIN_HOST64")
LINUX_BIN = os.environ.get("EDUCA_LINUX_BIN")
SCHOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "school", "base")
TITLE = "Exportar datos horarios a EDUCA (Navarra)"
CAPTION = "TransVeloraEDUCA"
SAVE_TITLE = "Guardar Archivo XML"
NEW_INI = b"[Transformadores]\r\nTransformado=0\r\n"
# Numbers in the document follow the regional settings, which both editions take from LC_ALL
# (Wine as the user's locale), with or without the system's locale files: a school's settings,
# so that the decimal comma is compared too.
SCHOOL_LOCALE = "es_ES.UTF-8"

WS_POPUP = 0x80000000
WS_CHILD = 0x40000000
WS_CAPTION = 0x00C00000
WS_THICKFRAME = 0x00040000
WS_DLGFRAME = 0x00400000
WS_BORDER = 0x00800000
WS_MINIMIZEBOX = 0x00020000
WS_MAXIMIZEBOX = 0x00010000


def wait_for(predicate, what, timeout=30.0):
    """As e2e_support's, with more time: a program under Wine starts and answers more slowly."""
    return e2e_support.wait_for(predicate, what, timeout)


def wine_prefix():
    return os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))


def read_bitmap(path):
    """A 24-bit BMP as rows of (red, green, blue), top row first."""
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 24, bits
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        start = offset + y * stride
        row = data[start:start + width * 3]
        rows.append([(row[x + 2], row[x + 1], row[x]) for x in range(0, width * 3, 3)])
    return rows if height < 0 else rows[::-1]


def near(colour, expected):
    """Whether two colours differ by at most 8 in each channel."""
    return all(abs(a - b) <= 8 for a, b in zip(colour, expected))


def press_key(window, key):
    """A real key from the keyboard: the pointer clicks the window's top band, where no control
    takes the focus, and the key goes through XTest to the window Wine then made active."""
    left, top, _, _ = window["client"]
    subprocess.run(["xdotool", "mousemove", str(left + 20), str(top + 100), "click", "1"],
                   check=True, timeout=30)
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", key], check=True, timeout=30)


class WinHost:
    """The stand-in host under Wine, with its report lines gathered as they come."""

    def __init__(self, test, *arguments, destroy_after_dock=False, env=None, dock="child"):
        """`dock`: how the program docks. "child", the host's child, as on Windows (under Wine it
        would dock as a pop-up, Wine drawing no child of another process); None for its own
        choice: under Wine, a pop-up the host owns."""
        options = ["--destroy-after-dock"] if destroy_after_dock else []
        environment = dict(env or os.environ)
        if dock:
            environment["EDUCA_DOCK"] = dock
        else:
            environment.pop("EDUCA_DOCK", None)
        environment.setdefault("WINEDEBUG", "-all")
        environment.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
        self.process = subprocess.Popen(
            [WINE, test.host_program, *options, windows_path(test.program), *arguments],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            encoding="utf-8", start_new_session=True, env=environment)
        test.addCleanup(self.close)
        self.events = []
        self.replies = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.host = self.event("host")

    def _read(self):
        for line in self.process.stdout:
            report = json.loads(line)
            if "event" in report:
                self.events.append(report)
            else:
                self.replies.put(report)

    def close(self):
        try:
            self.process.stdin.write("quit\n")
            self.process.stdin.close()
            self.process.wait(timeout=10)
        except (OSError, ValueError, subprocess.TimeoutExpired):
            pass
        # The host and the program it started lead a session of their own.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self.process.stdout.close()

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        reply = self.replies.get(timeout=20)
        assert "error" not in reply, (command, reply)
        return reply

    def event(self, name, timeout=30.0):
        return wait_for(lambda: next((e for e in self.events if e["event"] == name), None),
                        "the host to report '%s'" % name, timeout)

    def has_event(self, name):
        return any(e["event"] == name for e in self.events)

    def exit_code(self, timeout=30.0):
        return self.event("exited", timeout)["code"]

    def windows(self):
        """The program's windows: its top-level ones and those inside the host window."""
        return self.ask("windows")["windows"]

    def top_level(self, text, dialog=None):
        """A visible window of the program with this text, not inside the host."""
        for window in self.windows():
            if (window["visible"] and window["text"] == text and window["parent"] != self.host["hwnd"]
                    and (dialog is None or (window["class"] == "#32770") == dialog)):
                return window
        return None

    def main_window(self):
        return wait_for(lambda: self.top_level(TITLE, dialog=None), "the program's window")

    def box(self):
        """The program's message box on screen, or None."""
        reply = self.ask("box")
        return reply if "hwnd" in reply else None

    def message_box(self):
        """Waits for a message box of the program; gives its caption and text and answers it."""
        box = wait_for(self.box, "a message box")
        self.ask("answer %d" % box["hwnd"])
        wait_for(lambda: (self.box() or {}).get("hwnd") != box["hwnd"], "the message box to close")
        return box

    def save_dialog(self):
        return wait_for(lambda: self.top_level(SAVE_TITLE, dialog=True), "the save dialog")

    def click(self, window, text):
        self.ask("click %d %s" % (window["hwnd"], text))


class Installed(unittest.TestCase):
    """The program installed in a folder of its own, as a school installs it."""

    host_program = HOST
    folder_prefix = "educa-win-e2e-"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix=self.folder_prefix)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.program = os.path.join(self.folder, "TransVeloraEDUCA.exe")
        shutil.copy2(PROGRAM, self.program)
        self.ini = os.path.join(self.folder, "Plenhora.ini")

    def ini_bytes(self):
        with open(self.ini, "rb") as f:
            return f.read()

    def snap(self, host, window, name):
        """What the screen shows of the window, as rows of pixels (EDUCA_KEEP_SNAPSHOT keeps a copy)."""
        snapshot = os.path.join(self.folder, name)
        host.ask("snap %d %s" % (window["hwnd"], windows_path(snapshot)))
        if os.environ.get("EDUCA_KEEP_SNAPSHOT"):
            shutil.copy(snapshot, os.environ["EDUCA_KEEP_SNAPSHOT"])
        return read_bitmap(snapshot)

    def assert_gradients(self, pixel):
        """The window's two bands, by `pixel(x, y)` of its client area."""
        for name, (x, y), expected in (("top edge of the warm band", (20, 0), (0xFF, 0xEE, 0xDD)),
                                       ("middle of the warm band", (20, 84), (0xFF, 0xFF, 0xFF)),
                                       ("foot of the warm band", (20, 166), (0xF9, 0xD3, 0x7D)),
                                       ("foot of the cool band", (20, 263), (0xC2, 0xCD, 0xFE))):
            with self.subTest(name):
                self.assertTrue(near(pixel(x, y), expected), "%s: %s" % (name, pixel(x, y)))

    def install_school(self):
        """The five tables beside the program, SOLUC in C:\\ptemp of the run's Wine prefix."""
        for name in os.listdir(SCHOOL):
            if name.upper().endswith(".DBF"):
                shutil.copy(os.path.join(SCHOOL, name), self.folder)
        ptemp = os.path.join(wine_prefix(), "drive_c", "ptemp")
        os.makedirs(ptemp, exist_ok=True)
        shutil.copy(os.path.join(SCHOOL, "drive_c", "ptemp", "SOLUC.DBF"), ptemp)
        return ptemp

    def assert_docked(self, host, docked):
        """A borderless child of the host, placed by the centring rule in its client area."""
        self.assertEqual(docked["parent"], host.host["hwnd"])
        self.assertTrue(docked["style"] & WS_CHILD)
        self.assertFalse(docked["style"] & (WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME | WS_BORDER),
                         hex(docked["style"]))
        width, height = host.host["framed"]
        self.assertEqual((docked["width"], docked["height"]), (width, height),
                         "keeps the outer size of the framed window")
        screen_width, screen_height = host.host["screen"]
        self.assertEqual((docked["x"], docked["y"]),
                         (max(0, (screen_width - width) // 2), max(0, (screen_height - height) // 2)))

    def assert_framed_standalone(self, host, window):
        """A top-level window with its caption and frame, a client area of 620 x 266, centred."""
        self.assertFalse(window["style"] & WS_CHILD)
        self.assertEqual(window["style"] & WS_CAPTION, WS_CAPTION)
        self.assertFalse(window["style"] & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
                         "cannot be resized, minimised or maximised")
        self.assertNotEqual(window["parent"], host.host["hwnd"])
        left, top, right, bottom = window["client"]
        self.assertEqual((right - left, bottom - top), (620, 266))
        left, top, right, bottom = window["rect"]
        screen_width, screen_height = host.host["screen"]
        self.assertEqual((left, top), ((screen_width - (right - left)) // 2,
                                       (screen_height - (bottom - top)) // 2))
        self.assertFalse(host.has_event("docked"))


class HostedMode(Installed):

    def test_docks_without_frame_where_the_centring_rule_puts_it_and_reports_0_on_salir(self):
        # Any action word but "importar" docks without a run; the handle may carry leading zeros.
        for action, handle in (("mostrar", "{host}"), ("importar.", "{host}"), ("ver", "000000{host}")):
            with self.subTest(action=action, handle=handle):
                if os.path.exists(self.ini):
                    os.remove(self.ini)
                host = WinHost(self, action, handle)
                docked = host.event("docked")
                self.assert_docked(host, docked)
                self.assertIsNone(host.top_level(SAVE_TITLE), "no automatic run")
                self.assertFalse(os.path.exists(self.ini))
                host.click(docked, "&Salir")
                self.assertEqual(host.exit_code(), 0)
                self.assertEqual(self.ini_bytes(), NEW_INI)
                host.close()

    def test_version_and_help_beside_the_handle_are_action_words(self):
        for action in ("--version", "--help"):
            with self.subTest(action=action):
                if os.path.exists(self.ini):
                    os.remove(self.ini)
                host = WinHost(self, action, "{host}")
                docked = host.event("docked")
                self.assert_docked(host, docked)
                host.click(docked, "&Salir")
                self.assertEqual(host.exit_code(), 0)
                self.assertEqual(self.ini_bytes(), NEW_INI)
                host.close()

    def test_automatic_run_writes_the_linux_editions_document_and_reports_1(self):
        ptemp = self.install_school()
        host = WinHost(self, "IMPORTAR", "{host}", env=dict(os.environ, LC_ALL=SCHOOL_LOCALE))
        dialog = host.save_dialog()
        # The run starts while the window is shown, and the window is already the host's child.
        self.assertIn(host.host["hwnd"], [w["parent"] for w in host.windows()])
        # Typed without an extension: the dialog adds ".xml".
        host.ask("file %d %s" % (dialog["hwnd"], windows_path(os.path.join(self.folder, "horario"))))
        output = os.path.join(self.folder, "horario.xml")
        box = host.message_box()
        self.assertEqual((box["caption"], box["text"]), (CAPTION, "Proceso finalizado"))
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), b"[Transformadores]\r\nTransformado=1\r\n")
        with open(output, "rb") as f:
            written = f.read()
        if not LINUX_BIN:
            self.skipTest("EDUCA_LINUX_BIN is not set: no Linux edition to compare the document with")
        reference = os.path.join(self.folder, "linux.xml")
        done = subprocess.run([os.path.join(LINUX_BIN, "educa-export"), "--tables", self.folder,
                               "--soluc-dir", ptemp, reference], capture_output=True, text=True,
                              env=dict(os.environ, LC_ALL=SCHOOL_LOCALE), timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(reference, "rb") as f:
            expected = f.read()
        self.assertRegex(written[:300], rb'<SERVICIO autor="[^"]*" fecha="[^"]+"')
        self.assertEqual(without_fecha(written), without_fecha(expected))

    def test_automatic_run_into_a_table_is_refused_and_reports_0(self):
        self.install_school()
        table = os.path.join(self.folder, "Asig.DBF")
        with open(table, "rb") as f:
            before = f.read()
        host = WinHost(self, "importar", "{host}")
        # Another letter case names the same file on Windows.
        typed = windows_path(os.path.join(self.folder, "ASIG.dbf"))
        host.ask("file %d %s" % (host.save_dialog()["hwnd"], typed))
        box = host.message_box()
        self.assertEqual((box["caption"], box["text"]),
                         (CAPTION, "No se puede escribir el documento en %s: es la tabla %s, que la exportación lee. "
                                   "Elija otro archivo." % (typed, windows_path(table))))
        with open(table, "rb") as f:
            self.assertEqual(f.read(), before)
        host.click(host.event("docked"), "&Salir")
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_automatic_run_without_a_file_name_reports_0(self):
        self.install_school()
        host = WinHost(self, "importar", "{host}")
        host.ask("cancel %d" % host.save_dialog()["hwnd"])
        box = host.message_box()
        self.assertEqual((box["caption"], box["text"]), (CAPTION, "Debe indicar un Nombre de Archivo"))
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_existing_result_file_keeps_its_other_lines(self):
        with open(self.ini, "wb") as f:
            f.write(b"; Plenhora\r\n[General]\r\nRuta=C:\\Plenhora\r\n"
                    b"[Transformadores]\r\nTransformado=1\r\nOtro=x\r\n")
        host = WinHost(self, "mostrar", "{host}")
        host.click(host.event("docked"), "&Salir")
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), b"; Plenhora\r\n[General]\r\nRuta=C:\\Plenhora\r\n"
                                           b"[Transformadores]\r\nTransformado=0\r\nOtro=x\r\n")

    def test_read_only_result_file_keeps_the_window_open_until_it_can_be_written(self):
        with open(self.ini, "wb") as f:
            f.write(b"[Transformadores]\r\nTransformado=1\r\n")
        os.chmod(self.ini, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        host = WinHost(self, "mostrar", "{host}")
        docked = host.event("docked")
        host.click(docked, "&Salir")
        box = host.message_box()
        self.assertEqual((box["caption"], box["text"]),
                         (CAPTION, "Unable to write to %s." % windows_path(self.ini)))
        time.sleep(0.3)
        self.assertFalse(host.has_event("exited"))
        self.assertIn(docked["hwnd"], [w["hwnd"] for w in host.windows() if w["visible"]])
        self.assertEqual(self.ini_bytes(), b"[Transformadores]\r\nTransformado=1\r\n")
        os.chmod(self.ini, stat.S_IRUSR | stat.S_IWUSR)
        host.click(docked, "&Salir")
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_handle_zero_is_a_borderless_top_level_window_that_still_reports(self):
        host = WinHost(self, "mostrar", "0")
        window = host.main_window()
        self.assertFalse(window["style"] & (WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME), hex(window["style"]))
        left, top, right, bottom = window["rect"]
        width, height = host.host["framed"]
        screen_width, screen_height = host.host["screen"]
        self.assertEqual((left, top, right - left, bottom - top),
                         ((screen_width - width) // 2, (screen_height - height) // 2, width, height))
        host.click(window, "&Salir")
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_host_window_destroyed_ends_the_program_with_the_flag_written(self):
        host = WinHost(self, "mostrar", "{host}", destroy_after_dock=True)
        host.event("destroyed")
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_handle_of_no_window_is_reported_and_nothing_is_shown_or_written(self):
        host = WinHost(self, "importar", "7FFFFF00")
        box = wait_for(host.box, "the error box")
        self.assertEqual(box["caption"], CAPTION)
        self.assertTrue(box["text"], "the box says why")
        self.assertEqual([w["text"] for w in host.windows() if w["visible"] and w["hwnd"] != box["hwnd"]], [],
                         "no window beside the error box")
        host.ask("answer %d" % box["hwnd"])
        self.assertEqual(host.exit_code(), 1)
        self.assertFalse(host.has_event("docked"))
        self.assertFalse(os.path.exists(self.ini))


class DockedAsPopUpUnderWine(Installed):
    """Under Wine the docked window is a borderless pop-up the host owns, over the host's client
    area where the centring rule puts a child: Wine draws no child window of another process."""

    def expected_place(self, host, client_left, client_top):
        """Where the centring rule puts the window inside a host client area at that place."""
        width, height = host.host["framed"]
        screen_width, screen_height = host.host["screen"]
        return (client_left + max(0, (screen_width - width) // 2), client_top + max(0, (screen_height - height) // 2))

    def program_window(self, host, hwnd):
        return next(w for w in host.windows() if w["hwnd"] == hwnd)

    def assert_popup_docked(self, host, docked):
        self.assertEqual(docked["owner"], host.host["hwnd"])
        self.assertTrue(docked["style"] & WS_POPUP)
        self.assertFalse(docked["style"] & (WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME | WS_BORDER),
                         hex(docked["style"]))
        self.assertEqual((docked["width"], docked["height"]), tuple(host.host["framed"]))
        self.assertEqual((docked["x"], docked["y"]), self.expected_place(host, 0, 0))

    def test_a_user_sees_its_gradients_where_a_child_would_be_and_salir_reports_0(self):
        host = WinHost(self, "mostrar", "{host}", dock=None)
        docked = host.event("docked")
        self.assert_popup_docked(host, docked)
        time.sleep(0.5)  # the first paint
        # What the screen shows where the window lies (for a child, Wine's blank host).
        rows = self.snap(host, docked, "docked.bmp")
        self.assert_gradients(lambda x, y: rows[y][x])
        host.click(docked, "&Salir")
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_a_host_too_small_for_it_shows_only_what_lies_inside(self):
        """As a child is cut by its parent: the host made smaller than the place the centring rule
        gives, the window keeps its place, and the screen shows no more of it than lies inside the
        host's client area."""
        host = WinHost(self, "mostrar", "{host}", dock=None)
        docked = host.event("docked")
        host.ask("resize 700 500")
        time.sleep(0.5)  # followed, and painted
        window = self.program_window(host, docked["hwnd"])
        self.assertEqual(window["rect"][2] - window["rect"][0], docked["width"])
        rows = self.snap(host, docked, "cut.bmp")
        self.assertTrue(near(rows[0][20], (0xFF, 0xEE, 0xDD)), "inside: %s" % (rows[0][20],))
        self.assertFalse(near(rows[263][20], (0xC2, 0xCD, 0xFE)), "outside the host: %s" % (rows[263][20],))
        host.click(docked, "&Salir")
        self.assertEqual(host.exit_code(), 0)

    def test_it_follows_the_host_that_moves_and_hides_with_it(self):
        host = WinHost(self, "mostrar", "{host}", dock=None)
        docked = host.event("docked")
        first = self.program_window(host, docked["hwnd"])["rect"]
        for x, y in ((40, 30), (7, 61)):
            host.ask("move %d %d" % (x, y))
            wait_for(lambda: self.program_window(host, docked["hwnd"])["rect"][:2] == [first[0] + x, first[1] + y],
                     "the window to follow the host to %d, %d" % (x, y), 10)
        host.ask("hide")
        wait_for(lambda: not self.program_window(host, docked["hwnd"])["visible"], "the window to hide", 10)
        host.ask("show")
        wait_for(lambda: self.program_window(host, docked["hwnd"])["visible"], "the window to show again", 10)
        host.click(docked, "&Salir")
        self.assertEqual(host.exit_code(), 0)

    def test_importar_writes_the_document_and_reports_1(self):
        self.install_school()
        host = WinHost(self, "importar", "{host}", dock=None)
        dialog = host.save_dialog()
        host.ask("file %d %s" % (dialog["hwnd"], windows_path(os.path.join(self.folder, "horario"))))
        box = host.message_box()
        self.assertEqual((box["caption"], box["text"]), (CAPTION, "Proceso finalizado"))
        self.assert_popup_docked(host, host.event("docked"))
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), b"[Transformadores]\r\nTransformado=1\r\n")
        with open(os.path.join(self.folder, "horario.xml"), "rb") as f:
            self.assertRegex(f.read(300), rb'<SERVICIO autor="[^"]*" fecha="[^"]+"')

    def test_the_keyboard_works_in_it(self):
        host = WinHost(self, "mostrar", "{host}", dock=None)
        docked = host.event("docked")
        window = self.program_window(host, docked["hwnd"])
        press_key(window, "alt+s")
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_the_host_destroyed_ends_the_program_with_the_flag_written(self):
        host = WinHost(self, "mostrar", "{host}", destroy_after_dock=True, dock=None)
        host.event("destroyed")
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)


@unittest.skipUnless(HOST64, "EDUCA_WIN_HOST64 is not set: no 64-bit host")
class HostedModeIn64BitHost(HostedMode):
    """The same hand-off with a 64-bit host: window handles and messages cross the widths."""

    host_program = HOST64

    def setUp(self):
        super().setUp()
        self.assertEqual(host_width(self.host_program), 64)
        self.assertEqual(host_width(PROGRAM), 32)


def host_width(program):
    """32 or 64, from the machine field of a Windows program's header."""
    with open(program, "rb") as f:
        header = f.read(4096)
    pe, = struct.unpack_from("<I", header, 0x3C)
    machine, = struct.unpack_from("<H", header, pe + 4)
    return {0x14C: 32, 0x8664: 64}[machine]


class FolderOfAnyName(Installed):
    """The program in a folder whose name the ANSI code page cannot hold (Wine gets it from the
    test in UTF-8, under a UTF-8 locale): it finds its tables there, writes the document under
    the name typed in the save dialog, and Plenhora.ini beside itself."""

    folder_prefix = "Centro Łódź ∕ 日本 "

    def test_hosted_run_reads_and_writes_under_the_names_as_typed(self):
        self.install_school()
        host = WinHost(self, "importar", "{host}", env=dict(os.environ, LC_ALL="C.UTF-8"))
        output = os.path.join(self.folder, "horario ∕ Łódź.xml")
        host.ask("file %d %s" % (host.save_dialog()["hwnd"], windows_path(output)))
        box = host.message_box()
        self.assertEqual((box["caption"], box["text"]), (CAPTION, "Proceso finalizado"))
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), b"[Transformadores]\r\nTransformado=1\r\n")
        self.assertRegex(e2e_support.read(output)[:300], rb'<SERVICIO autor="[^"]*" fecha="[^"]+"')
        self.assertEqual(sorted(n for n in os.listdir(self.folder) if not n.upper().endswith(".DBF")),
                         ["Plenhora.ini", "TransVeloraEDUCA.exe", "horario ∕ Łódź.xml"])


class VersionAndHelp(Installed):
    """--version and --help answer on the standard output, without a window, only as the
    program's one parameter."""

    def test_alone_they_are_answered_on_the_standard_output(self):
        # GNU's layout: the program, the copyright, the licence.
        version = r"^TransVeloraEDUCA \d+\.\d+\.\d+\nCopyright \(C\) .*\nLicencia GPLv3\+: (.*\n){3}$"
        for arguments, expected in ((["--version"], version),
                                    (["--version", ""], version),  # an empty parameter is none
                                    (["--help"], r"^uso: TransVeloraEDUCA \[ACCION VENTANA\]\n(.*\n)*  --version .*\n\n"
                                                r"Informe de los errores a: <.+@.+>\n$")):
            with self.subTest(arguments=arguments):
                done = subprocess.run([WINE, self.program, *arguments], capture_output=True,
                                      encoding="utf-8", timeout=60,
                                      env=dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml="))
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertRegex(done.stdout, expected)
                self.assertFalse(os.path.exists(self.ini))
                if LINUX_BIN:  # the same text as the Linux edition's
                    linux = subprocess.run([os.path.join(LINUX_BIN, "TransVeloraEDUCA"), *arguments],
                                           capture_output=True, encoding="utf-8", timeout=30)
                    self.assertEqual(done.stdout, linux.stdout)

    def test_with_two_more_parameters_they_open_the_standalone_window(self):
        for action in ("--version", "--help"):
            with self.subTest(action=action):
                host = WinHost(self, action, "{host}", "otra")
                window = host.main_window()
                self.assert_framed_standalone(host, window)
                host.click(window, "&Salir")
                self.assertEqual(host.exit_code(), 0)
                self.assertFalse(os.path.exists(self.ini), "standalone writes no result file")
                host.close()


class Standalone(Installed):

    def test_malformed_handle_is_shown_with_its_dollar_and_the_window_stays_standalone(self):
        host = WinHost(self, "mostrar", "0x1A2B")
        box = host.message_box()
        self.assertEqual((box["caption"], box["text"]), (CAPTION, "'$0x1A2B' no es un valor entero válido."))
        window = host.main_window()
        self.assert_framed_standalone(host, window)
        host.click(window, "&Salir")
        self.assertEqual(host.exit_code(), 0)
        self.assertFalse(os.path.exists(self.ini), "standalone writes no result file")

    def test_run_from_the_accept_button_keeps_the_window_without_it(self):
        self.install_school()
        host = WinHost(self)
        window = host.main_window()
        host.click(window, "Aceptar")
        output = os.path.join(self.folder, "horario.xml")
        host.ask("file %d %s" % (host.save_dialog()["hwnd"], windows_path(output)))
        box = host.message_box()
        self.assertEqual((box["caption"], box["text"]), (CAPTION, "Proceso finalizado"))
        self.assertTrue(os.path.exists(output))
        visible = [c["text"] for c in host.ask("controls %d" % window["hwnd"])["controls"]
                   if c["visible"] and c["class"].lower() == "button"]
        self.assertEqual(sorted(visible), ["&Salir", "F1 AYUDA"])
        self.assertFalse(host.has_event("exited"))
        host.click(window, "&Salir")
        self.assertEqual(host.exit_code(), 0)
        self.assertFalse(os.path.exists(self.ini), "standalone writes no result file")

    def test_enter_right_after_opening_presses_salir(self):
        host = WinHost(self)
        press_key(host.main_window(), "Return")
        self.assertEqual(host.exit_code(), 0)
        self.assertIsNone(host.top_level(SAVE_TITLE), "not the accept button")

    def test_window_shows_its_gradients_and_never_the_hidden_panels_lime(self):
        host = WinHost(self)
        window = host.main_window()
        self.assert_framed_standalone(host, window)
        time.sleep(0.5)  # the first paint
        rows = self.snap(host, window, "window.bmp")
        left = window["client"][0] - window["rect"][0]
        top = window["client"][1] - window["rect"][1]
        self.assert_gradients(lambda x, y: rows[top + y][left + x])
        client = [row[left:left + 620] for row in rows[top:top + 266]]
        self.assertFalse(any((0, 255, 0) in row for row in client), "lime shows")
        host.click(window, "&Salir")
        self.assertEqual(host.exit_code(), 0)


if __name__ == "__main__":
    unittest.main()
