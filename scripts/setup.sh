#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need, when they are missing.
#   scripts/setup.sh            what the build and the tests need
#   scripts/setup.sh PACKAGE... those packages as well (the benchmarks ask for theirs)
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libxcb1-dev qt6-translations-l10n
  # the help display reads compiled help with chmlib; chmcmd compiles the sample's EDUCA.chm
  libchm-dev fp-utils
  # the window's fonts: Liberation Sans has the metrics of Arial and MS Sans Serif's stand-in
  fonts-liberation fonts-dejavu-core
  # tests: GoogleTest, an independent XML parser, a virtual X server, real input and window
  # queries, the clipboard, and the independent writers of the fixture tables
  libgtest-dev libpugixml-dev xvfb xauth xdotool x11-utils xclip python3 python3-dbf shapelib
  # setfacl and getfacl: access control lists, which a replaced document keeps
  acl
  # the sources of the C library's locales, from which the tests make one with a two-byte
  # decimal point
  locales
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Instalando paquetes que faltan: ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Wine's 32-bit half (wine32:i386) comes from the i386 architecture, which Debian adds on request.
for package in "${missing[@]}"; do
  if [[ "$package" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
  fi
done
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
