// How Debug Mod starts the game with the native modules under a debugger,
// and what it reads back from the game's console log.
#pragma once

#include <string>
#include <vector>

#include "debug/Toolchains.h"
#include "framework/Interaction.h"
#include "play/Launcher.h"

namespace debug {

// The game's arguments: the mod on the base game, the libraries in place
// of the bytecode (vm_* 0, and sv_pure 0, since a pure game takes its
// modules from the paks), the engine's messages (developer) and its console
// written to qconsole.log as it goes (logfile 2), the console password when
// it is one and the game port when it is one, and the play settings as the
// launcher passes them. id's original program asks before it loads a
// library unless told not to.
std::string GameArguments(const std::string& mod, const std::string& program,
                          const launcher::Settings& settings, const std::string& password, int port = 0);

// The start of `programPath` with `arguments` from the game folder `gameDir`
// under `debugger`: Visual Studio's `devenv /debugexe`, gdb in a console
// of its own, or the program alone.
fw::ShellRequest StartRequest(const Debugger& debugger, const std::string& gameDir,
                              const std::string& programPath, const std::string& arguments);

// Where the game writes its console with logfile set: ioquake3 in its home
// folder (`appData`\Quake3\<mod>), the others in the game folder's mod folder.
std::string ConsoleLogPath(const std::string& gameDir, const std::string& program, const std::string& mod,
                           const std::string& appData);

// What the console log held before the game started: the game may append
// to it or write it anew.
struct LogMark {
    bool existed = false;
    unsigned long long size = 0;
    std::string head;
};
LogMark MarkLog(const std::string& path);

// What the game wrote to its console log `path` since `mark` was taken: all
// of a log written anew, else what was appended.
std::string NewLogText(const std::string& path, const LogMark& mark);

// What the game's console says about one module.
struct ModuleLoad {
    enum State {
        nothing,   // not a word
        tried,     // a library was asked for, and no outcome followed yet
        loaded,    // the library was loaded (its vmMain found)
        bytecode,  // the bytecode ran
    };
    std::string module;
    State state = nothing;
    // The library tried or loaded, or the bytecode file.
    std::string file;
    // A library was tried and failed before the bytecode ran.
    bool libraryFailed = false;
};

// The modules' loads as the console lines tell them, in the order of
// Modules(); the last load of each counts.
std::vector<ModuleLoad> ReadModuleLoads(const std::string& console);

// True when every module that should have loaded by now has an outcome:
// the menu module, and with a map the other two.
bool LoadsSettled(const std::vector<ModuleLoad>& loads, bool map);

// The report's lines about the modules, one per module.
std::string LoadReport(const std::vector<ModuleLoad>& loads, const std::string& program,
                       const std::string& mod, bool map, bool wroteAnything);

}  // namespace debug
