# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package as an IT person meets it: unpacked with dpkg-deb into a scratch root, its
educa-export run on the sample school, a Plenhora folder set up with its own
transveloraeduca-carpeta and the window started through that folder's link on a real X server,
and lintian's verdict on it.

EDUCA_DEB is the package; EDUCA_CLI the build's educa-export, whose document the packaged one
must write too."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from e2e_support import read, without_fecha

# The window helpers of the hosted tests, without their program and host.
os.environ.setdefault("EDUCA_PROGRAM", "")
os.environ.setdefault("EDUCA_HOST", "")
from test_hosted import (click, find_windows, find_windows_matching, geometry,  # noqa: E402
                         read_message_box, run, wait_for)

PACKAGE = os.environ["EDUCA_DEB"]
BUILT_CLI = os.environ["EDUCA_CLI"]
SAMPLE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                       "samples", "school"))
PROGRAM_FOLDER = "usr/lib/transveloraeduca"
TITLE = "Exportar datos horarios a EDUCA (Navarra)"

root = None


def setUpModule():
    global root
    root = tempfile.mkdtemp(prefix="educa-deb-")
    subprocess.run(["dpkg-deb", "-x", PACKAGE, root], check=True)


def tearDownModule():
    shutil.rmtree(root, ignore_errors=True)


def unpacked(path):
    return os.path.join(root, path)


class Contents(unittest.TestCase):

    def test_files_owners_and_modes(self):
        listing = run("dpkg-deb", "-c", PACKAGE).stdout.splitlines()
        files = {}
        for line in listing:
            mode, owner, _, _, _, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", line)
            if mode.startswith("d"):
                self.assertEqual(mode, "drwxr-xr-x", line)
            else:
                files[path] = mode
        programs = "-rwxr-xr-x"
        data = "-rw-r--r--"
        self.assertEqual(files, {
            "./usr/bin/educa-export": programs,
            "./usr/bin/transveloraeduca-carpeta": programs,
            "./usr/lib/transveloraeduca/TransVeloraEDUCA": programs,
            "./usr/lib/transveloraeduca/libhhctrl.so": data,
            "./usr/lib/transveloraeduca/hhctrl-window": programs,
            "./usr/lib/transveloraeduca/EDUCA.chm": data,
            "./usr/share/doc/transveloraeduca/changelog.gz": data,
            "./usr/share/doc/transveloraeduca/copyright": data,
            "./usr/share/lintian/overrides/transveloraeduca": data,
            "./usr/share/man/man1/TransVeloraEDUCA.1.gz": data,
            "./usr/share/man/man1/educa-export.1.gz": data,
            "./usr/share/man/man1/transveloraeduca-carpeta.1.gz": data,
        })

    def test_binaries_are_stripped(self):
        for path in ("usr/bin/educa-export", f"{PROGRAM_FOLDER}/TransVeloraEDUCA",
                     f"{PROGRAM_FOLDER}/libhhctrl.so", f"{PROGRAM_FOLDER}/hhctrl-window"):
            with self.subTest(path=path):
                sections = run("readelf", "-S", "-W", unpacked(path)).stdout
                self.assertNotIn(".symtab", sections)
                self.assertNotIn(".debug_info", sections)

    def test_dependencies_come_from_the_linked_libraries(self):
        depends = run("dpkg-deb", "-f", PACKAGE, "Depends").stdout
        for package in ("libc6", "libqt6widgets6", "libchm1", "libxcb1", "qt6-qpa-plugins"):
            self.assertRegex(depends, r"(^|, )%s( |,|$)" % re.escape(package))

    def test_lintian_has_nothing_to_say(self):
        """Not even pedantic notes: the tags kept are overridden in the package, each with its
        reason, and those overrides are all used."""
        found = subprocess.run(["lintian", "--allow-root", "--no-cfg", "-I", "--pedantic", PACKAGE],
                               capture_output=True, text=True, timeout=600)
        self.assertEqual(found.stdout, "")
        self.assertEqual(found.returncode, 0, found.stderr)

    def test_no_maintainer_script_runs_ldconfig_for_the_private_library(self):
        control = subprocess.run(["dpkg-deb", "--ctrl-tarfile", PACKAGE], capture_output=True, check=True).stdout
        names = subprocess.run(["tar", "-t"], input=control, capture_output=True, check=True).stdout.decode()
        self.assertEqual(sorted(names.split()), ["./", "./control", "./md5sums"])

    def test_a_second_build_is_the_same_package_byte_for_byte(self):
        """Packed again from the same commit, its help file compiled again: the same bytes."""
        self.assertEqual(read(os.environ["EDUCA_DEB_AGAIN"]), read(PACKAGE))


