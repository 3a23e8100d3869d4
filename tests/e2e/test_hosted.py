# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as the host and the school staff meet it: real processes on a real X server.

Each test copies the program into a folder of its own, since the host result file is written
beside the program. The window is driven with xdotool (real input through XTest) and read with
xwininfo; an error box's text is read the way a user copies it, with Ctrl+C and the clipboard.
"""
import fcntl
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

from e2e_support import wait_for

PROGRAM = os.environ["EDUCA_PROGRAM"]
SCHOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "school", "base")
HOST = os.environ["EDUCA_HOST"]
TITLE = "Exportar datos horarios a EDUCA (Navarra)"
FRAMED = (626, 295)  # 620 x 266 inside a dialog frame and caption
NEW_INI = b"[Transformadores]\r\nTransformado=0\r\n"


def run(*command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True, timeout=30)


def window_session(window):
    """The session of the process that owns a window (its _NET_WM_PID), or None."""
    pid = run("xdotool", "getwindowpid", str(window), check=False).stdout.strip()
    try:
        return os.getsid(int(pid))
    except (ValueError, OSError):
        return None


def find_windows_matching(pattern, sessions):
    """The visible windows whose name matches `pattern` that belong to the processes of
    `sessions`: another run's window of the same name on the same display is not ours."""
    found = run("xdotool", "search", "--onlyvisible", "--name", pattern, check=False)
    return [int(w) for w in found.stdout.split() if window_session(int(w)) in sessions]


def find_windows(name, sessions):
    """The same for a whole name."""
    return find_windows_matching("^" + re.escape(name) + "$", sessions)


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


def window_name(window):
    return run("xdotool", "getwindowname", str(window)).stdout.rstrip("\n")


def focused_window():
    """The window that holds the keyboard focus, or None when the focus follows the pointer."""
    found = run("xdotool", "getwindowfocus", check=False).stdout.split()
    return int(found[0]) if found else None


def click(x, y):
    run("xdotool", "mousemove", str(x), str(y), "click", "1")


def press_salir(window):
    """Clicks "Salir", which stands at 256, 32 on the bottom panel at 168 (89 x 25)."""
    x, y, _, _, _ = geometry(window)
    click(x + 256 + 44, y + 168 + 32 + 12)


