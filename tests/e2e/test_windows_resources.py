# SPDX-License-Identifier: GPL-3.0-or-later
"""The resources built into the Windows edition's programs, read from the files as Windows reads
them: the manifest (supported systems, DPI, no execution level), the version information (the
version --version prints), and the window program's icon (the committed images, at 16, 32 and
48 pixels), down to the icon the running window gives the desktop.

EDUCA_WIN_PROGRAM and EDUCA_WINDOWS_CLI name the two programs, EDUCA_WINE Wine's loader. The
running window needs an X server (DISPLAY).
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zlib

import e2e_support

WINE = os.environ.get("EDUCA_WINE", "/usr/lib/wine/wine")
PROGRAMS = {"TransVeloraEDUCA": os.environ["EDUCA_WIN_PROGRAM"], "educa-export": os.environ["EDUCA_WINDOWS_CLI"]}
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ICON_FOLDER = os.path.join(ROOT, "packaging", "icon")
ICON_SIZES = (16, 32, 48)
TITLE = "Exportar datos horarios a EDUCA (Navarra)"

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
}


def wine_environment():
    environment = dict(os.environ)
    environment.setdefault("WINEDEBUG", "-all")
    environment.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    return environment


# --- the program file ------------------------------------------------------------------------

class PeFile:
    """A Windows program's header and resources: {(type, name, language): bytes}, names and
    types being numbers or strings."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        data = self.data
        if data[:2] != b"MZ":
            raise ValueError("%s: no MZ header" % path)
        pe, = struct.unpack_from("<I", data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("%s: no PE header" % path)
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic, = struct.unpack_from("<H", data, optional)
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.resource_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
        self.sections = []
        for i in range(sections):
            header = optional + optional_size + 40 * i
            _, virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, header)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset))
        self.resources = {}
        if self.resource_rva:
            self._read_directory(self.offset(self.resource_rva), 0, ())

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address %#x is in no section" % rva)

    def _read_directory(self, base, relative, path):
        data = self.data
        named, numbered = struct.unpack_from("<HH", data, base + relative + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + relative + 16 + 8 * i)
            if name & 0x80000000:
                length, = struct.unpack_from("<H", data, base + (name & 0x7FFFFFFF))
                start = base + (name & 0x7FFFFFFF) + 2
                name = data[start:start + 2 * length].decode("utf-16-le")
            if target & 0x80000000:
                self._read_directory(base, target & 0x7FFFFFFF, path + (name,))
            else:
                rva, size, _, _ = struct.unpack_from("<IIII", data, base + target)
                start = self.offset(rva)
                self.resources[path + (name,)] = data[start:start + size]

    def of_type(self, kind):
        """{(name, language): bytes} of the resources of `kind`."""
        return {key[1:]: value for key, value in self.resources.items() if key[0] == kind}


def version_tree(data, offset=0):
    """A version resource's node: (key, value, children), the value text or bytes."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    if kind == 1:  # text, its length counted in characters
        value = data[position:position + 2 * value_length].decode("utf-16-le").split("\0")[0]
        position += 2 * value_length
    else:
        value = data[position:position + value_length]
        position += value_length
    position = (position + 3) & ~3
    children = []
    while position < end:
        child = version_tree(data, position)
        children.append(child)
        position = (position + struct.unpack_from("<H", data, position)[0] + 3) & ~3
    return key, value, children


def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    position, header, compressed = 8, None, b""
    while position < len(data):
        length, kind = struct.unpack_from(">I4s", data, position)
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0), (path, header)
    raw = zlib.decompress(compressed)
    stride = 4 * width
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - 4] if x >= 4 else 0
            up = previous[x]
            corner = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                guess = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                row[x] = (row[x] + guess) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, rows


def icon_image_rows(image):
    """(width, height, bits per pixel, rows of RGBA bytes, top row first) of an icon resource's
    image, a bitmap with its AND mask."""
    size, width, height, _, bits = struct.unpack_from("<IiiHH", image, 0)
    height //= 2  # the colour bitmap and the mask
    rows = []
    if bits == 32:
        for y in range(height):
            start = size + 4 * width * (height - 1 - y)
            bgra = image[start:start + 4 * width]
            rows.append(b"".join(bytes((bgra[x + 2], bgra[x + 1], bgra[x], bgra[x + 3]))
                                 for x in range(0, len(bgra), 4)))
    return width, height, bits, rows


def committed_icon_rows(size):
    return read_png(os.path.join(ICON_FOLDER, "TransVeloraEDUCA-%d.png" % size))[2]


def different_pixels(rows, expected):
    """How many pixels of two images differ, or None when their sizes do."""
    if [len(row) for row in rows] != [len(row) for row in expected]:
        return None
    return sum(row[x:x + 4] != other[x:x + 4] for row, other in zip(rows, expected) for x in range(0, len(row), 4))


def elements_named(root, local_name):
    """The elements of an XML tree called `local_name`, whatever their namespace."""
    return [element for element in root.iter() if element.tag.split("}")[-1] == local_name]


def printed_version(name):
    """The version `name` --version prints under Wine: the text after the program's name."""
    done = subprocess.run([WINE, PROGRAMS[name], "--version"], capture_output=True, timeout=120,
                          env=wine_environment())
    output = done.stdout.decode("utf-8")
    # GNU's layout: "NAME (TransVeloraEDUCA) VERSION" or "TransVeloraEDUCA VERSION" first.
    match = re.match(re.escape(name) + r"(?: \(TransVeloraEDUCA\))? (\S+)\r?\nCopyright ", output)
    if done.returncode != 0 or not match:
        raise AssertionError("%s --version: %r, exit %d, %s" % (name, output, done.returncode, done.stderr))
    return match.group(1)


