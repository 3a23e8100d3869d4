#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a SOLUC.DBF of ROWS records made from the sample school's, for the benchmarks.

    make_large_soluc.py SAMPLE_SOLUC.DBF OUT_SOLUC.DBF ROWS

How the rows are made:
- the header (and its field descriptors) is the sample's, byte for byte, except the record
  count (a 32-bit little-endian number at offset 4), which becomes ROWS;
- the records are the sample's live records (those marked deleted are left out), repeated in
  their order, cycle after cycle, until there are ROWS of them (the last cycle may stop short);
- in cycles after the first, TAREA (a character column) holds the cycle's number, 1, 2, 3...,
  left-aligned and blank-padded, so no two records of the file are the same; the first cycle
  is the sample as it is;
- the file ends with the end-of-file byte 0x1A.
The file is written as it goes: memory holds one cycle, whatever ROWS is.
"""
import struct
import sys


def fields(header):
    """(name, offset in the record, length) of each column; offset 0 is the deletion flag."""
    found = []
    offset = 1
    for start in range(32, len(header) - 1, 32):
        if header[start] == 0x0D:
            break
        name = header[start:start + 11].split(b"\0", 1)[0].decode("ascii")
        length = header[start + 16]
        found.append((name, offset, length))
        offset += length
    return found


def main():
    if len(sys.argv) != 4:
        raise SystemExit("usage: " + __doc__.splitlines()[2].strip())
    sample, output, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])

    with open(sample, "rb") as f:
        head = f.read(32)
        count, header_length, record_length = struct.unpack("<IHH", head[4:12])
        header = head + f.read(header_length - 32)
        data = f.read(count * record_length)
    records = [data[i:i + record_length] for i in range(0, len(data), record_length)]
    records = [r for r in records if len(r) == record_length and r[:1] != b"*"]
    if not records:
        raise SystemExit("%s has no records" % sample)
    column = {name.upper(): (offset, length) for name, offset, length in fields(header)}
    if "TAREA" not in column:
        raise SystemExit("%s has no TAREA column" % sample)
    tarea, width = column["TAREA"]
    cycles = -(-rows // len(records))
    if len(str(cycles - 1)) > width:
        raise SystemExit("%d rows need %d cycles: more than TAREA (%d characters) can number"
                         % (rows, cycles, width))

    cycle = bytearray(b"".join(records))
    with open(output, "wb") as out:
        out.write(header[:4] + struct.pack("<I", rows) + header[8:])
        left = rows
        for n in range(cycles):
            if n > 0:
                mark = str(n).encode("ascii").ljust(width)
                for start in range(tarea, len(cycle), record_length):
                    cycle[start:start + width] = mark
            take = min(left, len(records))
            out.write(cycle if take == len(records) else cycle[:take * record_length])
            left -= take
        out.write(b"\x1a")


if __name__ == "__main__":
    main()