class Unpacked(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="educa-deb-test-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_educa_export_writes_what_the_build_writes(self):
        documents = []
        for name, cli in (("paquete", unpacked("usr/bin/educa-export")), ("build", BUILT_CLI)):
            output = os.path.join(self.folder, name + ".xml")
            done = subprocess.run([cli, "--tables", SAMPLE, "--soluc-dir",
                                   os.path.join(SAMPLE, "drive_c", "ptemp"), output],
                                  capture_output=True, text=True, timeout=60,
                                  env=dict(os.environ, LC_ALL="C.UTF-8"))
            self.assertEqual(done.returncode, 0, done.stderr)
            documents.append(without_fecha(read(output)))
        self.assertEqual(documents[0], documents[1])


class FolderCommand(unittest.TestCase):
    """transveloraeduca-carpeta, as unpacked: it links the program unpacked beside it."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="educa-plenhora-")
        self.link = os.path.join(self.folder, "TransVeloraEDUCA")
        self.program = os.path.realpath(unpacked(f"{PROGRAM_FOLDER}/TransVeloraEDUCA"))

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def carpeta(self, *arguments):
        return subprocess.run([unpacked("usr/bin/transveloraeduca-carpeta"), *arguments],
                              capture_output=True, text=True, timeout=30)

    def test_links_the_unpacked_program_and_replaces_an_earlier_link(self):
        for earlier in (None, "/usr/lib/otro/TransVeloraEDUCA", self.folder):
            with self.subTest(earlier=earlier):
                if earlier:
                    os.remove(self.link)
                    os.symlink(earlier, self.link)
                # The folder named with a trailing slash, as a shell completes it.
                done = self.carpeta(self.folder + "/")
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                self.assertEqual(os.readlink(self.link), self.program)
                self.assertEqual(done.stdout, f"{self.link} -> {self.program}\n")

    def test_refusals_and_usage(self):
        a_file = os.path.join(self.folder, "horario.txt")
        with open(a_file, "w") as f:
            f.write("no es una carpeta")
        missing = os.path.join(self.folder, "no-existe")
        cases = (
            # arguments, status, what stderr (or, for --help, stdout) says
            ((missing,), 1, "no existe la carpeta: " + missing),
            ((a_file,), 1, "no es una carpeta: " + a_file),
            (("",), 1, "la carpeta no puede ser un nombre vacío"),
            ((), 2, "hace falta una carpeta, y sólo una\nuso: transveloraeduca-carpeta CARPETA"),
            ((self.folder, self.folder), 2, "hace falta una carpeta, y sólo una"),
            (("--force", self.folder), 2, "opción desconocida: --force"),
            (("--help",), 0, "uso: transveloraeduca-carpeta CARPETA\n"),
            (("--version",), 0, "transveloraeduca-carpeta (TransVeloraEDUCA) 1."),
        )
        for arguments, status, says in cases:
            with self.subTest(arguments=arguments):
                done = self.carpeta(*arguments)
                self.assertEqual(done.returncode, status)
                self.assertIn(says, done.stdout if status == 0 else done.stderr)
                self.assertFalse(os.path.lexists(self.link))

    def test_a_folder_name_that_starts_with_a_dash_after_double_dash(self):
        os.chdir(self.folder)
        try:
            os.mkdir("-centro")
            done = self.carpeta("--", "-centro")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(os.readlink("-centro/TransVeloraEDUCA"), self.program)
        finally:
            os.chdir("/")

    def test_a_file_of_that_name_is_kept(self):
        for kind in ("archivo", "carpeta"):
            with self.subTest(kind=kind):
                if kind == "carpeta":
                    os.mkdir(self.link)
                else:
                    with open(self.link, "wb") as f:
                        f.write(b"el de la escuela")
                done = self.carpeta(self.folder)
                self.assertEqual(done.returncode, 1)
                self.assertIn(f"ya existe {self.link} y no es un enlace: no se sustituye", done.stderr)
                self.assertFalse(os.path.islink(self.link))
                if os.path.isdir(self.link):
                    self.assertEqual(os.listdir(self.link), [])
                else:
                    self.assertEqual(read(self.link), b"el de la escuela")
                    os.remove(self.link)

    def test_without_the_program_beside_it(self):
        copy = os.path.join(self.folder, "usr", "bin")
        os.makedirs(copy)
        shutil.copy2(unpacked("usr/bin/transveloraeduca-carpeta"), copy)
        done = subprocess.run([os.path.join(copy, "transveloraeduca-carpeta"), self.folder],
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 1)
        self.assertIn("no se encuentra la carpeta del programa instalado", done.stderr)
        self.assertFalse(os.path.lexists(self.link))


class WindowFromAPlenhoraFolder(unittest.TestCase):
    """A school's folder set up the documented way: its tables, and the link the command makes.
    The folder has no help of its own: the help display and EDUCA.chm are the installed ones."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="educa-plenhora-")
        self.folder = os.path.join(self.scratch, "plenhora")
        os.mkdir(self.folder)
        for name in os.listdir(SAMPLE):
            if name.upper().endswith(".DBF"):
                shutil.copy(os.path.join(SAMPLE, name), self.folder)
        self.drive = os.path.join(self.scratch, "drive_c")
        shutil.copytree(os.path.join(SAMPLE, "drive_c"), self.drive)
        done = subprocess.run([unpacked("usr/bin/transveloraeduca-carpeta"), self.folder],
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.process = None

    def windows(self, name):
        """The visible windows called `name` of the program (it leads a session of its own)."""
        return find_windows(name, {self.process.pid})

    def tearDown(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, 9)
            self.process.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def test_help_and_aceptar_from_the_link(self):
        # "ver 0": hosted without a host window, so that the run's result lands in Plenhora.ini.
        self.process = subprocess.Popen(
            [os.path.join(self.folder, "TransVeloraEDUCA"), "ver", "0"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
            env=dict(os.environ, EDUCA_DRIVE_C=self.drive, QT_QPA_PLATFORM="xcb"))
        window = wait_for(lambda: self.windows(TITLE), "the window")[0]

        run("xdotool", "windowfocus", "--sync", str(window))
        run("xdotool", "key", "--window", str(window), "F1")
        shown = wait_for(lambda: find_windows_matching(" - Ayuda de TransVeloraEDUCA$", {self.process.pid}),
                         "the help window")
        self.assertEqual(len(shown), 1)

        # "Aceptar" on the top band (at 256, 120 on the band at -1, 0; 89 x 25), with the
        # window above the help.
        run("xdotool", "windowraise", str(window))
        x, y, _, _, _ = geometry(window)
        click(x - 1 + 256 + 44, y + 120 + 12)
        dialog = wait_for(lambda: self.windows("Guardar Archivo XML"), "the save dialog")[0]
        output = os.path.join(self.scratch, "horario")
        run("xdotool", "windowfocus", "--sync", str(dialog))
        run("xdotool", "type", "--delay", "2", output)
        run("xdotool", "key", "Return")
        self.assertIn("Proceso finalizado", read_message_box(self))
        self.assertEqual(self.process.wait(timeout=15), 0)

        self.assertEqual(read(os.path.join(self.folder, "Plenhora.ini")),
                         b"[Transformadores]\r\nTransformado=1\r\n")
        self.assertFalse(os.path.exists(unpacked(f"{PROGRAM_FOLDER}/Plenhora.ini")))
        # The folder's tables, not some beside the installed program: the sample's document.
        expected = os.path.join(self.scratch, "esperado.xml")
        subprocess.run([BUILT_CLI, "--tables", SAMPLE, "--soluc-dir",
                        os.path.join(SAMPLE, "drive_c", "ptemp"), expected],
                       check=True, capture_output=True, timeout=60)
        self.assertEqual(without_fecha(read(output + ".xml")), without_fecha(read(expected)))


if __name__ == "__main__":
    unittest.main()
