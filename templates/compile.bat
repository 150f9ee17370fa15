@echo off
rem Builds a Quake III Arena project into the game's bytecode modules.
rem
rem   compile           the whole build: ui, cgame and game, in the project
rem                     directory where this file stands
rem   compile FILE.c    compiles that one file to FILE.asm in the current
rem                     directory; the compile lines of the subproject
rem                     batches call it this way, as ..\compile
rem
rem The tools, lcc and q3asm, are taken from PATH, or else from the bin_nt
rem directory beside the project directory. The original build of lcc finds
rem its parts (q3cpp, q3rcc) on PATH too; the engine project's build finds
rem them through LCCDIR, which its user sets.
rem
rem Where qvmbuild.exe stands beside this file, or beside the tools, the
rem whole build goes to it: it compiles what changed since the last build,
rem judged by content and not by file times, as many files at a time as the
rem machine has processors (QVMBUILD_JOBS sets another number), links the
rem modules that changed, and holds the game's module folder meanwhile, so
rem that two builds into one folder take turns. Without it, each subproject
rem batch runs every line as it stands.
rem
rem The game source itself (the project that gamesource.dat, written by
rem setup, names) is built from the templates like a mod, into its own vm
rem folder: its own batches, lists and one-file compile.bat files, which
rem build Team Arena's menus into \quake3, are never run or changed.
if not "%~1"=="" goto compile_one

setlocal
set "PROJECT=%~dp0"
set "SELF=%~f0"
set "RESULT=0"
set "REASON="
cd /d "%PROJECT%"
rem Paths are echoed through a for variable, so that an ampersand or a
rem bracket in a directory name stays text. Comments avoid such characters.
for %%p in ("%PROJECT%") do echo Building the QVMs of %%~p

call :find_tools
if errorlevel 1 goto failed
call :find_qvmbuild
call :which_project
if defined QVMBUILD goto build_all
if defined GAME_SOURCE goto build_source
call :module ui
if errorlevel 1 goto failed
call :module cgame
if errorlevel 1 goto failed
call :module game
if errorlevel 1 goto failed
call :keep_qagame
if errorlevel 1 goto failed
goto succeeded

:build_source
call :source_module ui
if errorlevel 1 goto failed
call :source_module cgame
if errorlevel 1 goto failed
call :source_module game
if errorlevel 1 goto failed
call :keep_qagame
if errorlevel 1 goto failed
goto succeeded

:build_all
set "ARGS="
call :prepare ui
if errorlevel 1 goto failed
call :prepare cgame
if errorlevel 1 goto failed
call :prepare game
if errorlevel 1 goto failed
set "TEMPLATES="
if defined GAME_SOURCE set "TEMPLATES=-t"
rem The engine loads the server module under the name qagame.qvm, which
rem qvmbuild keeps beside it.
for %%o in ("%OUTPUT%") do set "QAGAME=%%~dpoqagame.qvm"
set "KEEP="
if /i not "%OUTPUT%"=="%QAGAME%" set KEEP=-c "%QAGAME%"
set "REPORT=%TEMP%\qvmbuild-%RANDOM%-%RANDOM%.failed"
set "Q3BUILD_FAILED="
"%QVMBUILD%" -r "%REPORT%" %TEMPLATES% %KEEP% %ARGS%
set "STATUS=%errorlevel%"
if not defined GAME_SOURCE for %%s in (ui cgame game) do del "%%s\compile.bat" 2>nul
if exist "%REPORT%" set /p REASON=<"%REPORT%"
if exist "%REPORT%" del "%REPORT%"
if "%STATUS%"=="0" goto succeeded
if not defined REASON set "REASON=qvmbuild stopped the build, as the lines above say."
goto failed

:succeeded
echo.
for %%p in ("%QAGAME%") do echo BUILD SUCCEEDED: ui, cgame and game are built; qagame.qvm is in %%~dpp
goto finish

:failed
set "RESULT=1"
echo.
for %%r in ("%REASON%") do echo BUILD FAILED: %%~r

:finish
rem Started from Tarnwick the console closes with the build: give time to
rem read the result. Without console input (a log, CI) pause does not wait.
pause
endlocal & exit /b %RESULT%


rem Puts the tools on PATH: PATH itself, or else bin_nt beside the project.
:find_tools
set "LCC="
set "Q3ASM="
for %%t in (lcc.exe) do set "LCC=%%~$PATH:t"
for %%t in (q3asm.exe) do set "Q3ASM=%%~$PATH:t"
if defined LCC if defined Q3ASM exit /b 0
for %%d in ("%PROJECT%..\bin_nt") do set "BIN=%%~fd"
if exist "%BIN%\lcc.exe" if exist "%BIN%\q3asm.exe" (
    set "PATH=%BIN%;%PATH%"
    exit /b 0
)
set "REASON=the toolchain was not found."
for %%b in ("%BIN%") do echo The toolchain was not found: lcc.exe and q3asm.exe are neither on PATH nor in %%~b.
exit /b 1


