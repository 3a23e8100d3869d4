# SPDX-License-Identifier: GPL-3.0-or-later
"""educa-export.exe (the Windows edition, under Wine) against educa-export (the Linux edition)
on the same schools: the same document byte for byte but `fecha`, the same messages on stderr
and the same exit status, under the same locale.

Only what must differ between the two systems is made equal before comparing: the Windows
edition is given its folders as Windows paths on the drive of the Linux root (Z:) and joins
names with "\\", its stderr is text with CR LF line ends, and the run's seconds differ.

Environment: EDUCA_WINDOWS_CLI (educa-export.exe), EDUCA_WINE (Wine's loader), and EDUCA_LINUX_CLI
or EDUCA_LINUX_BIN (the Linux build's bin folder)."""
import os
import pty
import re
import shutil
import subprocess
import tempfile
import unittest

from e2e_support import run_program, windows_path

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SAMPLE = os.path.join(ROOT, "samples", "school")
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "school")
LOCALES = ("es_ES.UTF-8", "C")

WINDOWS_CLI = os.environ["EDUCA_WINDOWS_CLI"]
WINE = os.environ.get("EDUCA_WINE", "/usr/lib/wine/wine")
LINUX_CLI = os.environ.get("EDUCA_LINUX_CLI") or os.path.join(os.environ.get("EDUCA_LINUX_BIN", ""), "educa-export")

FECHA = re.compile(rb' fecha="[^"]*"')
SECONDS = re.compile(r"; \d+\.\d{3} s$", re.MULTILINE)



def linux_form(text):
    """Paths in Windows messages read as the Linux edition writes them."""
    return re.sub(r"Z:\\", "/", text).replace("\\", "/")


def variant_table(variant):
    """The table a variant stands in for: the part of its name before the first "_" (after
    "empty_" for the empty ones), as the export's tests use them."""
    name = variant[len("empty_"):] if variant.startswith("empty_") else variant
    table = name.split("_")[0].split(".")[0]
    return "Asig.DBF" if table.upper() == "ASIG" else table.upper() + ".DBF"


class Run:
    """What one run left: exit status, stdout, stderr, and the document (None when none)."""

    def __init__(self, done, output):
        self.status, self.stdout, self.stderr = done
        self.document = None
        if output and os.path.exists(output):
            with open(output, "rb") as f:
                self.document = f.read()
            os.remove(output)


