#!/usr/bin/env bash
# Runs every test of Tarnwick on a Debian or Ubuntu machine: installs what is
# missing, builds the x86_64 program with its tests and the i686 program,
# then runs the tests under Wine in a throwaway prefix, on Xvfb when there is
# no screen. Prints ctest's summary; the exit code is ctest's. Arguments go
# to ctest (`bash scripts/test.sh -R QvmBuild` runs the matching tests).
set -euo pipefail
# Wine now and then fails to start a program (CreateProcess: "Internal error",
# which Wine's cmd reports as "Can't recognize ..."): the new process dies
# before its start-up ends. Seen here only with address-space randomisation
# on; the tests run without it, and so does every program they start.
if [ -z "${TARNWICK_FIXED_LAYOUT:-}" ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  export TARNWICK_FIXED_LAYOUT=1
  exec setarch "$(uname -m)" -R bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

install_packages
build_target x86_64 "$TARNWICK_ROOT/build/x86_64" -DTARNWICK_TESTS=ON
build_target i686 "$TARNWICK_ROOT/build/i686" -DTARNWICK_TESTS=OFF

prefix=$(mktemp -d /tmp/tarnwick-test-prefix.XXXXXX)
cleanup() {
  wineserver -k 2>/dev/null || true
  unmap_small_drive
  stop_display
  rm -rf "$prefix"
}
trap cleanup EXIT

ensure_display
prepare_prefix "$prefix"
map_small_drive
# Keep the Wine server and its service processes up between the test
# processes: each would otherwise start them anew, and ctest would wait for
# the services to let go of the test's output.
wineserver -p
wine cmd /c exit >/dev/null 2>&1 </dev/null
keep_desktop "$TARNWICK_ROOT/build/x86_64/bin"

say "running the tests"
status=0
ctest --test-dir "$TARNWICK_ROOT/build/x86_64" --output-on-failure --timeout 300 "$@" </dev/null || status=$?
exit $status
