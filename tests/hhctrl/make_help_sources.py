#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the sources of the help files the display's tests compile with chmcmd.

  make_help_sources.py grande FOLDER          2,000 pages, contents, index and context map
  make_help_sources.py varias FOLDER DISK     links of every kind, a UTF-16 page, a frameset,
                                              web addresses in the contents, a 440 KB page,
                                              and images on the disk (DISK) it must not show
"""
import os
import struct
import sys
import zlib

PAGES = 2000


def write(folder, name, text, encoding="cp1252"):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(text.encode(encoding) if isinstance(text, str) else text)


def png(red, green, blue, size=24):
    """A square PNG of one colour."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    row = b"\0" + bytes((red, green, blue)) * size
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * size)) + chunk(b"IEND", b""))


def sitemap(entries):
    """entries: (depth, name, local or None)"""
    lines = ["<HTML><BODY><UL>"]
    depth = 0
    for level, name, local in entries:
        while depth < level:
            lines.append("<UL>")
            depth += 1
        while depth > level:
            lines.append("</UL>")
            depth -= 1
        lines.append('<LI> <OBJECT type="text/sitemap"><param name="Name" value="%s">' % name)
        if local:
            lines.append('<param name="Local" value="%s">' % local)
        lines.append("</OBJECT>")
    lines.append("</UL>" * (depth + 1) + "</BODY></HTML>")
    return "\n".join(lines)


def project(name, default, files, aliases):
    text = ["[OPTIONS]", "Compatibility=1.1 or later", "Compiled file=%s.chm" % name,
            "Contents file=%s.hhc" % name, "Index file=%s.hhk" % name, "Default topic=%s" % default,
            "Display compile progress=No", "Full-text search=No",
            "Language=0xc0a Spanish (International Sort)", "Title=Ayuda %s" % name, "", "[FILES]"]
    text += files
    text += ["", "[MAP]"] + ["#define IDH_%d %d" % (n, n) for n, _ in aliases]
    text += ["", "[ALIAS]"] + ["IDH_%d=%s" % (n, page) for n, page in aliases]
    return "\n".join(text) + "\n"


def page(title, body):
    return ("<html><head><title>%s</title></head><body>%s</body></html>\n" % (title, body))


def grande(folder):
    # The start, the contents and the index sort first, into the directory's chunk 0.
    files = ["a-inicio.htm"]
    write(folder, "a-inicio.htm", page("Inicio", "<h1>Inicio</h1><p>Ayuda grande.</p>"))
    contents = [(0, "Inicio", "a-inicio.htm")]
    index = [(0, "inicio", "a-inicio.htm")]
    for n in range(1, PAGES):
        name = "temas/tema%04d.htm" % n
        files.append(name)
        write(folder, name, page("Tema %d" % n, "<h1>Tema %d</h1><p>Texto del tema %d.</p>" % (n, n)))
        contents.append((1, "Tema %d" % n, name))
        index.append((0, "tema %04d" % n, name))
    aliases = [(1, "a-inicio.htm")] + [(n, "temas/tema%04d.htm" % n) for n in range(2, PAGES)]
    write(folder, "grande.hhc", sitemap(contents))
    write(folder, "grande.hhk", sitemap(index))
    write(folder, "grande.hhp", project("grande", "a-inicio.htm", files, aliases))