rem QVMBUILD names qvmbuild.exe beside this file or beside the tools, or
rem nothing.
:find_qvmbuild
set "QVMBUILD="
if exist "%PROJECT%qvmbuild.exe" set "QVMBUILD=%PROJECT%qvmbuild.exe"
if defined QVMBUILD exit /b 0
for %%t in (lcc.exe) do set "TOOLS=%%~dp$PATH:t"
if exist "%TOOLS%qvmbuild.exe" set "QVMBUILD=%TOOLS%qvmbuild.exe"
exit /b 0


rem GAME_SOURCE is set when this is the game source: setup wrote into it
rem gamesource.dat, which names its folder. A mod made from the source
rem carries a copy of that file, which names another folder than the mod.
:which_project
set "GAME_SOURCE="
set "NAMED_SOURCE="
if not exist "%PROJECT%gamesource.dat" exit /b 0
set /p NAMED_SOURCE=<"%PROJECT%gamesource.dat"
if not defined NAMED_SOURCE exit /b 0
for %%d in ("%NAMED_SOURCE%\.") do set "NAMED_SOURCE=%%~fd"
for %%d in ("%PROJECT%.") do set "HERE=%%~fd"
if /i "%NAMED_SOURCE%"=="%HERE%" set "GAME_SOURCE=1"
exit /b 0


rem OUTPUT: the module that SUB builds. For the game source its vm folder;
rem for a mod what the first line of its q3asm project file names, as
rem q3asm sees it from SUB\vm: the name is in double quotes, which q3asm
rem needs around a drive or a blank, and they are taken off here. Tarnwick
rem names the module with its extension; a project file written before that
rem names it without, and q3asm adds it. The output directory is made, as
rem q3asm does not make it.
:output
set "OUTPUT="
if defined GAME_SOURCE (
    set "OUTPUT=%PROJECT%vm\%SUB%.qvm"
    goto output_directory
)
call :make_batches
if errorlevel 1 exit /b 1
set "NAMED="
for /f "usebackq tokens=1,*" %%a in ("%SUB%\%SUB%.q3asm") do (
    if not defined NAMED if "%%a"=="-o" set "NAMED=%%~b"
)
if not defined NAMED (
    set "REASON=%SUB%\%SUB%.q3asm names no output (-o)."
    exit /b 1
)
if /i not "%NAMED:~-4%"==".qvm" set "NAMED=%NAMED%.qvm"
if not exist "%SUB%\vm\" md "%SUB%\vm"
pushd "%SUB%\vm"
for %%o in ("%NAMED%") do set "OUTPUT=%%~fo"
popd
:output_directory
for %%o in ("%OUTPUT%") do set "OUTDIR=%%~dpo"
if not exist "%OUTDIR%" md "%OUTDIR%"
if not exist "%OUTDIR%" (
    set "REASON=the output directory %OUTDIR% could not be created."
    exit /b 1
)
exit /b 0


rem Adds one module to what qvmbuild builds: its subproject, its module and
rem its compile rule. A mod's batch may have lines of its own, which call
rem ..\compile: a copy of this file stands in the subproject meanwhile.
:prepare
set "SUB=%~1"
call :output
if errorlevel 1 exit /b 1
set "MODULE=%SUB%"
call :rule
set ARGS=%ARGS% %SUB% "%OUTPUT%" "%RULE%"
if not defined GAME_SOURCE copy /y "%SELF%" "%SUB%\compile.bat" >nul
exit /b 0


rem Without qvmbuild: one subproject's batch compiles in SUB\vm, then runs
rem q3asm. OUTPUT is left naming the module it made.
:module
set "SUB=%~1"
set "Q3BUILD_FAILED="
echo.
echo ---- %SUB% ----
call :output
if errorlevel 1 exit /b 1
copy /y "%SELF%" "%SUB%\compile.bat" >nul
rem A module that failed to build must not be mistaken for an older one.
if exist "%OUTPUT%" del "%OUTPUT%"
if /i "%SUB%"=="game" if exist "%OUTDIR%qagame.qvm" del "%OUTDIR%qagame.qvm"
cd "%SUB%"
call "%SUB%.bat"
cd /d "%PROJECT%"
del "%SUB%\compile.bat" 2>nul
goto module_checked

rem Without qvmbuild, the game source: the template's compile lines, one
rem after another in SUB\vm, then q3asm on a list of the template's objects
rem that names the module in the source's vm folder.
:source_module
set "SUB=%~1"
set "Q3BUILD_FAILED="
echo.
echo ---- %SUB% ----
call :output
if exist "%OUTPUT%" del "%OUTPUT%"
if /i "%SUB%"=="game" if exist "%OUTDIR%qagame.qvm" del "%OUTDIR%qagame.qvm"
if not exist "%SUB%\vm\" md "%SUB%\vm"
set "MODULE=%SUB%"
call :rule
pushd "%SUB%\vm"
for /f "usebackq tokens=1-3" %%a in ("%PROJECT%%SUB%.dat") do (
    if /i "%%a"=="call" if not defined Q3BUILD_FAILED call :compile_file %%c
)
if defined Q3BUILD_FAILED goto source_linked
>"tarnwick-%SUB%.q3asm" echo -o "%OUTPUT%"
type "%PROJECT%build%SUB%.dat" >>"tarnwick-%SUB%.q3asm"
q3asm -f tarnwick-%SUB%
del "tarnwick-%SUB%.q3asm"
:source_linked
popd