class WindowsCliMatchesLinux(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(LINUX_CLI):
            raise unittest.SkipTest("no Linux educa-export: set EDUCA_LINUX_CLI or EDUCA_LINUX_BIN")
        prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
        drive = os.path.realpath(os.path.join(prefix, "dosdevices", "z:"))
        assert drive == "/", f"the Wine prefix {prefix} must map Z: to the Linux root, not {drive}"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="educa-windows-cli-")
        self.output = os.path.join(self.folder, "salida", "horario.xml")
        os.mkdir(os.path.dirname(self.output))

    def tearDown(self):
        subprocess.run(["chmod", "-R", "u+w", self.folder], check=False)
        shutil.rmtree(self.folder, ignore_errors=True)

    def school(self, source=os.path.join(FIXTURES, "base"), variant=None):
        """A copy of a school (five tables and drive_c/ptemp/SOLUC.DBF), with a variant table in
        place of one of its own; gives its tables folder and its SOLUC folder."""
        tables = os.path.join(self.folder, "tablas")
        shutil.rmtree(tables, ignore_errors=True)
        shutil.copytree(source, tables, ignore=shutil.ignore_patterns("help", "*.py", "*.chm"))
        soluc = os.path.join(tables, "drive_c", "ptemp")
        if variant:
            table = variant_table(variant)
            folder = soluc if table == "SOLUC.DBF" else tables
            for name in os.listdir(folder):
                if name.upper() == table.upper():
                    os.remove(os.path.join(folder, name))
            shutil.copy(os.path.join(FIXTURES, "variants", variant), os.path.join(folder, table))
        return tables, soluc

    def both(self, arguments, locale, output=None):
        """Runs the Linux edition, then the Windows one, with the same arguments (folders as
        (tables, soluc) to be given in each system's form) and the same output file; gives
        their runs, the Windows one's text in the Linux form."""
        environment = dict(os.environ, LC_ALL=locale)

        def command(form):
            return [form(a) if isinstance(a, tuple) else a for a in arguments]

        linux_run = Run(run_program([LINUX_CLI, *command(lambda a: a[0])], environment), output)
        windows_command = [WINE, WINDOWS_CLI, *command(lambda a: windows_path(a[0]))]
        windows_run = Run(run_program(windows_command, environment, self.folder), output)
        for run in (linux_run, windows_run):
            run.stdout = run.stdout.decode("utf-8")
            run.stderr = run.stderr.decode("utf-8")
        for stream in ("stdout", "stderr"):
            text = getattr(windows_run, stream)
            self.assertNotIn("\n", text.replace("\r\n", ""), f"Windows {stream} has a bare line feed")
            setattr(windows_run, stream, text.replace("\r\n", "\n"))
        windows_run.stderr = linux_form(windows_run.stderr)
        return linux_run, windows_run

    def assertSameRuns(self, linux, windows):
        self.assertEqual(windows.status, linux.status, windows.stderr)
        self.assertEqual(SECONDS.sub("; N s", windows.stderr), SECONDS.sub("; N s", linux.stderr))
        self.assertEqual(windows.stdout, linux.stdout)
        self.assertEqual(windows.document is None, linux.document is None)
        if linux.document is not None:
            self.assertEqual(len(FECHA.findall(linux.document)), 1)
            self.assertEqual(FECHA.sub(b"", windows.document), FECHA.sub(b"", linux.document))

    def export(self, tables, soluc, locale):
        """Both editions over one school, the document to self.output."""
        linux, windows = self.both(["--tables", (tables,), "--soluc-dir", (soluc,), (self.output,)], locale,
                                   self.output)
        self.assertSameRuns(linux, windows)
        return linux

    def test_sample_school(self):
        for locale in LOCALES:
            with self.subTest(locale=locale):
                tables, soluc = self.school(SAMPLE)
                linux = self.export(tables, soluc, locale)
                self.assertEqual(linux.status, 0, linux.stderr)

    def test_fixture_school_and_every_variant(self):
        variants = sorted(os.listdir(os.path.join(FIXTURES, "variants")))
        self.assertTrue(variants)
        for locale in LOCALES:
            for variant in [None, *variants]:
                with self.subTest(locale=locale, variant=variant or "base"):
                    tables, soluc = self.school(variant=variant)
                    self.export(tables, soluc, locale)

    def test_failures_outside_the_tables(self):
        """A missing table, a missing output folder and a read-only output: the same message,
        naming the same file, and the output left as it was."""

        def missing_soluc(tables, soluc):
            os.remove(os.path.join(soluc, "SOLUC.DBF"))
            return self.output

        def missing_output_folder(tables, soluc):
            return os.path.join(self.folder, "no-existe", "horario.xml")

        def read_only_output(tables, soluc):
            with open(self.output, "wb") as f:
                f.write(b"el horario anterior")
            os.chmod(self.output, 0o444)
            return self.output

        for name, prepare in (("missing_soluc", missing_soluc), ("missing_output_folder", missing_output_folder),
                              ("read_only_output", read_only_output)):
            with self.subTest(case=name):
                tables, soluc = self.school()
                output = prepare(tables, soluc)
                before = sorted(os.listdir(os.path.dirname(self.output)))
                linux, windows = self.both(["--tables", (tables,), "--soluc-dir", (soluc,), (output,)], "C")
                self.assertEqual(linux.status, 1, linux.stderr)
                self.assertSameRuns(linux, windows)
                self.assertEqual(sorted(os.listdir(os.path.dirname(self.output))), before)
                if os.path.exists(self.output):
                    with open(self.output, "rb") as f:
                        self.assertEqual(f.read(), b"el horario anterior")
                    os.chmod(self.output, 0o644)
                    os.remove(self.output)

    def test_names_the_ansi_code_page_lacks_are_read_and_written_as_typed(self):
        """A school folder named "Centro Łódź" and outputs whose names Windows-1252 cannot
        hold: the same document and messages as the Linux edition, under exactly the name typed.
        The division slash (U+2215) is a letter of the name, not a way two folders up."""
        tables, _ = self.school()
        school = os.path.join(self.folder, "Centro Łódź")
        os.rename(tables, school)
        soluc = os.path.join(school, "drive_c", "ptemp")
        out = os.path.dirname(self.output)
        for name in ("Łódź.xml", "x∕..∕..∕fuera.xml", "日本.xml", "horario 📅.xml"):
            with self.subTest(name):
                output = os.path.join(out, name)
                linux, windows = self.both(["--tables", (school,), "--soluc-dir", (soluc,), (output,)],
                                           "C.UTF-8", output)
                self.assertEqual(linux.status, 0, linux.stderr)
                self.assertSameRuns(linux, windows)
                self.assertIn(name, windows.stderr)
                self.assertEqual(sorted(os.listdir(self.folder)), ["Centro Łódź", "salida"])
                self.assertEqual(os.listdir(out), [], "the document was read and removed; nothing else was written")

    def test_an_output_that_is_a_table_is_refused_whatever_the_case_or_the_way(self):
        tables, soluc = self.school()
        os.mkdir(os.path.join(self.folder, "otra"))
        environment = dict(os.environ, LC_ALL="C")
        for name, output, table in (
                ("another_case", os.path.join(tables, "aSiG.dbf"), os.path.join(tables, "Asig.DBF")),
                ("dot_dot", os.path.join(self.folder, "otra", "..", "tablas", "prof.DBF"),
                 os.path.join(tables, "PROF.DBF")),
                ("soluc", os.path.join(soluc, "soluc.dbf"), os.path.join(soluc, "SOLUC.DBF"))):
            with self.subTest(name):
                with open(table, "rb") as f:
                    before = f.read()
                output_path = "Z:" + output.replace("/", "\\")  # as typed: ".." kept
                status, out, err = run_program(
                    [WINE, WINDOWS_CLI, "--tables", windows_path(tables), "--soluc-dir", windows_path(soluc),
                     output_path], environment, self.folder)
                self.assertEqual(status, 1, err)
                table_path = windows_path(os.path.dirname(table)) + "\\" + os.path.basename(table)
                self.assertEqual(err.decode("utf-8"), "educa-export: No se puede escribir el documento en %s: es la "
                                 "tabla %s, que la exportación lee. Elija otro archivo.\r\n" % (output_path, table_path))
                with open(table, "rb") as f:
                    self.assertEqual(f.read(), before)

    def test_a_file_another_program_holds_is_said_to_be_in_use(self):
        """A table, or the document to replace, open in another program that shares it with
        nobody: the message says so, not that permission is denied, and nothing changes."""
        hold_file = os.environ.get("EDUCA_WIN_HOLD_FILE")
        if not hold_file:
            self.skipTest("EDUCA_WIN_HOLD_FILE is not set")
        tables, soluc = self.school()
        with open(self.output, "wb") as f:
            f.write(b"el horario anterior")
        environment = dict(os.environ, LC_ALL="C")
        for name, held in (("table", os.path.join(tables, "PROF.DBF")), ("document", self.output)):
            with self.subTest(name):
                holder = subprocess.Popen([WINE, hold_file, windows_path(held)], stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=environment)
                try:
                    self.assertEqual(holder.stdout.readline().strip(), b"held")
                    status, _, err = run_program(
                        [WINE, WINDOWS_CLI, "--tables", windows_path(tables), "--soluc-dir", windows_path(soluc),
                         windows_path(self.output)], environment, self.folder)
                finally:
                    holder.stdin.close()
                    holder.wait(timeout=30)
                    holder.stdout.close()
                message = err.decode("utf-8")
                self.assertEqual(status, 1, message)
                self.assertIn(windows_path(held), message)
                self.assertIn("El archivo está en uso por otro programa", message)
                self.assertNotIn("Permiso denegado", message)
                with open(self.output, "rb") as f:
                    self.assertEqual(f.read(), b"el horario anterior")
                self.assertEqual(os.listdir(os.path.dirname(self.output)), ["horario.xml"], "no temporary file")

    def test_the_document_on_standard_output_quietly(self):
        """The same bytes on both, nothing on standard error; Windows adds no CR."""
        tables, soluc = self.school()
        environment = dict(os.environ, LC_ALL="C")
        linux = run_program([LINUX_CLI, "-q", "--tables", tables, "--soluc-dir", soluc, "-"], environment)
        windows = run_program([WINE, WINDOWS_CLI, "-q", "--tables", windows_path(tables), "--soluc-dir",
                               windows_path(soluc), "-"], environment, self.folder)
        self.assertEqual((linux[0], linux[2], windows[0], windows[2]), (0, b"", 0, b""))
        self.assertTrue(linux[1].startswith(b'<?xml version="1.0"'), linux[1][:80])
        self.assertEqual(FECHA.sub(b"", windows[1]), FECHA.sub(b"", linux[1]))
        self.assertEqual(sorted(os.listdir(self.folder)), ["salida", "tablas"])  # no file left

    def test_a_program_folder_without_tables_asks_for_them(self):
        _, windows = self.both([(self.output,)], "C")
        self.assertEqual(windows.status, 1)
        self.assertRegex(windows.stderr, r"^educa-export: la carpeta del programa, .*bin, no tiene las tablas de "
                                         r"Plenhora \(Asig\.DBF\)\. Indique su carpeta con --tables CARPETA\.\r?\n$")
        self.assertFalse(os.path.exists(self.output))

    def test_usage_errors_and_version(self):
        cases = ([], ["--tables"], ["--soluc-dir"], ["--nada", "x.xml"], ["a.xml", "b.xml"], ["--", "a.xml", "b.xml"],
                 ["--version"])
        for arguments in cases:
            with self.subTest(arguments=arguments):
                linux, windows = self.both(arguments, "C")
                self.assertSameRuns(linux, windows)
                self.assertEqual(linux.status, 0 if arguments == ["--version"] else 2)

    def test_help_describes_each_system(self):
        """The same options and lines, but where SOLUC.DBF and the regional settings come from."""
        linux, windows = self.both(["--help"], "C")
        self.assertEqual((linux.status, windows.status), (0, 0))
        for system, run, own, foreign in (
                ("Linux", linux, ("$EDUCA_DRIVE_C/ptemp", "(LC_ALL, LC_NUMERIC, LC_TIME, LANG)"),
                 ("C:\\ptemp", "de Windows")),
                ("Windows", windows, ("(por omisión C:\\ptemp)", "configuración regional de Windows"),
                 ("$EDUCA_DRIVE_C", "$WINEPREFIX", "~/.wine", "LC_ALL"))):
            with self.subTest(system=system):
                for text in own:
                    self.assertIn(text, run.stdout.replace("\n ", " ").replace("\n", " "))
                for text in foreign:
                    self.assertNotIn(text, run.stdout)
                self.assertLessEqual(max(len(line) for line in run.stdout.splitlines()), 79)
        options = lambda text: re.findall(r"^  (--[a-z-]+)", text, re.MULTILINE)
        self.assertEqual(options(windows.stdout), options(linux.stdout))
        self.assertEqual(windows.stdout.splitlines()[0], linux.stdout.splitlines()[0])


