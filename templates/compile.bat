@echo off
rem Builds a Quake III Arena project into the game's bytecode modules.
rem
rem   compile           the whole build: ui, cgame and game, in the project
rem                     directory where this file stands
rem   compile FILE.c    compiles that one file to FILE.asm in the current
rem                     directory, SUB\vm; the compile lines of the
rem                     subproject batches call it so, through the small
rem                     SUB\compile.bat that forwards to this file
rem   compile /native ARCH NAMES COMPILER [ENVIRONMENT]
rem                     the same modules as libraries of the machine, for a
rem                     debugger: ARCH x86_64 or x86 (the game program's
rem                     word size), NAMES arch (qagamex86_64.dll) or plain
rem                     (qagame.dll), COMPILER gcc (mingw-w64) or cl (Visual
rem                     C++, after the environment batch ENVIRONMENT, such
rem                     as vcvars64.bat). qvmbuild builds them.
rem
rem The tools, lcc (or q3lcc) and q3asm, are taken from the folder that
rem gamecode.dat names as the source's own toolchain (tools=), else from
rem PATH, else from the bin_nt directory beside the project directory. The
rem original build of lcc finds its parts (q3cpp, q3rcc) on PATH too; the
rem engine project's build finds them beside itself or through LCCDIR.
rem
rem gamecode.dat, beside this file, describes the game code (setup writes it
rem into the source, in the console's code page): the defines of each module
rem (game=, cgame=, ui=), include folders searched after these (includes=),
rem macros undefined after the compiler's own (undefine=), the toolchain the
rem source ships (tools=) and the q3asm options for it (link=). Without it,
rem the rules are those of id's 1.32 code.
rem
rem The whole output of the last build is kept in compile.log beside this
rem file, written as the build goes.
rem
rem Where qvmbuild.exe stands beside this file, or beside the tools, the
rem whole build goes to it: it compiles what changed since the last build,
rem judged by content, several files at a time (QVMBUILD_JOBS sets how
rem many), links the modules that changed, and holds the game's module
rem folder meanwhile. Without it, each subproject batch runs as it stands.
rem
rem The game source itself (the project that gamesource.dat, written by
rem setup in the console's code page, names) is built from the templates
rem into its own vm folder: its own batches, lists and one-file
rem compile.bat files are never run or changed.
rem
rem A build through qvmbuild that links a module asks a running game of the
rem mod to load its map again; with Q3BUILD_NO_RELOAD set (a release build)
rem it does not.
if /i "%~1"=="/native" goto native
if not "%~1"=="" goto compile_one

setlocal
set "PROJECT=%~dp0"
set "RESULT=0"
set "REASON="
cd /d "%PROJECT%"
rem The log starts empty; what the build prints goes to the console and
rem into it. One that cannot be written leaves the build as it was.
set "Q3BUILD_LOG=%PROJECT%compile.log"
set "Q3BUILD_TEE="
set "Q3BUILD_WRAP="
type nul >"%Q3BUILD_LOG%" 2>nul
if not exist "%Q3BUILD_LOG%" set "Q3BUILD_LOG="
if defined Q3BUILD_LOG for %%f in ("%Q3BUILD_LOG%") do if not "%%~zf"=="0" set "Q3BUILD_LOG="
rem Lines go out through :show, which prints LINE as text, so that an
rem ampersand or a bracket in a directory name stays text. Comments avoid
rem such characters.
set "LINE=Building the QVMs of %PROJECT%"
call :show
call :read_gamecode
call :find_tools
if errorlevel 1 goto failed
call :which_project
set "ARGS="
set "OUTPUTS="
for %%s in (ui cgame game) do call :output %%s
if defined REASON goto failed
for %%o in ("%OUTPUT%") do set "QAGAME=%%~dpoqagame.qvm"
if defined QVMBUILD goto with_qvmbuild

rem Without qvmbuild: each subproject batch as it stands. Its compile lines
rem call this file once a file; a file that fails is named in the marker,
rem which fails the build even where a batch goes on to link. The modules
rem and the qagame copy of before go first, so that a failed build leaves
rem none of them but what it built itself.
for %%o in (%OUTPUTS% "%QAGAME%") do if exist "%%~o" del "%%~o"
call :map_option
set "Q3BUILD_MARK=%TEMP%\q3build-%RANDOM%-%RANDOM%.failed"
if exist "%Q3BUILD_MARK%" del "%Q3BUILD_MARK%"
call :make_wrapper
for %%s in (ui cgame game) do if not defined REASON call :batch %%s
if exist "%Q3BUILD_MARK%" del "%Q3BUILD_MARK%"
call :remove_wrapper
if defined REASON goto failed
rem The engines read the map by the name they load the module by.
for %%m in ("%OUTPUT%") do set "MAP=%%~dpnm.map"
for %%m in ("%QAGAME%") do set "QAGAME_MAP=%%~dpnm.map"
if exist "%MAP%" if /i not "%MAP%"=="%QAGAME_MAP%" copy /y "%MAP%" "%QAGAME_MAP%" >nul
if /i "%OUTPUT%"=="%QAGAME%" goto succeeded
rem The copy is written under another name and moved into place whole.
copy /y "%OUTPUT%" "%QAGAME%.part" >nul && move /y "%QAGAME%.part" "%QAGAME%" >nul
if errorlevel 1 set "REASON=%QAGAME% could not be written."
if exist "%QAGAME%.part" del "%QAGAME%.part"
if defined REASON goto failed
goto succeeded

:with_qvmbuild
set "TEMPLATES="
if defined GAME_SOURCE set "TEMPLATES=-t"
set "KEEP="
if /i not "%OUTPUT%"=="%QAGAME%" set KEEP=-c "%QAGAME%"
set "REPORT=%TEMP%\qvmbuild-%RANDOM%-%RANDOM%.failed"
rem qvmbuild prints into the log itself, as it goes.
set "LOGGED="
if defined Q3BUILD_LOG set LOGGED=-l "%Q3BUILD_LOG%"
set "ASSEMBLER="
if defined Q3BUILD_LINK set ASSEMBLER=-a "%Q3BUILD_LINK%"
set "NORELOAD="
if defined Q3BUILD_NO_RELOAD set "NORELOAD=-R"
"%QVMBUILD%" -r "%REPORT%" %LOGGED% %ASSEMBLER% %TEMPLATES% %NORELOAD% %KEEP% %ARGS%
set "STATUS=%errorlevel%"
if exist "%REPORT%" set /p REASON=<"%REPORT%"
if exist "%REPORT%" del "%REPORT%"
if "%STATUS%"=="0" goto succeeded
if not defined REASON set "REASON=qvmbuild stopped the build, as the lines above say."
goto failed

:succeeded
set "LINE="
call :show
for %%p in ("%QAGAME%") do set "LINE=BUILD SUCCEEDED: ui, cgame and game are built; qagame.qvm is in %%~dpp"
call :show
goto finish

:failed
set "RESULT=1"
set "LINE="
call :show
set "LINE=BUILD FAILED: %REASON%"
call :show

:finish
rem The log is named on the console only, as its last line.
if defined Q3BUILD_LOG set "LINE=The output of this build is in %Q3BUILD_LOG%."
if not defined Q3BUILD_LOG set "LINE=The output of this build could not be kept in %PROJECT%compile.log."
set "Q3BUILD_LOG="
call :show
rem Started from Tarnwick the console closes with the build: give time to
rem read the result. Without console input (a log, CI) pause does not wait.
pause
endlocal & exit /b %RESULT%


rem The native build: qvmbuild compiles the same files with gcc or cl into
rem SUB\vm\ARCH and links each module into the mod's folder, the one above
rem its vm folder. A library that a running game holds is renamed aside.
:native
setlocal
set "PROJECT=%~dp0"
set "RESULT=0"
set "REASON="
cd /d "%PROJECT%"
set "Q3BUILD_LOG=%PROJECT%compile.log"
type nul >"%Q3BUILD_LOG%" 2>nul
if not exist "%Q3BUILD_LOG%" set "Q3BUILD_LOG="
if defined Q3BUILD_LOG for %%f in ("%Q3BUILD_LOG%") do if not "%%~zf"=="0" set "Q3BUILD_LOG="
set "ARCH=%~2"
set "NAMES=%~3"
set "NATIVE_COMPILER=%~4"
set "ENVIRONMENT=%~5"
set "LINE=Building the libraries of %PROJECT%"
call :show
set "SUFFIX=%ARCH%"
set "PLAIN="
if /i "%NAMES%"=="plain" set "SUFFIX="
if /i "%NAMES%"=="plain" set "PLAIN=-p"
if not "%ARCH%"=="x86_64" if not "%ARCH%"=="x86" set "REASON=compile /native takes the word size x86_64 or x86 first (given: %ARCH%)."
if not defined REASON if /i not "%NAMES%"=="arch" if /i not "%NAMES%"=="plain" set "REASON=compile /native takes the library names arch or plain second (given: %NAMES%)."
if not defined REASON if /i not "%NATIVE_COMPILER%"=="gcc" if /i not "%NATIVE_COMPILER%"=="cl" set "REASON=compile /native takes the compiler gcc or cl third (given: %NATIVE_COMPILER%)."
if defined REASON goto native_failed
call :read_gamecode
rem qvmbuild is found as for the bytecode build: beside this file, else
rem beside the game's toolchain (which the libraries themselves do not use).
call :find_toolchain
call :find_qvmbuild
if not defined QVMBUILD set "REASON=the native build is qvmbuild's, and qvmbuild.exe is neither beside %~f0 nor beside the toolchain."
if defined REASON goto native_failed
if defined ENVIRONMENT if not exist "%ENVIRONMENT%" set "REASON=the compiler environment batch %ENVIRONMENT% does not exist."
if defined REASON goto native_failed
if defined ENVIRONMENT call "%ENVIRONMENT%" >nul
cd /d "%PROJECT%"
call :which_project
set "ARGS="
set "OUTPUTS="
for %%s in (ui cgame game) do call :output %%s
if defined REASON goto native_failed
for %%o in ("%OUTPUT%") do set "QAGAME=%%~dpoqagame.qvm"
set "TEMPLATES="
if defined GAME_SOURCE set "TEMPLATES=-t"
set "KEEP="
if /i not "%OUTPUT%"=="%QAGAME%" set KEEP=-c "%QAGAME%"
set "REPORT=%TEMP%\qvmbuild-%RANDOM%-%RANDOM%.failed"
set "LOGGED="
if defined Q3BUILD_LOG set LOGGED=-l "%Q3BUILD_LOG%"
set "NORELOAD="
if defined Q3BUILD_NO_RELOAD set "NORELOAD=-R"
"%QVMBUILD%" -n %ARCH% %PLAIN% -k %NATIVE_COMPILER% -r "%REPORT%" %LOGGED% %TEMPLATES% %NORELOAD% %KEEP% %ARGS%
set "STATUS=%errorlevel%"
if exist "%REPORT%" set /p REASON=<"%REPORT%"
if exist "%REPORT%" del "%REPORT%"
if "%STATUS%"=="0" goto native_succeeded
if not defined REASON set "REASON=qvmbuild stopped the build, as the lines above say."
:native_failed
set "RESULT=1"
set "LINE="
call :show
set "LINE=BUILD FAILED: %REASON%"
call :show
goto finish
:native_succeeded
set "LINE="
call :show
for %%p in ("%QAGAME%") do set "LIBRARIES=%%~dpp.."
for %%d in ("%LIBRARIES%") do set "LIBRARIES=%%~fd"
set "LINE=BUILD SUCCEEDED: ui%SUFFIX%.dll, cgame%SUFFIX%.dll and qagame%SUFFIX%.dll are built in %LIBRARIES%"
call :show
goto finish


rem Prints LINE on the console, and into the log when there is one. Its
rem text goes through a for variable, whose value is not read as part of
rem the command. (No line holds a wildcard, which for would look up.)
:show
if defined LINE goto show_text
echo.
if defined Q3BUILD_LOG >>"%Q3BUILD_LOG%" echo.
exit /b 0
:show_text
for %%l in ("%LINE%") do (
    echo.%%~l
    if defined Q3BUILD_LOG >>"%Q3BUILD_LOG%" echo.%%~l
)
exit /b 0


rem GAMECODE_<key>: the lines of gamecode.dat, when it stands beside this
rem file. A key it does not know is passed over; a value keeps its blanks
rem and equals signs.
:read_gamecode
for %%k in (KIND GAME CGAME UI INCLUDES UNDEFINE TOOLS LINK) do set "GAMECODE_%%k="
if not exist "%~dp0gamecode.dat" exit /b 0
for /f "usebackq tokens=1,* delims==" %%a in ("%~dp0gamecode.dat") do (
    for %%k in (KIND GAME CGAME UI INCLUDES UNDEFINE TOOLS LINK) do if /i "%%a"=="%%k" set "GAMECODE_%%k=%%b"
)
exit /b 0


rem Puts the tools on PATH: the toolchain the source ships, PATH itself, or
rem else bin_nt beside the project. Q3BUILD_LCC names the compiler found,
rem lcc.exe or q3lcc.exe, Q3ASM the assembler, Q3BUILD_LINK the options
rem for q3asm (only the shipped toolchain has any). QVMBUILD names
rem qvmbuild.exe beside this file or beside the tools.
:find_tools
call :find_toolchain
if not errorlevel 1 goto find_qvmbuild
set "REASON=the toolchain was not found."
set "LINE=The toolchain was not found: lcc.exe (or q3lcc.exe) and q3asm.exe are neither on PATH nor in %BIN%."
if defined SHIPPED set "LINE=The toolchain was not found: lcc.exe (or q3lcc.exe) and q3asm.exe are neither in %SHIPPED%, which gamecode.dat names, nor on PATH nor in %BIN%."
call :show
exit /b 1
:find_qvmbuild
set "QVMBUILD="
set "TOOLS="
if exist "%PROJECT%qvmbuild.exe" set "QVMBUILD=%PROJECT%qvmbuild.exe"
if defined QVMBUILD exit /b 0
if defined Q3BUILD_LCC for %%t in ("%Q3BUILD_LCC%") do set "TOOLS=%%~dpt"
if defined TOOLS if exist "%TOOLS%qvmbuild.exe" set "QVMBUILD=%TOOLS%qvmbuild.exe"
exit /b 0

rem The toolchain alone, for both roles: sets Q3BUILD_LCC, Q3ASM and
rem Q3BUILD_LINK, and puts a folder found other than on PATH before PATH.
rem Exit code 1 when none is found.
:find_toolchain
set "Q3BUILD_LCC="
set "Q3ASM="
set "Q3BUILD_LINK="
set "SHIPPED="
for %%d in ("%~dp0..\bin_nt") do set "BIN=%%~fd"
if defined GAMECODE_TOOLS for %%d in ("%GAMECODE_TOOLS%\.") do set "SHIPPED=%%~fd"
if not defined SHIPPED goto toolchain_on_path
call :toolchain_in "%SHIPPED%"
if errorlevel 1 goto toolchain_on_path
set "Q3BUILD_LINK=%GAMECODE_LINK%"
exit /b 0
:toolchain_on_path
for %%t in (lcc.exe) do set "Q3BUILD_LCC=%%~$PATH:t"
if not defined Q3BUILD_LCC for %%t in (q3lcc.exe) do set "Q3BUILD_LCC=%%~$PATH:t"
for %%t in (q3asm.exe) do set "Q3ASM=%%~$PATH:t"
if defined Q3BUILD_LCC if defined Q3ASM exit /b 0
rem Wine's cmd ends "exit /b" without a number with 0: say which.
call :toolchain_in "%BIN%"
if errorlevel 1 exit /b 1
exit /b 0
rem A folder that holds lcc.exe or q3lcc.exe, and q3asm.exe, goes before
rem PATH, where the original lcc looks for its parts.
:toolchain_in
set "Q3BUILD_LCC="
set "Q3ASM="
if exist "%~1\q3lcc.exe" set "Q3BUILD_LCC=%~1\q3lcc.exe"
if exist "%~1\lcc.exe" set "Q3BUILD_LCC=%~1\lcc.exe"
if not defined Q3BUILD_LCC exit /b 1
if not exist "%~1\q3asm.exe" set "Q3BUILD_LCC="
if not defined Q3BUILD_LCC exit /b 1
set "Q3ASM=%~1\q3asm.exe"
set "PATH=%~1;%PATH%"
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


rem OUTPUT: the module that SUB builds, added to ARGS with its compile rule.
rem For the game source its vm folder; for a mod what the first line of its
rem q3asm project file names, as q3asm sees it from SUB\vm (in double
rem quotes, which are taken off here; ".qvm" added where a list written
rem before names it without). The output directory is made, as q3asm does
rem not make it. REASON says why not.
:output
if defined REASON exit /b 1
set "SUB=%~1"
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
if not defined NAMED set "REASON=%SUB%\%SUB%.q3asm names no output (-o)."
if defined REASON exit /b 1
if /i not "%NAMED:~-4%"==".qvm" set "NAMED=%NAMED%.qvm"
if not exist "%SUB%\vm\" md "%SUB%\vm"
pushd "%SUB%\vm"
for %%o in ("%NAMED%") do set "OUTPUT=%%~fo"
popd
:output_directory
for %%o in ("%OUTPUT%") do set "OUTDIR=%%~dpo"
if not exist "%OUTDIR%" md "%OUTDIR%"
if not exist "%OUTDIR%" set "REASON=the output directory %OUTDIR% could not be created."
if defined REASON exit /b 1
set "MODULE=%SUB%"
call :rule
set ARGS=%ARGS% %SUB% "%OUTPUT%" "%RULE%"
set OUTPUTS=%OUTPUTS% "%OUTPUT%"
exit /b 0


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


rem Without qvmbuild, one subproject: its module and the qagame copy go
rem first, so that a failed build leaves none of them; then its batch (the
rem game source: the template's compile lines and a list of the template's
rem objects naming the module in the source's vm folder).
:batch
set "SUB=%~1"
set "LINE="
call :show
set "LINE=---- %SUB% ----"
call :show
call :output %SUB%
if errorlevel 1 exit /b 1
if exist "%OUTPUT%" del "%OUTPUT%"
if exist "%QAGAME%" del "%QAGAME%"
if defined GAME_SOURCE goto source_batch
if not exist "%SUB%\compile.bat" (
    set "REASON=%SUB%\compile.bat, which its batch calls, is missing: Add Mod writes it anew."
    exit /b 1
)
call :unmade_objects
if errorlevel 1 exit /b 1
call :link_is_last
set "BATCH_PATH=%PATH%"
if defined Q3BUILD_WRAP if not defined AFTER_LINK set "PATH=%Q3BUILD_WRAP%;%PATH%"
set "LINE=%SUB%\%SUB%.bat has lines after its q3asm line: it links as it stands, without %Q3BUILD_LINK%."
if defined AFTER_LINK if defined Q3BUILD_LINK call :show
cd "%SUB%"
call "%SUB%.bat"
cd /d "%PROJECT%"
set "PATH=%BATCH_PATH%"
goto batch_checked
:source_batch
if not exist "%SUB%\vm\" md "%SUB%\vm"
pushd "%SUB%\vm"
for /f "usebackq tokens=1-3" %%a in ("%PROJECT%%SUB%.dat") do (
    if /i "%%a"=="call" if not exist "%Q3BUILD_MARK%" call :compile_file %%c
)
if exist "%Q3BUILD_MARK%" goto source_linked
>"tarnwick-%SUB%.q3asm" echo -o "%OUTPUT%"
type "%PROJECT%build%SUB%.dat" >>"tarnwick-%SUB%.q3asm"
if defined Q3BUILD_WRAP goto source_wrapped
"%Q3ASM%" %Q3BUILD_LINK% %Q3BUILD_MAP% -f tarnwick-%SUB%
goto source_assembled
:source_wrapped
call "%Q3BUILD_WRAP%\q3asm.bat" -f tarnwick-%SUB%
:source_assembled
del "tarnwick-%SUB%.q3asm"
:source_linked
popd
:batch_checked
if not exist "%Q3BUILD_MARK%" goto batch_linked
set "FAILED_FILE="
set /p FAILED_FILE=<"%Q3BUILD_MARK%"
set "REASON=%SUB%: %FAILED_FILE% did not compile."
rem q3asm may have linked the objects of before: that module is not this
rem build's.
if exist "%OUTPUT%" del "%OUTPUT%"
exit /b 1
:batch_linked
if not exist "%OUTPUT%" set "REASON=%SUB%: q3asm did not write %OUTPUT%."
if defined REASON exit /b 1
set "LINE=%OUTPUT%"
call :show
exit /b 0


rem Without qvmbuild the batches link through a q3asm.bat of this build's
rem own, first on PATH while a batch runs, which runs q3asm with the
rem toolchain's options and keeps what it prints in the log. A batch that
rem reaches it without call ends there, so it is used only where nothing
rem but the written ending follows the q3asm line (AFTER_LINK unset).
rem Q3BUILD_TEE is where a tool's output waits to be shown and logged.
:make_wrapper
set "Q3BUILD_WRAP=%TEMP%\q3build-%RANDOM%-%RANDOM%"
md "%Q3BUILD_WRAP%" 2>nul
if not exist "%Q3BUILD_WRAP%\" set "Q3BUILD_WRAP="
if not defined Q3BUILD_WRAP exit /b 0
if defined Q3BUILD_LOG set "Q3BUILD_TEE=%Q3BUILD_WRAP%\output.txt"
set "WRAPPER=%Q3BUILD_WRAP%\q3asm.bat"
>"%WRAPPER%" echo @echo off
>>"%WRAPPER%" echo if not defined Q3BUILD_TEE goto plain
>>"%WRAPPER%" echo "%%Q3ASM%%" %%Q3BUILD_LINK%% %%Q3BUILD_MAP%% %%* ^>"%%Q3BUILD_TEE%%" 2^>^&1
>>"%WRAPPER%" echo set "Q3BUILD_STATUS=%%errorlevel%%"
>>"%WRAPPER%" echo type "%%Q3BUILD_TEE%%"
>>"%WRAPPER%" echo type "%%Q3BUILD_TEE%%" ^>^>"%%Q3BUILD_LOG%%"
>>"%WRAPPER%" echo exit /b %%Q3BUILD_STATUS%%
>>"%WRAPPER%" echo :plain
>>"%WRAPPER%" echo "%%Q3ASM%%" %%Q3BUILD_LINK%% %%Q3BUILD_MAP%% %%*
if not exist "%WRAPPER%" set "Q3BUILD_WRAP="
if not defined Q3BUILD_WRAP set "Q3BUILD_TEE="
exit /b 0
:remove_wrapper
if defined Q3BUILD_WRAP rd /s /q "%Q3BUILD_WRAP%" 2>nul
set "Q3BUILD_WRAP="
set "Q3BUILD_TEE="
exit /b 0

rem Q3BUILD_MAP: -m where q3asm is the engine project's build, which writes
rem the map of the module's symbols only when asked (the original one always
rem writes it, and refuses -vq3 and -m). The answer to -vq3 alone tells them
rem apart.
:map_option
set "Q3BUILD_MAP="
set "PROBE=%TEMP%\q3asm-%RANDOM%-%RANDOM%.txt"
"%Q3ASM%" -vq3 >"%PROBE%" 2>&1
set "REFUSED="
for /f "usebackq tokens=1 delims=:" %%a in ("%PROBE%") do if /i "%%a"=="Unknown option" set "REFUSED=1"
if exist "%PROBE%" del "%PROBE%"
if not defined REFUSED set "Q3BUILD_MAP=-m"
exit /b 0

rem AFTER_LINK: a line of the batch after its q3asm line does more than end
rem it (":quit", "cd ..", comments).
:link_is_last
set "SEEN_LINK="
set "AFTER_LINK="
for /f "usebackq tokens=1" %%a in ("%SUB%\%SUB%.bat") do (
    if defined SEEN_LINK if /i not "%%~a"==":quit" if /i not "%%~a"=="cd" if /i not "%%~a"=="rem" if /i not "%%~a"=="@rem" if /i not "%%~a"=="::" set "AFTER_LINK=1"
    if /i "%%~a"=="q3asm" set "SEEN_LINK=1"
)
exit /b 0


rem An object of the list in SUB\vm that no line of the batch compiles (a C
rem file renamed in the batch, not in the list) would be linked from what
rem an earlier build left there, where a clean build could not open it. A
rem batch may compile in lines of its own: any C file a line names counts.
:unmade_objects
set "MADE=/"
for /f "usebackq tokens=1-9" %%a in ("%SUB%\%SUB%.bat") do (
    call :made_objects "%%a" "%%b" "%%c" "%%d" "%%e" "%%f" "%%g" "%%h" "%%i"
)
for /f "usebackq tokens=1" %%o in ("%SUB%\%SUB%.q3asm") do (
    if not defined REASON call :listed_object "%%o"
)
if defined REASON exit /b 1
exit /b 0
:made_objects
for %%v in (%*) do if /i "%%~xv"==".c" call :made_object "%%~v"
exit /b 0
:made_object
set "FILE=%~1"
set "FILE=%FILE:/=\%"
for %%v in ("%FILE%") do set "MADE=%MADE%%%~nv/"
exit /b 0
:listed_object
set "ENTRY=%~1"
set "ENTRY=%ENTRY:"=%"
if not defined ENTRY exit /b 0
if "%ENTRY:~0,1%"=="-" exit /b 0
if "%ENTRY:~0,2%"=="//" exit /b 0
rem Objects outside vm, such as ..\g_syscalls, are sources.
if not "%ENTRY:\=%"=="%ENTRY%" exit /b 0
if not "%ENTRY:/=%"=="%ENTRY%" exit /b 0
call set "REST=%%MADE:/%ENTRY%/=%%"
if not "%REST%"=="%MADE%" exit /b 0
set "REASON=%SUB%: %SUB%\%SUB%.q3asm names %ENTRY%, which no compile line of %SUB%\%SUB%.bat makes: a clean build could not open %ENTRY%.asm."
exit /b 1


rem One file, in SUB\vm: the folder above names the module (cgame compiles
rem with its own define, ui with its own include directories). A file that
rem fails is added to the build's marker, when there is one.
:compile_one
setlocal
for %%d in ("%CD%\..") do set "MODULE=%%~nxd"
rem A batch run on its own: the toolchain as the whole build finds it,
rem else lcc on PATH.
if defined Q3BUILD_LCC goto compile_one_ruled
call :read_gamecode
call :find_toolchain
:compile_one_ruled
call :rule
call :compile_file %1
endlocal & exit /b %errorlevel%

:compile_file
if defined Q3BUILD_TEE goto compile_shown
echo %~1
rem lcc by the path the build found it at, so that the engine project's
rem build runs the parts beside itself without LCCDIR; a batch run on its
rem own finds it on PATH.
if defined Q3BUILD_LCC goto compile_found
%RULE% %1
goto compiled
:compile_found
"%Q3BUILD_LCC%" %RULE:*lcc =% %1
goto compiled
rem The whole build without qvmbuild: what lcc prints is shown and logged
rem when it ends.
:compile_shown
set "LINE=%~1"
call :show
"%Q3BUILD_LCC%" %RULE:*lcc =% %1 >"%Q3BUILD_TEE%" 2>&1
set "STATUS=%errorlevel%"
type "%Q3BUILD_TEE%"
type "%Q3BUILD_TEE%" >>"%Q3BUILD_LOG%"
if "%STATUS%"=="0" exit /b 0
goto compile_failed
:compiled
if not errorlevel 1 exit /b 0
:compile_failed
if defined Q3BUILD_MARK for %%f in ("%~1") do >>"%Q3BUILD_MARK%" echo %%~f
exit /b 1


rem RULE: how a file of the module MODULE compiles, to which the file is
rem added. qvmbuild is given it once per module.
:rule
set "DEFINES=-DQ3_VM"
if /i "%MODULE%"=="cgame" set "DEFINES=-DQ3_VM -DCGAME"
rem gamecode.dat gives each module's defines whole.
if /i "%MODULE%"=="game" if defined GAMECODE_GAME set "DEFINES=%GAMECODE_GAME%"
if /i "%MODULE%"=="cgame" if defined GAMECODE_CGAME set "DEFINES=%GAMECODE_CGAME%"
if /i "%MODULE%"=="ui" if defined GAMECODE_UI set "DEFINES=%GAMECODE_UI%"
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
rem The game code's own folders (its shared qcommon), after these.
if defined GAMECODE_INCLUDES set "INCLUDES=%INCLUDES% %GAMECODE_INCLUDES%"
rem The original lcc predefines _WIN32, win32 and _M_IX86 and passes -U
rem after them: code whose platform header takes Windows branches under
rem them compiles only without them. The engine project's lcc defines none
rem and takes -U all the same.
set "UNDEFINES="
if defined GAMECODE_UNDEFINE set "UNDEFINES= %GAMECODE_UNDEFINE%"
rem The compiler's name as the toolchain spells it (q3lcc where it ships).
set "COMPILER=lcc"
if defined Q3BUILD_LCC for %%c in ("%Q3BUILD_LCC%") do if /i "%%~nc"=="q3lcc" set "COMPILER=q3lcc"
set "RULE=%COMPILER% %DEFINES%%UNDEFINES% -S -Wf-target=bytecode -Wf-g %INCLUDES%"
exit /b 0
