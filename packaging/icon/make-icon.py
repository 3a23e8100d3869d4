#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the program's icon: a timetable sheet handing its data over an arrow to a document.

    packaging/icon/make-icon.py [FOLDER]

writes TransVeloraEDUCA-16.png, -32.png, -48.png and TransVeloraEDUCA.ico (the same three
images, 32-bit with alpha) into FOLDER, by default this script's own. The output is committed,
so that building needs no image tool; run this again after a change and commit what it writes.
The same script always writes the same bytes.

Each size has its own drawing on whole pixels, so that straight edges stay sharp: the 16-pixel
image is a hand-placed pixel map; the larger ones are shapes whose slanted and rounded edges are
smoothed by sampling each pixel on a fine grid. Standard library only.
"""
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48)
SAMPLES = 8  # per pixel and axis

# The window's bands: warm at the top (#FFEEDD .. #F9D37D), cool at the bottom
# (#CCD8E6 .. #C2CDFE); the darker shades draw the outlines.
OUTLINE = (0x3E, 0x50, 0x78)
PAPER = (0xFF, 0xFF, 0xFF)
HEADER_TOP = (0xFF, 0xE4, 0xB8)
HEADER_BOTTOM = (0xF5, 0xC2, 0x55)
GRID = (0xA9, 0xB8, 0xD8)
WARM_CELL = (0xF9, 0xD3, 0x7D)
COOL_CELL = (0xA9, 0xBB, 0xF5)
DOCUMENT_TOP = (0xF4, 0xF7, 0xFC)
DOCUMENT_BOTTOM = (0xC2, 0xCD, 0xFE)
FOLD = (0xCC, 0xD8, 0xE6)
TEXT_LINE = (0x6F, 0x82, 0xB0)
ARROW = (0x2E, 0x9A, 0x3C)
ARROW_LIGHT = (0x5C, 0xC2, 0x68)
ARROW_OUTLINE = (0x17, 0x5E, 0x22)
ARROW_SMALL = (0x1F, 0x88, 0x30)


class Canvas:
    """Straight RGBA pixels, 0.0 to 1.0, painted over with coverage-weighted colour."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]

    def paint(self, inside, box, colour):
        """Covers the pixels in `box` (x0, y0, x1, y1) where inside(x, y) holds for the pixel's
        samples. `colour` is an (r, g, b) or a function of the pixel's row giving one."""
        x0, y0, x1, y1 = (int(v) for v in box)
        x0, y0 = max(x0, 0), max(y0, 0)
        x1, y1 = min(x1 + 1, self.size), min(y1 + 1, self.size)
        step = 1.0 / SAMPLES
        offsets = [(i + 0.5) * step for i in range(SAMPLES)]
        for y in range(y0, y1):
            rgb = colour(y) if callable(colour) else colour
            for x in range(x0, x1):
                hits = sum(1 for dy in offsets for dx in offsets if inside(x + dx, y + dy))
                if hits:
                    self.blend(x, y, rgb, hits / (SAMPLES * SAMPLES))

    def blend(self, x, y, rgb, alpha):
        r, g, b, a = self.pixels[y][x]
        out = alpha + a * (1 - alpha)
        mix = [(c / 255.0 * alpha + old * a * (1 - alpha)) / out for c, old in zip(rgb, (r, g, b))]
        self.pixels[y][x] = (*mix, out)

    def rgba_rows(self):
        """Rows of bytes R, G, B, A, top row first."""
        rows = []
        for row in self.pixels:
            data = bytearray()
            for r, g, b, a in row:
                data += bytes(round(v * 255) for v in (r, g, b, a))
            rows.append(bytes(data))
        return rows


def rect(canvas, x0, y0, x1, y1, colour, radius=0.0):
    """A rectangle from (x0, y0) to (x1, y1), corners rounded by `radius`."""
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    canvas.paint(inside, (x0, y0, x1, y1), colour)


def polygon(canvas, points, colour):
    """A polygon, filled by the even-odd rule."""
    def inside(x, y):
        crossings = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                crossings = not crossings
        return crossings
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    canvas.paint(inside, (min(xs), min(ys), max(xs), max(ys)), colour)


def gradient(top_colour, bottom_colour, top, bottom):
    """A vertical gradient from row `top` to row `bottom - 1`."""
    def colour(y):
        t = 0.0 if bottom - top <= 1 else min(max((y - top) / (bottom - top - 1), 0.0), 1.0)
        return tuple(round(a + (b - a) * t) for a, b in zip(top_colour, bottom_colour))
    return colour


