#!/usr/bin/env bash
# Builds the benchmarks with the tests and runs them under Wine in a
# throwaway prefix, on Xvfb when there is no screen. Prints their figures,
# one line each. The argument, when given, is the number of measured rounds
# of the timed benchmarks (the memory benchmark always starts the program
# three times).
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

build_dir=${TARNWICK_BUILD_DIR:-$TARNWICK_ROOT/build/x86_64}
install_packages
build_target x86_64 "$build_dir" -DTARNWICK_TESTS=ON

prefix=$(mktemp -d /tmp/tarnwick-bench-prefix.XXXXXX)
cleanup() {
  wineserver -k 2>/dev/null || true
  stop_display
  rm -rf "$prefix"
}
trap cleanup EXIT

ensure_display
prepare_prefix "$prefix"
wineserver -p
wine cmd /c exit >/dev/null 2>&1 </dev/null

say "running the benchmarks"
# Wine hands the environment on: TARNWICK_BENCH_REAL_TOOLCHAIN and
# TARNWICK_BENCH_REAL_SOURCE (Windows paths) give the qvmbuild bench its
# section with a real toolchain; without them it says so and skips it.
# TARNWICK_BENCH_GAME_CODE (Windows paths of code folders, ";" between)
# gives the include follower's bench its trees. TARNWICK_BENCH_GAME_SOURCE
# (a game source's code folder) and TARNWICK_BENCH_REAL_TOOLCHAIN give the
# native build's bench its source and the bytecode build it is set against.
status=0
# One after another: each would slow the others down.
for bench in listing newmod addfile includes qvmbuild package reload native; do
  wine "$build_dir/bin/tarnwick_${bench}_bench.exe" "$@" </dev/null || status=1
done
wine "$build_dir/bin/tarnwick_peak_bench.exe" </dev/null || status=1
exit $status
