# SPDX-License-Identifier: GPL-3.0-or-later
"""educa-export as IT staff script it: exit codes, messages on stderr, an output written whole
or not at all, and the regional settings taken from the environment."""
import os
import resource
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

from e2e_support import read, without_fecha

CLI = os.environ["EDUCA_CLI"]
SCHOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "school", "base")


def write_soluc_sharing_one_memo(folder, records, memo_bytes):
    """A dBase III SOLUC.DBF with its twelve columns, TAREA a memo column whose every record
    points at block 1 of SOLUC.DBT, which holds `memo_bytes` letters."""
    columns = [("ASIG", "C", 4), ("AULA", "C", 4), ("CODGRUPO", "C", 4), ("CURSO", "C", 1),
               ("DIA", "C", 1), ("GRUPO", "C", 1), ("HORA", "C", 1), ("NIVEL", "C", 4),
               ("PROF", "C", 4), ("SESIONES", "C", 1), ("TAREA", "M", 10), ("TURNO", "C", 1)]
    record_length = 1 + sum(width for _, _, width in columns)
    header_length = 32 + 32 * len(columns) + 1
    header = struct.pack("<BBBBIHH20x", 0x83, 126, 12, 12, records, header_length, record_length)
    for name, kind, width in columns:
        header += struct.pack("<11sc4xBB14x", name.encode(), kind.encode(), width, 0)
    record = b" " + b"".join(b"%10d" % 1 if kind == "M" else b"X".ljust(width)
                             for _, kind, width in columns)
    with open(os.path.join(folder, "SOLUC.DBF"), "wb") as f:
        f.write(header + b"\r" + record * records + b"\x1a")
    blocks = 1 + (memo_bytes + 2 + 511) // 512
    with open(os.path.join(folder, "SOLUC.DBT"), "wb") as f:
        f.write(struct.pack("<I508x", blocks + 1) + b"a" * memo_bytes + b"\x1a\x1a")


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

    def export_in_address_space(self, megabytes):
        limit = megabytes << 20
        return subprocess.run([CLI, "--tables", self.tables, "--soluc-dir", self.soluc, self.output],
                              capture_output=True, text=True, timeout=120,
                              preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))

    @unittest.skipIf(os.environ.get("EDUCA_SANITIZED"), "AddressSanitizer reserves more address space than the limit")
    def test_a_document_many_times_larger_than_the_memory_is_written_whole(self):
        # Every record of SOLUC points at the one 4 MB memo: 400 MB of document from 4 MB of
        # tables, in an address space of 96 MB.
        write_soluc_sharing_one_memo(self.soluc, records=100, memo_bytes=4 << 20)
        done = self.export_in_address_space(96)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("100 SOLUCT", done.stderr)
        self.assertGreater(os.path.getsize(self.output), 100 * (4 << 20))
        with open(self.output, "rb") as f:
            f.seek(-40, os.SEEK_END)
            self.assertTrue(f.read().endswith(b'TURNO="X"/>\n\t</SOLUCT>\n</SERVICIO>\n'))
        self.assertEqual(sorted(os.listdir(self.folder)), ["horario.xml", "tablas"])

    @unittest.skipIf(os.environ.get("EDUCA_SANITIZED"), "AddressSanitizer reserves more address space than the limit")
    def test_running_out_of_memory_names_the_table_being_read(self):
        # One record whose memo of 15 MB (short of the most a memo may hold) does not fit an
        # address space of 62 MB, of which the program and its libraries take some 50.
        write_soluc_sharing_one_memo(self.soluc, records=1, memo_bytes=15 << 20)
        with open(self.output, "wb") as f:
            f.write(b"el horario anterior")
        done = self.export_in_address_space(62)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, "educa-export: No hay memoria suficiente para leer la tabla "
                         + os.path.join(self.soluc, "SOLUC.DBF") + ".\n")
        with open(self.output, "rb") as f:
            self.assertEqual(f.read(), b"el horario anterior")
        self.assertEqual(sorted(os.listdir(self.folder)), ["horario.xml", "tablas"])

    def test_a_link_in_a_school_folder_reads_that_folders_tables(self):
        # The program's folder is the folder of the path it was started by, links not followed:
        # by the link's own path, by a path relative to the current folder, and found on PATH.
        os.symlink(os.path.abspath(CLI), os.path.join(self.tables, "educa-export"))
        environment = dict(os.environ, LC_ALL="C.UTF-8", PATH=self.tables + os.pathsep + os.environ["PATH"])
        for command, cwd in ((os.path.join(self.tables, "educa-export"), None),
                             ("./educa-export", self.tables), ("educa-export", self.folder)):
            with self.subTest(command=command):
                done = subprocess.run([command, "--soluc-dir", self.soluc, self.output], capture_output=True,
                                      text=True, env=environment, cwd=cwd, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("2 SOLUCT", done.stderr)
                os.remove(self.output)

    def test_an_output_that_is_one_of_the_files_read_is_refused_and_left_whole(self):
        """However the path reaches it: as named, through "./" or "..", by a link, or as a hard
        link of another name; the table's memo file too. Nothing is read, nothing written."""
        tables, soluc = self.tables, self.soluc
        os.mkdir(os.path.join(self.folder, "otra"))
        with open(os.path.join(tables, "PROF.DBT"), "wb") as f:
            f.write(b"\x01" + bytes(511))
        os.symlink(os.path.join(tables, "GRUP.DBF"), os.path.join(self.folder, "enlace.xml"))
        os.link(os.path.join(tables, "AULA.DBF"), os.path.join(self.folder, "duro.xml"))
        cases = (
            ("as_named", os.path.join(tables, "Asig.DBF"), "la tabla " + os.path.join(tables, "Asig.DBF")),
            ("dot", os.path.join(tables, ".", "NOMASG.DBF"), "la tabla " + os.path.join(tables, "NOMASG.DBF")),
            ("dot_dot", os.path.join(self.folder, "otra", "..", "tablas", "GRUP.DBF"),
             "la tabla " + os.path.join(tables, "GRUP.DBF")),
            ("symbolic_link", os.path.join(self.folder, "enlace.xml"), "la tabla " + os.path.join(tables, "GRUP.DBF")),
            ("hard_link", os.path.join(self.folder, "duro.xml"), "la tabla " + os.path.join(tables, "AULA.DBF")),
            ("soluc", os.path.join(soluc, "SOLUC.DBF"), "la tabla " + os.path.join(soluc, "SOLUC.DBF")),
            ("memo", os.path.join(tables, "PROF.DBT"),
             os.path.join(tables, "PROF.DBT") + ", el archivo de memos de la tabla " + os.path.join(tables, "PROF.DBF")),
        )
        for name, output, what in cases:
            with self.subTest(name):
                target = os.path.realpath(output)
                with open(target, "rb") as f:
                    before = f.read()
                listing = sorted(os.listdir(os.path.dirname(target)))
                done = self.export(output)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr, "educa-export: No se puede escribir el documento en %s: es %s, que la "
                                              "exportación lee. Elija otro archivo.\n" % (output, what))
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), before)
                self.assertEqual(sorted(os.listdir(os.path.dirname(target))), listing, "no temporary file")
        self.assertEqual(self.export(self.output).returncode, 0, "the tables still read")

    def test_a_pipe_as_the_output(self):
        """A named pipe: read whole by its reader, the document it gets is the one a file gets;
        with nobody reading, an error at once, not a wait; a reader who goes away, a Spanish
        error and exit 1, never death by SIGPIPE and never a document reported as written."""
        sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples", "school")
        self.tables, self.soluc = sample, os.path.join(sample, "drive_c", "ptemp")  # 287 KB: more than a pipe holds
        pipe = os.path.join(self.folder, "tuberia.xml")
        os.mkfifo(pipe)
        self.assertEqual(self.export(self.output).returncode, 0)
        document = read(self.output)

        cases = (("read_whole", ["cat", pipe], 0, None),
                 ("nobody_reads", None, 1, "No existe el dispositivo o la dirección, o nadie lee de la tubería."),
                 ("reader_goes_away", ["head", "-c", "100", pipe], 1, "Tubería rota: quien leía dejó de leer."))
        for name, reader_command, status, reason in cases:
            with self.subTest(name):
                reader = None
                received = os.path.join(self.folder, "leido")
                if reader_command:
                    with open(received, "wb") as into:
                        reader = subprocess.Popen(reader_command, stdout=into)
                    time.sleep(0.2)  # the reader has the pipe open
                done = self.export(pipe)
                if reader:
                    reader.wait(timeout=30)
                self.assertEqual(done.returncode, status, done.stderr)
                if reason:
                    self.assertEqual(done.stderr, "educa-export: No se puede escribir el archivo %s: %s\n" % (pipe, reason))
                else:
                    self.assertEqual(without_fecha(read(received)), without_fecha(document))

    def test_a_number_column_holding_no_number_is_a_damaged_table(self):
        """Text where a number belongs is reported with the table, the column and the record, and
        nothing is written; blank stays no value. Escapes in it never reach the terminal raw."""
        aula = os.path.join(self.tables, "AULA.DBF")
        with open(aula, "rb") as f:
            original = f.read()
        records, header_length, record_length = struct.unpack_from("<IHH", original, 4)
        maxalum = 55  # MAXALUM, N(4), from the record's first byte
        for stored, shown in ((b" 30X", "30X"), (b"  3O", "3O"), (b" 1,5", "1,5"), (b" nan", "nan"),
                              (b"****", "****', que no es un número: el número no cabía en el campo al guardarse"),
                              (b"1\x1b[H", "1\\x1B[H")):
            with self.subTest(stored=stored):
                damaged = bytearray(original)
                at = header_length + 2 * record_length + maxalum  # the third record, Gimnasio
                damaged[at:at + 4] = stored
                with open(aula, "wb") as f:
                    f.write(damaged)
                done = self.export(self.output)
                self.assertEqual(done.returncode, 1, done.stderr)
                expected = "educa-export: La tabla %s está dañada: el campo 'MAXALUM' del registro 3 tiene '%s" % (aula, shown)
                self.assertTrue(done.stderr.startswith(expected), done.stderr)
                self.assertNotIn("\x1b", done.stderr)
                self.assertFalse(os.path.exists(self.output))
        damaged = bytearray(original)
        at = header_length + 2 * record_length + maxalum
        damaged[at:at + 4] = b"    "
        with open(aula, "wb") as f:
            f.write(damaged)
        self.assertEqual(self.export(self.output).returncode, 0, "a blank number is no value, not damage")

    def test_a_header_that_misplaces_the_records_is_a_damaged_table(self):
        """A header length one byte off would shift every value of every record (ABREV="101A",
        one row too many): the table is damaged, and nothing is written."""
        aula = os.path.join(self.tables, "AULA.DBF")
        with open(aula, "rb") as f:
            original = f.read()
        header_length, = struct.unpack_from("<H", original, 8)
        for change, reason in (
                (+1, "la cabecera dice que los registros empiezan en el byte %d, pero el anterior es la marca de "
                     "borrado de un registro" % (header_length + 1)),
                (-1, "el registro 1 empieza por \\x0D y no por su marca de borrado (' ' o '*'): los registros no "
                     "empiezan donde dice la cabecera")):
            with self.subTest(change=change):
                damaged = bytearray(original)
                struct.pack_into("<H", damaged, 8, header_length + change)
                with open(aula, "wb") as f:
                    f.write(damaged)
                done = self.export(self.output)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr, "educa-export: La tabla %s está dañada: %s.\n" % (aula, reason))
                self.assertFalse(os.path.exists(self.output))

    def test_usage_errors_exit_2(self):
        for arguments in ([], ["--tables"], ["--tables=", "x.xml"], ["--tables", "", "x.xml"], ["--nada", "x.xml"],
                          ["a.xml", "b.xml"]):
            with self.subTest(arguments=arguments):
                done = self.export(*arguments, tables=False)
                self.assertEqual(done.returncode, 2)
                self.assertIn("uso: educa-export", done.stderr)

    def test_help_and_version(self):
        done = self.export("--help", tables=False)
        self.assertEqual(done.returncode, 0)
        self.assertIn("--soluc-dir", done.stdout)
        self.assertRegex(done.stdout, r"\n\nInforme de los errores a: <[^<>@\s]+@[^<>@\s]+>\n$")
        done = self.export("--version", tables=False)
        self.assertEqual(done.returncode, 0)
        # GNU's layout: the program and its package, the copyright, the licence.
        self.assertRegex(done.stdout, r"^educa-export \(TransVeloraEDUCA\) \d+\.\d+\.\d+\n"
                                      r"Copyright \(C\) \d{4}(-\d{4})? .+\n"
                                      r"Licencia GPLv3\+: GPL de GNU versión 3 o posterior <https://gnu.org/licenses/gpl.html>\.\n"
                                      r"Esto es software libre: usted es libre de cambiarlo y redistribuirlo\.\n"
                                      r"No hay NINGUNA GARANTÍA, hasta donde permite la ley\.\n$")

    def test_help_and_version_that_cannot_be_written_fail(self):
        for option in ("--help", "--version"):
            with self.subTest(option=option), open("/dev/full", "w") as full:
                done = subprocess.run([CLI, option], stdout=full, stderr=subprocess.PIPE, text=True,
                                      env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=60)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr, "educa-export: no se puede escribir en la salida estándar: "
                                              "No queda espacio en el dispositivo\n")

    def test_a_dash_writes_the_document_to_the_standard_output_and_nothing_else(self):
        done = self.export(self.output)
        self.assertEqual(done.returncode, 0, done.stderr)
        before = set(os.listdir(self.folder)), set(os.listdir(self.tables))
        streamed = subprocess.run([CLI, "--tables", self.tables, "--soluc-dir", self.soluc, "-"],
                                  capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=60,
                                  cwd=self.folder)
        self.assertEqual(streamed.returncode, 0, streamed.stderr)
        self.assertEqual(without_fecha(streamed.stdout), without_fecha(read(self.output)))
        self.assertRegex(streamed.stderr.decode(), r"^educa-export: salida estándar: 3 ASIGT, .*; [0-9.]+ s\n$")
        self.assertEqual((set(os.listdir(self.folder)), set(os.listdir(self.tables))), before)  # no file left

    def test_a_reader_that_goes_away_is_an_error_not_a_signal(self):
        reader, writer = os.pipe()
        os.close(reader)
        done = subprocess.run([CLI, "--tables", self.tables, "--soluc-dir", self.soluc, "-"], stdout=writer,
                              stderr=subprocess.PIPE, text=True, env=dict(os.environ, LC_ALL="C.UTF-8"),
                              timeout=60)
        os.close(writer)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, "educa-export: No se puede escribir el documento en la salida estándar: "
                                      "Tubería rota: quien leía dejó de leer.\n")

    def test_quiet_says_nothing_on_success_and_still_reports_errors(self):
        done = self.export("--quiet", self.output)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", ""))
        self.assertTrue(os.path.exists(self.output))
        os.remove(os.path.join(self.tables, "PROF.DBF"))
        done = self.export("-q", self.output)
        self.assertEqual(done.returncode, 1)
        self.assertIn("PROF.DBF", done.stderr)

    def test_without_tables_in_the_programs_folder_it_asks_for_them(self):
        # The build's program lies in a folder with no tables, as the installed one in /usr/bin.
        done = self.export(self.output, tables=False)
        folder = os.path.dirname(os.path.abspath(CLI))
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, "educa-export: la carpeta del programa, %s, no tiene las tablas de "
                                      "Plenhora (Asig.DBF). Indique su carpeta con --tables CARPETA.\n" % folder)
        self.assertFalse(os.path.exists(self.output))


