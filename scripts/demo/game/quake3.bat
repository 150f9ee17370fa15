@echo off
rem Tarnwick's demo has no game: this stands where quake3.exe would, so that
rem Play Mod shows what it would start.
echo This is Tarnwick's demo game directory; Quake III Arena is not installed here.
echo Play Mod would now start it as: quake3 %*
pause
