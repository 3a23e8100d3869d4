#!/usr/bin/env bash
# Builds the Windows edition (32-bit) and packs it for schools (packaging/windows/pack.sh):
#   dist/TransVeloraEDUCA-<version>-win32.zip  the two programs, the help file and LEEME.txt,
#                                              in one folder of the same name
#   dist/TransVeloraEDUCA-<version>.msi        the Windows Installer package of the same files,
#                                              for IT staff to install into Plenhora's folder
set -euo pipefail
cd "$(dirname "$0")/.."

# wixl builds the package; msibuild and msiinfo (msitools) finish it.
scripts/setup.sh wixl msitools
scripts/build-windows.sh --programs
version=$(sed -n 's/^project(TransVeloraEDUCA VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packaging/windows/pack.sh build-windows/bin "$version" dist | sed "s|^$PWD/||"
