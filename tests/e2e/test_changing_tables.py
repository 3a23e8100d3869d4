# SPDX-License-Identifier: GPL-3.0-or-later
"""A table that another program cuts short while educa-export reads it (Plenhora recalculating,
a dBase PACK): the export stops with a message that names the table, exit status 1, and the
output as it was. Never a signal that ends the process.

The cut is made at a known moment: once the program has the large SOLUC.DBF open, it is
stopped (SIGSTOP), the file is cut to its header, and it goes on (SIGCONT).

Environment: EDUCA_CLI (the Linux edition's educa-export), or EDUCA_WINDOWS_CLI and EDUCA_WINE
(the Windows edition, under Wine)."""
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

from e2e_support import windows_path

HERE = os.path.dirname(os.path.abspath(__file__))
SCHOOL = os.path.join(HERE, "..", "fixtures", "school", "base")
WINDOWS_CLI = os.environ.get("EDUCA_WINDOWS_CLI")
WINE = os.environ.get("EDUCA_WINE", "/usr/lib/wine/wine")
RECORDS = 2_000_000


def enlarge(table, records):
    """Rewrites `table` with `records` records, its own live records over and over; gives the
    length of its header."""
    with open(table, "rb") as f:
        data = f.read()
    count, header_length, record_length = struct.unpack_from("<IHH", data, 4)
    rows = [data[header_length + i * record_length:header_length + (i + 1) * record_length] for i in range(count)]
    cycle = b"".join(row for row in rows if row[:1] != b"*")
    per_cycle = len(cycle) // record_length
    body = cycle * (records // per_cycle) + cycle[:records % per_cycle * record_length]
    with open(table, "wb") as f:
        f.write(data[:4] + struct.pack("<I", records) + data[8:header_length] + body + b"\x1a")
    return header_length


def holders(path):
    """The processes that have `path` open."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            folder = f"/proc/{pid}/fd"
            if any(os.readlink(os.path.join(folder, fd)) == path for fd in os.listdir(folder)):
                found.append(int(pid))
        except OSError:
            continue
    return found


class TableCutWhileRead(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="educa-cut-")
        self.tables = os.path.join(self.folder, "tablas")
        shutil.copytree(SCHOOL, self.tables)
        self.soluc_dir = os.path.join(self.tables, "drive_c", "ptemp")
        self.soluc = os.path.realpath(os.path.join(self.soluc_dir, "SOLUC.DBF"))
        self.header_length = enlarge(self.soluc, RECORDS)
        self.output = os.path.join(self.folder, "horario.xml")
        with open(self.output, "wb") as f:
            f.write(b"el horario anterior")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def command(self):
        if WINDOWS_CLI:
            return [WINE, WINDOWS_CLI, "--tables", windows_path(self.tables), "--soluc-dir",
                    windows_path(self.soluc_dir), windows_path(self.output)]
        return [os.environ["EDUCA_CLI"], "--tables", self.tables, "--soluc-dir", self.soluc_dir, self.output]

    def test_cut_table_is_an_error_that_names_it(self):
        with tempfile.TemporaryFile() as err:
            program = subprocess.Popen(self.command(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=err, env=dict(os.environ, LC_ALL="C.UTF-8"))
            try:
                # Open in two looks 50 ms apart: the program's reading of it, not the glance it
                # takes at every table first to be sure the output is none of them.
                deadline = time.monotonic() + 60
                readers = []
                while not readers and program.poll() is None and time.monotonic() < deadline:
                    if holders(self.soluc):
                        time.sleep(0.05)
                        readers = holders(self.soluc)
                self.assertTrue(readers, "the program never had SOLUC.DBF open")
                for pid in readers:
                    os.kill(pid, signal.SIGSTOP)
                os.truncate(self.soluc, self.header_length)
                for pid in readers:
                    os.kill(pid, signal.SIGCONT)
                status = program.wait(timeout=120)
            finally:
                if program.poll() is None:
                    program.kill()
            err.seek(0)
            stderr = err.read().decode()
        self.assertEqual(status, 1, stderr)
        table = windows_path(self.soluc) if WINDOWS_CLI else self.soluc
        self.assertEqual(stderr.replace("\r\n", "\n"),
                         f"educa-export: No se puede leer la tabla {table}: "
                         "el archivo ha cambiado o se ha acortado mientras se leía.\n")
        with open(self.output, "rb") as f:
            self.assertEqual(f.read(), b"el horario anterior")
        self.assertEqual(sorted(os.listdir(self.folder)), ["horario.xml", "tablas"])


if __name__ == "__main__":
    unittest.main()
