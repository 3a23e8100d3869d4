# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as the host and the school staff meet it: real processes on a real X server.

Each test copies the program into a folder of its own, since the host result file is written
beside the program. The window is driven with xdotool (real input through XTest) and read with
xwininfo; an error box's text is read the way a user copies it, with Ctrl+C and the clipboard.
"""
import os
import re
import signal
import shutil
import stat
import subprocess
import tempfile
import threading
import time
import unittest

PROGRAM = os.environ["EDUCA_PROGRAM"]
SCHOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "school", "base")
HOST = os.environ["EDUCA_HOST"]
TITLE = "Exportar datos horarios a EDUCA (Navarra)"
FRAMED = (626, 295)  # 620 x 266 inside a dialog frame and caption
NEW_INI = b"[Transformadores]\r\nTransformado=0\r\n"


def run(*command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True, timeout=30)


def wait_for(predicate, what, timeout=15.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def find_windows(name):
    found = run("xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(name) + "$", check=False)
    return [int(w) for w in found.stdout.split()]


def geometry(window):
    """x, y (absolute), width, height and the parent's id of a window."""
    info = run("xwininfo", "-id", str(window)).stdout
    number = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
    tree = run("xwininfo", "-children", "-id", str(window)).stdout
    parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)
    return (number("Absolute upper-left X"), number("Absolute upper-left Y"),
            number("Width"), number("Height"), parent)


def root_window():
    return int(re.search(r"Window id: (0x[0-9a-f]+)", run("xwininfo", "-root").stdout).group(1), 16)


def screen_size():
    info = run("xwininfo", "-root").stdout
    return int(re.search(r"Width: (\d+)", info).group(1)), int(re.search(r"Height: (\d+)", info).group(1))


def click(x, y):
    run("xdotool", "mousemove", str(x), str(y), "click", "1")


def press_salir(window):
    """Clicks "Salir", which stands at 256, 32 on the bottom panel at 168 (89 x 25)."""
    x, y, _, _, _ = geometry(window)
    click(x + 256 + 44, y + 168 + 32 + 12)


def read_message_box():
    """Waits for a box of the program, copies its text as a user would and answers it."""
    box = wait_for(lambda: find_windows("TransVeloraEDUCA"), "the program's message box")[0]
    run("xdotool", "windowfocus", "--sync", str(box))
    run("xdotool", "key", "--clearmodifiers", "ctrl+c")
    copied = wait_for(lambda: run("xclip", "-selection", "clipboard", "-o", check=False).stdout,
                      "the box's text on the clipboard")
    run("xdotool", "key", "Return")
    wait_for(lambda: not find_windows("TransVeloraEDUCA"), "the error box to close")
    return copied


