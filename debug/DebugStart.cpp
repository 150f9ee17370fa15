/*
 * Builds the command line that starts the game with native modules, directly or through a
 * debugger, and turns the game's console log into a report on how the modules loaded. MarkLog
 * records the log as it stands before the start, and NewLogText compares the file with that mark
 * and returns what is new. ReadModuleLoads turns this text into one ModuleLoad per module, which
 * LoadsSettled tests and LoadReport puts into words. The mark has to be taken before the game
 * starts. No state is kept between calls: the caller passes the mark and the loads along.
 */
#include "debug/DebugStart.h"

#include <windows.h>

#include "debug/NativeTarget.h"
#include "framework/Strings.h"
#include "common/ConsoleRecord.h"

namespace debug {

namespace {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The module a library or bytecode file name is of: "uix86_64.dll",
// "vm/ui.qvm", "ui" -> "ui"; "" for none of the three.
std::string ModuleOf(std::string name) {
    name = fw::MakeLower(fw::Trim(name));
    while (!name.empty() && (name.back() == '.' || name.back() == '"' || name.back() == '\''))
        name.pop_back();
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    for (const char* extension : {".dll", ".qvm"}) {
        const std::string end = extension;
        if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
            name.erase(name.size() - end.size());
    }
    for (const char* arch : {"x86_64", "x86"}) {
        const std::string end = arch;
        if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
            name.erase(name.size() - end.size());
    }
    for (const std::string& module : Modules())
        if (name == module) return module;
    return std::string();
}

// The text after `start` in `line` up to `stop` (or the line's end).
std::string After(const std::string& line, const std::string& start, const std::string& stop = "") {
    // Takes the first match of start and the first stop after it; when stop is not found, the rest
    // of the line counts. A missing start and an empty rest both give "".
    const size_t at = line.find(start);
    if (at == std::string::npos) return std::string();
    std::string rest = line.substr(at + start.size());
    if (!stop.empty()) {
        const size_t end = rest.find(stop);
        if (end != std::string::npos) rest.erase(end);
    }
    return fw::Trim(rest);
}

// How much of a console log from before tells it from a new one.
const DWORD kHeadBytes = 4096;

// Reads `count` bytes of `file` from `offset` on (fewer at its end).
std::string ReadAt(HANDLE file, unsigned long long offset, unsigned long long count) {
    std::string bytes;
    char buffer[65536];
    while (count > 0) {
        // The position in OVERLAPPED makes ReadFile read from there on a handle opened for
        // ordinary reading, so no file pointer has to be set. The offset is split into two 32-bit
        // halves for files over 4 GB.
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD want = count < sizeof buffer ? static_cast<DWORD>(count) : sizeof buffer;
        DWORD got = 0;
        if (!ReadFile(file, buffer, want, &got, &at) || got == 0) break;
        bytes.append(buffer, got);
        offset += got;
        count -= got;
    }
    return bytes;
}

HANDLE OpenShared(const std::string& path) {
    // The game may hold the log open and write to it meanwhile. Without write sharing this open
    // would then fail, and delete sharing leaves the game free to replace the file.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

unsigned long long SizeOf(HANDLE file) {
    LARGE_INTEGER size = {};
    return GetFileSizeEx(file, &size) ? static_cast<unsigned long long>(size.QuadPart) : 0;
}

}  // namespace

LogMark MarkLog(const std::string& path) {
    LogMark mark;
    HANDLE file = OpenShared(path);
    // A log that is not there yet is no error: existed stays false, and NewLogText then takes
    // whatever the game writes as new.
    if (file == INVALID_HANDLE_VALUE) return mark;
    mark.existed = true;
    mark.size = SizeOf(file);
    mark.head = ReadAt(file, 0, mark.size < kHeadBytes ? mark.size : kHeadBytes);
    CloseHandle(file);
    return mark;
}

std::string NewLogText(const std::string& path, const LogMark& mark) {
    HANDLE file = OpenShared(path);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    // With 10000 bytes marked, a log of 12000 bytes with the same head gives its last 2000, while
    // one of 3000 bytes, or with another head, is read from the start. The size is fixed here, so
    // lines written during the read wait for the next call.
    const unsigned long long size = SizeOf(file);
    std::string text;
    // A log the game wrote anew is all new; one it appended to, from the
    // old end on.
    if (!mark.existed || size < mark.size || ReadAt(file, 0, mark.head.size()) != mark.head)
        text = ReadAt(file, 0, size);
    else
        text = ReadAt(file, mark.size, size - mark.size);
    CloseHandle(file);
    return text;
}

std::string GameArguments(const std::string& mod, const std::string& program,
                          const launcher::Settings& settings, const std::string& password, int port) {
    std::string arguments = "+set fs_game " + mod +
                            " +set sv_pure 0 +set vm_game 0 +set vm_cgame 0 +set vm_ui 0 +set developer 1 "
                            "+set logfile 2";
    // The whole file name is compared, in any letter case, so "ioquake3.exe" and "quake3e.exe" do
    // not get this setting.
    if (fw::EqualNoCase(fw::LastPathComponent(program), "quake3.exe"))
        arguments += " +set com_blindlyLoadDLLs 1";
    // From here on, a value that is empty or fails its test is left out of the arguments, and the
    // game keeps its own.
    if (console::IsConsolePassword(password)) arguments += " +set rconPassword " + password;
    if (console::IsGamePort(port)) arguments += " +set net_port " + std::to_string(port);
    if (!settings.gametype.empty()) arguments += " +set g_gametype " + settings.gametype;
    if (!settings.bots.empty()) arguments += " +set bot_minplayers " + settings.bots;
    if (!settings.skill.empty()) arguments += " +set g_spSkill " + settings.skill;
    if (!settings.more.empty()) arguments += " " + settings.more;
    if (!settings.map.empty()) arguments += " +devmap " + settings.map;
    return arguments;
}

fw::ShellRequest StartRequest(const Debugger& debugger, const std::string& gameDir,
                              const std::string& programPath, const std::string& arguments) {
    fw::ShellRequest request;
    request.verb = "open";
    request.directory = gameDir;
    request.show = SW_SHOW;
    switch (debugger.kind) {
        case Debugger::visualStudio:
            request.file = debugger.path;
            // The debugger's own switch must come before the program: what follows the quoted path
            // is passed on to the game, here as with gdb's --args.
            request.parameters = "/debugexe " + Quoted(programPath) + " " + arguments;
            break;
        case Debugger::gdb:
            request.file = debugger.path;
            request.parameters = "--args " + Quoted(programPath) + " " + arguments;
            break;
        case Debugger::none:
            request.file = programPath;
            request.parameters = arguments;
            break;
    }
    return request;
}

std::string ConsoleLogPath(const std::string& gameDir, const std::string& program, const std::string& mod,
                           const std::string& appData) {
    if (launcher::IsIoquake3(program) && !appData.empty())
        return fw::WithoutTrailingSeparators(appData) + "\\Quake3\\" + mod + "\\qconsole.log";
    return gameDir + "\\" + mod + "\\qconsole.log";
}

std::vector<ModuleLoad> ReadModuleLoads(const std::string& console) {
    std::vector<ModuleLoad> loads;
    // One entry per module is made first, in state nothing, so a silent console still gives a full
    // list. The vector must not grow after this, because current and the results of find point
    // into it.
    for (const std::string& module : Modules()) {
        ModuleLoad load;
        load.module = module;
        loads.push_back(load);
    }
    auto find = [&loads](const std::string& module) -> ModuleLoad* {
        for (ModuleLoad& load : loads)
            if (load.module == module) return &load;
        return nullptr;
    };
    // The module whose library was asked for last: the engines' lines of
    // failure do not name it.
    ModuleLoad* current = nullptr;
    size_t start = 0;
    while (start < console.size()) {
        size_t end = console.find('\n', start);
        if (end == std::string::npos) end = console.size();
        const std::string line = fw::TrimRight(console.substr(start, end - start));
        start = end + 1;
        const std::string lower = fw::MakeLower(line);
        // ioquake3: "Loading DLL file: <path>"; id's and Quake3e's:
        // "Loading dll file <name>."
        if (Contains(lower, "loading dll file")) {
            std::string file = After(line, Contains(line, "file:") ? "file:" : "file");
            if (!file.empty() && file.back() == '.' && ModuleOf(file.substr(0, file.size() - 1)) != "")
                file.pop_back();
            // A library that belongs to none of the modules makes current null, so that lines of
            // failure after it are not put down to the module before.
            current = find(ModuleOf(file));
            if (current) {
                current->state = ModuleLoad::tried;
                current->file = file;
                current->libraryFailed = false;
            }
            continue;
        }
        // Quake3e names the library it loaded: "VM_LoadDLL '<name>' ok".
        if (current && current->state == ModuleLoad::tried && Contains(lower, "vm_loaddll '") &&
            Contains(lower, "' ok")) {
            const std::string named = After(line, "'", "'");
            if (ModuleOf(named) == current->module) current->file = named;
            continue;
        }
        // ioquake3: "Sys_LoadGameDll(<path>) found vmMain function at ...";
        // Quake3e: "VM_LoadDll(<module>) found **vmMain** at ...".
        if (Contains(lower, "found") && Contains(lower, "vmmain") && !Contains(lower, "failed")) {
            // ioquake3 names the library between the first "(" and the
            // ") found": a folder may hold parentheses too.
            const size_t open = line.find('('), close = line.rfind(") found");
            ModuleLoad* load = open != std::string::npos && close != std::string::npos && close > open
                                   ? find(ModuleOf(line.substr(open + 1, close - open - 1)))
                                   : nullptr;
            // A line whose parentheses name no known module is put down to the library asked for
            // last.
            if (!load) load = current;
            if (load) load->state = ModuleLoad::loaded;
            continue;
        }
        // The test on the state keeps a stray line of failure from touching a module that is
        // already loaded or running as bytecode.
        if (current && current->state == ModuleLoad::tried &&
            (Contains(lower, "failed loading dll") || Contains(lower, "failed to load dll") ||
             (Contains(lower, "sys_loadgamedll(") && Contains(lower, "failed")) ||
             ((Contains(lower, "loadlibrary") || Contains(lower, "vm_loaddll")) &&
              Contains(lower, "failed")))) {
            // The state stays tried, since the game may still fall back on the bytecode.
            // LoadsSettled goes on waiting for that, and LoadReport tells of the failure if
            // nothing follows.
            current->libraryFailed = true;
            continue;
        }
        if (Contains(lower, "loading vm file")) {
            std::string file = After(line, Contains(line, "file:") ? "file:" : "file");
            while (!file.empty() && file.back() == '.') file.pop_back();
            ModuleLoad* load = find(ModuleOf(file));
            if (load) {
                // A library tried just before that left no word of success
                // has failed: id's program says so only in its debug build.
                load->libraryFailed = load->libraryFailed || load->state == ModuleLoad::tried;
                // The state may change only after the line above has read the old one: going from
                // tried to bytecode is what shows that the library failed.
                load->state = ModuleLoad::bytecode;
                load->file = file;
            }
            // This module has its outcome, so a later vmMain line that names no module must not
            // turn it into loaded.
            if (load == current) current = nullptr;
            continue;
        }
        // Where the bytecode was found, when the game says so:
        // File "vm/ui.qvm" found at "<folder>".
        if (Contains(lower, "file \"vm/") && Contains(lower, "\" found at \"")) {
            const std::string file = After(line, "\"", "\"");
            ModuleLoad* load = find(ModuleOf(file));
            const std::string folder = After(line, "found at \"", "\"");
            if (load && load->state == ModuleLoad::bytecode && !folder.empty())
                load->file = folder + "\\" + fw::Replace(file, "/", "\\");
        }
    }
    return loads;
}

bool LoadsSettled(const std::vector<ModuleLoad>& loads, bool map) {
    for (const ModuleLoad& load : loads) {
        // Without a map the other two modules load later, so waiting for them would use up the
        // whole watch.
        if (!map && load.module != "ui") continue;
        // tried is no outcome, even after a failure. A program that prints nothing more when a
        // library loads therefore stays at tried, and WatchLog runs for its full time.
        if (load.state != ModuleLoad::loaded && load.state != ModuleLoad::bytecode) return false;
    }
    return true;
}

std::string LoadReport(const std::vector<ModuleLoad>& loads, const std::string& program,
                       const std::string& mod, bool map, bool wroteAnything) {
    std::string report;
    const bool quake3e = launcher::IsQuake3e(program), ioquake3 = launcher::IsIoquake3(program);
    const bool original = fw::EqualNoCase(fw::LastPathComponent(program), "quake3.exe");
    for (const ModuleLoad& load : loads) {
        std::string line = load.module + ": ";
        // id's program and Quake3e name the module alone when they try it.
        const std::string library =
            Contains(fw::MakeLower(load.file), ".dll") ? "the library " + load.file : "its library";
        switch (load.state) {
            case ModuleLoad::loaded:
                line += library + " was loaded.";
                break;
            case ModuleLoad::tried:
                if (load.libraryFailed)
                    line += library + " failed to load, and no bytecode ran in its place.";
                else if (original)
                    // id's program says nothing more when a library loads,
                    // and names the module alone.
                    line += library + " was loaded.";
                else
                    line += "the game asked for " + library + " and said nothing more yet.";
                break;
            case ModuleLoad::bytecode:
                line += "the bytecode " + load.file + " ran in place of the library";
                // A failure seen in the log is told first; the causes after it are for bytecode
                // that ran with no library tried before it.
                if (load.libraryFailed)
                    line +=
                        ": the library failed to load (a missing export, a missing runtime, or a build "
                        "for the other word size).";
                else if (quake3e)
                    line +=
                        ": Quake3e tried no library, as with fs_restrict set (set fs_restrict 0 in its "
                        "configuration), or the server is pure.";
                else if (ioquake3)
                    line +=
                        ": it came first in the game's search path (ioquake3's home folder "
                        "%APPDATA%\\Quake3\\" +
                        mod + " is searched before the game folder), or the server is pure.";
                else
                    line +=
                        ": it came first in the game's search path (a pk3 of the mod with vm/ files), or the "
                        "server is pure.";
                break;
            case ModuleLoad::nothing:
                // This comes before the test of wroteAnything, since silence about these two
                // modules is expected until a map starts.
                if (!map && load.module != "ui")
                    line +=
                        "loads when a map starts; no map is set in the play settings, so start one from the "
                        "game's menu.";
                else if (!wroteAnything)
                    line += "the game has not written to its console log yet.";
                else if (quake3e)
                    line +=
                        "the game said nothing of it. Quake3e loads no library with fs_restrict set: set "
                        "fs_restrict 0 in its configuration.";
                else
                    line += "the game said nothing of it.";
                break;
        }
        report += line + "\r\n";
    }
    return report;
}

}  // namespace debug
