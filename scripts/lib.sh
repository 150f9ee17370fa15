# Shared steps of the run and test commands: packages, builds, a screen and
# a Wine prefix. Sourced, not run.

TARNWICK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
# No network here: keep a new prefix from offering to fetch Mono and Gecko.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

TARNWICK_PACKAGES=(
  cmake make g++ googletest
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  libz-mingw-w64-dev
  wine wine64 fonts-wine fonts-liberation
  xvfb xauth
  clang-format
  git unzip
  locales
  gdb-mingw-w64 gdb-mingw-w64-target
  ioquake3-server openarena-081-maps openarena-081-misc
  ioquake3 openarena-data
)

say() { printf '==> %s\n' "$*"; }

# Runs a Wine command without Wine's own start-up chatter (the packaging
# notes of Debian's wine wrapper, its configuration notices and debug
# channels), which says nothing about Tarnwick.
WINE_NOISE='^(it looks like wine32 is missing|multiarch needs to be enabled|execute "dpkg --add-architecture|apt-get install wine32|wine: created the configuration directory|wine: configuration in .* has been updated|[0-9a-f]{4}:(fixme|err|warn|trace|info):)'
without_wine_noise() {
  "$@" 2>&1 | { grep -v -E "$WINE_NOISE" || true; }
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs whatever of the packages is missing (Debian or Ubuntu).
install_packages() {
  local missing=()
  for p in "${TARNWICK_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# build_target ARCH DIR [cmake options...]: configures and builds Tarnwick.
build_target() {
  local arch=$1 dir=$2
  shift 2
  say "building for $arch in $dir"
  cmake -S "$TARNWICK_ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$TARNWICK_ROOT/cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

# Starts Xvfb on a free display when there is no screen; sets DISPLAY.
TARNWICK_XVFB_PID=
ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    TARNWICK_XVFB_PID=$!
    for _ in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      say "virtual screen on DISPLAY=$DISPLAY"
      return 0
    fi
    kill "$TARNWICK_XVFB_PID" 2>/dev/null || true
  done
  echo "could not start Xvfb" >&2
  return 1
}

stop_display() {
  if [ -n "$TARNWICK_XVFB_PID" ]; then kill "$TARNWICK_XVFB_PID" 2>/dev/null || true; fi
}

# prepare_prefix DIR: a ready Wine prefix in DIR. Programs run inside one
# Wine desktop window, which behaves the same with or without a window
# manager (and spares Wine's wait for one when windows close).
prepare_prefix() {
  export WINEPREFIX=$1
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "preparing the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 </dev/null
    wineserver -w
  fi
  # Debian keeps Wine's own fonts (Marlett draws the caption buttons) where
  # this Wine does not look for them; the prefix's font folder it does read.
  if [ -d /usr/share/wine/fonts ]; then
    cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 </dev/null
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 </dev/null
  wineserver -w
}

# keep_desktop BINDIR: starts keep_desktop.exe of the build in BINDIR in the
# current prefix and waits until it holds the desktop. The Wine server
# closes a desktop a second after its last program has gone, and a program
# that starts in that second can lose its windows (see keep_desktop.cpp):
# held, the desktop lasts the whole run.
keep_desktop() {
  local ready="$WINEPREFIX/drive_c/windows/temp/keep_desktop.ready"
  rm -f "$ready"
  wine "$1/keep_desktop.exe" 'C:\windows\temp\keep_desktop.ready' >/dev/null 2>&1 </dev/null &
  for _ in $(seq 1 300); do
    [ -e "$ready" ] && return 0
    sleep 0.1
  done
  echo "keep_desktop.exe did not start" >&2
  return 1
}

# map_small_drive: a 2 MB file system as drive T: of the current prefix, for
# the tests of a full disk. Needs the right to mount (root); without it the
# tests that need the drive are skipped.
TARNWICK_SMALL_MOUNT=
map_small_drive() {
  local dir
  dir=$(mktemp -d /tmp/tarnwick-small-drive.XXXXXX)
  local mount=(mount)
  [ "$(id -u)" -eq 0 ] || mount=(sudo -n mount)   # never stop to ask for a password
  if "${mount[@]}" -t tmpfs -o size=2m tmpfs "$dir" 2>/dev/null </dev/null; then
    TARNWICK_SMALL_MOUNT=$dir
    ln -sfn "$dir" "$WINEPREFIX/dosdevices/t:"
    say "a 2 MB drive T: for the full-disk tests"
  else
    rmdir "$dir"
    say "no right to mount a small drive: the full-disk tests are skipped"
  fi
}

unmap_small_drive() {
  if [ -n "$TARNWICK_SMALL_MOUNT" ]; then
    if [ "$(id -u)" -eq 0 ]; then umount "$TARNWICK_SMALL_MOUNT"; else sudo -n umount "$TARNWICK_SMALL_MOUNT"; fi 2>/dev/null || true
    rmdir "$TARNWICK_SMALL_MOUNT" 2>/dev/null || true
  fi
}