class Installed(unittest.TestCase):
    """The program installed in a folder of its own, as a school installs it."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="educa-e2e-")
        self.program = os.path.join(self.folder, "TransVeloraEDUCA")
        shutil.copy2(PROGRAM, self.program)
        self.ini = os.path.join(self.folder, "Plenhora.ini")
        self.processes = []

    def tearDown(self):
        # Each process leads a session of its own: the host's child goes with it.
        for process in self.processes:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
            if process.stdout:
                process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, *arguments, env=None):
        process = subprocess.Popen([self.program, *arguments], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=env, start_new_session=True)
        self.processes.append(process)
        return process

    def ini_bytes(self):
        with open(self.ini, "rb") as f:
            return f.read()


    def install_school(self):
        """The five tables beside the program, SOLUC on its c: drive."""
        for name in os.listdir(SCHOOL):
            if name.upper().endswith(".DBF"):
                shutil.copy(os.path.join(SCHOOL, name), self.folder)
        drive = os.path.join(self.folder, "drive_c")
        shutil.copytree(os.path.join(SCHOOL, "drive_c"), drive)
        return dict(os.environ, EDUCA_DRIVE_C=drive)


class Host:
    """The stand-in host, with its report lines gathered as they come."""

    def __init__(self, test, action, *options, env=None):
        self.process = subprocess.Popen([HOST, test.program, action, *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                        start_new_session=True, env=env)
        test.processes.append(self.process)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.split())

    def line(self, word, timeout=15.0):
        return wait_for(lambda: next((l for l in self.lines if l[0] == word), None),
                        "the host to report '%s'" % word, timeout)

    def exit_code(self):
        words = self.line("exited", timeout=20.0)
        return int(words[1])


class HostedMode(Installed):

    def test_docks_borderless_inside_the_host_and_reports_0_on_salir(self):
        host = Host(self, "ver")
        host_id = int(host.line("host")[1], 16)
        _, window, x, y, width, height, border = host.line("docked")[:7]
        window = int(window, 16)
        self.assertEqual(geometry(window)[4], host_id, "a direct child of the host window")
        self.assertEqual((int(width), int(height)), FRAMED, "keeps the outer size of the framed window")
        self.assertEqual(int(border), 0)
        screen_width, screen_height = screen_size()
        self.assertEqual((int(x), int(y)), ((screen_width - FRAMED[0]) // 2, (screen_height - FRAMED[1]) // 2))
        self.assertFalse(os.path.exists(self.ini))
        press_salir(window)
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_automatic_run_writes_the_document_and_reports_1(self):
        host = Host(self, "IMPORTAR", env=self.install_school())
        output = os.path.join(self.folder, "horario")
        dialog = wait_for(lambda: find_windows("Guardar Archivo XML"), "the save dialog")[0]
        run("xdotool", "windowfocus", "--sync", str(dialog))
        run("xdotool", "type", "--delay", "2", output)
        run("xdotool", "key", "Return")
        self.assertIn("Proceso finalizado", read_message_box())
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), b"[Transformadores]\r\nTransformado=1\r\n")
        with open(output + ".xml", "rb") as f:
            self.assertIn(b'<SERVICIO autor="PLENHORA"', f.read(300))

    def test_automatic_run_without_a_file_name_reports_0(self):
        host = Host(self, "importar", env=self.install_school())
        dialog = wait_for(lambda: find_windows("Guardar Archivo XML"), "the save dialog")[0]
        run("xdotool", "windowfocus", "--sync", str(dialog))
        run("xdotool", "key", "Escape")
        self.assertIn("Debe indicar un Nombre de Archivo", read_message_box())
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_existing_result_file_keeps_its_other_lines(self):
        with open(self.ini, "wb") as f:
            f.write(b"; Plenhora\n[General]\nRuta=/srv/plenhora\n[Transformadores]\nTransformado=1\nOtro=x")
        host = Host(self, "ver")
        press_salir(int(host.line("docked")[1], 16))
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(),
                         b"; Plenhora\n[General]\nRuta=/srv/plenhora\n[Transformadores]\nTransformado=0\nOtro=x")

    def test_host_window_destroyed_ends_the_program_with_the_flag_written(self):
        host = Host(self, "ver", "--destroy-after-dock")
        host.line("destroyed")
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_read_only_result_file_keeps_the_window_open_until_it_can_be_written(self):
        with open(self.ini, "wb") as f:
            f.write(b"[Transformadores]\r\nTransformado=1\r\n")
        os.chmod(self.ini, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        host = Host(self, "ver")
        window = int(host.line("docked")[1], 16)
        press_salir(window)
        self.assertIn("Unable to write to %s." % self.ini, read_message_box())
        self.assertIsNone(host.process.poll())
        self.assertEqual(self.ini_bytes(), b"[Transformadores]\r\nTransformado=1\r\n")
        os.chmod(self.ini, stat.S_IRUSR | stat.S_IWUSR)
        press_salir(window)
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_handle_of_no_window_is_reported_and_nothing_is_shown_or_written(self):
        host = Host(self, "importar", "--handle", "7FFFFF00")
        self.assertIn("No existe la ventana de Plenhora con identificador 7FFFFF00", read_message_box())
        self.assertEqual(host.exit_code(), 1)
        self.assertFalse(any(l[0] == "docked" for l in host.lines))
        self.assertFalse(find_windows(TITLE))
        self.assertFalse(os.path.exists(self.ini))

    def test_handle_zero_is_a_borderless_window_centred_on_the_screen(self):
        process = self.start("ver", "0")
        window = wait_for(lambda: find_windows(TITLE), "the window")[0]
        x, y, width, height, parent = geometry(window)
        self.assertEqual(parent, root_window())
        self.assertEqual((width, height), FRAMED)
        screen_width, screen_height = screen_size()
        self.assertEqual((x, y), ((screen_width - width) // 2, (screen_height - height) // 2))
        press_salir(window)
        self.assertEqual(process.wait(timeout=15), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)


class Standalone(Installed):

    def assert_framed_standalone(self, process):
        window = wait_for(lambda: find_windows(TITLE), "the window")[0]
        x, y, width, height, parent = geometry(window)
        self.assertEqual(parent, root_window())
        self.assertEqual((width, height), (620, 266))
        press_salir(window)
        self.assertEqual(process.wait(timeout=15), 0)
        self.assertFalse(os.path.exists(self.ini), "standalone writes no result file")

    def test_no_parameters(self):
        self.assert_framed_standalone(self.start())

    def test_three_parameters(self):
        self.assert_framed_standalone(self.start("importar", "1A2B", "otra"))

    def test_empty_second_parameter_is_not_counted(self):
        self.assert_framed_standalone(self.start("importar", ""))

    def test_malformed_handle_is_shown_with_its_dollar_and_the_window_stays_standalone(self):
        process = self.start("ver", "0x1A2B")
        self.assertIn("'$0x1A2B' no es un valor entero válido.", read_message_box())
        self.assert_framed_standalone(process)

    def test_malformed_handle_with_importar_still_runs_but_closes_nothing(self):
        process = self.start("importar", "-1A2B", env=self.install_school())
        self.assertIn("'$-1A2B' no es un valor entero válido.", read_message_box())
        dialog = wait_for(lambda: find_windows("Guardar Archivo XML"), "the save dialog")[0]
        run("xdotool", "windowfocus", "--sync", str(dialog))
        run("xdotool", "key", "Escape")
        self.assertIn("Debe indicar un Nombre de Archivo", read_message_box())
        self.assert_framed_standalone(process)

    def test_another_font_scales_the_whole_window(self):
        # Without the Arial look-alikes the desktop's DejaVu Sans stands in: its text at the
        # window's size is 14 pixels high, not 13, so everything grows by 14/13.
        config = os.path.join(self.folder, "fonts.conf")
        with open(config, "w") as f:
            f.write('<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
                    '<include>/etc/fonts/fonts.conf</include><selectfont><rejectfont>'
                    '<glob>*Liberation*</glob><glob>*Arimo*</glob></rejectfont></selectfont>'
                    '</fontconfig>')
        process = self.start(env=dict(os.environ, FONTCONFIG_FILE=config))
        window = wait_for(lambda: find_windows(TITLE), "the window")[0]
        self.assertEqual(geometry(window)[2:4], (668, 286))
        process.terminate()
        process.wait(timeout=15)


if __name__ == "__main__":
    unittest.main()
