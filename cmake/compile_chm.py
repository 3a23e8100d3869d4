#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compiles a help project with chmcmd so that the same sources give the same bytes.

chmcmd stamps the file with the time it ran, in the ITSF header and twice in #SYSTEM, and copies a
few bytes of its own memory into the keyword index's map, which differ with the addresses the
system gives it at each run. So it runs here with those addresses fixed (setarch -R), and, when
SOURCE_DATE_EPOCH is set, both time stamps are then written as that time. (It also writes the
folder it ran in into the file; the same folder gives the same bytes.)

Usage: compile_chm.py CHMCMD WORK_FOLDER PROJECT.hhp OUTPUT.chm
       compile_chm.py --stamp FILE.chm   (writes SOURCE_DATE_EPOCH into a compiled file)"""
import os
import shutil
import struct
import subprocess
import sys


def compile_project(chmcmd, work, project):
    command = [chmcmd, "--verbosity", "0", project]
    setarch = shutil.which("setarch")
    if setarch:
        done = subprocess.run([setarch, "--addr-no-randomize", *command], cwd=work,
                              stdout=subprocess.DEVNULL)
        if done.returncode == 0:
            return
    subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL, check=True)


def encint(data, at):
    """A variable-length number of the directory: 7 bits a byte, high bit set on all but the last."""
    value = 0
    while True:
        byte = data[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, at


def section0_object(data, wanted):
    """Offset and length in the file of the object called `wanted`, stored uncompressed."""
    directory = struct.unpack_from("<Q", data, 0x48)[0]
    content = struct.unpack_from("<Q", data, 0x58)[0]
    assert data[directory:directory + 4] == b"ITSP"
    chunk_size = struct.unpack_from("<I", data, directory + 0x10)[0]
    chunks = struct.unpack_from("<I", data, directory + 0x2C)[0]
    for number in range(chunks):
        chunk = directory + 0x54 + number * chunk_size
        if data[chunk:chunk + 4] != b"PMGL":
            continue
        end = chunk + chunk_size - struct.unpack_from("<I", data, chunk + 4)[0]
        at = chunk + 20
        while at < end:
            length, at = encint(data, at)
            name = data[at:at + length]
            at += length
            section, at = encint(data, at)
            offset, at = encint(data, at)
            size, at = encint(data, at)
            if name == wanted and section == 0:
                return content + offset, size
    raise ValueError("%s is not stored uncompressed" % wanted.decode())


def stamp(data, epoch):
    """Writes `epoch` (seconds since 1970) as the file's two time stamps."""
    struct.pack_into(">I", data, 0x10, epoch & 0xFFFFFFFF)
    at, size = section0_object(data, b"/#SYSTEM")
    end = at + size
    at += 4  # the version
    while at + 4 <= end:
        code, length = struct.unpack_from("<HH", data, at)
        if code == 4 and length >= 28:
            # LCID, DBCS, full-text search, KLinks, ALinks, then the time as a FILETIME.
            struct.pack_into("<Q", data, at + 4 + 20, (epoch + 11644473600) * 10000000)
        elif code == 10 and length == 4:
            struct.pack_into("<I", data, at + 4, epoch & 0xFFFFFFFF)  # the time in seconds
        at += 4 + length


def main():
    if sys.argv[1] == "--stamp":
        with open(sys.argv[2], "r+b") as f:
            data = bytearray(f.read())
            stamp(data, int(os.environ["SOURCE_DATE_EPOCH"]))
            f.seek(0)
            f.write(data)
        return
    chmcmd, work, project, output = sys.argv[1:5]
    compile_project(chmcmd, work, project)
    compiled = os.path.join(work, os.path.splitext(os.path.basename(project))[0] + ".chm")
    with open(compiled, "rb") as f:
        data = bytearray(f.read())
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch:
        stamp(data, int(epoch))
    with open(output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
