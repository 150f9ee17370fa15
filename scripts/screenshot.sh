#!/usr/bin/env bash
# Takes docs/main-window.png: the main window as it first shows, on Xvfb, in
# a throwaway prefix. Needs a build in build/x86_64 (scripts/test.sh makes one).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
install_packages imagemagick

prefix=$(mktemp -d /tmp/tarnwick-shot-prefix.XXXXXX)
trap 'wineserver -k 2>/dev/null || true; stop_display; rm -rf "$prefix"' EXIT
unset DISPLAY
ensure_display
prepare_prefix "$prefix"

wine "$TARNWICK_ROOT/build/x86_64/bin/Tarnwick.exe" </dev/null >/dev/null 2>&1 &
sleep 5
# The window stands at the top left of the Wine desktop.
import -window root -crop 486x227+0+0 +repage "$TARNWICK_ROOT/docs/main-window.png"
say "wrote docs/main-window.png"
