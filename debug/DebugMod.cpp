// File > Debug Mod: the selected mod's three modules built as libraries of
// the game program it plays on, and the game started with them under the
// debugger the author has; then what the game's console says it loaded.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/TarnwickDlg.h"
#include "commands/Launch.h"
#include "debug/DebugStart.h"
#include "debug/NativeTarget.h"
#include "debug/Toolchains.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "play/Launcher.h"
#include "release/ProjectBuild.h"

namespace {

// How long the game's console is watched for the modules' loads.
const DWORD kWatchMs = 10000;
// The longest pause between two reads of the log: 10000 / 250 gives about 40 reads over the whole
// watch, and more when window messages cut a pause short.
const DWORD kWatchStepMs = 250;

// Watches the log until the modules that load at the start have an outcome
// or the time is up, the window alive meanwhile but its commands waiting.
std::vector<debug::ModuleLoad> WatchLog(HWND owner, const std::string& mod, const std::string& path,
                                        const debug::LogMark& mark, bool map, bool& wroteAnything) {
    char caption[256] = "";
    if (owner) {
        GetWindowTextA(owner, caption, sizeof caption);
        SetWindowTextA(owner, (std::string(caption) + " - waiting for " + mod + " to load...").c_str());
    }
    // EnableWindow returns nonzero for a window that was already disabled. Such a window must stay
    // disabled after the watch, so the answer is kept for the end.
    const BOOL wasDisabled = owner ? EnableWindow(owner, FALSE) : TRUE;
    // The elapsed time is an unsigned difference, which stays right when GetTickCount wraps to 0
    // during the watch.
    const DWORD started = GetTickCount();
    bool quit = false;
    WPARAM quitCode = 0;
    std::vector<debug::ModuleLoad> loads;
    for (;;) {
        // A pass reads everything since the mark again, not just what came since the last pass, so
        // a line caught half written is whole on a later read and the loads are rebuilt from the
        // start.
        const std::string text = debug::NewLogText(path, mark);
        wroteAnything = !text.empty();
        loads = debug::ReadModuleLoads(text);
        if (debug::LoadsSettled(loads, map) || quit || GetTickCount() - started >= kWatchMs) break;
        // With no handles to wait for, this is a sleep of up to 250 ms that ends early when a
        // message arrives, so the window keeps painting.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kWatchStepMs, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // A WM_QUIT taken out here would be lost to the program's own message loop. It is
                // remembered while the queue is drained, and posted again with its code once the
                // window is restored.
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (owner) {
        if (!wasDisabled) EnableWindow(owner, TRUE);
        SetWindowTextA(owner, caption);
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    return loads;
}

// Whether the game starts a map: the play settings' map, or one the further
// arguments start.
bool StartsMap(const launcher::Settings& settings) {
    if (!settings.map.empty()) return true;
    // The spaces added at both ends let a command match as a whole word: "+map q3dm1" becomes "
    // +map q3dm1 " and holds " +map ", while "+mapname x" does not match.
    const std::string more = " " + fw::MakeLower(settings.more) + " ";
    for (const char* command : {" +map ", " +devmap ", " +spmap ", " +spdevmap "})
        if (more.find(command) != std::string::npos) return true;
    return false;
}

std::string AppData() {
    char appData[MAX_PATH] = {};
    // A failed lookup gives "", and ConsoleLogPath then falls back on the game folder, even for
    // ioquake3.
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData))) return std::string();
    return appData;
}

// The program file that a launcher of another form names, as ProgramOf
// gives it ("quake3" -> "quake3.exe").
std::string ProgramFileName(const std::string& named) {
    // An empty name stays empty and does not become ".exe", because OnDebugMod tests for empty
    // before it turns to FindProgram.
    if (named.empty()) return named;
    const std::string lower = fw::MakeLower(named);
    return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0 ? named : named + ".exe";
}