def inset(points, distance):
    """A convex polygon, its points clockwise on the screen, with every edge moved `distance`
    inwards: the inside of a border of that width."""
    n = len(points)
    lines = []
    for i in range(n):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
        dx, dy = bx - ax, by - ay
        length = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / length, dx / length  # the inward normal, y growing downwards
        lines.append((ax + nx * distance, ay + ny * distance, dx, dy))
    out = []
    for i in range(n):
        px, py, dx, dy = lines[i - 1]
        qx, qy, ex, ey = lines[i]
        det = dx * ey - dy * ex
        t = ((qx - px) * ey - (qy - py) * ex) / det
        out.append((px + dx * t, py + dy * t))
    return out


# At 16 pixels every pixel is placed by hand: the sheet with two rings and one grid line each
# way, the page with its fold, and the arrow's head as whole steps.
PIXELS_16 = """
...O....O.......
OOOOOOOOOOOO....
OHHOHHHHOHHO....
OHHHHHHHHHHO....
OOOOOOOOOOOO....
OwwwgWWWgOOOOO..
OwwwgWWWgODDDOO.
OwwwgWWWgOTTTOFO
OggggggggADDDOOO
OWWWgcccgAADDDDO
OWAAAAAAAAAADTTO
OWAAAAAAAAAADTTO
OOOOOOOOOAADDDDO
.........ADTTTDO
.........ODDDDDO
.........OOOOOOO
"""
PALETTE_16 = {"O": OUTLINE, "H": HEADER_BOTTOM, "W": PAPER, "g": GRID, "w": WARM_CELL, "c": COOL_CELL,
              "D": DOCUMENT_TOP, "F": FOLD, "T": TEXT_LINE, "A": ARROW_SMALL}


def draw_pixels(rows, palette):
    canvas = Canvas(len(rows))
    for y, row in enumerate(rows):
        assert len(row) == len(rows), row
        for x, key in enumerate(row):
            if key != ".":
                canvas.blend(x, y, palette[key], 1.0)
    return canvas


# One layout per larger size, in pixels of that size: the sheet, its rings, its header, its
# grid and the coloured lessons (column, row, colour); the page with its folded corner and its
# text lines (left, top, right); the arrow: where its shaft starts, its thickness, and its head
# (left, top, tip).
LAYOUTS = {
    48: dict(
        sheet=(1, 5, 35, 40), radius=3, header=9, rings=[(8, 2, 11, 10), (25, 2, 28, 10)],
        columns=[10, 18, 26], rows=[21, 27, 33],
        lessons=[(0, 0, WARM_CELL), (2, 0, COOL_CELL), (1, 1, COOL_CELL), (3, 1, WARM_CELL), (0, 2, COOL_CELL),
                 (2, 2, WARM_CELL), (1, 3, WARM_CELL)],
        document=(27, 17, 47, 47), fold=7, text=[(30, 27, 43), (30, 31, 43), (30, 35, 40), (30, 39, 43)],
        text_height=2,
        arrow=dict(shaft=(11, 28), thickness=8, head=(24, 21, 36)),
    ),
    32: dict(
        sheet=(0, 3, 23, 27), radius=2, header=6, rings=[(5, 1, 7, 6), (16, 1, 18, 6)],
        columns=[7, 12, 17], rows=[14, 18, 22],
        lessons=[(0, 0, WARM_CELL), (2, 0, COOL_CELL), (1, 1, COOL_CELL), (3, 1, WARM_CELL), (0, 2, COOL_CELL),
                 (2, 2, WARM_CELL)],
        document=(18, 11, 32, 32), fold=5, text=[(20, 18, 29), (20, 21, 29), (20, 24, 27), (20, 27, 29)],
        text_height=1,
        arrow=dict(shaft=(7, 19), thickness=6, head=(16, 14, 25)),
    ),
}


