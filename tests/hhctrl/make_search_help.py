#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the sources of a 2,000-page help file of running Spanish text (about 2 KB a page,
accents included) for the search benchmark. Usage: make_search_help.py FOLDER"""
import os
import random
import sys

PAGES = 2000
WORDS = ("horario aula grupo profesor asignatura sesión exportación importación tabla índice "
         "configuración educación código mensaje archivo carpeta documento intercambio centro "
         "curso período jornada actividad evaluación matrícula alumno departamento guardia "
         "reunión tutoría calendario festivo semana día hora tramo plantilla cuadrante dato "
         "el la los las de del en con por para que una un se su al es más como pero sin sobre").split()

folder = sys.argv[1]
os.makedirs(os.path.join(folder, "paginas"), exist_ok=True)
rng = random.Random(11)
files = []
for n in range(PAGES):
    name = "paginas/p%04d.htm" % n
    files.append(name)
    paragraphs = []
    for _ in range(6):
        paragraphs.append("<p>" + " ".join(rng.choice(WORDS) for _ in range(45)) + ".</p>")
    title = "Tema %d: %s %s" % (n, rng.choice(WORDS[:30]), rng.choice(WORDS[:30]))
    html = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1252">'
            "<title>%s</title></head><body><h1>%s</h1>%s</body></html>\n" % (title, title, "\n".join(paragraphs)))
    with open(os.path.join(folder, name), "wb") as out:
        out.write(html.encode("cp1252"))
with open(os.path.join(folder, "busqueda.hhp"), "wb") as out:
    out.write(("[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=busqueda.chm\nDefault topic=%s\n"
               "Display compile progress=No\nLanguage=0xc0a Spanish (International Sort)\n"
               "Title=Prueba de búsqueda\n\n[FILES]\n%s\n" % (files[0], "\n".join(files))).encode("cp1252"))
