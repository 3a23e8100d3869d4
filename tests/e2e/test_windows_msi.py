# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows Installer package as IT staff use it, run by Wine's msiexec, silently, in a Wine
prefix of these tests' own (what they install cannot outlive them):

- installed into a Plenhora folder that already holds Plenhora's tables and Plenhora.ini, the
  installed programs run from there, and the folder remembered;
- upgraded by a newer package given no folder, which finds that folder by itself; an older
  package refused; uninstalled, leaving Plenhora's files as they were;
- a folder given to an upgrade moves the programs there;
- the same version packed again is the same product, not a second one beside it;
- with no folder given, installed into Program Files (x86)\\Plenhora, gone again with it;
- its Spanish texts in Programs and Features whatever the code page of Windows.

Environment: EDUCA_MSI (the package), EDUCA_ZIP (the zip packed with it), EDUCA_WIN_BIN (the
programs both were packed from, from which the tests pack more packages), EDUCA_VERSION
(their version) and EDUCA_WINE (Wine's loader of 32-bit programs)."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

from e2e_support import read, run_program, windows_path

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
PACK = os.path.join(ROOT, "packaging", "windows", "pack.sh")
SCHOOL = os.path.join(ROOT, "tests", "fixtures", "school", "base")

MSI = os.environ["EDUCA_MSI"]
ZIP = os.environ["EDUCA_ZIP"]
WIN_BIN = os.environ["EDUCA_WIN_BIN"]
VERSION = os.environ["EDUCA_VERSION"]
WINE = os.environ.get("EDUCA_WINE", "/usr/lib/wine/wine")

INSTALLED = ("EDUCA.chm", "LEEME.txt", "TransVeloraEDUCA.exe", "educa-export.exe")
TABLES = sorted(name for name in os.listdir(SCHOOL) if name.upper().endswith(".DBF"))
PLENHORA_INI = (b"[Plenhora]\r\nCentro=IES Ejemplo\r\nCurso=2026-2027\r\n\r\n"
                b"[Transformadores]\r\nTransformado=1\r\n")
REMEMBERED = r"HKEY_LOCAL_MACHINE\Software\TransVeloraEDUCA"
UNINSTALL = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall"
DEFAULT_FOLDER = ("Program Files (x86)", "Plenhora")
# msiexec's "fatal error during installation" and "another version of this product is already
# installed"; Wine hands the loader's caller the low byte of an exit status.
INSTALL_FAILURE = 1603
ANOTHER_VERSION = 1638

# The module's scratch folder (the Wine prefix, the packages it packs), the environment of every
# program run, a newer package packed from the same programs, and the same version packed again.
work = environment = None
newer_version = newer_zip = newer_msi = repacked_msi = None


def wine_tool(name):
    """Wine's tools beside the loader the build found, else on the PATH."""
    beside = os.path.join(os.path.dirname(WINE), name)
    return beside if os.path.exists(beside) else shutil.which(name)


def run(command, locale=None):
    """Runs a program in the tests' prefix to its end; gives its exit status, stdout and stderr."""
    return run_program(command, dict(environment, LC_ALL=locale) if locale else environment, work)


def msiexec(*arguments, locale=None):
    """msiexec's exit status, silent and without its window."""
    return run([WINE, "msiexec", *arguments, "/qn"], locale)[0]


def next_version(version):
    major, minor, build = version.split(".")
    return f"{major}.{minor}.{int(build) + 1}"


def setUpModule():
    global work, environment, newer_version, newer_zip, newer_msi, repacked_msi
    work = tempfile.mkdtemp(prefix="educa-msi-")
    environment = dict(os.environ, WINEPREFIX=os.path.join(work, "wine"), WINEARCH="win64", WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
    subprocess.run([wine_tool("wine64"), "wineboot", "-i"], env=environment, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=180)
    subprocess.run([wine_tool("wineserver"), "-w"], env=environment, check=True, timeout=180)
    # One Wine server for the whole module, not one that a test's program starts and that
    # would hold that program's output open.
    subprocess.run([wine_tool("wineserver"), "-p"], env=environment, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    newer_version = next_version(VERSION)
    newer_zip, newer_msi = pack(newer_version, "newer")
    repacked_msi = pack(VERSION, "repacked")[1]


def pack(version, folder):
    """The zip and the package of the programs at `version`, packed into `folder` of work."""
    packed = subprocess.run([PACK, WIN_BIN, version, os.path.join(work, folder)], stdout=subprocess.PIPE,
                            check=True, text=True)
    return packed.stdout.split()


def tearDownModule():
    if environment:
        subprocess.run([wine_tool("wineserver"), "-k"], env=environment, check=False)
    shutil.rmtree(work, ignore_errors=True)


def drive_c(*parts):
    return os.path.join(environment["WINEPREFIX"], "drive_c", *parts)


def registry(key, view="/reg:32"):
    """The string values of a key of the registry and of its subkeys, as {key: {name: value}};
    None when there is no such key. A 32-bit package reads and writes the 32-bit view."""
    exported = os.path.join(work, "exported.reg")
    if run([WINE, "reg", "export", key, windows_path(exported), view, "/y"])[0] != 0:
        return None
    with open(exported, "rb") as f:
        text = f.read().decode("utf-16")
    os.remove(exported)
    keys, values = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            values = keys.setdefault(line[1:-1], {})
        elif values is not None and (string := re.fullmatch(r'"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"', line)):
            name, value = (re.sub(r"\\(.)", r"\1", part) for part in string.groups())
            values[name] = value
    return keys


def remembered_folder():
    values = registry(REMEMBERED)
    return None if values is None else values[REMEMBERED].get("InstallDir")


def installed_products():
    """The entries of Programs and Features named TransVeloraEDUCA, by product code, from both
    views of the registry (Windows keeps them in the 64-bit one, Wine in the 32-bit one)."""
    products = {}
    for view in ("/reg:32", "/reg:64"):
        for key, values in (registry(UNINSTALL, view) or {}).items():
            if values.get("DisplayName") == "TransVeloraEDUCA":
                products[key.rsplit("\\", 1)[1]] = values
    return products


class InstallerTest(unittest.TestCase):

    def tearDown(self):
        # Whatever a failed test left installed goes, so that the next one starts clean.
        for product in installed_products():
            msiexec("/x", product)
        for folder in ("Plenhora", "PlenhoraNueva", "ptemp", os.path.join(*DEFAULT_FOLDER)):
            shutil.rmtree(drive_c(folder), ignore_errors=True)

    def assertInstalledIn(self, folder, zip=ZIP, version=VERSION):
        """The four files in `folder`, each as the zip packed with the package has it."""
        with zipfile.ZipFile(zip) as packed:
            top = f"TransVeloraEDUCA-{version}-win32/"
            self.assertEqual(sorted(packed.namelist()), sorted([top] + [top + name for name in INSTALLED]))
            for name in INSTALLED:
                self.assertEqual(read(os.path.join(folder, name)), packed.read(top + name), name)

    def assertOneProduct(self, version, folder):
        """One TransVeloraEDUCA in Programs and Features, of `version`, and the folder the
        package remembers."""
        products = installed_products()
        self.assertEqual(len(products), 1, products)
        entry, = products.values()
        self.assertEqual(entry["DisplayVersion"], version)
        self.assertEqual(entry["InstallLocation"], folder)
        self.assertEqual(remembered_folder(), folder)


class PlenhoraFolder(InstallerTest):
    """Installed into Plenhora's folder, C:\\Plenhora, beside Plenhora's own files."""

    def setUp(self):
        self.folder = drive_c("Plenhora")
        os.makedirs(self.folder)
        for table in TABLES:
            shutil.copy(os.path.join(SCHOOL, table), self.folder)
        with open(os.path.join(self.folder, "Plenhora.ini"), "wb") as f:
            f.write(PLENHORA_INI)
        os.makedirs(drive_c("ptemp"))
        shutil.copy(os.path.join(SCHOOL, "drive_c", "ptemp", "SOLUC.DBF"), drive_c("ptemp"))
        self.plenhoras_files = {name: read(os.path.join(self.folder, name)) for name in os.listdir(self.folder)}

    def assertPlenhorasFilesAsTheyWere(self, folder, others=()):
        self.assertEqual(sorted(os.listdir(folder)), sorted([*self.plenhoras_files, *others]))
        for name, content in self.plenhoras_files.items():
            self.assertEqual(read(os.path.join(folder, name)), content, name)

    def test_plenhora_under_wine_docks_the_program_the_package_installed(self):
        """A Linux school as the README sets it up: the package installed with Wine's msiexec into
        Plenhora's folder in Plenhora's prefix; Plenhora, a Win32 program of that prefix, starts
        the program from there with an action word and its window's handle."""
        from test_windows_window import WS_POPUP, WinHost  # needs the window tests' programs

        self.assertEqual(msiexec("/i", windows_path(MSI), "INSTALLDIR=C:\\Plenhora\\"), 0)
        self.program = os.path.join(self.folder, "TransVeloraEDUCA.exe")
        self.host_program = os.environ["EDUCA_WIN_HOST"]
        # Docked as it docks under Wine: a pop-up Plenhora's window owns, which Wine draws.
        host = WinHost(self, "mostrar", "{host}", env=environment, dock=None)
        docked = host.event("docked")
        self.assertEqual(docked["owner"], host.host["hwnd"])
        self.assertTrue(docked["style"] & WS_POPUP)
        host.click(docked, "&Salir")
        self.assertEqual(host.exit_code(), 0)
        # Plenhora reads the outcome from its own Plenhora.ini, its other lines kept.
        self.assertEqual(read(os.path.join(self.folder, "Plenhora.ini")),
                         PLENHORA_INI.replace(b"Transformado=1", b"Transformado=0"))

    def test_install_run_upgrade_and_uninstall(self):
        self.assertEqual(msiexec("/i", windows_path(MSI), "INSTALLDIR=C:\\Plenhora\\"), 0)
        self.assertInstalledIn(self.folder)
        readme = read(os.path.join(self.folder, "LEEME.txt"))
        self.assertTrue(readme.startswith(b"\xef\xbb\xbf"))
        self.assertNotIn(b"\n", readme.replace(b"\r\n", b""))
        self.assertIn(f"TransVeloraEDUCA-{VERSION}.msi".encode(), readme)
        readme.decode("utf-8")
        self.assertOneProduct(VERSION, "C:\\Plenhora\\")

        # The installed programs find Plenhora's tables in their own folder.
        status, _, stderr = run([WINE, "C:\\Plenhora\\educa-export.exe", "C:\\Plenhora\\horario.xml"])
        self.assertEqual(status, 0, stderr)
        document = ElementTree.parse(os.path.join(self.folder, "horario.xml")).getroot()
        self.assertEqual(document.tag, "SERVICIO")
        self.assertTrue(len(document))
        status, stdout, stderr = run([WINE, "C:\\Plenhora\\TransVeloraEDUCA.exe", "--version"])
        self.assertEqual((status, stdout.decode().splitlines()[0]), (0, f"TransVeloraEDUCA {VERSION}"), stderr)

        # A newer package, given no folder, replaces the older one where it is.
        self.assertEqual(msiexec("/i", windows_path(newer_msi)), 0)
        self.assertInstalledIn(self.folder, newer_zip, newer_version)
        self.assertOneProduct(newer_version, "C:\\Plenhora\\")
        self.assertFalse(os.path.exists(drive_c(*DEFAULT_FOLDER)))

        # An older package than the one installed is refused and changes nothing.
        self.assertIn(msiexec("/i", windows_path(MSI)), (INSTALL_FAILURE, INSTALL_FAILURE & 0xFF))
        self.assertOneProduct(newer_version, "C:\\Plenhora\\")
        self.assertInstalledIn(self.folder, newer_zip, newer_version)

        # Uninstalled, only what the package put there goes.
        self.assertEqual(msiexec("/x", windows_path(newer_msi)), 0)
        self.assertPlenhorasFilesAsTheyWere(self.folder, others=["horario.xml"])
        self.assertIsNone(registry(REMEMBERED))
        self.assertEqual(installed_products(), {})

    def test_the_same_version_packed_again_is_the_same_product(self):
        """A second package of the installed version does not go in beside it: Windows refuses it
        (1638, another version of this product is installed), Wine repairs with it."""
        self.assertEqual(msiexec("/i", windows_path(MSI), "INSTALLDIR=C:\\Plenhora\\"), 0)
        self.assertIn(msiexec("/i", windows_path(repacked_msi)), (0, ANOTHER_VERSION, ANOTHER_VERSION & 0xFF))
        self.assertOneProduct(VERSION, "C:\\Plenhora\\")
        self.assertInstalledIn(self.folder)

    def test_a_folder_given_to_an_upgrade_moves_the_programs_there(self):
        self.assertEqual(msiexec("/i", windows_path(MSI), "INSTALLDIR=C:\\Plenhora\\"), 0)
        self.assertEqual(msiexec("/i", windows_path(newer_msi), "INSTALLDIR=C:\\PlenhoraNueva\\"), 0)
        self.assertInstalledIn(drive_c("PlenhoraNueva"), newer_zip, newer_version)
        self.assertPlenhorasFilesAsTheyWere(self.folder)
        self.assertOneProduct(newer_version, "C:\\PlenhoraNueva\\")

        self.assertEqual(msiexec("/x", windows_path(newer_msi)), 0)
        self.assertFalse(os.path.exists(drive_c("PlenhoraNueva")))
        self.assertPlenhorasFilesAsTheyWere(self.folder)


class NoFolderGiven(InstallerTest):

    def test_program_files_where_a_32_bit_plenhora_installs_itself(self):
        self.assertEqual(msiexec("/i", windows_path(MSI)), 0)
        folder = drive_c(*DEFAULT_FOLDER)
        self.assertEqual(sorted(os.listdir(folder)), sorted(INSTALLED))
        self.assertInstalledIn(folder)
        self.assertOneProduct(VERSION, "C:\\Program Files (x86)\\Plenhora\\")

        # The folder was the package's own, and goes with it once empty.
        self.assertEqual(msiexec("/x", windows_path(MSI)), 0)
        self.assertFalse(os.path.exists(folder))
        self.assertIsNone(registry(REMEMBERED))

    def test_spanish_texts_whatever_the_code_page_of_windows(self):
        """Programs and Features shows the package's own texts, accents and all, on a Western
        Windows (code page 1252) and on a Japanese one (932)."""
        exported = subprocess.run(["msiinfo", "export", MSI, "Property"], stdout=subprocess.PIPE, check=True,
                                  text=True).stdout
        properties = dict(line.split("\t", 1) for line in exported.splitlines()[3:] if "\t" in line)
        self.assertRegex(properties["ARPCOMMENTS"], "[^\x00-\x7f]")
        for locale in ("C.UTF-8", "ja_JP.UTF-8"):
            with self.subTest(locale=locale):
                self.assertEqual(msiexec("/i", windows_path(MSI), locale=locale), 0)
                entry, = installed_products().values()  # the one named TransVeloraEDUCA
                self.assertEqual(entry["Publisher"], properties["Manufacturer"])
                self.assertEqual(entry["Comments"], properties["ARPCOMMENTS"])
                self.assertEqual(msiexec("/x", windows_path(MSI), locale=locale), 0)


if __name__ == "__main__":
    unittest.main()
