#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the sample school: the six Plenhora tables of IES Arga Ibaia, a made-up secondary
school in Pamplona/Iruña, with the timetable of one week.

    Asig.DBF, NOMASG.DBF, PROF.DBF, GRUP.DBF, AULA.DBF   beside the program
    drive_c/ptemp/SOLUC.DBF                             the timetable, in c:\\ptemp

The tables are written with python3-dbf, Windows-1252, dBase III. Everything comes from a fixed
seed and the header date is fixed, so every run writes the same bytes. Run it again after
changing it; the files are committed.

How the school is put together:
- 30 groups: ESO 1-4 and Bachillerato 1-2, lines A-E. Lines A and B follow model D (taught in
  Basque), C model A (Basque as a subject), D and E model G (no Basque: they take "Taller de
  Lengua" in its hours). ESO has 6 periods a day (30 a week); Bachillerato adds a 7th period on
  Tuesday and Thursday (32 a week).
- Each group has its common subjects with a teacher of its own. Optional subjects come in
  blocks shared by the five groups of a course ("4ESO", "1BACH"...): during a block every group
  of the course is split among the options, each option with its teacher and room. Asig.DBF
  has one row per group and subject (GRUP is the group) and one row per option of a block (GRUP
  is the course); SOLUC.DBF has one row per group and session, and in a block one row per group
  and option its pupils attend.
- In 1º and 2º ESO one English session a week is split in two halves (a second teacher in a
  split room, TAREA "DESD"), and one Mathematics and one Spanish session have a second teacher
  for learning support in the same room (TAREA "APOY").
- The week is laid out by a small search: no group, teacher or shared room is in two places at
  once, a subject meets a group at most once a day, teachers keep their daily maximum
  (MAXHDIA) and the periods they are not available (CUAD1: '1' available, '0' not, 7 periods
  for each day from Monday).
"""
import math
import os
import random
import struct
import sys
import unicodedata

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = 20240902
HEADER_DATE = (2024, 9, 2)  # the date the timetable was last saved, the same on every run

ASIG_FIELDS = ("ASIG C(6); AULA0 C(4); AULA1 C(4); AULA2 C(4); AULA3 C(4); AULA4 C(4); "
               "EDIFICIO C(1); GRUP C(6); NALUM C(3); PROF C(4); TIPO C(1); NHORAS C(2)")
NOMASG_FIELDS = ("N N(5,0); N2 N(5,0); ID N(5,0); ABREV C(4); ABREV8 C(8); NOMBRE C(40); "
                 "POND N(6,2); ACTIV N(4,1); COLORFUENT C(10); COLORFONDO C(10); ESTILOFOND N(3,0)")
PROF_FIELDS = ("N N(5,0); ID N(5,0); NOMBRE C(40); ABREV C(4); MAXHDIA N(2,0); MINHDIA N(2,0); "
               "DEPART C(40); PREF C(80); CUAD1 C(200); CUAD2 C(200); EMAIL C(60)")
GRUP_FIELDS = ("N N(5,0); ID N(5,0); ABREV C(4); TURNO C(1); NIVEL C(5); CURSO C(3); GRUPO C(1); "
               "MAXALUM N(4,1); DESCRIP C(40); PREF C(80); CUAD1 C(200); CUAD2 C(200)")
AULA_FIELDS = ("N N(5,0); ID N(5,0); ABREV C(4); NOMBRE C(40); MAXALUM N(4,0); EDIFICIO C(1); "
               "PREF C(80); CUAD1 C(200); CUAD2 C(200)")
SOLUC_FIELDS = ("ASIG C(6); AULA C(4); CODGRUPO C(6); CURSO C(3); DIA C(1); GRUPO C(1); HORA C(2); "
                "NIVEL C(5); PROF C(4); SESIONES C(2); TAREA C(4); TURNO C(1); CODASIG C(8); "
                "NUMALGR N(4,0)")

DAYS = 5
PERIODS = 7  # the grid has 7 periods a day; ESO uses 6

# Subjects: ABREV, ABREV8, NOMBRE, department, ACTIV (None: left blank), POND.
SUBJECTS = [
    ("MAT", "MATEMAT", "Matemáticas", "Matemáticas", 1, 1),
    ("MATA", "MATEM_A", "Matemáticas A", "Matemáticas", 1, 1),
    ("MATB", "MATEM_B", "Matemáticas B", "Matemáticas", 1, 1),
    ("MCS", "MATCCSS", "Matemáticas Aplicadas a las CC. Sociales", "Matemáticas", 1, 1),
    ("REFM", "REFMAT", "Refuerzo de Matemáticas", "Matemáticas", None, 0.75),
    ("LCL", "LENGUA", "Lengua Castellana y Literatura", "Lengua Castellana y Literatura", 1, 1),
    ("TLEN", "TALLENG", "Taller de Lengua", "Lengua Castellana y Literatura", 1, 0.75),
    ("LITU", "LITUNIV", "Literatura Universal", "Lengua Castellana y Literatura", 1, 1),
    ("EUS", "EUSKERA", "Euskera", "Euskera", 1, 1),
    ("ING", "INGLES", "Inglés", "Inglés", 1, 1),
    ("FRA", "FRANCES", "Francés", "Francés", 1, 1),
    ("ALE", "ALEMAN", "Alemán", "Alemán", 1, 1),
    ("GH", "GEOHIST", "Geografía e Historia", "Geografía e Historia", 1, 1),
    ("HES", "HESPANA", "Historia de España", "Geografía e Historia", 1, 1),
    ("HMC", "HMUNDOC", "Historia del Mundo Contemporáneo", "Geografía e Historia", 1, 1),
    ("HA", "HARTE", "Historia del Arte", "Geografía e Historia", 1, 1),
    ("GEO", "GEOGRAF", "Geografía", "Geografía e Historia", 1, 1),
    ("BG", "BIOGEO", "Biología y Geología", "Ciencias Naturales", 1, 1),
    ("BIO", "BIOLOG", "Biología", "Ciencias Naturales", 1, 1),
    ("ANA", "ANATOM", "Anatomía Aplicada", "Ciencias Naturales", 1, 1),
    ("CGEN", "CIENGEN", "Ciencias Generales", "Ciencias Naturales", None, 1),
    ("FQ", "FISQUIM", "Física y Química", "Física y Química", 1, 1),
    ("FIS", "FISICA", "Física", "Física y Química", 1, 1),
    ("QUI", "QUIMICA", "Química", "Física y Química", 1, 1),
    ("EF", "EDFISICA", "Educación Física", "Educación Física", 1, 1.25),
    ("TEC", "TECDIG", "Tecnología y Digitalización", "Tecnología", 1, 1),
    ("TIN", "TECING", "Tecnología e Ingeniería", "Tecnología", 1, 1),
    ("DIG", "DIGITAL", "Digitalización", "Tecnología", 1, 1),
    ("TIC", "TIC", "Tecnologías de la Información", "Tecnología", 1, 1),
    ("MUS", "MUSICA", "Música", "Música", 1, 1),
    ("EPV", "PLASTICA", "Educación Plástica, Visual y Audiovisual", "Dibujo", 1, 1),
    ("DT", "DIBTEC", "Dibujo Técnico", "Dibujo", 1, 1),
    ("FIL", "FILOSOF", "Filosofía", "Filosofía", 1, 1),
    ("HFI", "HFILOSOF", "Historia de la Filosofía", "Filosofía", 1, 1),
    ("VCE", "VALORES", "Educación en Valores Cívicos y Éticos", "Filosofía", 1, 1),
    ("PSI", "PSICOLOG", "Psicología", "Filosofía", 1, 1),
    ("LAT", "LATIN", "Latín", "Latín y Griego", 1, 1),
    ("GRI", "GRIEGO", "Griego", "Latín y Griego", 1, 1),
    ("CCL", "CULTCLAS", "Cultura Clásica", "Latín y Griego", None, 1),
    ("ECO", "ECONOMIA", "Economía", "Economía", 1, 1),
    ("EEM", "ECOEMPR", "Economía y Emprendimiento", "Economía", 1, 1),
    ("EMP", "EMPRESA", "Empresa y Diseño de Modelos de Negocio", "Economía", 1, 1),
    ("REL", "RELIGION", "Religión", "Religión", 0.5, 0.5),
    ("AE", "ATENCED", "Atención Educativa", "", 0.5, 0.5),
    ("TUT", "TUTORIA", "Tutoría", "", 0.5, 0.5),
]
SUBJECT = {s[0]: s for s in SUBJECTS}
for s in SUBJECTS:
    assert len(s[0]) <= 4 and len(s[1]) <= 8 and len(s[2]) <= 40, s

LEVELS = [  # code, NIVEL, CURSO, weekly periods
    ("1ESO", "ESO", "1", 30), ("2ESO", "ESO", "2", 30), ("3ESO", "ESO", "3", 30),
    ("4ESO", "ESO", "4", 30), ("1BACH", "BACH", "1", 32), ("2BACH", "BACH", "2", 32),
]
LINES = "ABCDE"
MODEL = {"A": "D", "B": "D", "C": "A", "D": "G", "E": "G"}

# Per course: the common subjects (hours; "EUS" becomes "TLEN" in model G) and the option
# blocks (hours, options). Tutoría is added to every group.
CURRICULUM = {
    "1ESO": ([("LCL", 4), ("EUS", 4), ("MAT", 4), ("ING", 4), ("GH", 3), ("BG", 3), ("EF", 2),
              ("MUS", 2)],
             [(1, ["REL", "AE"]), (2, ["FRA", "ALE", "REFM"])]),
    "2ESO": ([("LCL", 4), ("EUS", 4), ("MAT", 4), ("ING", 3), ("GH", 3), ("FQ", 3), ("EF", 2),
              ("EPV", 2), ("TEC", 2), ("VCE", 1)],
             [(1, ["REL", "AE"])]),
    "3ESO": ([("LCL", 4), ("EUS", 3), ("MAT", 4), ("ING", 3), ("GH", 3), ("BG", 2), ("FQ", 2),
              ("EF", 2), ("TEC", 2)],
             [(1, ["REL", "AE"]), (3, ["FRA", "ALE", "CCL", "REFM"])]),
    "4ESO": ([("LCL", 3), ("EUS", 3), ("ING", 4), ("GH", 3), ("EF", 2)],
             [(4, ["MATA", "MATB"]), (3, ["BG", "EEM", "LAT", "TEC"]),
              (3, ["FQ", "EPV", "DIG", "FRA"]), (3, ["MUS", "FIL", "ALE"]), (1, ["REL", "AE"])]),
    "1BACH": ([("LCL", 3), ("EUS", 3), ("ING", 3), ("FIL", 3), ("EF", 2)],
              [(4, ["MAT", "MCS", "LAT", "DT"]), (4, ["FQ", "ECO", "GRI", "LITU"]),
               (4, ["BG", "TIN", "HMC"]), (3, ["ANA", "TIC", "FRA"]), (2, ["PSI", "REL", "AE"])]),
    "2BACH": ([("LCL", 3), ("EUS", 3), ("ING", 3), ("HES", 3), ("HFI", 3)],
              [(4, ["MAT", "MCS", "LAT", "DT"]), (4, ["FIS", "QUI", "EMP", "GEO"]),
               (4, ["BIO", "TIN", "HA", "GRI"]), (4, ["PSI", "TIC", "FRA", "CGEN"])]),
}

# Rooms: ABREV, NOMBRE, MAXALUM, EDIFICIO. Home rooms first, one per group.
def home_room(level, line):
    index = [code for code, *_ in LEVELS].index(level)
    if index < 4:
        return "A%d%02d" % (1 + index // 2, (index % 2) * 5 + 1 + LINES.index(line))
    return "B%d%02d" % (index - 3, 1 + LINES.index(line))


FACILITIES = [
    ("GIM", "Gimnasio", 60, "2"),
    ("FRON", "Frontón cubierto", 60, "2"),
    ("PIST", "Pista polideportiva", 60, "2"),
    ("LFIS", "Laboratorio de Física", 24, "1"),
    ("LQUI", "Laboratorio de Química", 24, "1"),
    ("LBIO", "Laboratorio de Biología y Geología", 24, "1"),
    ("TEC1", "Taller de Tecnología 1", 24, "1"),
    ("TEC2", "Taller de Tecnología 2", 24, "2"),
    ("MUS", "Aula de Música", 30, "1"),
    ("PLAS", "Aula de Plástica", 28, "1"),
    ("DIB", "Aula de Dibujo Técnico", 28, "2"),
    ("INF1", "Aula de Informática 1", 26, "1"),
    ("INF2", "Aula de Informática 2", 26, "2"),
    ("DES1", "Aula de desdobles 1", 16, "1"),
    ("DES2", "Aula de desdobles 2", 16, "1"),
    ("BIBL", "Biblioteca «Pío Baroja»", 40, "1"),
]
# Where a subject is taught when it needs a room of its own (choices in order).
SUBJECT_ROOMS = {
    "EF": ["GIM", "FRON", "PIST"], "MUS": ["MUS"], "TEC": ["TEC1", "TEC2"], "TIN": ["TEC2", "TEC1"],
    "EPV": ["PLAS"], "DT": ["DIB"], "DIG": ["INF1", "INF2"], "TIC": ["INF2", "INF1"],
}
LABS = {"BG": "LBIO", "BIO": "LBIO", "ANA": "LBIO", "FQ": "LFIS", "FIS": "LFIS", "QUI": "LQUI"}

GIVEN = ["Aitziber", "José Ángel", "Nerea", "Iñaki", "María Jesús", "Koldo", "Amaia", "Javier",
         "Itziar", "Fermín", "Garazi", "Ana Belén", "Xabier", "Begoña", "Mikel", "Raquel",
         "Unai", "Maite", "Íñigo", "Ainhoa", "Jesús", "Edurne", "Patxi", "Lucía", "Asier",
         "Marta", "Joseba", "Nekane", "Álvaro", "Leire", "Txema", "Inés", "Julen", "Miren",
         "Rubén", "Olatz", "Sergio", "Arantxa", "Ramón", "Idoia", "Óscar", "Elena", "Gorka",
         "Pilar", "Andoni", "Irati", "Ángel", "Susana", "Ibai", "Rocío", "Eneko", "Carmen",
         "Jon", "Yolanda", "Aritz", "Mónica", "Ander", "Ruth", "Imanol", "Sofía", "Ekaitz",
         "Belén", "Josu", "Noelia"]
SURNAMES = ["Etxeberria", "Goñi", "Martínez", "Ibáñez", "Uriarte", "Muñoz", "Arregui", "Zubiri",
            "Irigoyen", "Sánchez", "Oteiza", "Larrañaga", "Echarri", "Pérez", "Urdániz", "Lizarraga",
            "Aranguren", "García", "Mendía", "Ezcurra", "Azcona", "Fernández", "Iturralde",
            "Garayoa", "López", "Zabaleta", "Elizondo", "Jiménez", "Olaverri", "Beitia",
            "Ruiz de Alda", "Urtasun", "Núñez", "Erro", "Baztán", "Gómez", "Arbizu", "Yániz",
            "Sarasa", "Díaz", "Esparza", "Ollo", "Ayerra", "Moreno", "Larrea", "Güemes",
            "Iriarte", "Castañeda", "Rodríguez", "Induráin", "Echávarri", "Otxoa", "Eguaras",
            "Úcar", "Alzórriz", "Peña"]

# Three teachers every sample shows, in their departments.
NAMED = {"Aitziber": "Matemáticas", "José Ángel": "Lengua Castellana y Literatura",
         "Nerea": "Educación Física"}

COLOURS = ["clBlack", "clWhite", "clNavy", "clMaroon", "$00C0FFC0", "$00FFE0C0", "$00C0E0FF",
           "$00E0C0FF", "$0080FFFF", "$00FFC0C0"]


def ascii_lower(text):
    text = unicodedata.normalize("NFKD", text)
    return "".join(c for c in text if not unicodedata.combining(c)).lower().replace(" ", "")


def grid(cells):
    """A week of '1'/'0' cells, 7 periods for each day from Monday."""
    return "".join("1" if cells(day, period) else "0"
                   for day in range(DAYS) for period in range(PERIODS))


class School:
    def __init__(self, rng):
        self.rng = rng
        self.groups = []       # dicts: code, abrev, level, nivel, curso, line, model, pupils, ...
        self.teachers = []     # dicts: name, abrev, dept, email, maxday, blocked, load
        self.attendance = {}   # (course, block) -> {(group code, subject): pupils}
        self.sessions = {}     # (group code, day, period) -> list of SOLUC rows (dicts)

    # -- the groups and what they study --------------------------------------------------
    def make_groups(self):
        rng = self.rng
        for level, nivel, curso, weekly in LEVELS:
            for line in LINES:
                code = curso + ("ESO" if nivel == "ESO" else "BACH") + line
                maxalum = 25.0 if level == "1ESO" else 30.0 if nivel == "ESO" else 35.0
                if code == "3ESOE":
                    maxalum = 28.5   # a pupil with support needs counts for one and a half
                if code == "2BACHE":
                    maxalum = 26.5
                pupils = min(int(maxalum), rng.randint(int(maxalum) - 6, int(maxalum)))
                self.groups.append(dict(
                    code=code, abrev=("E" if nivel == "ESO" else "B") + curso + line,
                    level=level, nivel=nivel, curso=curso, line=line, model=MODEL[line],
                    weekly=weekly, maxalum=maxalum, pupils=pupils, home=home_room(level, line)))

    def slots(self, weekly):
        """The periods a course has classes: 6 a day, and a 7th on Tuesday and Thursday in
        Bachillerato."""
        return [(d, p) for d in range(DAYS) for p in range(PERIODS)
                if p < 6 or (weekly == 32 and d in (1, 3))]

    # -- the teachers ----------------------------------------------------------------------
    def demands(self):
        """What each department teaches: (department, hours, key) for every group subject and
        every option of a block, in the order teachers are given them."""
        found = []
        for group in self.groups:
            common, _ = CURRICULUM[group["level"]]
            for subject, hours in common:
                if subject == "EUS" and group["model"] == "G":
                    subject = "TLEN"
                found.append((SUBJECT[subject][3], hours, ("common", group["code"], subject)))
        for level, *_ in LEVELS:
            _, blocks = CURRICULUM[level]
            for b, (hours, options) in enumerate(blocks):
                for subject in options:
                    if subject == "AE":
                        continue  # given to teachers with hours to spare, later
                    found.append((SUBJECT[subject][3], hours, ("block", level, b, subject)))
        # Extra teachers: the English split, learning support (Orientación).
        for group in self.groups:
            if group["level"] in ("1ESO", "2ESO"):
                found.append(("Inglés", 1, ("split", group["code"], "ING")))
                found.append(("Orientación", 1, ("support", group["code"], "MAT")))
                found.append(("Orientación", 1, ("support", group["code"], "LCL")))
        order = [s[0] for s in SUBJECTS]
        # A teacher takes the groups of a line or two across the courses rather than every
        # group of one course, whose own periods are all at the same times; the options last.
        found.sort(key=lambda d: (d[0], d[2][0] == "block", d[2][1][-1], d[2][1],
                                  order.index(d[2][-1])))
        return found

    def make_teachers(self):
        rng = self.rng
        demands = self.demands()
        departments = []
        for dept, hours, _ in demands:
            if dept not in departments:
                departments.append(dept)
        per_dept = {}
        for dept in departments:
            total = sum(h for d, h, _ in demands if d == dept)
            per_dept[dept] = (total, max(1, math.ceil(total / 18)))
        names = self.names(sum(n for _, n in per_dept.values()))
        self.assigned = {}  # demand key -> teacher index
        for dept in departments:
            total, count = per_dept[dept]
            first = len(self.teachers)
            for _ in range(count):
                person = next((p for p in names if NAMED.get(p[0]) == dept), None)
                if person is None:
                    person = next(p for p in names if p[0] not in NAMED)
                names.remove(person)
                self.add_teacher(person, dept)
            # The department's hours in order, cut into equal shares: a demand goes to the
            # teacher whose share holds its middle.
            target = total / count
            done = 0
            for d, hours, key in demands:
                if d != dept:
                    continue
                current = first + min(count - 1, int((done + hours / 2) / target))
                done += hours
                self.teachers[current]["load"] += hours
                self.assigned[key] = current
            # The options of one block meet at once: each needs a teacher of its own.
            blocks = {}
            for key, teacher in list(self.assigned.items()):
                if key[0] != "block" or self.teachers[teacher]["dept"] != dept:
                    continue
                block = blocks.setdefault(key[1:3], [])
                if teacher in block:
                    hours = CURRICULUM[key[1]][1][key[2]][0]
                    other = min((i for i in range(first, first + count)
                                 if i not in block), key=lambda i: (self.teachers[i]["load"], i))
                    self.teachers[teacher]["load"] -= hours
                    self.teachers[other]["load"] += hours
                    self.assigned[key] = teacher = other
                block.append(teacher)
            # The second half of a split English class has a teacher of its own.
            for key, teacher in list(self.assigned.items()):
                if key[0] == "split" and self.assigned[("common", key[1], key[2])] == teacher \
                        and self.teachers[teacher]["dept"] == dept:
                    other = min((i for i in range(first, first + count) if i != teacher),
                                key=lambda i: (self.teachers[i]["load"], i))
                    self.teachers[teacher]["load"] -= 1
                    self.teachers[other]["load"] += 1
                    self.assigned[key] = other
        # Tutors: a teacher of the group with the fewest hours, one group each.
        tutors = []
        for group in self.groups:
            candidates = sorted(
                {i for key, i in self.assigned.items()
                 if key[0] == "common" and key[1] == group["code"]} - set(tutors),
                key=lambda i: (self.teachers[i]["load"], i))
            if not candidates:  # every teacher of the group already has a group of their own
                candidates = sorted(set(range(len(self.teachers))) - set(tutors),
                                    key=lambda i: (self.teachers[i]["load"], i))
            tutor = candidates[0]
            tutors.append(tutor)
            self.teachers[tutor]["load"] += 1
            self.teachers[tutor]["tutor_of"] = group
            self.assigned[("common", group["code"], "TUT")] = tutor
        # Atención Educativa: the teachers with the fewest hours.
        for level, *_ in LEVELS:
            for b, (hours, options) in enumerate(CURRICULUM[level][1]):
                if "AE" in options:
                    free = min((i for i, t in enumerate(self.teachers)
                                if t["dept"] not in ("Religión", "Orientación")),
                               key=lambda i: (self.teachers[i]["load"], i))
                    self.teachers[free]["load"] += hours
                    self.assigned[("block", level, b, "AE")] = free
        # Some teachers have periods they cannot teach; the Religión teacher works here from
        # Tuesday to Thursday only.
        for i, teacher in enumerate(self.teachers):
            teacher["maxday"] = rng.choice([5, 5, 5, 6])
            if teacher["dept"] == "Religión":
                teacher["blocked"] = {(d, p) for d in (0, 4) for p in range(PERIODS)}
                teacher["pref"] = "Comparte centro: lunes y viernes en otro instituto"
            elif rng.random() < 0.12:
                day = rng.randrange(DAYS)
                teacher["blocked"] = {(day, p) for p in range(PERIODS)}
                teacher["pref"] = "Día libre por reducción de jornada (%s)" % (
                    ["lunes", "martes", "miércoles", "jueves", "viernes"][day])
            elif rng.random() < 0.15:
                teacher["blocked"] = {(d, 0) for d in range(DAYS)}
                teacher["pref"] = "No puede dar clase a primera hora (conciliación)"

    def names(self, count):
        rng = self.rng
        people = [("Aitziber", "Etxeberria", "Goñi"), ("José Ángel", "Martínez", "Ibáñez"),
                  ("Nerea", "Uriarte", "Muñoz")]
        given = [g for g in GIVEN if g not in ("Aitziber", "José Ángel", "Nerea")]
        rng.shuffle(given)
        while len(people) < count:
            first = given[len(people) % len(given)]
            people.append((first, *rng.sample(SURNAMES, 2)))
        return people

    def add_teacher(self, person, dept):
        first, surname1, surname2 = person
        initials = "".join(w[0] for w in first.split()) + surname1[0] + surname2[0]
        abrev = ascii_lower(initials).upper()[:4]
        taken = {t["abrev"] for t in self.teachers}
        n = 2
        while abrev in taken:
            abrev = abrev[:3] + str(n)
            n += 1
        email = ascii_lower(first.split()[0][0] + surname1)
        if any(t["email"] == email for t in self.teachers):
            email += ascii_lower(surname2[0])
        self.teachers.append(dict(name=" ".join(person), abrev=abrev, dept=dept,
                                  email=email, load=0, blocked=set(), pref="", tutor_of=None))

    # -- the week ------------------------------------------------------------------------
    def lay_out(self):
        for attempt in range(200):
            rng = random.Random(SEED * 1000 + attempt)
            if self.try_lay_out(rng):
                return attempt
        raise SystemExit("no timetable found")

    def try_lay_out(self, rng):
        self.busy_teacher = {}   # (teacher, day, period) -> True
        self.busy_room = {}      # (room, day, period) -> True
        self.day_count = {}      # (teacher, day) -> sessions
        self.sessions = {}
        self.block_rows = []     # Asig rows of the blocks
        group_free = {g["code"]: set(self.slots(g["weekly"])) for g in self.groups}

        # The blocks first: the whole course at once.
        for level, _, _, weekly in LEVELS:
            groups = [g for g in self.groups if g["level"] == level]
            for b, (hours, options) in sorted(enumerate(CURRICULUM[level][1]),
                                              key=lambda e: -e[1][0]):
                teachers = [self.assigned[("block", level, b, s)] for s in options]
                rooms = self.block_rooms(level, options, groups)
                days_used = set()
                for _ in range(hours):
                    choices = [s for s in sorted(group_free[groups[0]["code"]])
                               if s[0] not in days_used
                               and all(self.teacher_free(t, s) for t in teachers)
                               and self.choose_rooms(rooms, s)]
                    if not choices:
                        return False
                    # On the day the course has most periods left, so that its groups' own
                    # subjects still find periods on every day.
                    left = {d: sum(1 for s in group_free[groups[0]["code"]] if s[0] == d)
                            for d in range(DAYS)}
                    most = max(left[s[0]] for s in choices)
                    slot = rng.choice([s for s in choices if left[s[0]] == most])
                    days_used.add(slot[0])
                    chosen = self.choose_rooms(rooms, slot)
                    for t in teachers:
                        self.take_teacher(t, slot)
                    for r in chosen:
                        self.busy_room[(r, *slot)] = True
                    for g in groups:
                        group_free[g["code"]].discard(slot)
                    self.block_sessions(level, b, options, teachers, chosen, groups, slot)
                self.block_asig(level, b, options, teachers, rooms, groups, hours)

        # Then each group's own subjects, the most tightly packed groups first.
        order = sorted(self.groups, key=lambda g: (-g["weekly"], rng.random()))
        for group in order:
            if not self.fill_group(group, sorted(group_free[group["code"]]), rng):
                return False
        return True

    def teacher_free(self, teacher, slot):
        t = self.teachers[teacher]
        return (not self.busy_teacher.get((teacher, *slot)) and slot not in t["blocked"]
                and self.day_count.get((teacher, slot[0]), 0) < t["maxday"])

    def take_teacher(self, teacher, slot, taken=True):
        self.busy_teacher[(teacher, *slot)] = taken
        self.day_count[(teacher, slot[0])] = self.day_count.get((teacher, slot[0]), 0) + (
            1 if taken else -1)

    def first_free(self, rooms, slot):
        for room in rooms:
            if not self.busy_room.get((room, *slot)):
                return room
        return None

    def choose_rooms(self, rooms, slot):
        """One free room for each list of choices, no room twice; None if there is none."""
        chosen = []
        for choices in rooms:
            room = next((r for r in choices
                         if r not in chosen and not self.busy_room.get((r, *slot))), None)
            if room is None:
                return None
            chosen.append(room)
        return chosen

    def block_rooms(self, level, options, groups):
        """Each option's rooms: its own room if the subject needs one, else the home room of
        one of the course's groups (free while the whole course is in the block)."""
        rooms = []
        homes = [g["home"] for g in groups]
        for i, subject in enumerate(options):
            if subject in SUBJECT_ROOMS:
                rooms.append(SUBJECT_ROOMS[subject])
            elif subject in LABS:
                rooms.append([LABS[subject], homes[i]])
            else:
                rooms.append([homes[i]])
        return rooms

    def block_sessions(self, level, b, options, teachers, rooms, groups, slot):
        attend = self.block_attendance(level, b, options, groups)
        for g in groups:
            rows = self.sessions.setdefault((g["code"], *slot), [])
            for i, subject in enumerate(options):
                pupils = attend[(g["code"], subject)]
                if pupils:
                    rows.append(self.soluc_row(g, subject, teachers[i], [rooms[i]], "OPT", pupils))

    def block_attendance(self, level, b, options, groups):
        """How many pupils of each group take each option: fixed for the block."""
        key = (level, b)
        if key not in self.attendance:
            rng = random.Random("%d %s %d" % (SEED, level, b))
            share = {}
            for g in groups:
                taken = list(options)
                if len(options) > 2 and rng.random() < 0.5:
                    taken.remove(rng.choice(options))
                cuts = sorted(rng.sample(range(3, g["pupils"] - 2), len(taken) - 1))
                parts = [end - start for start, end in zip([0] + cuts, cuts + [g["pupils"]])]
                for subject in options:
                    share[(g["code"], subject)] = parts.pop(0) if subject in taken else 0
            self.attendance[key] = share
        return self.attendance[key]

    def block_asig(self, level, b, options, teachers, rooms, groups, hours):
        attend = self.block_attendance(level, b, options, groups)
        for i, subject in enumerate(options):
            pupils = sum(attend[(g["code"], subject)] for g in groups)
            self.block_rows.append(self.asig_row(
                subject, level, rooms[i], level, pupils, teachers[i], "O", hours))

    def fill_group(self, group, free, rng):
        """Places the group's own sessions in its free periods: a search that takes, each time,
        the period with the fewest possible sessions."""
        code = group["code"]
        units = []   # (subject, parts, task) with parts [(teacher, rooms)]
        common, _ = CURRICULUM[group["level"]]
        subjects = [(("TLEN" if s == "EUS" and group["model"] == "G" else s), h)
                    for s, h in common] + [("TUT", 1)]
        for subject, hours in subjects:
            teacher = self.assigned[("common", code, subject)]
            rooms = SUBJECT_ROOMS.get(subject, [group["home"]])
            for h in range(hours):
                parts = [(teacher, rooms)]
                task = ""
                if subject in LABS and h == 0:
                    parts = [(teacher, [LABS[subject], group["home"]])]
                if group["level"] in ("1ESO", "2ESO") and h == 0:
                    if subject == "ING":
                        parts.append((self.assigned[("split", code, "ING")], ["DES1", "DES2"]))
                        task = "DESD"
                    elif subject in ("MAT", "LCL"):
                        parts.append((self.assigned[("support", code, subject)], None))
                        task = "APOY"
                units.append((subject, parts, task))
        assert len(units) == len(free), (code, len(units), len(free))

        def fits(unit, slot, placed_days):
            subject, parts, _ = unit
            if placed_days.get((subject, slot[0]), 0) >= per_day:
                return False
            for teacher, rooms in parts:
                if not self.teacher_free(teacher, slot):
                    return False
                if rooms is not None and self.first_free(rooms, slot) is None:
                    return False
            return True

        for attempt in range(60):
            # A subject meets the group once a day; when that cannot be, twice.
            per_day = 1 if attempt < 30 else 2
            kinds = {}
            for unit in units:
                rooms = tuple(tuple(r) if r else None for _, r in unit[1])
                kinds.setdefault((unit[0], unit[2], rooms), []).append(unit)
            remaining = dict(kinds)
            placed = []
            placed_days = {}
            budget = [4000]

            def search(open_slots):
                if not open_slots:
                    return True
                budget[0] -= 1
                if budget[0] < 0:
                    return False
                best = None
                for slot in open_slots:
                    options = [k for k, us in remaining.items() if us and fits(us[0], slot, placed_days)]
                    if best is None or len(options) < len(best[1]):
                        best = (slot, options)
                        if len(options) <= 1:
                            break
                slot, options = best
                rng.shuffle(options)
                for kind in options:
                    unit = remaining[kind].pop()
                    taken = self.place(unit, slot)
                    day = (unit[0], slot[0])
                    placed_days[day] = placed_days.get(day, 0) + 1
                    placed.append((unit, slot, taken))
                    if search([s for s in open_slots if s != slot]):
                        return True
                    placed.pop()
                    self.unplace(unit, slot, taken)
                    placed_days[day] -= 1
                    remaining[kind].append(unit)
                return False

            if search(list(free)):
                for unit, slot, rooms in placed:
                    subject, parts, task = unit
                    rows = self.sessions.setdefault((code, *slot), [])
                    for (teacher, _), room in zip(parts, rooms):
                        rows.append(self.soluc_row(group, subject, teacher, [room], task,
                                                   group["pupils"] if not task == "DESD"
                                                   else group["pupils"] // 2))
                    if task == "DESD":
                        rows[0]["NUMALGR"] = group["pupils"] - group["pupils"] // 2
                return True
        return False

    def place(self, unit, slot):
        rooms = []
        for teacher, candidates in unit[1]:
            self.take_teacher(teacher, slot)
            room = rooms[0] if candidates is None else self.first_free(candidates, slot)
            if candidates is not None:
                self.busy_room[(room, *slot)] = True
            rooms.append(room)
        return rooms

    def unplace(self, unit, slot, rooms):
        for (teacher, candidates), room in zip(unit[1], rooms):
            self.take_teacher(teacher, slot, taken=False)
            del self.busy_teacher[(teacher, *slot)]
            if candidates is not None:
                del self.busy_room[(room, *slot)]

    # -- the rows --------------------------------------------------------------------------
    def asig_code(self, subject, level):
        curso = level[0]
        return subject + curso + ("B" if "BACH" in level else "")

    def soluc_row(self, group, subject, teacher, rooms, task, pupils):
        return dict(ASIG=self.asig_code(subject, group["level"]), AULA=rooms[0],
                    CODGRUPO=group["code"], CURSO=group["curso"], GRUPO=group["line"],
                    NIVEL=group["nivel"], PROF=self.teachers[teacher]["abrev"], SESIONES="1",
                    TAREA="" if task == "OPT" else task, TURNO="M",
                    CODASIG=SUBJECT[subject][1], NUMALGR=pupils)

    def asig_row(self, subject, level, rooms, grup, pupils, teacher, tipo, hours):
        rooms = list(rooms)[:5]
        building = next((r[3] for r in FACILITIES if r[0] == rooms[0]),
                        "2" if rooms[0].startswith("B") else "1")
        return (self.asig_code(subject, level), *(rooms + [""] * (5 - len(rooms))), building,
                grup, str(pupils), self.teachers[teacher]["abrev"], tipo, str(hours))

    def group_asig(self):
        rows = []
        for group in self.groups:
            code = group["code"]
            common, _ = CURRICULUM[group["level"]]
            subjects = [(("TLEN" if s == "EUS" and group["model"] == "G" else s), h)
                        for s, h in common] + [("TUT", 1)]
            for subject, hours in subjects:
                teacher = self.assigned[("common", code, subject)]
                rooms = SUBJECT_ROOMS.get(subject, [group["home"]])
                if subject in LABS:
                    rooms = [group["home"], LABS[subject]]
                tipo = "P" if subject in SUBJECT_ROOMS or subject in LABS else "T"
                rows.append(self.asig_row(subject, group["level"], rooms, code, group["pupils"],
                                          teacher, tipo, hours))
                if group["level"] in ("1ESO", "2ESO") and subject == "ING":
                    rows.append(self.asig_row(subject, group["level"], ["DES1", "DES2"], code,
                                              group["pupils"] // 2,
                                              self.assigned[("split", code, "ING")], "D", 1))
                if group["level"] in ("1ESO", "2ESO") and subject in ("MAT", "LCL"):
                    rows.append(self.asig_row(subject, group["level"], [group["home"]], code,
                                              group["pupils"],
                                              self.assigned[("support", code, subject)], "A", 1))
        return rows + self.block_rows


def check(asig, soluc):
    """The week as written: nobody and no room in two places at once, and every assignment
    met as many periods a week as it has hours."""
    where = {}
    for row in soluc:
        asig_code, room, group, curso, day, _, period, nivel, teacher = row[:9]
        for what, at in (("teacher", (teacher, day, period)), ("room", (room, day, period))):
            place = (asig_code, room) if what == "teacher" else asig_code
            if where.setdefault((what, *at), place) != place:
                raise SystemExit("%s %s in two places on day %s, period %s" % (what, *at))
    for asig_code, *rooms, _, grup, _, teacher, _, hours in asig:
        periods = {(row[4], row[6]) for row in soluc
                   if row[0] == asig_code and row[8] == teacher and row[1] in rooms
                   and grup in (row[2], row[3] + row[7])}
        if len(periods) != int(hours):
            raise SystemExit("%s %s %s: %d periods for %s hours" % (
                asig_code, grup, teacher, len(periods), hours))


def write_table(path, fields, rows, deleted=()):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        os.remove(path)
    table = dbf.Table(path, fields, codepage="cp1252", dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for i, row in enumerate(rows):
        table.append(row)
        if i in deleted:
            dbf.delete(table[-1])
    table.close()
    # The header's date of last update: fixed, so that the bytes do not change from day to day.
    with open(path, "r+b") as f:
        f.seek(1)
        f.write(struct.pack("<3B", HEADER_DATE[0] - 1900, HEADER_DATE[1], HEADER_DATE[2]))
    return len(rows) - len(deleted)


def main():
    rng = random.Random(SEED)
    school = School(rng)
    school.make_groups()
    school.make_teachers()
    attempt = school.lay_out()

    counts = {}
    # NOMASG: Plenhora's own ids have gaps (subjects deleted over the years).
    nomasg = []
    ident = 3
    for n, (abrev, abrev8, nombre, _, activ, pond) in enumerate(SUBJECTS, 1):
        ident += rng.choice([1, 1, 1, 2, 5])
        fg = rng.choice(COLOURS[:4])
        bg = rng.choice(COLOURS[4:])
        nomasg.append((n, n, ident, abrev, abrev8, nombre, pond, activ, fg, bg, rng.choice([0, 0, 1, 2])))
    counts["NOMASG.DBF"] = write_table(os.path.join(HERE, "NOMASG.DBF"), NOMASG_FIELDS, nomasg)

    # PROF: the teachers, two "*" placeholders Plenhora keeps, and one teacher who left this
    # year (marked deleted).
    taught = {}
    for (code, day, period), rows in school.sessions.items():
        for row in rows:
            taught.setdefault(row["PROF"], set()).add((day, period))
    prof = []
    ident = 100
    for n, teacher in enumerate(school.teachers, 1):
        ident += rng.choice([1, 1, 2, 3])
        mine = taught.get(teacher["abrev"], set())
        per_day = [sum(1 for d, _ in mine if d == day) for day in range(DAYS)]
        assert max(per_day) <= teacher["maxday"], teacher
        pref = teacher["pref"]
        if teacher["tutor_of"] and not pref:
            g = teacher["tutor_of"]
            level = "ESO" if g["nivel"] == "ESO" else "Bachillerato"
            pref = "Tutoría de %sº %s %s" % (g["curso"], level, g["line"])
        email = "" if rng.random() < 0.05 else teacher["email"] + "@educacion.navarra.es"
        cuad1 = grid(lambda d, p, t=teacher: (d, p) not in t["blocked"])
        cuad2 = "" if rng.random() < 0.7 else grid(lambda d, p: p not in (0, 6) or rng.random() < 0.3)
        prof.append((n, ident, teacher["name"], teacher["abrev"], teacher["maxday"],
                     min(per_day + [2]), teacher["dept"], pref, cuad1, cuad2, email))
        if n == 17:
            prof.append((0, 9001, "Reservado (sustituciones)", "*", 0, 0, "", "", "", "", ""))
    prof.append((0, 9002, "Sin asignar", "*", 0, 0, "", "", "", "", ""))
    prof.append((0, ident + 1, "Francisco Javier Lacasta Sáez", "FJLS", 5, 1,
                 "Geografía e Historia", "Jubilado en junio", "", "", "fjlacasta@educacion.navarra.es"))
    prof = [(n,) + row[1:] for n, row in enumerate(prof, 1)]
    counts["PROF.DBF"] = write_table(os.path.join(HERE, "PROF.DBF"), PROF_FIELDS, prof,
                                     deleted={len(prof) - 1})

    # GRUP
    grup = []
    models = {"A": "modelo A", "D": "modelo D", "G": "modelo G"}
    for n, g in enumerate(school.groups, 1):
        level = "ESO" if g["nivel"] == "ESO" else "Bachillerato"
        descrip = "%sº %s %s (%s)" % (g["curso"], level, g["line"], models[g["model"]])
        pref = ""
        if g["code"] == "3ESOE":
            pref = "Incluye alumnado de diversificación curricular"
        elif g["code"] == "2BACHE":
            pref = "Grupo mixto de Ciencias y Humanidades"
        cuad1 = grid(lambda d, p, w=g["weekly"]: p < 6 or (w == 32 and d in (1, 3)))
        grup.append((n, 200 + n, g["abrev"], "M", g["nivel"], g["curso"], g["line"], g["maxalum"],
                     descrip, pref, cuad1, ""))
    counts["GRUP.DBF"] = write_table(os.path.join(HERE, "GRUP.DBF"), GRUP_FIELDS, grup)

    # AULA: the home rooms, the rooms of their own, and a "*" placeholder among them.
    aula = []
    for g in school.groups:
        level = "ESO" if g["nivel"] == "ESO" else "Bachillerato"
        aula.append((g["home"], "Aula %s (%sº %s %s)" % (g["home"], g["curso"], level, g["line"]),
                     32 if g["nivel"] == "BACH" else 30, "2" if g["home"].startswith("B") else "1"))
    aula.extend(FACILITIES)
    rows = []
    for n, (abrev, nombre, maxalum, building) in enumerate(aula, 1):
        pref = "Compartido con el club deportivo por las tardes" if abrev == "FRON" else ""
        rows.append((n, 300 + n, abrev, nombre, maxalum, building, pref, "", ""))
        if abrev == "PLAS":
            rows.append((n + 1, 399, "*", "Sin aula", 0, "", "", "", ""))
    for n, row in enumerate(rows, 1):
        rows[n - 1] = (n,) + row[1:]
    counts["AULA.DBF"] = write_table(os.path.join(HERE, "AULA.DBF"), AULA_FIELDS, rows)

    # Asig
    asig = school.group_asig()

    # SOLUC: group by group, day by day, period by period.
    soluc = []
    for g in school.groups:
        for day in range(DAYS):
            for period in range(PERIODS):
                for row in school.sessions.get((g["code"], day, period), []):
                    soluc.append((row["ASIG"], row["AULA"], row["CODGRUPO"], row["CURSO"],
                                  str(day + 1), row["GRUPO"], str(period + 1), row["NIVEL"],
                                  row["PROF"], row["SESIONES"], row["TAREA"], row["TURNO"],
                                  row["CODASIG"], row["NUMALGR"]))
    check(asig, soluc)
    counts["Asig.DBF"] = write_table(os.path.join(HERE, "Asig.DBF"), ASIG_FIELDS, asig)
    counts["drive_c/ptemp/SOLUC.DBF"] = write_table(
        os.path.join(HERE, "drive_c", "ptemp", "SOLUC.DBF"), SOLUC_FIELDS, soluc)

    for name, count in counts.items():
        print("%-24s %5d records" % (name, count))
    print("%d teachers, %d groups; week laid out at attempt %d" % (
        len(school.teachers), len(school.groups), attempt), file=sys.stderr)


if __name__ == "__main__":
    main()