def varias(folder, disk):
    disk = os.path.abspath(disk)
    os.makedirs(disk, exist_ok=True)
    # Red on the disk, green in the archive: what the pane shows tells where it came from.
    with open(os.path.join(disk, "secreto.png"), "wb") as out:
        out.write(png(255, 0, 0))
    write(folder, "imagenes/dentro.png", png(0, 160, 0))
    write(folder, "inicio.htm", page("Inicio", "\n".join([
        '<p><img src="imagenes/dentro.png" alt="dentro"></p>',
        '<p><img src="file://%s/secreto.png" alt="disco"></p>' % disk,
        '<p><img src="../%s/secreto.png" alt="relativa"></p>' % os.path.basename(disk),
        '<p><img src="%s/secreto.png" alt="absoluta"></p>' % disk,
        '<p><a href="ms-its:varias.chm::/destino.htm">ms-its</a></p>',
        '<p><a href="mk:@MSITStore:varias.chm::/otra%20pagina.htm">msitstore</a></p>',
        '<p><a href="otra%20pagina.htm#final">escapada</a></p>',
        '<p><a href="http://ejemplo.invalid/web">web</a></p>',
        '<p><a href="file://%s/secreto.png">archivo</a></p>' % disk,
        '<p><a href="ms-its:GRANDE.CHM::/temas/tema0007.htm">otro archivo</a></p>'])))
    write(folder, "destino.htm", page("Destino", "<p>Página de destino.</p>"))
    write(folder, "otra pagina.htm", page("Otra", '<p>Otra página.</p><p><a name="final">Final</a></p>'))
    write(folder, "unicode.htm",
          b"\xff\xfe" + page("Unicode", "<p>Texto en UTF-16: cañón</p>").encode("utf-16-le"))
    write(folder, "utf8bom.htm", b"\xef\xbb\xbf" + page(
        "BOM", '<meta http-equiv="Content-Type" content="text/html; charset=unicode"><p>Con marca: cañón</p>'
    ).encode("utf-8"))
    write(folder, "marco.htm", "<html><head><title>Marcos</title></head><frameset cols=\"30%,70%\">"
          "<frame name=\"menu\" src=\"menu.htm\"><frame name=\"principal\" src=\"destino.htm\">"
          "<noframes><body>Sin marcos</body></noframes></frameset></html>\n")
    write(folder, "menu.htm", page("Menú", "<p>Menú del marco</p>"))
    write(folder, "binario.htm", bytes(range(256)) * 8)
    rows = "".join('<tr><td class="c%d">Fila %d</td><td><p class="t">Texto de la fila %d con '
                   '<b>negrita</b> y <i>cursiva</i>.</p></td></tr>\n' % (n % 7, n, n) for n in range(3600))
    write(folder, "largo.htm", "<html><head><title>Largo</title>"
          '<link rel="stylesheet" type="text/css" href="estilo.css"></head><body><table>%s</table>'
          "</body></html>\n" % rows)
    # A style sheet as help authors write them: hundreds of class rules, most for other pages.
    css = ["/* Estilos de la ayuda */", "body { font-family: sans-serif; }", "p.t { margin: 0; }",
           "td.c3 { color: #0000c0; }", "@media print { .pantalla { display: none; } }"]
    for n in range(150):
        css += [".clase%d { color: #%06x; }" % (n, n * 999), "div.caja%d p { margin: %dpx; }" % (n, n % 9),
                "*.x%d, td.y%d span, #id%d { font-weight: bold; }" % (n, n, n)]
    css += ["td.c%d { padding: 2px; }" % n for n in range(7)]
    write(folder, "estilo.css", "\n".join(css) + "\n")
    # A style sheet in a folder of its own that names an image beside it: a heading's blue bar.
    write(folder, "estilos/tema.css", ".barra { background-image: url(fondo.png); color: white; }\n")
    write(folder, "estilos/fondo.png", png(0, 0, 200, 8))
    # Bars followed by their text as some authors write them: straight after a division, and
    # after a heading closed by another level's end tag.
    write(folder, "tema.htm", page("Tema", '<link rel="stylesheet" type="text/css" href="estilos/tema.css">'
                                           '<h1 class="barra">Encabezado sobre la barra</h1>'
                                           '<div class="barra">Barra de una división</div>'
                                           'Texto tras la división. <b>En negrita.</b>'
                                           '<h2 class="barra">Subtítulo</h3>Texto tras el subtítulo.'))
    files = ["inicio.htm", "destino.htm", "otra pagina.htm", "unicode.htm", "utf8bom.htm", "marco.htm",
             "menu.htm", "binario.htm", "largo.htm", "estilo.css", "imagenes/dentro.png", "tema.htm",
             "estilos/tema.css", "estilos/fondo.png"]
    write(folder, "varias.hhc", sitemap([
        (0, "Inicio", "inicio.htm"),
        (0, "Web", "http://ejemplo.invalid/contenido"),
        # Written with "\\" as some help files write their web addresses (48 in one of them).
        (0, "Web con barra invertida", "http://ejemplo.invalid\\version3.html"),
        (0, "Correo", "mailto:ayuda@ejemplo.invalid"),
        (0, "Destino por ms-its", "ms-its:varias.chm::/destino.htm"),
        (0, "Otra escapada", "otra%20pagina.htm"),
        (0, "Marcos", "marco.htm"),
        # Pages of another help file, beside this one or missing.
        (0, "Tema de otro archivo", "ms-its:grande.chm::/temas/tema0042.htm"),
        (0, "Archivo que falta", "mk:@MSITStore:falta.chm::/x.htm"),
        # This file by an older name of its own.
        (0, "Nombre antiguo", "ms-its:antiguo.chm::/destino.htm")]))
    write(folder, "varias.hhk", sitemap([(0, "inicio", "inicio.htm")]))
    write(folder, "varias.hhp", project("varias", "inicio.htm", files,
                                        [(1, "inicio.htm")]))


if __name__ == "__main__":
    if sys.argv[1] == "grande":
        grande(sys.argv[2])
    else:
        varias(sys.argv[2], sys.argv[3])
