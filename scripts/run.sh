#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick and starts it under Wine.
#
# By default it runs in its own demo Wine prefix (TARNWICK_PREFIX, by
# default ~/.local/share/tarnwick/prefix), seeded with a small sample game
# directory and game source that setup finds at once, so that every command
# can be tried on a machine without the game; the projects are there again
# on the next start.
#
#   bash scripts/run.sh --own-prefix
#
# runs it in your own Wine prefix instead (WINEPREFIX, or ~/.wine), beside
# the game and source installed there; nothing is seeded or set in it.
# Without a screen it runs on Xvfb.
set -euo pipefail
# Under Wine a program now and then fails to start when the kernel lays out
# its address space at random (seen as cmd's "Can't recognize 'lcc ...'" or
# lcc's "q3rcc: No such file or directory" in Compile QVM's console): Tarnwick
# runs with a fixed layout, and so does every program it starts (compile.bat,
# qvmbuild, the tools, the game).
if [ -z "${TARNWICK_FIXED_LAYOUT:-}" ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  export TARNWICK_FIXED_LAYOUT=1
  exec setarch "$(uname -m)" -R bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo/seed.sh"

own_prefix=0
case "${1:-}" in
  "") ;;
  --own-prefix) own_prefix=1 ;;
  *)
    echo "usage: bash scripts/run.sh [--own-prefix]" >&2
    exit 2
    ;;
esac

install_packages
build_target x86_64 "$TARNWICK_ROOT/build/run" -DTARNWICK_TESTS=OFF

trap 'stop_display' EXIT
ensure_display
if [ "$own_prefix" -eq 1 ]; then
  export WINEPREFIX=${WINEPREFIX:-$HOME/.wine}
  say "using your own Wine prefix $WINEPREFIX"
else
  prepare_prefix "${TARNWICK_PREFIX:-$HOME/.local/share/tarnwick/prefix}"
  seed_demo
  say "demo prefix $WINEPREFIX: the game is $DEMO_GAME, its source $DEMO_SOURCE;"
  say "the toolchain is not included, so Compile QVM says that it is missing"
fi

# Setup installs the build templates from beside Tarnwick.exe, where the
# build puts them.
say "starting Tarnwick"
without_wine_noise wine "$TARNWICK_ROOT/build/run/bin/Tarnwick.exe" </dev/null
wineserver -w