# --- the tests -------------------------------------------------------------------------------

class Header(unittest.TestCase):

    def test_both_programs_are_32_bit(self):
        for name, path in PROGRAMS.items():
            with self.subTest(program=name):
                pe = PeFile(path)
                self.assertEqual((pe.machine, pe.magic), (0x14C, 0x10B), "i386, PE32")


class Manifest(unittest.TestCase):
    """One manifest, resource 1 as Windows looks for it in a program, with the systems it was
    made for, declared unaware of the DPI as its host is, and no execution level, so that the
    file system is virtualized for it as for its host."""

    def manifest(self, name):
        manifests = PeFile(PROGRAMS[name]).of_type(RT_MANIFEST)
        self.assertEqual([key[0] for key in manifests], [1], "one manifest, resource 1")
        return ElementTree.fromstring(next(iter(manifests.values())))

    def test_manifest_of_each_program(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                root = self.manifest(name)
                self.assertEqual(root.tag, "{urn:schemas-microsoft-com:asm.v1}assembly")
                systems = {element.get("Id").lower() for element in elements_named(root, "supportedOS")}
                self.assertLessEqual(SUPPORTED_OS, systems)
                self.assertEqual([element.text.strip() for element in elements_named(root, "dpiAware")], ["false"])
                # Windows 10 and later prefer this one to dpiAware.
                self.assertEqual(elements_named(root, "dpiAwareness"), [])
                self.assertEqual(elements_named(root, "trustInfo"), [])
                self.assertEqual(elements_named(root, "requestedExecutionLevel"), [])


class VersionInformation(unittest.TestCase):
    """The version information Explorer and the installer show: in Spanish, with the version
    --version prints, as text and as numbers."""

    def test_version_information_of_each_program(self):
        with open(os.path.join(ROOT, "packaging", "linux", "copyright"), encoding="utf-8") as f:
            holder = re.search(r"^Copyright: (.+)$", f.read(), re.M).group(1)
        for name, path in PROGRAMS.items():
            with self.subTest(program=name):
                version = printed_version(name)
                resources = PeFile(path).of_type(RT_VERSION)
                self.assertEqual(list(resources), [(1, 0x0C0A)], "one, in Spanish")
                key, fixed, children = version_tree(next(iter(resources.values())))
                self.assertEqual(key, "VS_VERSION_INFO")
                signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
                self.assertEqual(signature, 0xFEEF04BD)
                numbers = [int(part) for part in version.split(".")] + [0] * (4 - len(version.split(".")))
                expected = (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
                self.assertEqual((file_ms, file_ls), expected)
                self.assertEqual((product_ms, product_ls), expected)

                blocks = {child[0]: child for child in children}
                tables = blocks["StringFileInfo"][2]
                self.assertEqual([table[0].lower() for table in tables], ["0c0a04b0"], "Spanish, Unicode")
                strings = {entry[0]: entry[1] for entry in tables[0][2]}
                translation = blocks["VarFileInfo"][2][0]
                self.assertEqual(translation[0], "Translation")
                self.assertEqual(struct.unpack("<HH", translation[1]), (0x0C0A, 1200))

                self.assertEqual(strings["FileVersion"], version)
                self.assertEqual(strings["ProductVersion"], version)
                self.assertEqual(strings["ProductName"], "TransVeloraEDUCA")
                self.assertEqual(strings["InternalName"], name)
                self.assertEqual(strings["OriginalFilename"], name + ".exe")
                self.assertIn(holder, strings["LegalCopyright"])
                self.assertIn("GPL-3.0-or-later", strings["LegalCopyright"])
                self.assertTrue(strings["FileDescription"].strip())
                self.assertTrue(strings["CompanyName"].strip())


class Icon(unittest.TestCase):
    """The window program's icon: the committed images, 32-bit with alpha, at every size."""

    def test_icon_group_holds_the_committed_images(self):
        pe = PeFile(PROGRAMS["TransVeloraEDUCA"])
        groups = pe.of_type(RT_GROUP_ICON)
        self.assertEqual(len(groups), 1, "one icon, the program's")
        group = next(iter(groups.values()))
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual(kind, 1)
        images = {name: data for (name, _), data in pe.of_type(RT_ICON).items()}
        sizes = []
        for i in range(count):
            width, height, _, _, _, bits, _, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            width, height, image_bits, rows = icon_image_rows(images[image_id])
            self.assertEqual((bits, image_bits), (32, 32))
            self.assertEqual(width, height)
            sizes.append(width)
            with self.subTest(size=width):
                alpha = {row[x] for row in rows for x in range(3, len(row), 4)}
                self.assertTrue({0, 255} <= alpha, "transparent around, opaque inside")
                self.assertEqual(different_pixels(rows, committed_icon_rows(width)), 0, "pixels unlike packaging/icon/")
        self.assertEqual(sorted(sizes), list(ICON_SIZES))

    def test_committed_images_are_what_the_generator_draws(self):
        folder = tempfile.mkdtemp(prefix="educa-icon-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        subprocess.run([sys.executable, os.path.join(ICON_FOLDER, "make-icon.py"), folder], check=True, timeout=120)
        for size in ICON_SIZES:
            with self.subTest(size=size):
                drawn = read_png(os.path.join(folder, "TransVeloraEDUCA-%d.png" % size))[2]
                self.assertEqual(different_pixels(drawn, committed_icon_rows(size)), 0,
                                 "run packaging/icon/make-icon.py and commit what it writes")
        with open(os.path.join(folder, "TransVeloraEDUCA.ico"), "rb") as drawn, \
                open(os.path.join(ICON_FOLDER, "TransVeloraEDUCA.ico"), "rb") as committed:
            self.assertTrue(drawn.read() == committed.read(),
                            "TransVeloraEDUCA.ico: run packaging/icon/make-icon.py and commit what it writes")


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server (DISPLAY)")
class WindowIcon(unittest.TestCase):
    """The running window's class icon, large and small, reaches the desktop: Wine hands a
    window's icons to the X server as the window's _NET_WM_ICON."""

    def test_window_shows_the_programs_icon(self):
        folder = tempfile.mkdtemp(prefix="educa-win-icon-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        program = shutil.copy(PROGRAMS["TransVeloraEDUCA"], folder)
        process = subprocess.Popen([WINE, program], cwd=folder, env=wine_environment(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(self.stop, process)

        def icons():
            for window in self.windows(process.pid):
                found = self.net_wm_icons(window)
                if found:
                    return found
            return None
        found = e2e_support.wait_for(icons, "the window's icon", timeout=60.0)
        for size in (16, 32):
            with self.subTest(size=size):
                self.assertIn(size, found)
                self.assertEqual(different_pixels(found[size], committed_icon_rows(size)), 0,
                                 "the window's icon is not the program's")

    @staticmethod
    def stop(process):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
        process.wait(timeout=30)

    @staticmethod
    def windows(pid):
        done = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--name", "^" + re.escape(TITLE) + "$"],
                              capture_output=True, text=True, timeout=30)
        return done.stdout.split()

    @staticmethod
    def net_wm_icons(window):
        """{size: rows of RGBA bytes} of a window's _NET_WM_ICON: width, height, then one ARGB
        number a pixel, for each image."""
        done = subprocess.run(["xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", " $0+\n",
                               "_NET_WM_ICON"], capture_output=True, text=True, timeout=30)
        numbers = [int(n) for n in re.findall(r"\d+", done.stdout.partition(" ")[2])] if done.returncode == 0 else []
        icons = {}
        while len(numbers) >= 2:
            width, height = numbers[:2]
            pixels = numbers[2:2 + width * height]
            del numbers[:2 + width * height]
            rows = []
            for y in range(height):
                row = pixels[y * width:(y + 1) * width]
                rows.append(b"".join(bytes(((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24)) for p in row))
            if width == height:
                icons[width] = rows
        return icons


if __name__ == "__main__":
    unittest.main()
