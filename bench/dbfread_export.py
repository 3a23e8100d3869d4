#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The exchange document written the way a school's IT person would write it in Python: dbfread
reads the six tables record by record, lxml's incremental writer streams the XML. It is the
yardstick of bench/export.sh, not part of the program.

    dbfread_export.py [--tables FOLDER] [--soluc-dir FOLDER] OUT.xml

It writes the document educa-export writes, byte for byte apart from the date in `fecha`
(dd/mm/yyyy hh:mm:ss here; educa-export follows the locale), for tables whose texts hold no
character XML cannot carry: UTF-8, one element a line, a tab per level, attributes in the same
order. Numbers are written with a decimal point.
"""
import argparse
import itertools
import os
import sys
import time

from dbfread import DBF
from lxml import etree

# (section, row element, table, numbered, leaves out ABREV "*", [(attribute, column, whole)])
SECTIONS = [
    ("ASIGT", "ASIGF", "Asig.DBF", True, False,
     [("ASIG", "ASIG", False), ("AULA", "AULA0", False), ("AULA1", "AULA1", False),
      ("AULA2", "AULA2", False), ("AULA3", "AULA3", False), ("AULA4", "AULA4", False),
      ("EDIFICIO", "EDIFICIO", False), ("GRUP", "GRUP", False), ("NALUM", "NALUM", False),
      ("PROF", "PROF", False), ("TIPO", "TIPO", False), ("HORASEM", "NHORAS", False)]),
    ("NOMASIGT", "NOMASIGF", "NOMASG.DBF", True, False,
     [("ABREV", "ABREV", False), ("NOMBRE", "NOMBRE", False), ("ACTIV", "ACTIV", False)]),
    ("PROFT", "PROFF", "PROF.DBF", True, True,
     [("ABREV", "ABREV", False), ("NOMBRE", "NOMBRE", False), ("DEPART", "DEPART", False),
      ("EMAIL", "EMAIL", False)]),
    ("GRUPT", "GRUPF", "GRUP.DBF", True, False,
     [("ABREV", "ABREV", False), ("CURSO", "CURSO", False), ("GRUPO", "GRUPO", False),
      ("MAXALUM", "MAXALUM", True), ("NIVEL", "NIVEL", False), ("TURNO", "TURNO", False),
      ("DESCRIP", "DESCRIP", False)]),
    ("AULAT", "AULAF", "AULA.DBF", True, True,
     [("ABREV", "ABREV", False), ("NOMBRE", "NOMBRE", False), ("EDIFICIO", "EDIFICIO", False),
      ("MAXALUM", "MAXALUM", True)]),
    ("SOLUCT", "SOLUCF", "SOLUC.DBF", False, False,
     [("ASIG", "ASIG", False), ("AULA", "AULA", False), ("CODGRUPO", "CODGRUPO", False),
      ("CURSO", "CURSO", False), ("DIA", "DIA", False), ("GRUPO", "GRUPO", False),
      ("HORA", "HORA", False), ("NIVEL", "NIVEL", False), ("PROF", "PROF", False),
      ("SESIONES", "SESIONES", False), ("TAREA", "TAREA", False), ("TURNO", "TURNO", False)]),
]


def find(folder, name):
    """The file in `folder` whose name matches `name` without regard to case."""
    for entry in os.listdir(folder):
        if entry.lower() == name.lower():
            return os.path.join(folder, entry)
    raise SystemExit("no %s in %s" % (name, folder))


def text(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "Verdadero" if value else "Falso"
    if isinstance(value, float):
        # 15 significant digits; 1E15 and above, and below 1E-4, as 1.5E20 or 5E-5
        mantissa, _, exponent = ("%.15g" % value).partition("e")
        return mantissa + ("E%d" % int(exponent) if exponent else "")
    return str(value)  # dbfread already strips the trailing blanks of character fields


def whole(value):
    if value is None:
        return "0"
    if isinstance(value, str):
        return str(int(value.strip()))
    return str(round(value))  # round() takes halves to the even number


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tables", default=".")
    parser.add_argument("--soluc-dir", default=".")
    parser.add_argument("output")
    args = parser.parse_args()

    fecha = time.strftime("%d/%m/%Y %H:%M:%S")
    with open(args.output, "wb") as out:
        out.write(b'<?xml version="1.0" encoding="UTF-8"?>\n')
        with etree.xmlfile(out, encoding="UTF-8", buffered=True) as xf:
            with xf.element("SERVICIO", autor="PLENHORA", fecha=fecha, modulo="HORARIOS"):
                for section, row_name, table, numbered, skip_stars, columns in SECTIONS:
                    folder = args.soluc_dir if table == "SOLUC.DBF" else args.tables
                    records = (r for r in DBF(find(folder, table), encoding="cp1252")
                               if not (skip_stars and r["ABREV"] == "*"))
                    first = next(records, None)
                    xf.write("\n\t")
                    if first is None:  # a section without rows is an empty element
                        xf.write(etree.Element(section))
                        continue
                    with xf.element(section):
                        for n, record in enumerate(itertools.chain([first], records), 1):
                            attributes = {"ID": str(n)} if numbered else {}
                            for attribute, column, is_whole in columns:
                                value = record[column]
                                attributes[attribute] = whole(value) if is_whole else text(value)
                            xf.write("\n\t\t")
                            xf.write(etree.Element(row_name, attributes))
                        xf.write("\n\t")
                xf.write("\n")
        out.write(b"\n")


if __name__ == "__main__":
    sys.exit(main())
