#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Two builds of educa-export, run on the same schools, must give the same documents, messages
and exit codes: a check for changes to the export that should change nothing a user sees.

    scripts/compare-exports.py OLD NEW [--damaged N] [--seed S] [--wine] [--verbose]

OLD and NEW are two educa-export programs (with --wine, two educa-export.exe, run under Wine
with the WINEPREFIX of the environment). The schools:
  - the sample school, and the test school with each of its variant tables in turn;
  - the test school with each table of tests/fixtures/dbf as its timetable (SOLUC);
  - N schools (500 unless told) damaged at random from the sample school or the test school:
    bytes flipped in the header, the column descriptors or the records, the file cut short or
    lengthened, the record count or header length changed, a column's type or length changed.
For each school both programs write into an empty folder of their own. Compared: the exit code,
standard error (its output path and the seconds taken aside), the document (its fecha aside),
and that the folder holds nothing else (no temporary file left). Prints each difference and a
summary; exits 1 if any.
"""
import argparse
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(ROOT, "samples", "school")
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "school")
DBF_FIXTURES = os.path.join(ROOT, "tests", "fixtures", "dbf")
TABLES = ["Asig.DBF", "NOMASG.DBF", "PROF.DBF", "GRUP.DBF", "AULA.DBF", "drive_c/ptemp/SOLUC.DBF"]
WINE = "/usr/lib/wine/wine"


def copy_school(source, target):
    shutil.copytree(source, target, ignore=shutil.ignore_patterns("*.py", "*.md", "help"))


def table_path(school, name):
    """The school's file for a table named as in the variants (AULA, Asig, SOLUC...)."""
    if name.upper() == "SOLUC":
        return os.path.join(school, "drive_c", "ptemp", "SOLUC.DBF")
    return os.path.join(school, "Asig.DBF" if name.upper() == "ASIG" else name.upper() + ".DBF")


def put_table(school, name, source):
    """`source` (and its memo file, if any) as the school's table `name`."""
    target = table_path(school, name)
    for path in (target, os.path.splitext(target)[0] + ".DBT", os.path.splitext(target)[0] + ".FPT"):
        if os.path.exists(path):
            os.remove(path)
    shutil.copyfile(source, target)
    for memo in (".DBT", ".FPT", ".dbt", ".fpt"):
        if os.path.exists(os.path.splitext(source)[0] + memo):
            shutil.copyfile(os.path.splitext(source)[0] + memo, os.path.splitext(target)[0] + memo.upper())


