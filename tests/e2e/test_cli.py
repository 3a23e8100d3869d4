# SPDX-License-Identifier: GPL-3.0-or-later
"""educa-export as IT staff script it: exit codes, messages on stderr, an output written whole
or not at all, and the regional settings taken from the environment."""
import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

CLI = os.environ["EDUCA_CLI"]
SCHOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "school", "base")


class Cli(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="educa-cli-")
        self.tables = os.path.join(self.folder, "tablas")
        shutil.copytree(SCHOOL, self.tables)
        self.soluc = os.path.join(self.tables, "drive_c", "ptemp")
        self.output = os.path.join(self.folder, "horario.xml")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def export(self, *arguments, locale="C.UTF-8", tables=True):
        options = ["--tables", self.tables, "--soluc-dir", self.soluc] if tables else []
        environment = dict(os.environ, LC_ALL=locale)
        return subprocess.run([CLI, *options, *arguments], capture_output=True, text=True,
                              env=environment, timeout=60)

    def test_writes_the_document_and_summarises_on_stderr(self):
        done = self.export(self.output)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "")
        self.assertIn("3 ASIGT, 3 NOMASIGT, 3 PROFT, 4 GRUPT, 2 AULAT, 2 SOLUCT", done.stderr)
        root = ElementTree.parse(self.output).getroot()
        self.assertEqual([section.tag for section in root],
                         ["ASIGT", "NOMASIGT", "PROFT", "GRUPT", "AULAT", "SOLUCT"])

    def test_decimal_separator_follows_the_locale(self):
        for locale, activ in (("es_ES.UTF-8", "0,5"), ("C", "0.5")):
            with self.subTest(locale=locale):
                done = self.export(self.output, locale=locale)
                self.assertEqual(done.returncode, 0, done.stderr)
                root = ElementTree.parse(self.output).getroot()
                self.assertEqual(root.find("NOMASIGT")[1].get("ACTIV"), activ)

    def test_failure_reports_on_stderr_and_leaves_the_output_as_it_was(self):
        os.remove(os.path.join(self.soluc, "SOLUC.DBF"))
        with open(self.output, "wb") as f:
            f.write(b"el horario anterior")
        done = self.export(self.output)
        self.assertEqual(done.returncode, 1)
        self.assertIn(os.path.join(self.soluc, "SOLUC.DBF"), done.stderr)
        self.assertTrue(done.stderr.startswith("educa-export: "))
        with open(self.output, "rb") as f:
            self.assertEqual(f.read(), b"el horario anterior")
        self.assertEqual(sorted(os.listdir(self.folder)), ["horario.xml", "tablas"])

    def test_missing_output_folder_is_an_error(self):
        done = self.export(os.path.join(self.folder, "no-existe", "horario.xml"))
        self.assertEqual(done.returncode, 1)
        self.assertIn("no-existe", done.stderr)

    def test_field_error_has_the_windows_words(self):
        shutil.copy(os.path.join(SCHOOL, "..", "variants", "PROF_no_email.DBF"),
                    os.path.join(self.tables, "PROF.DBF"))
        done = self.export(self.output)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, "educa-export: wwTableProfesor: No se encuentra el campo 'EMAIL'\n")
        self.assertFalse(os.path.exists(self.output))

    def test_usage_errors_exit_2(self):
        for arguments in ([], ["--tables"], ["--nada", "x.xml"], ["a.xml", "b.xml"]):
            with self.subTest(arguments=arguments):
                done = self.export(*arguments, tables=False)
                self.assertEqual(done.returncode, 2)
                self.assertIn("uso: educa-export", done.stderr)

    def test_help_and_version(self):
        done = self.export("--help", tables=False)
        self.assertEqual(done.returncode, 0)
        self.assertIn("--soluc-dir", done.stdout)
        done = self.export("--version", tables=False)
        self.assertEqual(done.returncode, 0)
        self.assertRegex(done.stdout, r"^educa-export \d+\.\d+\.\d+\n$")


if __name__ == "__main__":
    unittest.main()