def read_message_box(test):
    """Waits for a box of the test's program, copies its text as a user would and answers it."""
    box = wait_for(lambda: test.windows("TransVeloraEDUCA"), "the program's message box")[0]
    run("xdotool", "windowfocus", "--sync", str(box))
    run("xdotool", "key", "--clearmodifiers", "ctrl+c")
    copied = wait_for(lambda: run("xclip", "-selection", "clipboard", "-o", check=False).stdout,
                      "the box's text on the clipboard")
    run("xdotool", "key", "Return")
    wait_for(lambda: not test.windows("TransVeloraEDUCA"), "the error box to close")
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

    def windows(self, name):
        """The visible windows called `name` of this test's processes (each leads a session)."""
        return find_windows(name, {process.pid for process in self.processes})

    def ini_bytes(self):
        with open(self.ini, "rb") as f:
            return f.read()

    def focus_save_dialog(self):
        """Waits for the run's save dialog and gives it the keyboard."""
        dialog = wait_for(lambda: self.windows("Guardar Archivo XML"), "the save dialog")[0]
        run("xdotool", "windowfocus", "--sync", str(dialog))

    def save_as(self, path):
        """Types `path` into the save dialog and accepts it. Where the name matches a file, the
        dialog's completer may pop up under the typing and take the first Return for itself."""
        self.focus_save_dialog()
        run("xdotool", "type", "--delay", "2", path)
        for _ in range(3):
            run("xdotool", "key", "Return")
            try:
                wait_for(lambda: not self.windows("Guardar Archivo XML"), "the save dialog to close", 2.0)
                return
            except AssertionError:
                pass
        self.fail("the save dialog took no file name")

    def cancel_save_dialog(self):
        """Cancels the save dialog; the run then asks for a file name."""
        self.focus_save_dialog()
        run("xdotool", "key", "Escape")
        self.assertIn("Debe indicar un Nombre de Archivo", read_message_box(self))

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
        self.save_as(output)
        self.assertIn("Proceso finalizado", read_message_box(self))
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), b"[Transformadores]\r\nTransformado=1\r\n")
        with open(output + ".xml", "rb") as f:
            self.assertIn(b'<SERVICIO autor="PLENHORA"', f.read(300))

    def test_automatic_run_into_a_table_is_refused_and_reports_0(self):
        host = Host(self, "importar", env=self.install_school())
        table = os.path.join(self.folder, "Asig.DBF")
        with open(table, "rb") as f:
            before = f.read()
        self.save_as(table)
        self.assertIn("No se puede escribir el documento en %s: es la tabla %s, que la exportación lee. "
                      "Elija otro archivo." % (table, table), read_message_box(self))
        with open(table, "rb") as f:
            self.assertEqual(f.read(), before)
        press_salir(int(host.line("docked")[1], 16))
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_automatic_run_without_a_file_name_reports_0(self):
        host = Host(self, "importar", env=self.install_school())
        self.cancel_save_dialog()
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
        self.assertIn("Unable to write to %s." % self.ini, read_message_box(self))
        self.assertIsNone(host.process.poll())
        self.assertEqual(self.ini_bytes(), b"[Transformadores]\r\nTransformado=1\r\n")
        os.chmod(self.ini, stat.S_IRUSR | stat.S_IWUSR)
        press_salir(window)
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_result_file_locked_by_another_program_is_waited_for_a_while_then_reported(self):
        with open(self.ini, "wb") as f:
            f.write(b"[Transformadores]\r\nTransformado=1\r\n")
        holder = open(self.ini, "r+b")
        self.addCleanup(holder.close)
        fcntl.lockf(holder, fcntl.LOCK_EX)  # a record lock, as another program's
        host = Host(self, "ver")
        window = int(host.line("docked")[1], 16)
        pressed = time.monotonic()
        press_salir(window)
        self.assertIn("No se puede escribir %s: otro programa lo tiene bloqueado." % self.ini, read_message_box(self))
        self.assertGreaterEqual(time.monotonic() - pressed, 4.5, "waited for the other program first")
        self.assertIsNone(host.process.poll())
        self.assertEqual(self.ini_bytes(), b"[Transformadores]\r\nTransformado=1\r\n")
        fcntl.lockf(holder, fcntl.LOCK_UN)
        press_salir(window)
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_handle_of_no_window_is_reported_and_nothing_is_shown_or_written(self):
        host = Host(self, "importar", "--handle", "7FFFFF00")
        self.assertIn("No existe la ventana de Plenhora con identificador 7FFFFF00", read_message_box(self))
        self.assertEqual(host.exit_code(), 1)
        self.assertFalse(any(l[0] == "docked" for l in host.lines))
        self.assertFalse(self.windows(TITLE))
        self.assertFalse(os.path.exists(self.ini))

    def test_handle_zero_is_a_borderless_window_centred_on_the_screen(self):
        process = self.start("ver", "0")
        window = wait_for(lambda: self.windows(TITLE), "the window")[0]
        x, y, width, height, parent = geometry(window)
        self.assertEqual(parent, root_window())
        self.assertEqual((width, height), FRAMED)
        screen_width, screen_height = screen_size()
        self.assertEqual((x, y), ((screen_width - width) // 2, (screen_height - height) // 2))
        press_salir(window)
        self.assertEqual(process.wait(timeout=15), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)


class KeyboardWhenDocked(Installed):
    """Docked, the window takes the keyboard itself: no window manager gives it to a window
    inside another program's window. Keys go to whichever window holds the focus, with the
    pointer far from ours."""

    def dock(self, action="ver", env=None):
        host = Host(self, action, env=env)
        window = int(host.line("docked")[1], 16)
        wait_for(lambda: focused_window() == window, "the docked window to take the focus")
        return host, window

    def pointer_away(self):
        width, height = screen_size()
        run("xdotool", "mousemove", str(width - 1), str(height - 1))

    def test_keys_reach_the_docked_window_with_the_pointer_away(self):
        # Alt+S and Enter (on "Salir", which holds the focus) close it; Tab, Tab and Enter
        # press "Aceptar", whose run opens the save dialog.
        school = self.install_school()
        for keys, runs in ((["alt+s"], False), (["Return"], False), (["Tab", "Tab", "Return"], True)):
            with self.subTest(keys=keys):
                if os.path.exists(self.ini):
                    os.remove(self.ini)
                host, _ = self.dock(env=school)
                self.pointer_away()
                for key in keys:
                    run("xdotool", "key", key)
                if runs:
                    self.cancel_save_dialog()
                self.assertEqual(host.exit_code(), 0)
                self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_a_click_takes_the_focus_back(self):
        host, window = self.dock()
        run("xdotool", "windowfocus", "--sync", host.line("host")[1])
        self.assertNotEqual(focused_window(), window)
        x, y, _, _, _ = geometry(window)
        click(x + 20, y + 100)  # the top band, where no button takes the focus
        wait_for(lambda: focused_window() == window, "the clicked window to take the focus")
        self.pointer_away()
        run("xdotool", "key", "alt+s")
        self.assertEqual(host.exit_code(), 0)
        self.assertEqual(self.ini_bytes(), NEW_INI)


class ProgramsOwnParameters(Installed):
    """Every parameter belongs to the program, whatever it looks like: the toolkit is given
    none, and --version and --help answer only alone."""

    TOOLKIT_OPTIONS = ("-platform", "-display", "-reverse", "-qwindowtitle", "-style")

    def test_toolkit_options_as_the_action_word_dock_like_any_other_word(self):
        # Taken by the toolkit, "-platform" and "-display" would abort the program with the
        # handle as a platform or display name, "-reverse" would mirror the window (and the
        # click on "Salir" miss it), "-qwindowtitle" would name the window after the handle.
        for action in self.TOOLKIT_OPTIONS + ("--version", "--help"):
            with self.subTest(action=action):
                if os.path.exists(self.ini):
                    os.remove(self.ini)
                host = Host(self, action)
                window = int(host.line("docked")[1], 16)
                self.assertEqual(geometry(window)[2:4], FRAMED)
                self.assertEqual(window_name(window), TITLE)
                press_salir(window)
                self.assertEqual(host.exit_code(), 0)
                self.assertEqual(self.ini_bytes(), NEW_INI)

    def test_toolkit_options_with_another_count_of_parameters_run_standalone(self):
        for arguments in (["-reverse"], ["-qwindowtitle", "otro", "-reverse"], ["--version", "1A2B", "x"]):
            with self.subTest(arguments=arguments):
                process = self.start(*arguments)
                window = wait_for(lambda: self.windows(TITLE), "the window")[0]
                self.assertEqual(geometry(window)[2:4], (620, 266))
                press_salir(window)
                self.assertEqual(process.wait(timeout=15), 0)
                self.assertFalse(os.path.exists(self.ini))

    def test_version_and_help_alone_are_answered_without_a_display(self):
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        # GNU's layout: the program, the copyright, the licence.
        version = r"^TransVeloraEDUCA \d+\.\d+\.\d+\nCopyright \(C\) .*\nLicencia GPLv3\+: (.*\n){3}$"
        for arguments, expected in ((["--version"], version),
                                    (["--version", ""], version),  # an empty parameter is none
                                    (["--help"], r"^uso: TransVeloraEDUCA \[ACCION VENTANA\]\n(.*\n)*  --version .*\n\n"
                                                r"Informe de los errores a: <.+@.+>\n$")):
            with self.subTest(arguments=arguments):
                done = subprocess.run([self.program, *arguments], capture_output=True, text=True,
                                      env=environment, timeout=30)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                self.assertRegex(done.stdout, expected)
                self.assertFalse(os.path.exists(self.ini))


class NoDisplay(Installed):
    """A display that is missing or does not answer is said in Spanish, exit status 1, before
    the toolkit would abort with a core dump."""

    def environment(self, **changes):
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE",
                                    "QT_QPA_PLATFORM")}
        environment.update(changes)
        return environment

    def test_a_display_that_does_not_answer_is_reported(self):
        if os.path.exists("/tmp/.X11-unix/X99"):
            self.skipTest("a display :99 exists here")
        no_display = "TransVeloraEDUCA: no hay pantalla gráfica (DISPLAY no está definida)."
        no_x_server = "TransVeloraEDUCA: no se puede abrir la pantalla :99: no responde ningún servidor X"
        no_wayland = "TransVeloraEDUCA: no se puede abrir la pantalla Wayland wayland-0: no responde"
        # An empty folder for the Wayland sockets: no compositor there.
        runtime = tempfile.mkdtemp(dir=self.folder)
        for changes, expected in (
                ({"DISPLAY": ":99", "QT_QPA_PLATFORM": "xcb"}, [no_x_server]),
                ({"DISPLAY": ":99"}, [no_x_server]),  # the toolkit's own choice
                ({"DISPLAY": ":99", "QT_QPA_PLATFORM": "wayland;xcb:nograb", "XDG_RUNTIME_DIR": runtime},
                 [no_wayland, no_x_server]),
                ({"DISPLAY": ":99", "XDG_SESSION_TYPE": "wayland", "XDG_RUNTIME_DIR": runtime},
                 [no_wayland, no_x_server]),
                ({"DISPLAY": os.environ["DISPLAY"].split(".")[0] + ".7", "QT_QPA_PLATFORM": "xcb"},
                 ["el servidor X no tiene esa pantalla"]),
                ({"QT_QPA_PLATFORM": "xcb"}, [no_display]),
                ({}, [no_display])):
            for arguments in ([], ["importar", "1A2B"]):
                with self.subTest(changes=changes, arguments=arguments):
                    done = subprocess.run([self.program, *arguments], capture_output=True, text=True,
                                          env=self.environment(**changes), timeout=30)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    for line in expected:
                        self.assertIn(line, done.stderr)
                    self.assertNotIn("qt.qpa", done.stderr)
                    self.assertFalse(os.path.exists(self.ini))

    def test_a_platform_without_a_display_is_left_to_the_toolkit(self):
        process = subprocess.Popen([self.program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=self.environment(QT_QPA_PLATFORM="offscreen"), start_new_session=True)
        self.processes.append(process)
        with self.assertRaises(subprocess.TimeoutExpired, msg="the window opens off screen"):
            process.wait(timeout=3)


class Standalone(Installed):

    def assert_framed_standalone(self, process):
        window = wait_for(lambda: self.windows(TITLE), "the window")[0]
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
        self.assertIn("'$0x1A2B' no es un valor entero válido.", read_message_box(self))
        self.assert_framed_standalone(process)

    def test_malformed_handle_with_importar_still_runs_but_closes_nothing(self):
        process = self.start("importar", "-1A2B", env=self.install_school())
        self.assertIn("'$-1A2B' no es un valor entero válido.", read_message_box(self))
        self.cancel_save_dialog()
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
        window = wait_for(lambda: self.windows(TITLE), "the window")[0]
        self.assertEqual(geometry(window)[2:4], (668, 286))
        process.terminate()
        process.wait(timeout=15)


if __name__ == "__main__":
    unittest.main()
