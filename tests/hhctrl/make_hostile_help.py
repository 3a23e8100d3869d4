#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the sources of a help file of pages no help author writes but a damaged or hostile
file may hold: tables nested 15, 25 and 300 deep, 10,000 and 50,000 images, a script and a
notice for browsers without scripts, and a page of 3 MB. Its default topic and context 1 are
the 300-deep tables, so that the file stands in for EDUCA.chm too.
Usage: make_hostile_help.py FOLDER NAME"""
import base64
import pathlib
import sys

folder = pathlib.Path(sys.argv[1])
name = sys.argv[2]
folder.mkdir(parents=True, exist_ok=True)

# A 1 x 1 red PNG.
(folder / "punto.png").write_bytes(base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC"))


def page(file, title, body):
    (folder / file).write_text("<html><head><title>%s</title></head><body>%s</body></html>\n" % (title, body),
                               encoding="utf-8")


def nested(depth):
    return ("<table border=1><tr><td>nivel " * depth + "el fondo" + "</td></tr></table>" * depth)


pages = []
for depth in (15, 25, 300):
    file = "anidada%d.htm" % depth
    page(file, "Tablas anidadas %d" % depth, nested(depth))
    pages.append(file)
for count in (10000, 50000):
    file = "imagenes%d.htm" % count
    page(file, "%d imagenes" % count, "".join('<img src="punto.png" alt="p%d">' % i for i in range(count)) +
         "<p>tras las imagenes</p>")
    pages.append(file)
page("guion.htm", "Guion",
     "<p>antes</p><script type=\"text/javascript\">document.write('<p>escrito por el guion</p>');"
     " if (a < b) {}</script><noscript><p>Necesita JavaScript</p></noscript><p>despues</p>")
pages.append("guion.htm")
page("enorme.htm", "Enorme", "".join("<p>parrafo %d %s</p>" % (i, "palabra " * 40) for i in range(9000)) +
     "<p>la ultima linea</p>")
pages.append("enorme.htm")

(folder / ("%s.hhp" % name)).write_text("""[OPTIONS]
Compatibility=1.1 or later
Compiled file=%s.chm
Default topic=anidada300.htm
Display compile progress=No
Language=0xc0a Espanol (alfabetizacion internacional)
Title=Ayuda de TransVeloraEDUCA

[FILES]
%s
punto.png

[MAP]
#define INICIO 1

[ALIAS]
INICIO=anidada300.htm
""" % (name, "\n".join(pages)), encoding="utf-8")
