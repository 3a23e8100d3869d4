#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs the Windows edition's programs for schools, from the folder a build left them in:
#   packaging/windows/pack.sh BIN VERSION OUTPUT
# writes, and prints the paths of,
#   OUTPUT/TransVeloraEDUCA-VERSION-win32.zip  one folder of that name holding
#                                              TransVeloraEDUCA.exe, educa-export.exe,
#                                              EDUCA.chm and LEEME.txt
#   OUTPUT/TransVeloraEDUCA-VERSION.msi        the same four files, for IT staff to install
#                                              into Plenhora's folder (TransVeloraEDUCA.wxs)
# scripts/package-windows.sh packs a release with it; the build of the Windows tests packs the
# programs it built the same way, to install them under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ $# -ne 3 ]; then
  echo "uso: packaging/windows/pack.sh CARPETA-DE-PROGRAMAS VERSIÓN CARPETA-DE-SALIDA" >&2
  exit 2
fi
bin=$1 version=$2
# Windows Installer compares three numbers: the first two up to 255, the third up to 65535.
if ! [[ "$version" =~ ^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,5})$ ]] ||
    [ "${BASH_REMATCH[1]}" -gt 255 ] || [ "${BASH_REMATCH[2]}" -gt 255 ] ||
    [ "${BASH_REMATCH[3]}" -gt 65535 ]; then
  echo "versión no válida para Windows Installer: $version" >&2
  exit 2
fi
mkdir -p "$3"
output=$(cd "$3" && pwd)

name=TransVeloraEDUCA-$version-win32
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

mkdir "$stage/$name"
cp "$bin/TransVeloraEDUCA.exe" "$bin/educa-export.exe" "$bin/EDUCA.chm" "$stage/$name/"
# The build keeps its debugging information; the school's copies go without it. strip writes
# the time it runs into a program's header unless given one: given the time the linker wrote
# there, it keeps it, and one build always packs to the same programs.
for program in "$stage/$name/TransVeloraEDUCA.exe" "$stage/$name/educa-export.exe"; do
  header=$(od -An -tu4 -j 60 -N 4 "$program" | tr -d ' ')
  linked=$(od -An -tu4 -j $((header + 8)) -N 4 "$program" | tr -d ' ')
  SOURCE_DATE_EPOCH=$linked i686-w64-mingw32-strip "$program"
done
# Notepad reads the text as UTF-8 by its byte order mark, with Windows line ends. Its command
# lines name this version's files.
{ printf '\xEF\xBB\xBF'; sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$here/LEEME.txt"; } \
  > "$stage/$name/LEEME.txt"

zip=$output/$name.zip
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")
echo "$zip"

# The ProductCode is derived from the version (a name-based UUID in the space of the
# UpgradeCode): every build of one version is the same product, so installing a rebuild over
# it is a repair rather than a second copy beside it, and a new version is a new product that
# the package's upgrade rule replaces the older one with. The package code stays wixl's own,
# new with every build, as Windows Installer wants of two packages that differ.
wxs=$here/TransVeloraEDUCA.wxs
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-Fa-f-]*\)".*/\1/p' "$wxs")
product_code=$(/usr/bin/python3 -c \
  'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
  "$upgrade_code" "$version")
msi=$output/TransVeloraEDUCA-$version.msi
rm -f "$msi"
# wixl finds the files by paths relative to where it runs. It and msibuild keep the package's
# texts in the code page they take from the locale: Windows-1252 in this one.
export LC_ALL=C.UTF-8
# The programs' icon, for the package's entry in Programs and Features.
cp "$here/../icon/TransVeloraEDUCA.ico" "$stage/"
(cd "$stage" && wixl --arch x86 -D Version="$version" -D ProductCode="$product_code" \
  -D SourceDir="$name" -o "$msi" "$wxs")
# What wixl 0.101 leaves out: the database's code page (the Spanish texts are Windows-1252,
# which Windows would otherwise read in the code page of each machine) and the package's
# language (it writes 1033, English) in the summary's template.
printf '\r\n\r\n1252\t_ForceCodepage\r\n' > "$stage/_ForceCodepage.idt"
summary() { msiinfo suminfo "$msi" | sed -n "s/^$1: //p"; }
msibuild "$msi" -i "$stage/_ForceCodepage.idt" \
  -s "$(summary Subject)" "$(summary Author)" "$(summary Template | sed 's/;.*//');3082"
echo "$msi"
