#!/usr/bin/env bash
# Takes the README's three pictures from the real program, on Xvfb, in a
# throwaway prefix: docs/main-window.png, the main window with a few mods
# listed; docs/create-new-mod.png, Create New Mod filled in over it; and
# docs/mod-in-game.png, a mod started through Play Mod in the real game
# client. Needs a build with the tests in build/x86_64 and the real client
# (scripts/test.sh makes and installs both).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
install_packages imagemagick xdotool

prefix=$(mktemp -d /tmp/tarnwick-shot-prefix.XXXXXX)
trap 'wineserver -k 2>/dev/null || true; stop_display; rm -rf "$prefix"' EXIT
unset DISPLAY
ensure_display
prepare_prefix "$prefix"

# A later run: the directories and three projects where the program keeps
# them (the 32-bit view of the registry), so that no setup comes first.
key='HKLM\Software\WOW6432Node\Pellory'
add() { wine reg add "$1" /v "$2" /d "$3" /f >/dev/null 2>&1 </dev/null; }
add "$key" GameDir 'C:\Quake3'
add "$key" SourceDir 'C:\Quake3Source\source'
project=1
for entry in 'C:\Quake3Source\source|0|Quake III Original Source' \
             'c:\quake3\instagib|1|Instagib Arena' \
             'c:\mods\grapple|1|Grappling Hook CTF'; do
  IFS='|' read -r dir parent name <<<"$entry"
  add "$key\\Project $project" SourceDir "$dir"
  add "$key\\Project $project" ParentProj "$parent"
  add "$key\\Project $project" ProjName "$name"
  project=$((project + 1))
done
wineserver -w

wine "$TARNWICK_ROOT/build/x86_64/bin/Tarnwick.exe" </dev/null >/dev/null 2>&1 &
tarnwick=$!
sleep 6
# The main window stands at the top left of the Wine desktop; the dialogs
# open over its middle.
shot() { import -window root -crop 486x227+0+0 +repage "$TARNWICK_ROOT/docs/$1"; say "wrote docs/$1"; }
xdotool mousemove 60 60 click 1   # the first line: the game source
sleep 1
shot main-window.png

xdotool key alt+n
sleep 2
xdotool type --delay 40 'Rocket Arena Tweaks'
xdotool key Tab
xdotool type --delay 40 'C:\mods\rockets'
sleep 1
shot create-new-mod.png

# The third: a mod played in the real game client. The window test that
# plays one takes it through Tarnwick's window (New Mod, Play Settings,
# Compile QVM, Play Mod) into Debian's client, which takes the picture
# itself; the picture of its first build becomes docs/mod-in-game.png.
kill "$tarnwick" 2>/dev/null || true
wineserver -w
keep_desktop "$TARNWICK_ROOT/build/x86_64/bin"
pictures="$TARNWICK_ROOT/build/x86_64/bin/client-pictures"
rm -f "$pictures/map-first-build.tga"
wine "$TARNWICK_ROOT/build/x86_64/bin/tarnwick_window_tests.exe" \
  --gtest_filter='ClientWindow.PlayModDrawsTheMapWithTheModsStatusBarAndCompileQvmReloadsTheClient' \
  </dev/null >/dev/null 2>&1 || true
if [ -f "$pictures/map-first-build.tga" ]; then
  # The game writes its rows from the bottom up.
  convert "$pictures/map-first-build.tga" -flip "$TARNWICK_ROOT/docs/mod-in-game.png"
  say "wrote docs/mod-in-game.png"
else
  echo "the client test took no picture: is the real game client installed (scripts/test.sh installs it)?" >&2
  exit 1
fi
