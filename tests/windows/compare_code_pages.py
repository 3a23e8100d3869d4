# SPDX-License-Identifier: GPL-3.0-or-later
"""Both editions decode every code page the same: runs the table printer of each (the Windows
one under Wine) and compares them byte by byte. A difference is listed per page, one line per
byte: the byte, then what each edition makes of it as code points."""
import argparse
import subprocess
import sys


def tables(command):
    done = subprocess.run(command, capture_output=True, check=True, timeout=120)
    pages = {}
    for line in done.stdout.decode("ascii").splitlines():
        page, byte, *utf8 = line.split()
        pages.setdefault(int(page), {})[int(byte, 16)] = bytes(int(b, 16) for b in utf8)
    return pages


def described(utf8):
    return " ".join(f"U+{ord(c):04X}" for c in utf8.decode("utf-8")) if utf8 is not None else "(none)"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--wine", required=True)
    arguments = parser.parse_args()
    linux = tables([arguments.linux])
    windows = tables([arguments.wine, arguments.windows])

    differences = []
    for page in sorted(set(linux) | set(windows)):
        if page not in linux or page not in windows:
            differences.append(f"{page}: decoded only by the {'Linux' if page in linux else 'Windows'} edition")
            continue
        for byte in range(256):
            a, b = linux[page].get(byte), windows[page].get(byte)
            if a != b:
                differences.append(f"{page} {byte:02X}: Linux {described(a)}, Windows {described(b)}")
    print(f"{len(linux)} code pages on Linux, {len(windows)} on Windows")
    for line in differences:
        print(line)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
