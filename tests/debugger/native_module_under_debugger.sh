#!/usr/bin/env bash
# A native build under a real debugger: the demo source's server module,
# built as the mod's qagamex86_64.dll with Linux's mingw-w64 gcc, is loaded
# by the stand-in game (under ioquake3's name, `+set vm_game 0`) started by
# Wine's gdbserver.exe; mingw-w64's gdb must stop at G_InitGame in the mod's
# own g_main.c, on the line the source has there.
# Usage: native_module_under_debugger.sh <demo source folder> <quake3.exe>
# Runs in the test command's Wine prefix (WINEPREFIX).
set -euo pipefail
source_dir=$(cd "$1" && pwd)
host=$2
gdbserver=/usr/share/win64/gdbserver.exe
gdb=x86_64-w64-mingw32-gdb
fail() { echo "FAILED: $*" >&2; exit 1; }
[ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX is not set: run the tests with scripts/test.sh"
[ -f "$gdbserver" ] || fail "$gdbserver is missing (Debian's gdb-mingw-w64-target)"
command -v "$gdb" >/dev/null || fail "$gdb is missing (Debian's gdb-mingw-w64)"

work=$(mktemp -d /tmp/tarnwick-debugger.XXXXXX)
server_pid=
cleanup() {
  # gdbserver ends the program it debugs when it goes.
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The mod's own copy of the code, laid out as the source is (the bots
# include ..\..\ui\menudef.h from beside the code folder).
mod=debugmod
project="$work/$mod project"
mkdir -p "$project"
cp -r "$source_dir" "$project/code"
cp -r "$source_dir/../ui" "$project/ui"
game="$work/game"
mkdir -p "$game/baseq3" "$game/$mod" "$work/home"
(cd "$project/code/game" &&
  x86_64-w64-mingw32-gcc -g -O0 -DWIN32 -shared -o "$game/$mod/qagamex86_64.dll" \
    g_main.c g_syscalls.c bg_misc.c ai_main.c game.def) || fail "the demo's game module did not build"
cp "$host" "$game/ioquake3.x86_64.exe"

# A port nobody listens on.
port=
for candidate in $(shuf -i 20000-60000 -n 40); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ -n "$port" ] || fail "no free port"

program=$(winepath -w "$game/ioquake3.x86_64.exe" 2>/dev/null)
home=$(winepath -w "$work/home" 2>/dev/null)
# Wine's gdbserver listens on every interface, whatever host it is given:
# --once stops it listening as soon as this test's debugger is connected.
(cd "$game" && exec wine "$gdbserver" --once "localhost:$port" "$program" +set fs_game "$mod" +set sv_pure 0 \
  +set vm_game 0 +set fs_homepath "$home" +set developer 1 +devmap q3dm1) >"$work/gdbserver.log" 2>&1 </dev/null &
server_pid=$!
for _ in $(seq 1 300); do
  grep -q "Listening on port" "$work/gdbserver.log" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || fail "gdbserver ended: $(cat "$work/gdbserver.log")"
  sleep 0.1
done
grep -q "Listening on port" "$work/gdbserver.log" || fail "gdbserver does not listen: $(cat "$work/gdbserver.log")"

status=0
timeout 150 "$gdb" -batch -nx -ex 'set breakpoint pending on' -ex "target remote localhost:$port" \
  -ex 'break G_InitGame' -ex continue -ex 'info source' -ex kill >"$work/gdb.log" 2>&1 </dev/null || status=$?
cat "$work/gdb.log"
[ $status -eq 0 ] || fail "gdb ended with $status"

# Where the debugger must stop: the first line of G_InitGame's body.
line=$(grep -n '^void G_InitGame' "$project/code/game/g_main.c" | cut -d: -f1)
[ -n "$line" ] || fail "no G_InitGame in the demo's g_main.c"
line=$((line + 1))
grep -Eq "G_InitGame \(levelTime=0, randomSeed=[0-9-]+, restart=0\) at g_main\.c:$line" "$work/gdb.log" ||
  fail "gdb did not stop at G_InitGame, g_main.c:$line"
grep -Fq "Located in $project/code/game/g_main.c" "$work/gdb.log" ||
  fail "gdb did not name the mod's own g_main.c ($project/code/game/g_main.c)"
echo "stopped at G_InitGame in the mod's own g_main.c:$line"