:module_checked
if defined Q3BUILD_FAILED (
    set "REASON=%SUB%: %Q3BUILD_FAILED% did not compile."
    exit /b 1
)
if not exist "%OUTPUT%" (
    set "REASON=%SUB%: q3asm did not write %OUTPUT%."
    exit /b 1
)
for %%p in ("%OUTPUT%") do echo %%~p
exit /b 0


rem The server module is loaded as qagame.qvm: a copy beside game.qvm.
:keep_qagame
for %%o in ("%OUTPUT%") do set "QAGAME=%%~dpoqagame.qvm"
if /i "%OUTPUT%"=="%QAGAME%" exit /b 0
copy /y "%OUTPUT%" "%QAGAME%" >nul
if exist "%QAGAME%" exit /b 0
set "REASON=%QAGAME% could not be written."
exit /b 1


rem A mod without a subproject batch or q3asm project file gets them from
rem the templates, as New Mod writes them, with the module put in the
rem project's vm.
:make_batches
if exist "%SUB%\%SUB%.bat" if exist "%SUB%\%SUB%.q3asm" exit /b 0
if not exist "%SUB%.dat" goto no_template
if not exist "build%SUB%.dat" goto no_template
copy /y /b "%SUB%.dat" "%SUB%\%SUB%.bat" >nul
>>"%SUB%\%SUB%.bat" echo.
>>"%SUB%\%SUB%.bat" echo q3asm -f ../%SUB%
>>"%SUB%\%SUB%.bat" echo :quit
>>"%SUB%\%SUB%.bat" echo cd ..
>"%SUB%\%SUB%.q3asm" echo -o "..\..\vm\%SUB%.qvm"
type "build%SUB%.dat" >>"%SUB%\%SUB%.q3asm"
exit /b 0
:no_template
set "REASON=%SUB%\%SUB%.bat or %SUB%\%SUB%.q3asm is missing, and so is the template %SUB%.dat or build%SUB%.dat."
exit /b 1


rem One file. The directory of this copy names the module: cgame compiles
rem with its own define, ui with its own include directories.
:compile_one
setlocal
for %%d in ("%~dp0.") do set "MODULE=%%~nxd"
call :rule
call :compile_file %1
if errorlevel 1 goto compile_one_failed
endlocal
exit /b 0
:compile_one_failed
endlocal
set "Q3BUILD_FAILED=%~1"
exit /b 1

rem Compiles one file with RULE; Q3BUILD_FAILED names it when it fails.
:compile_file
echo %~1
%RULE% %1
if errorlevel 1 (
    set "Q3BUILD_FAILED=%~1"
    exit /b 1
)
exit /b 0


rem RULE: how a file of the module MODULE compiles, to which the file is
rem added. qvmbuild is given it once per module.
:rule
set "DEFINES=-DQ3_VM"
if /i "%MODULE%"=="cgame" set "DEFINES=-DQ3_VM -DCGAME"
rem Where lcc looks for a quoted include, after the directory of the file
rem it compiles. The two builds of the toolchain read -I differently: the
rem original one (the game source's own lcc) relative to the working
rem directory, SUB\vm; the engine project's relative to the directory of
rem the compiled file (SUB for the module's own files, game for the shared
rem ones). A directory that does not exist is passed over.
rem   ..\..\cgame ..\..\game   the modules' headers (original build; the
rem                           engine build finds them beside the files)
rem   ..\..\ui / ..\..\q3_ui    the menus' headers, the same way
rem   .                      original build: SUB\vm, from which the
rem                          "../../ui/menudef.h" that the bots (ai_*.c) and
rem                          Team Arena's menus include is the project's own
rem                          ui directory, where New Mod puts menudef.h
rem   vm                     engine build: the same, from SUB\vm
rem What neither can do: both look in the compiled file's own directory
rem first, so where a ui folder stands beside the project's folder (a mod
rem made beside the game source), "../../ui/menudef.h" is that folder's.
set "INCLUDES=-I..\..\cgame -I..\..\game -I..\..\ui -I. -Ivm"
rem The menu module is the base game's, from q3_ui, and so without
rem MISSIONPACK: a mod runs on the base game, which cannot load the menus
rem of Team Arena.
if /i "%MODULE%"=="ui" set "INCLUDES=-I..\..\cgame -I..\..\game -I..\..\q3_ui -I. -Ivm"
set "RULE=lcc %DEFINES% -S -Wf-target=bytecode -Wf-g %INCLUDES%"
exit /b 0
