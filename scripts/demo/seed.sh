# The demo: a sample game directory and game source of our own, put into
# the Wine prefix and registered where Tarnwick's setup looks for the game
# and its source. Sourced by run.sh after prepare_prefix; needs WINEPREFIX.

TARNWICK_DEMO=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The game and the source as the program sees them; setup derives the source
# directory from the uninstall command: its last path's folder + "\source".
DEMO_GAME='C:\Quake3'
DEMO_UNINSTALL='C:\Quake3Source\Uninstall.exe'
DEMO_SOURCE='C:\Quake3Source\source'

# Copies the sample without replacing what the demo already holds (mods,
# stamped headers), and registers both installations in the 32-bit view,
# where a 32-bit installer writes them.
seed_demo() {
  local c="$WINEPREFIX/drive_c"
  mkdir -p "$c/Quake3" "$c/Quake3Source/source" "$c/Quake3Source/ui"
  cp -rn "$TARNWICK_DEMO/game/." "$c/Quake3/"
  cp -rn "$TARNWICK_DEMO/source/." "$c/Quake3Source/source/"
  # As published, menudef.h stands in a ui folder beside the source folder.
  cp -rn "$TARNWICK_DEMO/ui/." "$c/Quake3Source/ui/"
  # Setup's second page asks for the compiler environment batch by this path.
  mkdir -p "$c/Program Files/Microsoft Visual Studio/VC98"
  cp -rn "$TARNWICK_DEMO/vc98/." "$c/Program Files/Microsoft Visual Studio/VC98/"
  wine reg add 'HKLM\Software\Id\Quake III Arena' /v INSTALLPATH /d "$DEMO_GAME" /f /reg:32 \
    >/dev/null 2>&1 </dev/null
  wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quake 3 Arena Game Source' \
    /v UninstallString /d "$DEMO_UNINSTALL" /f /reg:32 >/dev/null 2>&1 </dev/null
  wineserver -w
}
