#!/usr/bin/env bash
# Builds the Linux edition and packs it for Debian 12: dist/transveloraeduca_<version>_amd64.deb,
# its dependencies worked out from the libraries the programs link. Prints the package's path
# and nothing else unless something fails. The same commit gives the same package, byte for
# byte: every time in it is SOURCE_DATE_EPOCH (by default the commit's time).
#   scripts/package-deb.sh            builds into build-pkg/ (Release, without the tests)
#   BUILD=DIR scripts/package-deb.sh  packs the programs of the build in DIR, as it is configured
#   DIST=DIR scripts/package-deb.sh   writes the package to DIR instead of dist/
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-shlibdeps finds the dependencies, file tells it which files are programs.
scripts/setup.sh dpkg-dev file binutils
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
build=${BUILD:-build-pkg}
dist=${DIST:-dist}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# The output of each step is shown only when the step fails.
quietly() {
  if ! "$@" >"$stage/log" 2>&1; then
    cat "$stage/log" >&2
    echo "Falló: $*" >&2
    exit 1
  fi
}

# A new build folder gets Debian's hardening flags (stack protector, fortified functions,
# read-only relocations bound at start); an existing one is packed as it is configured.
options=()
if [ ! -f "$build/CMakeCache.txt" ]; then
  flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
  options=(-DCMAKE_BUILD_TYPE=Release -DEDUCA_TESTS=OFF
    "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)"
    "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(flags LDFLAGS)")
fi
quietly cmake -S . -B "$build" -G Ninja "${options[@]}"
quietly cmake --build "$build" -j2 --target TransVeloraEDUCA educa-export hhctrl educa_chm educa_install_docs
# CPack installs into a staging folder of its own and packs that; the package's files belong
# to root whoever runs this, and their modes are the install rules' (0755 programs, 0644 data).
quietly cpack --config "$build/CPackConfig.cmake" -B "$stage/cpack"
package=$(find "$stage/cpack" -maxdepth 1 -name 'transveloraeduca_*.deb')

# Packed again, as Debian's own tools would have left it:
#   - without the ldconfig calls CPack adds for any library under /usr/lib: libhhctrl.so is the
#     window's own, loaded by its path, never looked up by the dynamic linker;
#   - without the compiler's .comment sections (dh_strip removes them too);
#   - with the help file's time stamps, and every file's time, at SOURCE_DATE_EPOCH, and the
#     files in a fixed order (dpkg-deb sorts them).
root=$stage/root
dpkg-deb --raw-extract "$package" "$root"
rm -f "$root/DEBIAN/postinst" "$root/DEBIAN/postrm"
while IFS= read -r -d '' file; do
  if [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ]; then
    objcopy --remove-section=.comment "$file"
  fi
done < <(find "$root/usr" -type f -print0)
find "$root/usr" -type f -name '*.chm' -exec python3 cmake/compile_chm.py --stamp {} \;
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs -d '\n' md5sum) >"$root/DEBIAN/md5sums"
find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$dist"
quietly dpkg-deb --root-owner-group -Zxz --build "$root" "$dist/${package##*/}"
echo "$dist/${package##*/}"