def draw(size):
    if size == 16:
        return draw_pixels(PIXELS_16.split(), PALETTE_16)
    layout = LAYOUTS[size]
    canvas = Canvas(size)
    x0, y0, x1, y1 = layout["sheet"]
    radius = layout["radius"]

    # The timetable sheet: outline, paper, the warm header and its lower edge.
    rect(canvas, x0, y0, x1, y1, OUTLINE, radius)
    rect(canvas, x0 + 1, y0 + 1, x1 - 1, y1 - 1, PAPER, max(radius - 1, 0))
    header_bottom = y0 + 1 + layout["header"]
    rect(canvas, x0 + 1, y0 + 1, x1 - 1, header_bottom, gradient(HEADER_TOP, HEADER_BOTTOM, y0 + 1, header_bottom),
         max(radius - 1, 0))
    rect(canvas, x0 + 1, header_bottom - 1, x1 - 1, header_bottom, OUTLINE)

    # The lessons, then the grid over them.
    columns = [x0 + 1] + layout["columns"] + [x1 - 1]
    rows = [header_bottom] + layout["rows"] + [y1 - 1]
    for column, row, colour in layout["lessons"]:
        rect(canvas, columns[column] + 1, rows[row], columns[column + 1], rows[row + 1], colour)
    for x in layout["columns"]:
        rect(canvas, x, header_bottom, x + 1, y1 - 1, GRID)
    for y in layout["rows"]:
        rect(canvas, x0 + 1, y, x1 - 1, y + 1, GRID)

    # The binder rings over the header.
    for rx0, ry0, rx1, ry1 in layout["rings"]:
        rect(canvas, rx0, ry0, rx1, ry1, OUTLINE, (rx1 - rx0) / 2)

    # The document: a page with its top right corner folded down, cool like the lower band.
    dx0, dy0, dx1, dy1 = layout["document"]
    fold = layout["fold"]
    page = [(dx0, dy0), (dx1 - fold, dy0), (dx1, dy0 + fold), (dx1, dy1), (dx0, dy1)]
    polygon(canvas, page, OUTLINE)
    polygon(canvas, inset(page, 1), gradient(DOCUMENT_TOP, DOCUMENT_BOTTOM, dy0, dy1))
    corner = [(dx1 - fold, dy0), (dx1 - fold, dy0 + fold), (dx1, dy0 + fold)]
    polygon(canvas, corner, OUTLINE)
    polygon(canvas, [(dx1 - fold + 1, dy0 + 2.2), (dx1 - fold + 1, dy0 + fold - 1), (dx1 - 2.2, dy0 + fold - 1)], FOLD)
    for tx0, ty, tx1 in layout["text"]:
        rect(canvas, tx0, ty, tx1, ty + layout["text_height"], TEXT_LINE)

    # The arrow from the sheet into the page: a dark border, the green body lighter at the top.
    arrow = layout["arrow"]
    sx0, sy = arrow["shaft"]
    thickness = arrow["thickness"]
    hx, hy0, tip = arrow["head"]
    hy1 = sy + thickness + (sy - hy0)
    middle = sy + thickness / 2
    outline = [(sx0, sy), (hx, sy), (hx, hy0), (tip, middle), (hx, hy1), (hx, sy + thickness), (sx0, sy + thickness)]
    polygon(canvas, outline, ARROW_OUTLINE)
    shaft_inner = (sx0 + 1, sy + 1, hx + 1, sy + thickness - 1)
    head_inner = inset([(hx, hy0), (tip, middle), (hx, hy1)], 1)
    polygon(canvas, head_inner, gradient(ARROW_LIGHT, ARROW, hy0, hy1))
    rect(canvas, *shaft_inner, gradient(ARROW_LIGHT, ARROW, sy, sy + thickness))
    return canvas


def png(canvas):
    """The canvas as a PNG file: 8-bit RGBA, no interlace, fixed compression."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in canvas.rgba_rows())
    header = struct.pack(">IIBBBBB", canvas.size, canvas.size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def icon_image(canvas):
    """The canvas as an icon image: a 32-bit BGRA bitmap, bottom row first, twice the height in
    its header for the AND mask that follows (transparent where alpha is 0)."""
    size = canvas.size
    rows = canvas.rgba_rows()
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def ico(canvases):
    images = [icon_image(canvas) for canvas in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for canvas, image in zip(canvases, images):
        out += struct.pack("<BBBBHHII", canvas.size % 256, canvas.size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    canvases = [draw(size) for size in SIZES]
    for canvas in canvases:
        with open(os.path.join(folder, "TransVeloraEDUCA-%d.png" % canvas.size), "wb") as f:
            f.write(png(canvas))
    with open(os.path.join(folder, "TransVeloraEDUCA.ico"), "wb") as f:
        f.write(ico(canvases))


if __name__ == "__main__":
    main()
