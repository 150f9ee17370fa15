#!/usr/bin/env bash
# Builds the release package: Tarnwick.exe for x86_64 and i686, each with
# compile.bat and qvmbuild.exe beside it, and the user README, in one ZIP:
# build/package/Tarnwick-<version>-windows.zip.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

install_packages
# The programs people download carry no symbols or debug sections; the test
# build keeps them.
build_target i686 "$TARNWICK_ROOT/build/package-i686" -DTARNWICK_TESTS=OFF -DTARNWICK_STRIP=ON
build_target x86_64 "$TARNWICK_ROOT/build/package-x86_64" -DTARNWICK_TESTS=OFF -DTARNWICK_STRIP=ON \
  -DTARNWICK_PACKAGE_OTHER_EXE="$TARNWICK_ROOT/build/package-i686/bin/Tarnwick.exe"

mkdir -p "$TARNWICK_ROOT/build/package"
say "packaging"
(cd "$TARNWICK_ROOT/build/package-x86_64" && cpack -B "$TARNWICK_ROOT/build/package" >/dev/null)
rm -rf "$TARNWICK_ROOT/build/package/_CPack_Packages"
ls "$TARNWICK_ROOT"/build/package/*.zip
