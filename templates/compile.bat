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
rem Where qvmbuild.exe stands beside this file, or beside the tools, each
rem module's compiles go to it: it runs the compile lines of the subproject
rem batch that are out of date (a C file, a header it includes, or this
rem file changed since the object was made), as many at a time as the
rem machine has processors (QVMBUILD_JOBS sets another number), and links
rem the module only when something changed. Without it, or for a batch with
rem lines of its own, the batch runs every line as it stands.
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
call :module ui
if errorlevel 1 goto failed
call :module cgame
if errorlevel 1 goto failed
call :module game
if errorlevel 1 goto failed
set "GAMEQVM=%OUTPUT%"
rem The engine loads the server module under the name qagame.qvm; qvmbuild
rem keeps that copy itself, and leaves an up-to-date one alone.
for %%o in ("%GAMEQVM%") do set "QAGAME=%%~dpoqagame.qvm"
if /i not "%GAMEQVM%"=="%QAGAME%" if not defined QAGAME_KEPT copy /y "%GAMEQVM%" "%QAGAME%" >nul
if not exist "%QAGAME%" (
    set "REASON=%QAGAME% could not be written."
    goto failed
)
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


rem Builds one subproject: its batch compiles in SUB\vm, then runs q3asm.
rem OUTPUT is left naming the module it made.
:module
set "SUB=%~1"
set "Q3BUILD_FAILED="
set "OUTPUT="
echo.
echo ---- %SUB% ----
call :make_batches
if errorlevel 1 exit /b 1
rem The output named on the first line of the q3asm project file, as q3asm
rem sees it from SUB\vm; its directory has to exist before q3asm runs. The
rem name is in double quotes, which q3asm needs around a drive or a blank:
rem they are taken off here. Tarnwick names the module with its extension;
rem a project file written before that names it without, and q3asm adds it.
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
for %%o in ("%OUTPUT%") do set "OUTDIR=%%~dpo"
if not exist "%OUTDIR%" md "%OUTDIR%"
if not exist "%OUTDIR%" (
    set "REASON=the output directory %OUTDIR% could not be created."
    exit /b 1
)
copy /y "%SELF%" "%SUB%\compile.bat" >nul
if not defined QVMBUILD goto run_batch
rem qvmbuild follows the includes through the directories that lcc gets,
rem and removes the module itself when the build fails.
set "MODULE=%SUB%"
call :includes
set "KEEP="
set "QAGAME=%OUTDIR%qagame.qvm"
if /i "%SUB%"=="game" if /i not "%OUTPUT%"=="%QAGAME%" set KEEP=-c "%QAGAME%"
set "REPORT=%SUB%\qvmbuild.failed"
if exist "%REPORT%" del "%REPORT%"
"%QVMBUILD%" -r "%REPORT%" %KEEP% %INCLUDES% %SUB% "%OUTPUT%"
set "STATUS=%errorlevel%"
rem 3: the batch has lines of its own, and runs as it stands.
if "%STATUS%"=="3" goto run_batch
del "%SUB%\compile.bat" 2>nul
if exist "%REPORT%" set /p Q3BUILD_FAILED=<"%REPORT%"
if exist "%REPORT%" del "%REPORT%"
if "%STATUS%"=="0" (
    if defined KEEP set "QAGAME_KEPT=1"
    goto module_checked
)
if exist "%OUTPUT%" del "%OUTPUT%"
if defined Q3BUILD_FAILED goto module_checked
set "REASON=%SUB%: qvmbuild stopped the build, as the lines above say."
exit /b 1

:run_batch
rem A module that failed to build must not be mistaken for an older one.
if exist "%OUTPUT%" del "%OUTPUT%"
if /i "%SUB%"=="game" if exist "%OUTDIR%qagame.qvm" del "%OUTDIR%qagame.qvm"
set "QAGAME_KEPT="
cd "%SUB%"
call "%SUB%.bat"
cd /d "%PROJECT%"
del "%SUB%\compile.bat" 2>nul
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


rem The installed game source has no subproject batch or q3asm project file
rem of its own (Tarnwick writes them only for mods): make them from the
rem templates, as New Mod does, with the module put in the project's vm.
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
rem with its own define, ui with its own include directories. qvmbuild runs
rem it the same way, and prints the file's name itself.
:compile_one
setlocal
for %%d in ("%~dp0.") do set "MODULE=%%~nxd"
set "DEFINES=-DQ3_VM"
if /i "%MODULE%"=="cgame" set "DEFINES=-DQ3_VM -DCGAME"
call :includes
if not defined QVMBUILD_JOB echo %~1
lcc %DEFINES% -S -Wf-target=bytecode -Wf-g %INCLUDES% %1
if errorlevel 1 goto compile_one_failed
endlocal
exit /b 0
:compile_one_failed
endlocal
set "Q3BUILD_FAILED=%~1"
exit /b 1


rem INCLUDES: the include directories of the module MODULE.
:includes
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
exit /b 0