class ConsoleText(unittest.TestCase):
    """educa-export.exe in a console window: what it writes is read right whatever the console's
    code page, as in a Spanish cmd.exe (850). Wine shows its console on a terminal, here a
    pseudo-terminal in UTF-8, so the characters the console got are the ones that arrive."""

    ESCAPE = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")

    def console(self, command_line):
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        pid, terminal = pty.fork()
        if pid == 0:
            os.execve(WINE, [WINE, "cmd", "/c", command_line], environment)
        output = b""
        while True:
            try:
                data = os.read(terminal, 65536)
            except OSError:
                break
            if not data:
                break
            output += data
        os.close(terminal)
        os.waitpid(pid, 0)
        # Wine draws the console with cursor moves where blanks were: read them as blanks.
        return self.ESCAPE.sub(lambda m: " " if m.group(0).endswith("C") else "", output.decode("utf-8"))

    def test_accents_on_stdout_and_stderr_in_any_code_page(self):
        program = windows_path(WINDOWS_CLI)
        for code_page in ("850", "437", "1252", "65001"):
            with self.subTest(code_page=code_page):
                shown = self.console(f"chcp {code_page} >nul & {program} --help & {program} --nada")
                for text in ("raíz SERVICIO", "muestra la versión", "mayúsculas de minúsculas",
                             "configuración regional de Windows (Panel de control, Región)",
                             "educa-export: opción desconocida '--nada'"):
                    self.assertIn(text, " ".join(shown.split()))
                self.assertNotIn("Ã", shown)


if __name__ == "__main__":
    unittest.main()