class SaveOfTheDocument(unittest.TestCase):
    """The document's save cut short, or in a folder that takes no new file: the old document
    stays whole and no temporary file is left beside it."""

    OLD = b"el horario anterior"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="educa-cli-save-")
        os.chmod(self.folder, 0o755)
        self.tables = os.path.join(self.folder, "tablas")
        shutil.copytree(SCHOOL, self.tables)
        self.soluc = os.path.join(self.tables, "drive_c", "ptemp")
        self.out_folder = os.path.join(self.folder, "salida")
        os.mkdir(self.out_folder, 0o755)
        self.output = os.path.join(self.out_folder, "horario.xml")
        with open(self.output, "wb") as f:
            f.write(self.OLD)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def command(self, as_nobody=False):
        command = [CLI, "--tables", self.tables, "--soluc-dir", self.soluc, self.output]
        if as_nobody:
            command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + command
        return command

    def save(self, as_nobody=False, file_size_limit=None):
        """educa-export run to its end, as another user or under a file size limit if asked."""
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
        return subprocess.run(self.command(as_nobody), capture_output=True, text=True, timeout=60,
                              preexec_fn=limit_file_size if file_size_limit else None)

    def assert_refused(self, done, reason):
        """The export failed to write the document for `reason`, and left the old one alone."""
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, "educa-export: No se puede escribir el archivo " + self.output
                         + ": " + reason + ".\n")
        self.assert_old_document_alone()

    def assert_old_document_alone(self):
        self.assertEqual(os.listdir(self.out_folder), ["horario.xml"])
        with open(self.output, "rb") as f:
            self.assertEqual(f.read(), self.OLD)

    def test_the_replaced_document_keeps_its_setgid_bit_access_list_and_extended_attributes(self):
        """As `sed -i` keeps them: the new file takes the old one's place with what made it
        readable by a group, or by one more user, and its own marks."""
        os.chmod(self.output, 0o2640)
        subprocess.run(["setfacl", "-m", "u:nobody:r", self.output], check=True)
        os.setxattr(self.output, "user.centro", b"IES Ejemplo")
        acl_before = subprocess.run(["getfacl", "-c", self.output], capture_output=True, text=True, check=True).stdout
        old_inode = os.stat(self.output).st_ino
        done = self.save()
        self.assertEqual(done.returncode, 0, done.stderr)
        status = os.stat(self.output)
        self.assertNotEqual(status.st_ino, old_inode, "a new file took the old one's place")
        self.assertEqual(stat.S_IMODE(status.st_mode), 0o2640)
        self.assertEqual(os.getxattr(self.output, "user.centro"), b"IES Ejemplo")
        acl_after = subprocess.run(["getfacl", "-c", self.output], capture_output=True, text=True, check=True).stdout
        self.assertEqual(acl_after, acl_before)
        self.assertIn("user:nobody:r--", acl_after)

    def save_has_begun(self, process):
        """Whether the process has its temporary file open beside the document. The file has no
        name (Linux shows it as "#inode (deleted)" among the process's open files), or a hidden
        one on file systems that cannot make such files."""
        fds = "/proc/%d/fd" % process.pid
        for fd in os.listdir(fds):
            try:
                target = os.readlink(os.path.join(fds, fd))
            except OSError:
                continue
            if target.startswith(self.out_folder + "/") and target != self.output:
                return True
        return False

    def test_any_end_during_the_save_leaves_the_old_document_and_no_temporary_file(self):
        # 300 records sharing a 1 MB memo: a document of 300 MB, whose save lasts a while.
        write_soluc_sharing_one_memo(self.soluc, records=300, memo_bytes=1 << 20)
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGKILL):
            with self.subTest(signal=signal_number.name):
                process = subprocess.Popen(self.command(), stderr=subprocess.PIPE)
                deadline = time.monotonic() + 60
                while not self.save_has_begun(process):
                    self.assertIsNone(process.poll(), "the export ended before its save was seen")
                    self.assertLess(time.monotonic(), deadline)
                    time.sleep(0.002)
                process.send_signal(signal_number)
                process.communicate(timeout=60)
                self.assertEqual(process.returncode, -signal_number)
                self.assert_old_document_alone()

    def test_file_size_limit_is_a_spanish_error(self):
        write_soluc_sharing_one_memo(self.soluc, records=20, memo_bytes=1 << 20)
        self.assert_refused(self.save(file_size_limit=4 << 20), "Fichero demasiado grande")

    def test_folder_that_takes_no_new_file_is_refused_and_the_document_left_alone(self):
        """Never rewritten in place, as `sed -i` does not: a kill half-way would leave new bytes
        before old ones. The folder is root's (0755) for a run as nobody, or read-only for the
        user who runs the tests; the document in it may be written by anybody."""
        os.chmod(self.output, 0o666)
        inode = os.stat(self.output).st_ino
        if os.geteuid() == 0:
            done = self.save(as_nobody=True)
        else:
            os.chmod(self.out_folder, 0o555)
            try:
                done = self.save()
            finally:
                os.chmod(self.out_folder, 0o755)
        self.assert_refused(done, "su carpeta no admite archivos nuevos (Permiso denegado) y el documento solo se "
                            "guarda en un archivo nuevo, que luego ocupa el lugar del anterior. El archivo no ha "
                            "cambiado")
        self.assertEqual(os.stat(self.output).st_ino, inode)


if __name__ == "__main__":
    unittest.main()
