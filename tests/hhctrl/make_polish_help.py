#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the sources of a small Polish help file as the Windows help tools leave them: texts
in Windows-1250, the contents and index naming letters by the Latin-1 references of their
bytes (&sup3; for the byte of "ł"), an index entry named by Keyword, a page without a declared
character set. Usage: make_polish_help.py FOLDER"""
import pathlib
import sys

folder = pathlib.Path(sys.argv[1])
folder.mkdir(parents=True, exist_ok=True)


def write(name, text):
    (folder / name).write_bytes(text.encode("cp1250"))


write("polski.hhp", """[OPTIONS]
Compatibility=1.1 or later
Compiled file=polski.chm
Contents file=polski.hhc
Index file=polski.hhk
Default topic=start.htm
Display compile progress=No
Language=0x415 Polski
Title=Pomoc: Łódź i źródła

[FILES]
start.htm
zrodla.htm
""")

SITEMAP_HEAD = """<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">
<HTML><HEAD><meta name="GENERATOR" content="Microsoft&reg; HTML Help Workshop 4.1"></HEAD><BODY>
<UL>
"""

# "Zarządzanie" with ą as &sup1; (0xB9) and "Źródła" with raw bytes and &oacute; (0xF3).
write("polski.hhc", SITEMAP_HEAD + """\t<LI> <OBJECT type="text/sitemap">
\t\t<param name="Name" value="Zarz&sup1;dzanie">
\t\t<param name="Local" value="start.htm">
\t\t</OBJECT>
\t<LI> <OBJECT type="text/sitemap">
\t\t<param name="Name" value="Źr&oacute;d&sup3;a">
\t\t<param name="Local" value="zrodla.htm">
\t\t</OBJECT>
</UL>
</BODY></HTML>
""")

write("polski.hhk", SITEMAP_HEAD + """\t<LI> <OBJECT type="text/sitemap">
\t\t<param name="Keyword" value="Łódź">
\t\t<param name="Name" value="Start">
\t\t<param name="Local" value="start.htm">
\t\t</OBJECT>
\t<LI> <OBJECT type="text/sitemap">
\t\t<param name="Name" value="&#159;r&oacute;d&sup3;o">
\t\t<param name="Local" value="zrodla.htm">
\t\t</OBJECT>
</UL>
</BODY></HTML>
""")

write("start.htm", """<html><head><title>Zarządzanie</title></head>
<body><h1>Zarządzanie</h1><p>Zażółć gęślą jaźń. Łódź.</p></body></html>
""")
write("zrodla.htm", """<html><head><title>Źródła</title></head>
<body><h1>Źródła</h1><p>Każde źródło danych.</p></body></html>
""")
