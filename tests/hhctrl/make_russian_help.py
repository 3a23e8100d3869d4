#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the sources of a small Russian help file as some help editors leave them: texts in
Windows-1251, and contents entries whose names and pages are written with character
references, each naming the character that Windows-1250 or Latin-1 gives the byte of a
Cyrillic letter (&Dstrok; for the byte of "Р", &aacute; for that of "б"). Usage:
make_russian_help.py FOLDER"""
import html.entities
import pathlib
import sys

folder = pathlib.Path(sys.argv[1])
folder.mkdir(parents=True, exist_ok=True)


def write(name, text):
    (folder / name).write_bytes(text.encode("cp1251"))


def references(text):
    """Each non-ASCII letter as the named reference of the character its 1251 byte is in 1250."""
    out = []
    for letter in text:
        if ord(letter) < 0x80:
            out.append(letter)
            continue
        character = letter.encode("cp1251").decode("cp1250")
        name = html.entities.codepoint2name.get(ord(character)) or LATIN2_NAMES[character]
        out.append("&%s;" % name)
    return "".join(out)


# The names HTML gives the letters of Windows-1250 that Latin-1 lacks, as far as these pages need.
LATIN2_NAMES = {"Đ": "Dstrok", "đ": "dstrok", "Ŕ": "Racute", "ŕ": "racute", "Ĺ": "Lacute", "ĺ": "lacute",
                "Ć": "Cacute", "ć": "cacute", "Č": "Ccaron", "č": "ccaron", "Ę": "Eogon", "ę": "eogon",
                "Ě": "Ecaron", "ě": "ecaron", "Ď": "Dcaron", "ď": "dcaron", "Ń": "Nacute", "ń": "nacute",
                "Ň": "Ncaron", "ň": "ncaron", "Ő": "Odblac", "ő": "odblac", "Ř": "Rcaron", "ř": "rcaron",
                "Ů": "Uring", "ů": "uring", "Ű": "Udblac", "ű": "udblac", "Ţ": "Tcedil", "ţ": "tcedil",
                "Ă": "Abreve", "ă": "abreve", "˙": "dot"}

# The Windows compiler keeps the names of the files in UTF-8, whatever the code page: chmcmd
# keeps the bytes the project gives, so the list of files is written in UTF-8.
(folder / "russki.hhp").write_bytes("""[OPTIONS]
Compatibility=1.1 or later
Compiled file=russki.chm
Contents file=russki.hhc
Default topic=start.htm
Display compile progress=No
Language=0x419 Русский
Title=Справка

""".encode("cp1251") + """[FILES]
start.htm
Раздел.htm
""".encode("utf-8"))

write("russki.hhc", """<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">
<HTML><HEAD></HEAD><BODY>
<UL>
\t<LI> <OBJECT type="text/sitemap">
\t\t<param name="Name" value="Начало">
\t\t<param name="Local" value="start.htm">
\t\t</OBJECT>
\t<LI> <OBJECT type="text/sitemap">
\t\t<param name="Name" value="%s">
\t\t<param name="Local" value="%s">
\t\t</OBJECT>
</UL>
</BODY></HTML>
""" % (references("Раздел работы"), references("Раздел.htm")))

write("start.htm", """<html><head><title>Начало</title></head>
<body><h1>Начало</h1><p>Справка по программе.</p></body></html>
""")
write("Раздел.htm", """<html><head><title>Раздел работы</title></head>
<body><h1>Раздел работы</h1><p>Порядок работы с данными.</p></body></html>
""")