def damage(path, rng):
    """One random kind of damage to the dBase file at `path`; returns what was done."""
    data = bytearray(open(path, "rb").read())
    if len(data) < 32:
        return "too short to damage"
    header = struct.unpack_from("<H", data, 8)[0]
    kind = rng.choice(["flip-header", "flip-columns", "flip-records", "cut", "lengthen", "count", "header-length",
                       "column-type", "column-length", "flip-many"])
    if kind == "flip-header":
        at = rng.randrange(0, 32)
        data[at] = rng.randrange(256)
    elif kind == "flip-columns":
        at = rng.randrange(32, max(33, min(header, len(data))))
        data[at % len(data)] = rng.randrange(256)
    elif kind == "flip-records":
        for _ in range(rng.randint(1, 40)):
            at = rng.randrange(min(header, len(data) - 1), len(data))
            data[at] = rng.choice([0, 0x1A, 0x22, 0x26, 0x3C, 0x80, 0xC3, 0xFF, rng.randrange(256)])
    elif kind == "cut":
        del data[rng.randrange(0, len(data)):]
    elif kind == "lengthen":
        data += bytes(rng.randrange(256) for _ in range(rng.randint(1, 4000)))
    elif kind == "count":
        struct.pack_into("<I", data, 4, rng.choice([0, 1, 2**31 - 1, 2**32 - 1, rng.randrange(2**32),
                                                    struct.unpack_from("<I", data, 4)[0] + rng.randint(-5, 5) & 0xFFFFFFFF]))
    elif kind == "header-length":
        struct.pack_into("<H", data, 8, rng.choice([0, 1, 31, 32, 33, 65535, rng.randrange(65536), header + 32]))
    elif kind in ("column-type", "column-length"):
        columns = max(1, (header - 33) // 32)
        at = 32 + 32 * rng.randrange(columns)
        if at + 17 < len(data):
            if kind == "column-type":
                data[at + 11] = ord(rng.choice("CNFLDMIBTY@+O0GPVQ?"))
            else:
                data[at + 16] = rng.choice([0, 1, 254, 255, rng.randrange(256)])
    else:
        for _ in range(rng.randint(1, 200)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    open(path, "wb").write(bytes(data))
    return kind


def schools(work, damaged, seed):
    """(name, folder) for each school to run, made under `work`."""
    made = []

    def new(name, source):
        folder = os.path.join(work, "school-%04d" % len(made))
        copy_school(source, folder)
        made.append((name, folder))
        return folder

    new("sample", SAMPLE)
    new("fixtures/base", os.path.join(FIXTURES, "base"))
    for variant in sorted(os.listdir(os.path.join(FIXTURES, "variants"))):
        table = variant.split("_")[1 if variant.startswith("empty_") else 0].split(".")[0]
        put_table(new("variant " + variant, os.path.join(FIXTURES, "base")), table,
                  os.path.join(FIXTURES, "variants", variant))
    for fixture in sorted(os.listdir(DBF_FIXTURES)):
        if fixture.upper().endswith(".DBF"):
            put_table(new("SOLUC = dbf/" + fixture, os.path.join(FIXTURES, "base")), "SOLUC",
                      os.path.join(DBF_FIXTURES, fixture))
    rng = random.Random(seed)
    for i in range(damaged):
        source = SAMPLE if i % 2 == 0 else os.path.join(FIXTURES, "base")
        folder = new("damaged", source)
        done = []
        for table in rng.sample(TABLES, rng.choice([1, 1, 1, 2, 3])):
            done.append(table.split("/")[-1] + ": " + damage(os.path.join(folder, table), rng))
        made[-1] = ("damaged #%d (%s; %s)" % (i, os.path.basename(source), ", ".join(done)), folder)
    return made


def run(program, school, out, wine):
    """(exit code, standard error, document bytes or None, other files in the output folder)."""
    folder = os.path.dirname(out)
    arguments = ["--tables", school, "--soluc-dir", os.path.join(school, "drive_c", "ptemp"), out]
    if wine:
        arguments = [WINE, program] + ["Z:" + a.replace("/", "\\") if a.startswith("/") else a for a in arguments]
    else:
        arguments = [program] + arguments
    result = subprocess.run(arguments, capture_output=True, timeout=600)
    error = result.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
    error = error.replace(out, "OUT").replace("Z:" + out.replace("/", "\\"), "OUT")
    error = re.sub(r"; [0-9.]+ s\n", "; S s\n", error)
    document = None
    if os.path.exists(out):
        document = re.sub(rb' fecha="[^"]*"', b' fecha=""', open(out, "rb").read(), count=1)
    others = sorted(set(os.listdir(folder)) - {os.path.basename(out)})
    return result.returncode, error, document, others


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--damaged", type=int, default=500)
    parser.add_argument("--seed", type=int, default=20261213)
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--verbose", action="store_true", help="print each school's outcome")
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="compare-exports-")
    try:
        differences = 0
        outcomes = {}
        every = schools(work, options.damaged, options.seed)
        for name, school in every:
            results = []
            for which, program in (("old", options.old), ("new", options.new)):
                folder = os.path.join(work, "out-" + which)
                shutil.rmtree(folder, ignore_errors=True)
                os.mkdir(folder)
                results.append(run(program, school, os.path.join(folder, "horario.xml"), options.wine))
            old, new = results
            outcome = "written" if old[0] == 0 else "refused"
            outcomes[outcome] = outcomes.get(outcome, 0) + 1
            if options.verbose:
                print("%s: exit %d, %s" % (name, new[0], new[1].strip().splitlines()[-1:] or ""))
            for label, a, b in (("exit code", old[0], new[0]), ("message", old[1], new[1]),
                                ("document", old[2], new[2]), ("files left", old[3], new[3])):
                if a != b:
                    differences += 1
                    shown = (lambda v: (v[:300] + b"..." if len(v) > 300 else v) if isinstance(v, bytes) else v)
                    print("DIFFERENT %s: %s\n  old: %r\n  new: %r" % (label, name, shown(a) if a else a,
                                                                     shown(b) if b else b))
            if new[3]:
                differences += 1
                print("LEFT BEHIND: %s: %s" % (name, new[3]))
        print("%d schools (%s), %d differences" % (
            len(every), ", ".join("%d %s" % (n, k) for k, n in sorted(outcomes.items())), differences))
        return 1 if differences else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
