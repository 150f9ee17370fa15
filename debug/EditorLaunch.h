// The editor's side of Debug Mod: a build task per compiler found that
// builds the native modules, and a debug configuration per compiler that
// runs it first and starts the game under the editor's debugger.
#pragma once

#include <string>
#include <vector>

#include "debug/Toolchains.h"
#include "mod/EditorTasks.h"

namespace debug {

// The label of the task that builds the native modules with `compiler`.
std::string NativeTaskLabel(const Compiler& compiler);

// compile.bat's native build per compiler, as editor tasks.
std::vector<EditorNativeTask> NativeTasks(const std::string& arch, const std::string& nameForm,
                                          const std::vector<Compiler>& compilers);

// The text of launch.json: one configuration per compiler (Visual C++:
// the editor's Windows debugger; gcc: gdb at `gdbPath`), each building the
// native modules first and starting `programPath` from `gameDir` with
// Debug Mod's arguments for `mod`.
std::string LaunchJsonText(const std::string& gameDir, const std::string& programPath, const std::string& mod,
                           const std::vector<Compiler>& compilers, const std::string& gdbPath);

}  // namespace debug
