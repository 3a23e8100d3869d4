#!/usr/bin/env bash
# Builds the Windows edition and packs it for schools: dist/TransVeloraEDUCA-<version>-win64.zip
# with the two programs, the help file and LEEME.txt, in one folder of the same name.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-windows.sh
version=$(sed -n 's/^project(TransVeloraEDUCA VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=TransVeloraEDUCA-$version-win64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

mkdir "$stage/$name"
cp build-windows/bin/TransVeloraEDUCA.exe build-windows/bin/educa-export.exe \
  build-windows/bin/EDUCA.chm "$stage/$name/"
# The build keeps its debugging information; the school's copies go without it.
x86_64-w64-mingw32-strip "$stage/$name/TransVeloraEDUCA.exe" "$stage/$name/educa-export.exe"
# Notepad reads the text as UTF-8 by its byte order mark, with Windows line ends.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' packaging/windows/LEEME.txt; } > "$stage/$name/LEEME.txt"

mkdir -p dist
rm -f "dist/$name.zip"
(cd "$stage" && cmake -E tar cf "$OLDPWD/dist/$name.zip" --format=zip "$name")
echo "dist/$name.zip"
