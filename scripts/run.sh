#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick and starts it under Wine.
# The program keeps its projects in its own Wine prefix
# (TARNWICK_PREFIX, by default ~/.local/share/tarnwick/prefix), so they are
# there again on the next start. Without a screen it runs on Xvfb.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

install_packages
build_target x86_64 "$TARNWICK_ROOT/build/run" -DTARNWICK_TESTS=OFF

trap 'stop_display' EXIT
ensure_display
prepare_prefix "${TARNWICK_PREFIX:-$HOME/.local/share/tarnwick/prefix}"

# Setup installs the build templates from the program's current directory.
say "starting Tarnwick"
cd "$TARNWICK_ROOT/templates"
wine "$TARNWICK_ROOT/build/run/bin/Tarnwick.exe" </dev/null
wineserver -w