std::string DebuggerSentence(const debug::Debugger& debugger, const std::string& program) {
    // The text goes on from "started the game " in the final message, so it begins in lower case.
    // The case none leaves the switch, and its text stands after it.
    switch (debugger.kind) {
        case debug::Debugger::visualStudio:
            return "under Visual Studio's debugger (" + debugger.path +
                   "): open the mod's C files there, set breakpoints, and choose Debug > Start "
                   "Debugging (F5) if the game has not started yet.";
        case debug::Debugger::gdb:
            return "under gdb in a console window (" + debugger.path +
                   "): set breakpoints there (break G_InitGame, or break g_main.c:<line>), then type "
                   "run if the game has not started yet.";
        case debug::Debugger::none:
            break;
    }
    return "without a debugger: neither Visual Studio nor gdb.exe on PATH was found. Attach one to " +
           program + " while it runs: Visual Studio's Debug > Attach to Process, or gdb -p <its process id>.";
}

}  // namespace

// The order is: find the program, learn its word size, build for it, check the libraries, put the
// launcher right, then start and watch the game. A check that fails before RunProjectBuild returns
// with nothing built; one that fails after it returns with the game not started.
void CTarnwickDlg::OnDebugMod() {
    const int number = SelectedProject("Select the mod to debug.");
    std::string directory;
    if (!number || !ReadProjectDirectory(number, directory, "Nothing was built.")) return;
    if (SameFolder(directory, m_strSourceDir)) {
        fw::ShowMessage(
            "The original Quake source is not a mod: Debug Mod builds a mod and starts the game with "
            "it. Select a mod.");
        return;
    }
    if (RefusedAsBaseGameFolder(directory, m_strGameDir, "Nothing was built.")) return;
    const std::string mod = ModName(directory), modDir = m_strGameDir + "\\" + mod;
    const std::string launcherPath = LauncherPath(directory);

    // The game program and the play settings are the launcher's, as Play
    // uses them.
    const std::string launcherText = LauncherText(launcherPath);
    std::string program;
    launcher::Settings settings;
    const bool readable = launcher::Read(launcherText, mod, program, settings);
    if (!readable) {
        // A launcher that cannot be read gives no play settings, so they go back to their defaults
        // whatever Read left in them. The program's name alone is still looked for in the text.
        settings = launcher::Settings();
        program = ProgramFileName(launcher::ProgramOf(launcherText));
    }
    // When the launcher yields no name, the game folder is searched for a program instead.
    if (program.empty()) program = launcher::FindProgram(m_strGameDir, launcher::Windows64());
    if (program.empty()) {
        fw::ShowMessage(
            "No game program was found in " + m_strGameDir +
            ", so nothing was built. Debug Mod starts the program that the mod's launcher names, or "
            "else one of the game programs Play looks for.");
        return;
    }
    const std::string programPath = m_strGameDir + "\\" + program;
    if (!fw::FileFind::Exists(programPath)) {
        fw::ShowMessage("The game program " + programPath +
                        " was not found, so nothing was built. Put its name in " + launcherPath +
                        " (the line that sets \"program\"), or choose the program in Play Settings.");
        return;
    }
    std::string arch, problem;
    // The word size is asked of the program file, since a process cannot load a library of the
    // other word size. arch then steers the choice of compiler, the build and the library names.
    if (!debug::ProgramArch(programPath, arch, problem)) {
        fw::ShowMessage(problem + " Nothing was built.");
        return;
    }
    const debug::ToolPlaces places = debug::ToolPlaces::Current();
    const std::vector<debug::Compiler> compilers = debug::FindCompilers(arch, places);
    if (compilers.empty()) {
        fw::ShowMessage(debug::NoCompilerText(arch));
        return;
    }
    const debug::Compiler& compiler = compilers.front();
    const std::string nameForm = debug::NameForm(program);
    const std::string bits = arch == "x86_64" ? "64-bit" : "32-bit";

    const ProjectBuildResult build =
        RunProjectBuild(m_hWnd, directory, mod, debug::NativeBuildArguments(arch, nameForm, compiler),
                        "Building for Debug Mod",
                        "Building the native modules of " + mod + " with " + compiler.Title() + "...");
    if (build.outcome == ProjectBuildResult::notStarted) {
        fw::ShowMessage("The native build could not run, so the game was not started. " + build.output);
        return;
    }
    if (build.outcome == ProjectBuildResult::cancelled) {
        fw::ShowMessage("The native build of " + mod + " was cancelled, so the game was not started.");
        return;
    }
    if (build.exitCode != 0) {
        fw::ShowMessage("The native build of " + mod + " for " + program + " (" + bits + ") with " +
                        compiler.Title() + " failed, so the game was not started. Its last lines:\r\n\r\n" +
                        BuildLastLines(build.output));
        return;
    }
    // An exit code of 0 alone does not count as success: each module's library must also be in the
    // mod's folder, under the name made from the same arch and nameForm that the build was given.
    for (const std::string& module : debug::Modules()) {
        const std::string library = modDir + "\\" + debug::LibraryName(module, arch, nameForm);
        if (!fw::FileFind::Exists(library)) {
            fw::ShowMessage("The native build of " + mod + " ended without making " + library +
                            ", so the game was not started. Its last lines:\r\n\r\n" +
                            BuildLastLines(build.output));
            return;
        }
    }

    // The game keeps vm_game, vm_cgame and vm_ui: a launcher of the form
    // before Play asked for the bytecode is written anew, so that the next
    // Play runs the bytecode again.
    std::string launcherNote;
    // This waits until the build has succeeded, so a failed build leaves the launcher untouched. A
    // failed write does not stop the start; it becomes a note in the last message.
    if (readable && !launcher::IsCurrentForm(launcherText, mod)) {
        try {
            fw::WriteWholeFile(launcherPath, launcher::Text(mod, program, settings));
        } catch (const fw::FileException& e) {
            launcherNote = "\r\n\r\n" + fw::CouldNot("write", launcherPath, e.m_osError) +
                           " Until it is written anew (Play Settings does it), Play Mod loads the native "
                           "modules too.";
        }
    } else if (!readable && !launcherText.empty()) {
        launcherNote = "\r\n\r\nThe launcher " + launcherPath +
                       " was edited, so Debug Mod started the game without its play settings.";
        if (launcherText.find("vm_game 2") == std::string::npos)
            launcherNote +=
                " The game keeps vm_game 0 in its configuration: add +set vm_game 2 +set vm_cgame 2 +set "
                "vm_ui 2 to the launcher's start line, or Play Mod loads the native modules too.";
    }

    // A new console password and a free port for this start, as Play gives
    // them, so that a build reaches the game started here and no other.
    const console::Record record = NewConsoleRecord(mod, modDir + "\\vm");
    const debug::Debugger debugger = debug::FindDebugger(places);
    const std::string logPath = debug::ConsoleLogPath(m_strGameDir, program, mod, AppData());
    // The mark must be taken before the start. Taken later, the game's first lines would count as
    // old text and the loads they tell of would be missed.
    const debug::LogMark mark = debug::MarkLog(logPath);
    const std::string arguments = debug::GameArguments(mod, program, settings, record.password, record.port);
    fw::ShellRequest request = debug::StartRequest(debugger, m_strGameDir, programPath, arguments);
    fw::StartedProcess started;
    request.started = &started;
    if (!LaunchReported(request)) return;
    KeepConsoleRecord(mod, modDir + "\\vm", record, started);

    // One answer serves both the watch and the report, so the two expect the same modules: the
    // menu module without a map, all three with one.
    const bool map = StartsMap(settings);
    bool wroteAnything = false;
    const std::vector<debug::ModuleLoad> loads = WatchLog(m_hWnd, mod, logPath, mark, map, wroteAnything);
    // The debugger may still be waiting for F5 or run when the watch ends. The report then says
    // that the game has not written to its console log yet.
    fw::ShowMessage("Debug Mod built the native modules of " + mod + " for " + program + " (" + bits +
                    ") with " + compiler.Title() + " (" + compiler.path + ") and started the game " +
                    DebuggerSentence(debugger, program) + "\r\n\r\nThe game's console log " + logPath +
                    " says:\r\n" + debug::LoadReport(loads, program, mod, map, wroteAnything) + launcherNote);
}
